// The GPU-filter door of equi_horizon: Horizon turns the whole
// equirectangular frame by the keyframe-smoothed Yaw, Pitch and Roll on the
// host's own OpenCL device, context and queue. The output frame has the
// input's size.

#include <vector>

#include <Eigen/Core>

#include <QMap>
#include <QSharedPointer>

#include <cl/Context.h>
#include <cl/Device.h>
#include <cl/Image.h>
#include <cl/KernelEquiRotation.h>
#include <cl/Queue.h>
#include <cl/WaitList.h>

#include "EntryGuard.h"
#include "GPUFilterRoad.h"
#include "PrGPUFilterModule.h"

class Horizon : public EquiGPUFilter<Horizon> {
public:
    ~Horizon() override { DeleteOpenCLObjects(); }

private:
    friend class EquiGPUFilter<Horizon>;
    using Kernel = cl::KernelEquiRotation;
    static std::vector<int> AngleIds() { return {1, 2, 3}; }
    static constexpr int kSmoothId = 4;
    static constexpr bool kOutputAtRenderSize = false;
    // Drops the first key time when identical to the next; normalises the
    // spline control points.
    static constexpr SmoothingOptions kSmoothing{true, true};

    void BeforeSmoothing(PrTime) {}

    void BindAndRun(const GPUFilterFrames& frames, PrTime)
    {
        kernel->setArgs(frames.source, frames.destination, frames.half, rotation);
        kernel->run(*queue, cl::WaitList(), true);
    }

    cl::Device* device = nullptr;
    cl::Context* context = nullptr;
    cl::Queue* queue = nullptr;
    QMap<void*, QSharedPointer<cl::Image> > imageCache;  // stays empty: the renders pass no cache
    cl::KernelEquiRotation* kernel = nullptr;
    Eigen::Matrix3d rotation = Eigen::Matrix3d::Zero();
};

EQUI_GPU_FILTER_ENTRY(Horizon)
