// The GPU-filter door of equi_mapping2d: Mapping2D places the flat input
// frame into an equirectangular frame through a rectilinear view of "FOV"
// degrees, turned by the keyframe-smoothed Yaw, Pitch and Roll, on the
// host's own OpenCL device, context and queue. The output frame has the
// render size.

#include <algorithm>
#include <vector>

#include <Eigen/Core>

#include <QMap>
#include <QSharedPointer>

#include <cl/Context.h>
#include <cl/Device.h>
#include <cl/Image.h>
#include <cl/KernelEqui2DMapping.h>
#include <cl/Queue.h>
#include <cl/WaitList.h>

#include "EntryGuard.h"
#include "GPUFilterRoad.h"
#include "PrGPUFilterModule.h"

class Mapping2D : public EquiGPUFilter<Mapping2D> {
public:
    ~Mapping2D() override { DeleteOpenCLObjects(); }

private:
    friend class EquiGPUFilter<Mapping2D>;
    using Kernel = cl::KernelEqui2DMapping;
    static std::vector<int> AngleIds() { return {2, 3, 4}; }
    static constexpr int kSmoothId = 5;
    static constexpr int kFovId = 1;
    static constexpr bool kOutputAtRenderSize = true;
    // Drops the first key time when identical to the next; does not normalise the
    // spline control points.
    static constexpr SmoothingOptions kSmoothing{true, false};

    void BeforeSmoothing(PrTime) {}

    // "FOV" degrees / 180 in single precision, held within 0..0.99 (at most
    // 178.2 degrees); a value that is not a number is held at 0.99.
    void BindAndRun(const GPUFilterFrames& frames, PrTime T)
    {
        const float fovDegrees = GetParam(kFovId, T).mFloat32;
        const double wide = double(fovDegrees / 180.0f);
        const float fov = float(std::max(0.0, std::min(double(0.99f), wide)));
        kernel->setArgs(frames.source, frames.destination, frames.half, rotation, 0.0f, 0.0f, fov);
        kernel->run(*queue, cl::WaitList(), true);
    }

    cl::Device* device = nullptr;
    cl::Context* context = nullptr;
    cl::Queue* queue = nullptr;
    QMap<void*, QSharedPointer<cl::Image> > imageCache;  // stays empty: the renders pass no cache
    cl::KernelEqui2DMapping* kernel = nullptr;
    Eigen::Matrix3d rotation = Eigen::Matrix3d::Zero();
};

EQUI_GPU_FILTER_ENTRY(Mapping2D)
