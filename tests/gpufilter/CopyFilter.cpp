// A test bundle with the GPU-filter door and a trivial filter: it takes the
// host's OpenCL device, context and queue as the effects' filters do, asks
// the host about its frames in the same order, creates the output frame at
// the input's size and copies the input into it on the host's queue. Its
// After Effects door answers every command with success.

#include <algorithm>

#include <cl/Context.h>
#include <cl/Device.h>
#include <cl/Queue.h>

#include "AE_EffectCB.h"
#include "EntryGuard.h"
#include "GPUFrameQueries.h"
#include "PrGPUFilterBase.h"
#include "PrGPUFilterModule.h"

namespace {

class CopyFilter : public PrGPUFilterBase {
public:
    ~CopyFilter() override
    {
        delete queue;
        delete context;
        delete device;
    }

    prSuiteError Initialize(PrGPUFilterInstance* ioInstanceData) override
    {
        const prSuiteError base = PrGPUFilterBase::Initialize(ioInstanceData);
        if (base < 0) return base;
        if (!device) {
            if (mDeviceInfo.outDeviceFramework != PrGPUDeviceFramework_OpenCL) return kGPUFilterErrNotOpenCL;
            const auto deviceHandle = static_cast<cl_device_id>(mDeviceInfo.outDeviceHandle);
            device = new cl::Device(deviceHandle);
            context = new cl::Context(deviceHandle, static_cast<cl_context>(mDeviceInfo.outContextHandle));
            queue = new cl::Queue(static_cast<cl_command_queue>(mDeviceInfo.outCommandQueueHandle), *context, *device);
        }
        return suiteError_NoError;
    }

    prSuiteError Render(const PrGPUFilterRenderParams* params, PPix** const* inFrames, unsigned long long,
                        PPix*** outFrame) override
    {
        if (!params || !inFrames || !inFrames[0] || !outFrame) return suiteError_InvalidParms;
        if (!mPPixSuite || !mPPix2Suite) return suiteError_Fail;
        PPixHand input = inFrames[0];
        const GPUFrameQueries q = QueryGPUFrames(*mPPixSuite, *mPPix2Suite, *mGPUDeviceSuite, input, *outFrame);
        const int width = q.width(), height = q.height();
        const int pixelSize = q.format == PrPixelFormat_GPU_BGRA_4444_32f ? 16 : 8;

        if (prSuiteError err = mGPUDeviceSuite->CreateGPUPPix(q.deviceIndex, q.format, width, height, q.parNumerator,
                                                              q.parDenominator, q.fieldOrder, outFrame))
            return err;
        const GPUFrameMemory m = QueryGPUFrameMemory(*mPPixSuite, *mGPUDeviceSuite, *outFrame, input);
        if (!m.outData || !m.inData) return suiteError_Fail;

        // Only what lies within both the frame and the render size is copied.
        const size_t columns = std::min<size_t>(width, params->inRenderWidth);
        const size_t rows = std::min<size_t>(height, params->inRenderHeight);
        if (columns == 0 || rows == 0) return suiteError_NoError;
        const size_t origin[3] = {0, 0, 0};
        const size_t region[3] = {columns * pixelSize, rows, 1};
        const cl_int err = clEnqueueCopyBufferRect(queue->queue.get(), static_cast<cl_mem>(m.inData),
                                                   static_cast<cl_mem>(m.outData), origin, origin, region, m.inRowBytes, 0,
                                                   m.outRowBytes, 0, 0, nullptr, nullptr);
        return err == CL_SUCCESS ? suiteError_NoError : suiteError_Fail;
    }

private:
    cl::Device* device = nullptr;
    cl::Context* context = nullptr;
    cl::Queue* queue = nullptr;
};

}  // namespace

EQUI_PLUGIN_ENTRY PF_Err EntryPointFunc(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*)
{
    return PF_Err_NONE;
}

EQUI_GPU_FILTER_ENTRY(CopyFilter)
