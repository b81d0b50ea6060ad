#pragma once
// The OpenCL state of equi_reframe_ae: one GPU device picked at global setup,
// its context and in-order queue, and the kernels built on them. One
// process-wide instance, GPUContext, lives as long as the loaded bundle.

#include <Eigen/Core>

#include <cl/KernelEqui2DMapping.h>
#include <cl/KernelEquiReframe.h>
#include <cl/KernelEquiRotation.h>

#include "AE_Effect.h"

namespace cl {
class Context;
class Device;
class Queue;
}  // namespace cl

class GPUContextAE {
public:
    GPUContextAE();
    ~GPUContextAE();
    GPUContextAE(const GPUContextAE&) = delete;
    GPUContextAE& operator=(const GPUContextAE&) = delete;

    // Picks the first GPU device of all OpenCL platforms and creates the
    // context and queue on it; without a GPU nothing is created. Answers
    // whether a GPU is available. A second call starts afresh.
    bool InitGPU();

    // Build one kernel on the context, replacing (and releasing) any kernel
    // of that kind built before. Exceptions of the build pass on and leave
    // the field unchanged.
    void initKernelEquiRotation(cl::KernelEquiRotation::BUFFER_TYPE type);
    void initKernelEquiReframe(cl::KernelEquiReframe::BUFFER_TYPE type);
    void initKernelEqui2DMapping(cl::KernelEqui2DMapping::BUFFER_TYPE type);

    cl::KernelEquiRotation* rotationKernel;
    cl::KernelEquiReframe* reframeKernel;
    cl::KernelEqui2DMapping* mappingKernel;
    cl::Context* context;
    cl::Device* device;
    cl::Queue* queue;
    bool gpuAvailable;

private:
    void release();
};

// The process-wide OpenCL state of the bundle.
extern GPUContextAE GPUContext;

// The GPU road of a reframe render: copies the input and output layers into
// 8-bit RGBA device images, runs the reframe kernel with the rotation and
// the general-perspective parameter p (FOV / 100, held within 0.05..0.95)
// and reads the result back into the output before returning. Answers the
// host's error when a pixel address cannot be had, PF_Err_OUT_OF_MEMORY
// when a device image cannot be created; OpenCL failures are thrown.
PF_Err RenderReframeOnGpu(GPUContextAE& gpu, PF_InData* in_data, PF_LayerDef* input, PF_LayerDef* output,
                          const Eigen::Matrix3d& rotation, double p);
