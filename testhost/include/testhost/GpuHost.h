#pragma once
// The GPU side of a Premiere Pro host for effect bundles: calls the bundle's
// xGPUFilterEntry as the host does, creates filter instances on a real
// OpenCL device with the host's own context and in-order command queue, and
// serves frames as device buffers through the GPU suites ("MediaCore GPU
// Device Suite" 2, "Premiere PPix Suite" 1, "Premiere PPix 2 Suite" 3, and
// the acquired-only "MediaCore GPU Image Processing Suite" 1 and "PF
// Transition Suite" 1). The suites are served through the Host's own basic
// suite, so an instance reaches them, and every suite the Host serves,
// through one suites record.
//
// Frames: four channels in the order blue, green, red, alpha, as 32-bit
// floats (PrPixelFormat_GPU_BGRA_4444_32f) or 16-bit half floats
// (PrPixelFormat_GPU_BGRA_4444_16f), 0 to 1; row bytes are the width times
// the pixel size plus the row padding set on the host. An 8-bit World goes
// up as value / 255 and comes back rounded to the nearest 8-bit value.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PrSDKGPUDeviceSuite.h"
#include "PrSDKGPUFilter.h"
#include "PrSDKPPixSuite.h"
#include "testhost/Host.h"
#include "testhost/World.h"

namespace testhost {

// The largest side of a GPU frame: the most a prRect (16-bit coordinates)
// can describe. Frames with a larger side are refused wherever they are
// asked for, and equi-host --gpu refuses such a size on its command line.
constexpr int kMaxGpuFrameSide = 32767;

// Faults the GPU side can be told to show.
struct GpuFaults {
    // The framework GetDeviceInfo reports (the handles stay the OpenCL ones).
    PrGPUDeviceFramework deviceFramework = PrGPUDeviceFramework_OpenCL;
    // Suite operations by name ("GetDeviceInfo", "CreateGPUPPix",
    // "GetGPUPPixData", "GetGPUPPixDeviceIndex", "GetBounds", "GetRowBytes",
    // "GetPixelAspectRatio", "GetPixelFormat", "GetFieldOrder") that answer
    // suiteError_Fail and write nothing.
    std::set<std::string> failingQueries;
};

struct GpuStats {
    int framesCreated = 0;          // by the host (output-slot placeholders included) and by the filter
    int framesCreatedByFilter = 0;  // through CreateGPUPPix
    int framesDisposed = 0;
    int liveFrames = 0;
    int buffersCreated = 0;         // device buffers behind the frames
    int buffersDestroyed = 0;       // ... that the driver has destroyed since
    int failedQueries = 0;          // suite calls answered with an error
    int renders = 0;
};

class GpuHost {
public:
    // Starts OpenCL on the first device of the first platform that has one
    // (PoCL here) and serves the GPU suites through `host`, which from now
    // on acts as Premiere Pro (the only host with this door), so instances
    // also reach the Premiere suites of its sequence: the video segment
    // suite answers the effect node's parameters and keyframes. Throws
    // std::runtime_error when there is no OpenCL device.
    explicit GpuHost(Host& host);
    ~GpuHost();
    GpuHost(const GpuHost&) = delete;
    GpuHost& operator=(const GpuHost&) = delete;

    GpuFaults& faults();
    const GpuStats& stats() const;
    Host& host();

    // The bundle's xGPUFilterEntry, or null when it exports none.
    PrGPUFilterEntry entry() const;
    // One call of the entry with the host's suites record.
    prSuiteError callEntry(csSDK_int32* ioIndex, csSDK_int32 inStartup, PrGPUFilter* outFilter,
                           PrGPUFilterInfo* outFilterInfo);
    // Start-up as the host does it (index 0); keeps the filter's callbacks.
    // Throws std::runtime_error when the bundle has no entry.
    prSuiteError startup();
    // The host's last call of the entry.
    prSuiteError shutdown();
    // The callbacks kept at start-up.
    const PrGPUFilter& filter() const;

    // A fresh instance record on the host's device (index 0) with the
    // host's suites record and no private data, for the effect of the
    // host's Premiere Pro sequence: its effect node and its timeline.
    PrGPUFilterInstance instanceRecord() const;
    // The same with the given node id and timeline id.
    PrGPUFilterInstance instanceRecord(csSDK_int32 nodeID, PrTimelineID timelineID = 1) const;
    prSuiteError createInstance(PrGPUFilterInstance& instance);
    prSuiteError disposeInstance(PrGPUFilterInstance& instance);

    // Frames. A created frame holds zeros.
    PPixHand createFrame(PrPixelFormat format, int width, int height);
    PPixHand upload(const World& world, PrPixelFormat format);
    // Reads a frame back (it must have finished rendering).
    World download(PPixHand frame);
    // The frame's whole device buffer, row padding included, as bytes.
    std::vector<unsigned char> downloadBytes(PPixHand frame);
    void disposeFrame(PPixHand frame);
    // Extra pixels at the end of every row of the frames created from now on.
    void setRowPadding(int pixels);
    // The size a render asks for; 0 x 0 (default) asks for the input's size.
    void setRenderSize(int width, int height);

    // Renders one frame: the render parameters carry the clip time and the
    // render size, the output slot holds a frame of the input's format and
    // the render size (without device memory) when the filter is called.
    // Waits for the host's queue afterwards. *output is the filter's new
    // frame, or null when it created none.
    prSuiteError render(PrGPUFilterInstance& instance, PPixHand input, PrTime clipTime, PPixHand* output);
    // The whole road of one frame: upload, render, wait, read back, and
    // dispose of both frames.
    prSuiteError renderWorld(PrGPUFilterInstance& instance, const World& input, PrPixelFormat format,
                             PrTime clipTime, World& output);

    // OpenCL reference counts of the host's own context and queue.
    unsigned contextReferenceCount() const;
    unsigned queueReferenceCount() const;
    std::string deviceName() const;

    // The suite implementations reach the GPU host through this.
    static GpuHost* active();
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// Why a frame of this format and size cannot be a GPU frame: a side above
// kMaxGpuFrameSide (on any device), or more bytes than the first OpenCL
// device (the one GpuHost uses) holds in one buffer, naming the frame's size
// in MiB and the device's largest buffer; "" when it can be, or when there
// is no device for a frame within the sides. A frame too large for the
// device is refused when created: by createFrame and upload with
// std::runtime_error, and through CreateGPUPPix with
// suiteError_OutOfMemory.
std::string GpuFrameTooLarge(PrPixelFormat format, int width, int height);

// Renders `input` through the bundle's GPU-filter door, as equi-host --gpu
// does: start-up, one instance, one frame in `format` at the render size
// (the input's size when 0 x 0) and the clip time in ticks, shutdown.
// Acting as Premiere Pro, the instance names the effect's node and the
// timeline of the host's sequence. Answers the first error; throws
// std::runtime_error with GpuFrameTooLarge's reason when the render failed
// on a frame too large for the device.
prSuiteError RenderThroughGpuDoor(Host& host, const World& input, PrPixelFormat format, int renderWidth,
                                  int renderHeight, World& output, PrTime clipTime = 0);

}  // namespace testhost
