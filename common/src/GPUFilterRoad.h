#pragma once
// The road every effect's GPU filter takes, written once for the three
// filter classes (Horizon, Mapping2D, Reframe). A filter class derives from
// EquiGPUFilter<itself>, declares its own fields (device, context, queue,
// imageCache, kernel, rotation, ...) and supplies what differs:
//
//   using Kernel = <the kernel wrapper class>;
//   static std::vector<int> AngleIds();        // Yaw, Pitch, Roll ids
//   static constexpr int kSmoothId;            // "Smooth transition" id
//   static constexpr SmoothingOptions kSmoothing; // its choices of smoothing
//   static constexpr bool kOutputAtRenderSize; // else at the input's size
//   void BeforeSmoothing(PrTime T);            // per-frame work before it
//   void BindAndRun(src, dst, half, T);        // setArgs and one run
//
// Initialize wraps the host's OpenCL device, context and command queue and
// builds the kernel, once per object, after forcing the plain-buffer image
// kind. Render smooths the rotation at the clip time, asks the host about
// its frames, creates the output frame and queues one kernel run on the
// host's queue without waiting for it.
//
// Error codes: a host device that is not driven through OpenCL is refused
// with kGPUFilterErrNotOpenCL; an OpenCL object that cannot be built or an
// OpenCL call that fails answers kGPUFilterErrOpenCL (Initialize: the
// module then deletes the object); missing frames, empty or unusable frame
// sizes and row bytes too short for a row answer kGPUFilterErrBadFrame; a
// suite the host did not hand out, or a frame suite without a function the
// render calls, answers kGPUFilterErrNoSuite; a failed
// CreateGPUPPix answers its own error. No frame is created before the
// render's inputs were found usable, and nothing is queued after a failure.
//
// Render sizes other than the input's: the destination is described to the
// kernel at the render size, held within the frame actually created, so
// the kernel never writes past the host's frame.

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <QMap>
#include <QSharedPointer>

#include <boost/compute/exception/opencl_error.hpp>
#include <boost/compute/image/image_format.hpp>

#include <cl/Context.h>
#include <cl/Device.h>
#include <cl/Image.h>
#include <cl/Queue.h>
#include <cl/WaitList.h>

#include "GPUFrameQueries.h"
#include "KeyframeManager.h"
#include "PrGPUFilterBase.h"
#include "PrGPUFilterModule.h"
#include "SmoothedRotation.h"
#include "VideoManager.h"

constexpr prSuiteError kGPUFilterErrOpenCL = suiteError_Fail;
constexpr prSuiteError kGPUFilterErrBadFrame = suiteError_InvalidParms;
constexpr prSuiteError kGPUFilterErrNoSuite = suiteError_Fail;

// The frames of one render as the kernel sees them.
struct GPUFilterFrames {
    QSharedPointer<cl::Image> source;
    QSharedPointer<cl::Image> destination;
    int half = 0;
};

template <class Filter>
class EquiGPUFilter : public PrGPUFilterBase {
public:
    prSuiteError Initialize(PrGPUFilterInstance* ioInstanceData) override
    {
        const prSuiteError base = PrGPUFilterBase::Initialize(ioInstanceData);
        if (base < 0) return base;
        Filter& f = self();
        if (f.device) return suiteError_NoError;  // built at the first initialisation

        cl::forceImageImplementation(cl::Image::BUFFER);
        if (mDeviceInfo.outDeviceFramework != PrGPUDeviceFramework_OpenCL) return kGPUFilterErrNotOpenCL;
        const auto deviceHandle = static_cast<cl_device_id>(mDeviceInfo.outDeviceHandle);
        const auto contextHandle = static_cast<cl_context>(mDeviceInfo.outContextHandle);
        const auto queueHandle = static_cast<cl_command_queue>(mDeviceInfo.outCommandQueueHandle);
        if (!deviceHandle || !contextHandle || !queueHandle) return kGPUFilterErrOpenCL;
        try {
            f.device = new cl::Device(deviceHandle);
            f.context = new cl::Context(deviceHandle, contextHandle);
            f.queue = new cl::Queue(queueHandle, *f.context, *f.device);
            f.kernel = new typename Filter::Kernel(*f.context, Filter::Kernel::BUFFER_4F32);
        } catch (const std::bad_alloc&) {
            throw;  // the module answers suiteError_OutOfMemory
        } catch (const std::exception&) {
            return kGPUFilterErrOpenCL;  // boost::compute::opencl_error, the library's runtime_error
        }
        return suiteError_NoError;
    }

