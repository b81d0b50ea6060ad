#include "GPUContextAE.h"

#include <memory>

#include <cl/Context.h>
#include <cl/Device.h>
#include <cl/Event.h>
#include <cl/Image.h>
#include <cl/Kernel.h>
#include <cl/Queue.h>
#include <cl/WaitList.h>

#include <geometry/ProjectionAzimutal.h>

#include "AE_EffectCB.h"

// Constructed before, and destroyed after, every other static object of the
// bundle (the kernel-source registration among them).
GPUContextAE GPUContext __attribute__((init_priority(1000)));

GPUContextAE::GPUContextAE()
    : rotationKernel(nullptr), reframeKernel(nullptr), mappingKernel(nullptr), context(nullptr), device(nullptr),
      queue(nullptr), gpuAvailable(false)
{
}

GPUContextAE::~GPUContextAE() { release(); }

void GPUContextAE::release()
{
    delete rotationKernel;
    delete reframeKernel;
    delete mappingKernel;
    delete queue;
    delete context;
    delete device;
    rotationKernel = nullptr;
    reframeKernel = nullptr;
    mappingKernel = nullptr;
    queue = nullptr;
    context = nullptr;
    device = nullptr;
}

bool GPUContextAE::InitGPU()
{
    const std::vector<cl::Device> gpus = cl::devices(CL_DEVICE_TYPE_GPU);
    if (gpus.empty()) {
        gpuAvailable = false;
        return false;
    }
    // A second global setup in the same process starts afresh instead of
    // leaking the objects of the first.
    release();
    gpuAvailable = false;
    cl::forceImageImplementation(cl::Image::BUFFER);

    // The last device with a CUDA index, else the first one: enumerated
    // devices are all OpenCL devices, so the first GPU is taken.
    for (const cl::Device& d : gpus) {
        if (d.cudaIndex >= 0) {
            delete device;
            device = new cl::Device(d);
        }
    }
    if (!device) device = new cl::Device(gpus.front());
    context = new cl::Context(*device, false);
    queue = new cl::Queue(*context, *device);
    gpuAvailable = true;
    return true;
}

void GPUContextAE::initKernelEquiRotation(cl::KernelEquiRotation::BUFFER_TYPE type)
{
    auto* built = new cl::KernelEquiRotation(*context, type);
    delete rotationKernel;
    rotationKernel = built;
}

void GPUContextAE::initKernelEquiReframe(cl::KernelEquiReframe::BUFFER_TYPE type)
{
    auto* built = new cl::KernelEquiReframe(*context, type);
    delete reframeKernel;
    reframeKernel = built;
}

void GPUContextAE::initKernelEqui2DMapping(cl::KernelEqui2DMapping::BUFFER_TYPE type)
{
    auto* built = new cl::KernelEqui2DMapping(*context, type);
    delete mappingKernel;
    mappingKernel = built;
}

PF_Err RenderReframeOnGpu(GPUContextAE& gpu, PF_InData* in_data, PF_LayerDef* input, PF_LayerDef* output,
                          const Eigen::Matrix3d& rotation, double p)
{
    if (!in_data->utils || !in_data->utils->get_pixel_data8) return PF_Err_BAD_CALLBACK_PARAM;
    PF_Pixel8* inPixels = nullptr;
    PF_Pixel8* outPixels = nullptr;
    if (PF_Err err = in_data->utils->get_pixel_data8(input, nullptr, &inPixels)) return err;
    if (PF_Err err = in_data->utils->get_pixel_data8(output, nullptr, &outPixels)) return err;
    if (!inPixels || !outPixels) return PF_Err_BAD_CALLBACK_PARAM;

    // Whole four-byte pixels move through the kernel, so the host's channel
    // order (alpha, red, green, blue) passes unchanged.
    const boost::compute::image_format rgba8(CL_RGBA, CL_UNORM_INT8);
    QSharedPointer<cl::Image> source =
        cl::createImage(*gpu.queue, input->width, input->height, rgba8, 0, inPixels, input->rowbytes);
    // The destination is the output world as it is: its size and its row
    // pitch, starting as a copy of its rows, so that the read-back covers
    // exactly the output buffer, whatever the input's size.
    QSharedPointer<cl::Image> destination =
        cl::createImage(*gpu.queue, output->width, output->height, rgba8, 0, outPixels, output->rowbytes);
    if (!source || !destination) return PF_Err_OUT_OF_MEMORY;

    ProjectionAzimutal view;
    view.SetParameter(0, p);
    {
        // Binds a copy that shares the OpenCL kernel and runs it at once.
        const cl::KernelEquiReframe bound = (*gpu.reframeKernel)(
            source, destination, 0, rotation, static_cast<float>(view.distance), static_cast<float>(view.scale));
        cl::KernelRunner<cl::KernelEquiReframe> runner(bound, *gpu.queue);
    }
    // The queue is in order: the read starts once the kernel has finished.
    cl::Event done = cl::toBuffer(*gpu.queue, destination, outPixels, output->rowbytes, cl::WaitList());
    done.wait();
    return PF_Err_NONE;
}
