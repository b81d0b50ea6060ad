// The GPU-filter door of equi_reframe: Reframe cuts a flat general-
// perspective view, "FOV" percent wide, out of the equirectangular frame,
// turned by the keyframe-smoothed Yaw, Pitch and Roll, on the host's own
// OpenCL device, context and queue. The output frame has the input's size.

#include <algorithm>
#include <vector>

#include <Eigen/Core>

#include <QMap>
#include <QSharedPointer>

#include <cl/Context.h>
#include <cl/Device.h>
#include <cl/Image.h>
#include <cl/KernelEquiReframe.h>
#include <cl/Queue.h>
#include <cl/WaitList.h>
#include <geometry/ProjectionAzimutal.h>

#include "EntryGuard.h"
#include "GPUFilterRoad.h"
#include "PrGPUFilterModule.h"

class Reframe : public EquiGPUFilter<Reframe> {
public:
    ~Reframe() override { DeleteOpenCLObjects(); }

private:
    friend class EquiGPUFilter<Reframe>;
    using Kernel = cl::KernelEquiReframe;
    static std::vector<int> AngleIds() { return {2, 3, 4}; }
    static constexpr int kSmoothId = 5;
    static constexpr int kFovId = 1;
    static constexpr bool kOutputAtRenderSize = false;
    // Drops the first key time when identical to the next; normalises the
    // spline control points.
    static constexpr SmoothingOptions kSmoothing{true, true};

    // The kept projection follows "FOV" at the clip time, unsmoothed:
    // percent / 100 in single precision, held within 0.05..0.95 (a value
    // that is not a number is held at 0.95).
    void BeforeSmoothing(PrTime T)
    {
        const float percent = GetParam(kFovId, T).mFloat32;
        const double p = double(percent / 100.0f);
        projection.SetParameter(0, std::max(0.05, std::min(0.95, p)));
    }

    void BindAndRun(const GPUFilterFrames& frames, PrTime)
    {
        kernel->setArgs(frames.source, frames.destination, frames.half, rotation, float(projection.distance),
                        float(projection.scale));
        kernel->run(*queue, cl::WaitList(), true);
    }

    cl::Device* device = nullptr;
    cl::Context* context = nullptr;
    cl::Queue* queue = nullptr;
    cl::KernelEquiReframe* kernel = nullptr;
    QMap<void*, QSharedPointer<cl::Image> > imageCache;  // stays empty: the renders pass no cache
    Eigen::Matrix3d rotation = Eigen::Matrix3d::Zero();
    ProjectionAzimutal projection;
};

EQUI_GPU_FILTER_ENTRY(Reframe)