    prSuiteError Render(const PrGPUFilterRenderParams* params, PPix** const* inFrames, unsigned long long,
                        PPix*** outFrame) override
    {
        if (!params || !inFrames || !inFrames[0] || !outFrame) return kGPUFilterErrBadFrame;
        if (!mGPUDeviceSuite || !mPPixSuite || !mPPix2Suite ||
            !HasGPUFrameFunctions(*mPPixSuite, *mPPix2Suite, *mGPUDeviceSuite))
            return kGPUFilterErrNoSuite;
        Filter& f = self();
        if (!f.kernel || !f.queue) return kGPUFilterErrNoFilter;
        try {
            return RenderFrame(f, *params, inFrames[0], outFrame);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            return kGPUFilterErrOpenCL;
        }
    }

protected:
    // Deletes the kernel, then the queue, context and device wrappers; the
    // host's own objects live on. Called by the filter's destructor.
    void DeleteOpenCLObjects()
    {
        Filter& f = self();
        delete f.kernel;
        delete f.queue;
        delete f.context;
        delete f.device;
        f.kernel = nullptr;
        f.queue = nullptr;
        f.context = nullptr;
        f.device = nullptr;
    }

private:
    Filter& self() { return static_cast<Filter&>(*this); }

    prSuiteError RenderFrame(Filter& f, const PrGPUFilterRenderParams& params, PPixHand input, PPixHand* outFrame)
    {
        VideoManager videos(const_cast<PrSDKVideoSegmentSuite*>(mVideoSegmentSuite),
                            const_cast<PF_UtilitySuite3*>(mUtilitySuite),
                            const_cast<PrSDKSequenceInfoSuite*>(mSequenceInfoSuite));
        videos.setInstanceID(mNodeID);
        KeyframeManager keys(videos.getInstanceID(), const_cast<PrSDKVideoSegmentSuite*>(mVideoSegmentSuite),
                             const_cast<PrSDKMemoryManagerSuite*>(mMemoryManagerSuite), nullptr, nullptr);

        const PrTime T = params.inClipTime;
        const double S = GetParam(Filter::kSmoothId, T).mFloat64;
        f.BeforeSmoothing(T);
        f.rotation = SmoothedRotation(keys, Filter::AngleIds(), T, S, Filter::kSmoothing).toRotationMatrix();

        const GPUFrameQueries q = QueryGPUFrames(*mPPixSuite, *mPPix2Suite, *mGPUDeviceSuite, input, *outFrame);
        const int width = q.width(), height = q.height();
        const int half = q.format != PrPixelFormat_GPU_BGRA_4444_32f ? 1 : 0;

        // The output frame: at the render size or at the input's; the
        // destination is described at the render size within that frame.
        if (params.inRenderWidth == 0 || params.inRenderHeight == 0 || params.inRenderWidth > INT_MAX ||
            params.inRenderHeight > INT_MAX || width <= 0 || height <= 0)
            return kGPUFilterErrBadFrame;
        const int renderWidth = int(params.inRenderWidth), renderHeight = int(params.inRenderHeight);
        const int frameWidth = Filter::kOutputAtRenderSize ? renderWidth : width;
        const int frameHeight = Filter::kOutputAtRenderSize ? renderHeight : height;
        const int destinationWidth = std::min(renderWidth, frameWidth);
        const int destinationHeight = std::min(renderHeight, frameHeight);

        const prSuiteError created = mGPUDeviceSuite->CreateGPUPPix(
            q.deviceIndex, q.format, frameWidth, frameHeight, q.parNumerator, q.parDenominator, q.fieldOrder, outFrame);
        if (created != suiteError_NoError) return created < 0 ? created : suiteError_Fail;

        const GPUFrameMemory m = QueryGPUFrameMemory(*mPPixSuite, *mGPUDeviceSuite, *outFrame, input);
        if (!m.outData || !m.inData) return kGPUFilterErrBadFrame;
        const long long pixelBytes = half ? 8 : 16;
        if (m.inRowBytes < pixelBytes * width || m.outRowBytes < pixelBytes * frameWidth) return kGPUFilterErrBadFrame;

        const boost::compute::image_format imageFormat(CL_RGBA, half ? CL_HALF_FLOAT : CL_FLOAT);
        GPUFilterFrames frames;
        frames.half = half;
        frames.source = cl::createImageFromDeviceBuffer(*f.queue, m.inData, width, height, imageFormat,
                                                        std::size_t(m.inRowBytes), nullptr, nullptr);
        frames.destination = cl::createImageFromDeviceBuffer(*f.queue, m.outData, destinationWidth, destinationHeight,
                                                             imageFormat, std::size_t(m.outRowBytes), nullptr, nullptr);
        if (!frames.source || !frames.destination) return kGPUFilterErrOpenCL;

        f.BindAndRun(frames, T);
        return suiteError_NoError;
    }
};
