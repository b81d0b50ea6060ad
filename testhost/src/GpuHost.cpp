/*
 * Serves the GPU device and PPix suites that a Premiere GPU filter acquires, backed by the first
 * OpenCL device found through Boost.Compute. The GpuHost constructor creates a context and queue,
 * looks up the filter's entry point in the bundle and registers the suite tables with the Host, so
 * Host::acquireSuite hands them out; the destructor withdraws them. The suite functions are free
 * functions that reach the host through g_activeGpu, which each call into the filter resets to the
 * calling GpuHost. Frames live in Impl::frames, keyed by the address of their `master` field.
 * Calls must follow start-up, create instance, render, dispose instance, shut-down, as
 * RenderThroughGpuDoor does, because the instance and render calls need the function pointers that
 * start-up fills in.
 */
#include "testhost/GpuHost.h"
#include "testhost/PremiereSequence.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <stdexcept>
#include <vector>

#include <boost/compute/buffer.hpp>
#include <boost/compute/command_queue.hpp>
#include <boost/compute/context.hpp>
#include <boost/compute/device.hpp>
#include <boost/compute/system.hpp>

#include <Eigen/Core>

#include "PF_TransitionSuite.h"
#include "PrSDKGPUImageProcessingSuite.h"
#include "testhost/PremiereSequence.h"

namespace bc = boost::compute;

namespace testhost {

namespace {

// The GPU host whose suites answer the filter. The constructor and every call into the filter set
// it; the destructor clears it only if it still names that host.
GpuHost* g_activeGpu = nullptr;

// Device buffers the driver has destroyed, process-wide: a buffer a filter
// kept a reference to may outlive the GPU host that created it.
std::atomic<int> g_buffersDestroyed{0};

// Bytes per pixel: four channels of 4-byte floats or 2-byte halves. 0 marks any other format, and
// callers use that as their validity check.
int PixelSize(PrPixelFormat format)
{
    if (format == PrPixelFormat_GPU_BGRA_4444_32f) return 16;
    if (format == PrPixelFormat_GPU_BGRA_4444_16f) return 8;
    return 0;
}

// The first device of the first platform that has one (PoCL here), or a
// null device.
bc::device FirstDevice()
{
    for (const bc::platform& platform : bc::system::platforms()) {
        const std::vector<bc::device> devices = platform.devices(CL_DEVICE_TYPE_ALL);
        if (!devices.empty()) return devices.front();
    }
    return bc::device();
}

// A frame the device cannot hold in one buffer.
struct FrameTooLarge : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Why `device` cannot hold a frame of `bytes` in one buffer, or "".
std::string TooLargeFor(const bc::device& device, PrPixelFormat format, int width, int height, uint64_t bytes)
{
    // CL_DEVICE_MAX_MEM_ALLOC_SIZE is the largest single buffer the device allows, so this limit
    // is checked per frame and not against total memory.
    const uint64_t most = device.get_info<cl_ulong>(CL_DEVICE_MAX_MEM_ALLOC_SIZE);
    if (bytes <= most) return "";
    // Rounds up to whole MiB: for example, 1 MiB plus one byte is shown as "2 MiB".
    auto mib = [](uint64_t b) { return std::to_string((b + (1 << 20) - 1) >> 20) + " MiB"; };
    return "frame of " + std::to_string(width) + "x" + std::to_string(height) + " " +
           (format == PrPixelFormat_GPU_BGRA_4444_16f ? "half-float" : "float") + " pixels needs " + mib(bytes) +
           ", more than the " + mib(most) + " the OpenCL device " + device.name() + " holds in one buffer";
}

}  // namespace

// One frame the host handed out: the handle is the address of `master`.
struct GpuFrame {
    // Set to the frame's own address, so the handle (the address of this field) leads back to the
    // GpuFrame.
    PPix* master = nullptr;
    PrPixelFormat format = 0;
    int width = 0, height = 0, rowBytes = 0;
    // Always 0, the only device index the suites accept.
    csSDK_uint32 deviceIndex = 0;
    csSDK_uint32 parNumerator = 1, parDenominator = 1;
    prFieldType fieldOrder = prFieldsNone;
    bc::buffer buffer;  // null for the placeholder in the output slot
};

// All state of one GPU host, kept in one place so the suite functions can reach it through
// ActiveImpl.
struct GpuHost::Impl {
    explicit Impl(Host& h) : host(h) {}

    Host& host;
    GpuFaults faults;
    GpuStats stats;
    // The process-wide count when this host was made. The difference that stats() reports counts
    // every buffer destroyed since then, whichever host created it.
    int buffersDestroyedBefore = g_buffersDestroyed.load();
    bc::device device;
    bc::context context;
    bc::command_queue queue;
    piSuites suites{};
    PrGPUFilterEntry entry = nullptr;
    PrGPUFilter filter{};
    // Extra pixels added to each row's stride of frames created afterwards; the padding bytes are
    // zeroed and never read as pixels.
    int rowPadding = 0;
    // 0 means render at the input frame's size.
    int renderWidth = 0, renderHeight = 0;
    // The unique_ptr keeps each GpuFrame at a fixed address, so the key, &frame->master, stays
    // valid while the map changes.
    std::map<PPixHand, std::unique_ptr<GpuFrame>> frames;
    std::string refusedFrame;  // why the last frame too large for the device was refused

    // The named query answers suiteError_Fail when the faults say so.
    bool fails(const char* query)
    {
        // Every refused query is counted, so tests can confirm that the filter met the fault.
        if (!faults.failingQueries.count(query)) return false;
        ++stats.failedQueries;
        return true;
    }
    GpuFrame* frameOf(PPixHand h)
    {
        auto it = frames.find(h);
        return it == frames.end() ? nullptr : it->second.get();
    }
    PPixHand newFrame(PrPixelFormat format, int width, int height, bool withMemory);
};

namespace {

// Registered on each buffer the host creates. OpenCL calls it once the memory object is finally
// freed, after every reference, including any the filter retained, has been released.
void CL_CALLBACK BufferDestroyed(cl_mem, void*) { ++g_buffersDestroyed; }

}  // namespace

// Builds a frame and takes ownership of it. Without memory it is the placeholder for render's
// output slot, with a null buffer and no zero fill.
PPixHand GpuHost::Impl::newFrame(PrPixelFormat format, int width, int height, bool withMemory)
{
    auto frame = std::make_unique<GpuFrame>();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // For example, width 100 with 4 pixels of padding in float format gives (100 + 4) * 16 = 1664
    // row bytes.
    frame->rowBytes = (width + rowPadding) * PixelSize(format);
    if (withMemory) {
        const size_t bytes = size_t(frame->rowBytes) * size_t(height);
        // The size is checked before allocating. The reason is kept in refusedFrame because the
        // filter only ever sees suiteError_OutOfMemory.
        const std::string tooLarge = TooLargeFor(device, format, width, height, bytes);
        if (!tooLarge.empty()) {
            refusedFrame = "the " + tooLarge;
            throw FrameTooLarge(refusedFrame);
        }
        frame->buffer = bc::buffer(context, bytes, CL_MEM_READ_WRITE);
        clSetMemObjectDestructorCallback(frame->buffer.get(), BufferDestroyed, nullptr);
        const unsigned char zero = 0;
        // A new frame reads as all-zero pixels, padding included; the wait ensures the fill is
        // done before the handle is returned.
        queue.enqueue_fill_buffer(frame->buffer, &zero, 1, 0, bytes).wait();
        ++stats.buffersCreated;
    }
    // The handle is &frame->master, whose value is the frame itself, so a PPixHand dereferences to
    // the frame's address.
    frame->master = reinterpret_cast<PPix*>(frame.get());
    PPixHand h = &frame->master;
    frames[h] = std::move(frame);
    ++stats.framesCreated;
    ++stats.liveFrames;
    return h;
}

// ---- Suites ---------------------------------------------------------------------------------

namespace {

// Null when no GPU host is alive, and every suite function then answers suiteError_Fail.
GpuHost::Impl* ActiveImpl() { return GpuHost::active() ? &GpuHost::active()->impl() : nullptr; }

prSuiteError GetDeviceInfo(csSDK_uint32 inSuiteVersion, csSDK_uint32 inDeviceIndex, PrGPUDeviceInfo* outDeviceInfo)
{
    GpuHost::Impl* g = ActiveImpl();
    // The fault check comes before argument checks, so a query set to fail fails even with bad
    // arguments.
    if (!g || g->fails("GetDeviceInfo")) return suiteError_Fail;
    if (inSuiteVersion != kPrSDKGPUDeviceSuiteVersion || inDeviceIndex != 0 || !outDeviceInfo)
        return suiteError_InvalidParms;
    // The framework comes from the faults, not from the device; the three handles are always the
    // OpenCL ones.
    outDeviceInfo->outDeviceFramework = g->faults.deviceFramework;
    outDeviceInfo->outDeviceHandle = g->device.get();
    outDeviceInfo->outContextHandle = g->context.get();
    outDeviceInfo->outCommandQueueHandle = g->queue.get();
    return suiteError_NoError;
}

// Creates a frame at the filter's request; the frame stays owned by the host until disposeFrame.
prSuiteError CreateGPUPPix(csSDK_uint32 inDeviceIndex, PrPixelFormat inPixelFormat, csSDK_int32 inWidth,
                           csSDK_int32 inHeight, csSDK_int32 inPARNumerator, csSDK_int32 inPARDenominator,
                           prFieldType inFieldType, PPixHand* outPPixHand)
{
    GpuHost::Impl* g = ActiveImpl();
    if (!g || g->fails("CreateGPUPPix")) return suiteError_Fail;
    if (!outPPixHand || inDeviceIndex != 0 || !PixelSize(inPixelFormat) || inWidth <= 0 || inHeight <= 0 ||
        inWidth > kMaxGpuFrameSide || inHeight > kMaxGpuFrameSide)
        return suiteError_InvalidParms;
    try {
        PPixHand h = g->newFrame(inPixelFormat, inWidth, inHeight, true);
        GpuFrame* f = g->frameOf(h);
        // A non-positive numerator or denominator becomes 1.
        f->parNumerator = inPARNumerator > 0 ? inPARNumerator : 1;
        f->parDenominator = inPARDenominator > 0 ? inPARDenominator : 1;
        f->fieldOrder = inFieldType;
        // Counted separately from frames the host creates for itself.
        ++g->stats.framesCreatedByFilter;
        *outPPixHand = h;
        return suiteError_NoError;
    } catch (const std::bad_alloc&) {
        // Raised by the allocation of the GpuFrame or its record in the map.
        return suiteError_OutOfMemory;
    } catch (const FrameTooLarge&) {
        return suiteError_OutOfMemory;  // the reason is kept for the host's message
    } catch (...) {
        return suiteError_Fail;  // the driver could not create the buffer
    }
}

// One question about a frame: refused when the faults say so, for a
// handle the host never handed out and for a missing answer record;
// otherwise `answer` writes the answer.
template <typename Answer>
prSuiteError FrameQuery(const char* query, PPixHand frame, bool hasOutput, Answer&& answer)
{
    GpuHost::Impl* g = ActiveImpl();
    if (!g || g->fails(query)) return suiteError_Fail;
    GpuFrame* f = g->frameOf(frame);
    // `hasOutput` is the caller's out-pointer converted to bool, so a null answer record is
    // refused with InvalidParms.
    if (!f || !hasOutput) return suiteError_InvalidParms;
    answer(*f);
    return suiteError_NoError;
}

prSuiteError GetGPUPPixData(PPixHand inPPixHand, void** outData)
{
    // The data is the cl_mem handle, which is null for the render placeholder.
    return FrameQuery("GetGPUPPixData", inPPixHand, outData, [&](GpuFrame& f) { *outData = f.buffer.get(); });
}

prSuiteError GetGPUPPixDeviceIndex(PPixHand inPPixHand, csSDK_uint32* outDeviceIndex)
{
    return FrameQuery("GetGPUPPixDeviceIndex", inPPixHand, outDeviceIndex,
                      [&](GpuFrame& f) { *outDeviceIndex = f.deviceIndex; });
}

prSuiteError GetBounds(PPixHand inPPixHand, prRect* outBoundingRect)
{
    // The bounds start at the origin; the sides are narrowed to csSDK_int16.
    return FrameQuery("GetBounds", inPPixHand, outBoundingRect, [&](GpuFrame& f) {
        *outBoundingRect = prRect{0, 0, csSDK_int16(f.height), csSDK_int16(f.width)};
    });
}

prSuiteError GetRowBytes(PPixHand inPPixHand, csSDK_int32* outRowBytes)
{
    return FrameQuery("GetRowBytes", inPPixHand, outRowBytes, [&](GpuFrame& f) { *outRowBytes = f.rowBytes; });
}

prSuiteError GetPixelAspectRatio(PPixHand inPPixHand, csSDK_uint32* outNumerator, csSDK_uint32* outDenominator)
{
    // Both answer pointers must be non-null.
    return FrameQuery("GetPixelAspectRatio", inPPixHand, outNumerator && outDenominator, [&](GpuFrame& f) {
        *outNumerator = f.parNumerator;
        *outDenominator = f.parDenominator;
    });
}

prSuiteError GetPixelFormat(PPixHand inPPixHand, PrPixelFormat* outPixelFormat)
{
    return FrameQuery("GetPixelFormat", inPPixHand, outPixelFormat, [&](GpuFrame& f) { *outPixelFormat = f.format; });
}

prSuiteError GetFieldOrder(PPixHand inPPixHand, prFieldType* outFieldType)
{
    return FrameQuery("GetFieldOrder", inPPixHand, outFieldType, [&](GpuFrame& f) { *outFieldType = f.fieldOrder; });
}

// Aggregate initialisation: the functions must appear in the order of the suite structures'
// members.
const PrSDKGPUDeviceSuite kGpuDeviceSuite = {GetDeviceInfo, CreateGPUPPix, GetGPUPPixData, GetGPUPPixDeviceIndex};
const PrSDKPPixSuite kPPixSuite = {GetBounds, GetRowBytes, GetPixelAspectRatio, GetPixelFormat};
const PrSDKPPix2Suite kPPix2Suite = {GetFieldOrder};
// The two suites the filters acquire and never call: any valid address.
const char kAcquiredOnlySuite[64] = {};

// One suite that the constructor serves to the Host and the destructor withdraws.
struct ServedSuite {
    const char* name;
    A_long version;
    const void* suite;
};
// Served entries take the place of any suite the Host has under the same name and version.
const ServedSuite kServedSuites[] = {
    {kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion, &kGpuDeviceSuite},
    {kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, &kPPixSuite},
    {kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion, &kPPix2Suite},
    {kPrSDKGPUImageProcessingSuite, kPrSDKGPUImageProcessingSuiteVersion, kAcquiredOnlySuite},
    {kPFTransitionSuite, kPFTransitionSuiteVersion1, kAcquiredOnlySuite},
};

}  // namespace

// ---- The host ---------------------------------------------------------------------------------

GpuHost* GpuHost::active() { return g_activeGpu; }

// Builds the OpenCL objects, resolves the filter's entry point and serves the suites.
GpuHost::GpuHost(Host& host) : impl_(std::make_unique<Impl>(host))
{
    Impl& g = *impl_;
    g.device = FirstDevice();
    // This throws before any suite is served or g_activeGpu is set, so a failed construction
    // changes nothing in the Host.
    if (g.device.get() == nullptr) throw std::runtime_error("no OpenCL device for the GPU host");
    g.context = bc::context(g.device);
    g.queue = bc::command_queue(g.context, g.device);
    g.suites.piInterfaceVer = 1;
    g.suites.basicSuite = host.basicSuite();
    // The entry may be null; callEntry and RenderThroughGpuDoor report that.
    g.entry = reinterpret_cast<PrGPUFilterEntry>(host.bundle().symbol(PrGPUFilterEntryPointName));
    host.setApplication(kApplPremierePro);

    for (const ServedSuite& s : kServedSuites) host.serveSuite(s.name, s.version, s.suite);
    g_activeGpu = this;
}

GpuHost::~GpuHost()
{
    Impl& g = *impl_;
    // Serving a null suite erases the entry, so later acquisitions fall back to the Host's own
    // answer.
    for (const ServedSuite& s : kServedSuites) g.host.serveSuite(s.name, s.version, nullptr);
    if (g_activeGpu == this) g_activeGpu = nullptr;
}

GpuFaults& GpuHost::faults() { return impl_->faults; }

const GpuStats& GpuHost::stats() const
{
    // Refreshed on each read, because buffers can be destroyed at any time a reference is
    // released.
    impl_->stats.buffersDestroyed = g_buffersDestroyed.load() - impl_->buffersDestroyedBefore;
    return impl_->stats;
}

Host& GpuHost::host() { return impl_->host; }

PrGPUFilterEntry GpuHost::entry() const { return impl_->entry; }

prSuiteError GpuHost::callEntry(csSDK_int32* ioIndex, csSDK_int32 inStartup, PrGPUFilter* outFilter,
                                PrGPUFilterInfo* outFilterInfo)
{
    if (!impl_->entry) throw std::runtime_error("bundle has no xGPUFilterEntry: " + impl_->host.bundle().path());
    // Reactivates this host before calling the filter, so suite calls made during the call reach
    // it even if another GpuHost was created since.
    g_activeGpu = this;
    return impl_->entry(PrGPUFilterInterfaceVersion, ioIndex, inStartup, &impl_->suites, outFilter, outFilterInfo);
}

prSuiteError GpuHost::startup()
{
    csSDK_int32 index = 0;
    PrGPUFilterInfo info;
    std::memset(&info, 0, sizeof(info));
    // The filter record starts zeroed, so its function pointers stay null unless start-up fills
    // them; createInstance, disposeInstance and render test those pointers.
    std::memset(&impl_->filter, 0, sizeof(impl_->filter));
    return callEntry(&index, 1, &impl_->filter, &info);
}

prSuiteError GpuHost::shutdown()
{
    csSDK_int32 index = 0;
    // Shut-down passes inStartup 0 with no filter or info record.
    return callEntry(&index, 0, nullptr, nullptr);
}

const PrGPUFilter& GpuHost::filter() const { return impl_->filter; }

// Builds an instance record for the effect node and timeline of the host's sequence.
PrGPUFilterInstance GpuHost::instanceRecord() const
{
    const PremiereSequence& sequence = impl_->host.premiere();
    return instanceRecord(sequence.effectNode(), sequence.timelineId());
}

PrGPUFilterInstance GpuHost::instanceRecord(csSDK_int32 nodeID, PrTimelineID timelineID) const
{
    PrGPUFilterInstance instance;
    std::memset(&instance, 0, sizeof(instance));
    // The instance shares this host's suites record, so it must not outlive the GpuHost.
    instance.piSuites = &impl_->suites;
    instance.inDeviceIndex = 0;
    instance.inTimelineID = timelineID;
    instance.inNodeID = nodeID;
    instance.ioPrivatePluginData = nullptr;
    return instance;
}

prSuiteError GpuHost::createInstance(PrGPUFilterInstance& instance)
{
    // A null CreateInstance means start-up has not run or did not fill it in.
    if (!impl_->filter.CreateInstance) throw std::logic_error("GPU host: create an instance after start-up");
    g_activeGpu = this;
    return impl_->filter.CreateInstance(&instance);
}

prSuiteError GpuHost::disposeInstance(PrGPUFilterInstance& instance)
{
    if (!impl_->filter.DisposeInstance) throw std::logic_error("GPU host: dispose of an instance after start-up");
    g_activeGpu = this;
    return impl_->filter.DisposeInstance(&instance);
}

PPixHand GpuHost::createFrame(PrPixelFormat format, int width, int height)
{
    // The same checks CreateGPUPPix makes, but reported as exceptions to the caller.
    if (!PixelSize(format)) throw std::invalid_argument("GPU host: unknown pixel format");
    if (width <= 0 || height <= 0 || width > kMaxGpuFrameSide || height > kMaxGpuFrameSide)
        throw std::invalid_argument("GPU host: bad frame size");
    return impl_->newFrame(format, width, height, true);
}

// Converts an 8-bit world into a new device frame in BGRA order with channels scaled to 0..1; for
// example, red 255 becomes 1.0 in bytes 8 to 11 of each float pixel.
PPixHand GpuHost::upload(const World& world, PrPixelFormat format)
{
    PPixHand h = createFrame(format, world.width(), world.height());
    GpuFrame& f = *impl_->frameOf(h);
    const bool half = format == PrPixelFormat_GPU_BGRA_4444_16f;
    // The staging copy starts zeroed, so the row padding written to the device stays zero.
    std::vector<unsigned char> bytes(size_t(f.rowBytes) * f.height, 0);
    for (int y = 0; y < f.height; ++y) {
        unsigned char* row = bytes.data() + size_t(y) * f.rowBytes;
        for (int x = 0; x < f.width; ++x) {
            const PF_Pixel& p = world.at(x, y);
            const float v[4] = {p.blue / 255.0f, p.green / 255.0f, p.red / 255.0f, p.alpha / 255.0f};
            for (int c = 0; c < 4; ++c) {
                if (half) {
                    const Eigen::half h16(v[c]);
                    std::memcpy(row + x * 8 + c * 2, &h16, 2);
                } else {
                    std::memcpy(row + x * 16 + c * 4, &v[c], 4);
                }
            }
        }
    }
    // Boost.Compute's enqueue_write_buffer blocks until the copy is done, so the local vector may
    // be freed right after.
    impl_->queue.enqueue_write_buffer(f.buffer, 0, bytes.size(), bytes.data());
    return h;
}

// Reads a frame back into an 8-bit world, the reverse of upload.
World GpuHost::download(PPixHand frame)
{
    // downloadBytes throws for unknown frames and placeholders, so `f` below is non-null.
    const std::vector<unsigned char> bytes = downloadBytes(frame);
    const GpuFrame* f = impl_->frameOf(frame);
    const bool half = f->format == PrPixelFormat_GPU_BGRA_4444_16f;
    auto to8 = [](float v) -> A_u_char {
        // Values at or below 0, and NaN, become 0. Others are rounded and capped: 0.5 gives
        // round(127.5) = 128, and 1.7 gives 255.
        if (!(v > 0)) return 0;  // NaN and negatives
        return A_u_char(std::min(255.0f, std::round(v * 255.0f)));
    };
    World world(f->width, f->height);
    for (int y = 0; y < f->height; ++y) {
        const unsigned char* row = bytes.data() + size_t(y) * f->rowBytes;
        for (int x = 0; x < f->width; ++x) {
            float v[4];
            for (int c = 0; c < 4; ++c) {
                if (half) {
                    Eigen::half h16;
                    std::memcpy(&h16, row + x * 8 + c * 2, 2);
                    v[c] = float(h16);
                } else {
                    std::memcpy(&v[c], row + x * 16 + c * 4, 4);
                }
            }
            // PF_Pixel is alpha, red, green, blue, while v holds blue, green, red, alpha.
            world.at(x, y) = PF_Pixel{to8(v[3]), to8(v[2]), to8(v[1]), to8(v[0])};
        }
    }
    return world;
}

std::vector<unsigned char> GpuHost::downloadBytes(PPixHand frame)
{
    GpuFrame* f = impl_->frameOf(frame);
    if (!f || !f->buffer.get()) throw std::invalid_argument("GPU host: not a frame with device memory");
    std::vector<unsigned char> bytes(size_t(f->rowBytes) * f->height);
    // Boost.Compute's enqueue_read_buffer blocks, so the bytes are ready on return.
    impl_->queue.enqueue_read_buffer(f->buffer, 0, bytes.size(), bytes.data());
    return bytes;
}

void GpuHost::disposeFrame(PPixHand frame)
{
    auto it = impl_->frames.find(frame);
    if (it == impl_->frames.end()) throw std::invalid_argument("GPU host: dispose of an unknown frame");
    // Erasing frees the GpuFrame and drops the host's buffer reference; the device memory goes
    // only when every other reference is released too.
    impl_->frames.erase(it);
    ++impl_->stats.framesDisposed;
    --impl_->stats.liveFrames;
}

// A negative padding becomes 0.
void GpuHost::setRowPadding(int pixels) { impl_->rowPadding = std::max(0, pixels); }

void GpuHost::setRenderSize(int width, int height)
{
    impl_->renderWidth = std::max(0, width);
    impl_->renderHeight = std::max(0, height);
}

// Calls the filter's Render with one input and a placeholder output slot. On return, `output`
// holds the frame the filter created, or null.
prSuiteError GpuHost::render(PrGPUFilterInstance& instance, PPixHand input, PrTime clipTime, PPixHand* output)
{
    Impl& g = *impl_;
    if (!g.filter.Render) throw std::logic_error("GPU host: render after start-up");
    GpuFrame* in = g.frameOf(input);
    if (!in) throw std::invalid_argument("GPU host: render of an unknown frame");
    PrGPUFilterRenderParams params;
    std::memset(&params, 0, sizeof(params));
    params.inClipTime = clipTime;
    // A render size of 0 falls back to the input frame's size.
    params.inRenderWidth = csSDK_uint32(g.renderWidth ? g.renderWidth : in->width);
    params.inRenderHeight = csSDK_uint32(g.renderHeight ? g.renderHeight : in->height);

    // The output slot names the wanted format and size; the filter replaces
    // it with a frame of its own.
    PPixHand placeholder =
        g.newFrame(in->format, std::min<int>(params.inRenderWidth, kMaxGpuFrameSide),
                   std::min<int>(params.inRenderHeight, kMaxGpuFrameSide), false);
    // The slot is compared with the placeholder afterwards, to see whether the filter replaced it.
    PPixHand slot = placeholder;
    const PPixHand inputs[1] = {input};
    g_activeGpu = this;
    ++g.stats.renders;
    const prSuiteError err = g.filter.Render(&instance, &params, inputs, 1, &slot);
    // Waits for all work on the host's queue, the one GetDeviceInfo hands out, before the output
    // is read.
    g.queue.finish();
    disposeFrame(placeholder);
    // The output is null when the filter left the placeholder or wrote a handle the host never
    // made. A returned frame belongs to the caller, who must dispose of it.
    if (output) *output = (slot == placeholder || !g.frameOf(slot)) ? nullptr : slot;
    return err;
}

// Uploads, renders and downloads, then disposes of both frames whatever the outcome. The output
// world is written only on success.
prSuiteError GpuHost::renderWorld(PrGPUFilterInstance& instance, const World& input, PrPixelFormat format,
                                  PrTime clipTime, World& output)
{
    PPixHand in = upload(input, format);
    PPixHand out = nullptr;
    const prSuiteError err = render(instance, in, clipTime, &out);
    if (out) {
        if (err == suiteError_NoError) output = download(out);
        disposeFrame(out);
    }
    disposeFrame(in);
    if (err == suiteError_NoError && !out) return suiteError_Fail;  // success without a frame
    return err;
}

// These reference counts include any references a filter retained on the host's context and queue.
unsigned GpuHost::contextReferenceCount() const
{
    return impl_->context.get_info<cl_uint>(CL_CONTEXT_REFERENCE_COUNT);
}

unsigned GpuHost::queueReferenceCount() const
{
    return impl_->queue.get_info<cl_uint>(CL_QUEUE_REFERENCE_COUNT);
}

std::string GpuHost::deviceName() const { return impl_->device.name(); }

// Runs one whole filter life on a temporary GpuHost: start-up, instance, one render, disposal and
// shut-down.
prSuiteError RenderThroughGpuDoor(Host& host, const World& input, PrPixelFormat format, int renderWidth,
                                  int renderHeight, World& output, PrTime clipTime)
{
    GpuHost gpu(host);
    if (!gpu.entry()) throw std::runtime_error("bundle has no xGPUFilterEntry: " + host.bundle().path());
    gpu.setRenderSize(renderWidth, renderHeight);
    // A failed start-up returns at once, without shut-down.
    if (prSuiteError err = gpu.startup()) return err;
    // The instance is the effect's node of the host's sequence.
    PrGPUFilterInstance instance = gpu.instanceRecord();
    prSuiteError err = gpu.createInstance(instance);
    // Any non-negative result counts as a created instance; only then are render and disposal run.
    if (err >= 0) {
        err = gpu.renderWorld(instance, input, format, clipTime, output);
        const prSuiteError disposed = gpu.disposeInstance(instance);
        // A render error takes precedence over a disposal error.
        if (!err) err = disposed;
    }
    const prSuiteError down = gpu.shutdown();
    // A frame the filter asked for and the device cannot hold says so.
    if (err && !gpu.impl().refusedFrame.empty()) throw std::runtime_error(gpu.impl().refusedFrame);
    // Shut-down's result is returned only when everything before it succeeded.
    return err ? err : down;
}

// Predicts the refusal a frame would meet, without a GpuHost. It assumes no row padding, and
// returns "" for an unknown format or when no OpenCL device exists.
std::string GpuFrameTooLarge(PrPixelFormat format, int width, int height)
{
    const int pixel = PixelSize(format);
    if (!pixel) return "";
    if (width > kMaxGpuFrameSide || height > kMaxGpuFrameSide)
        return "frame of " + std::to_string(width) + "x" + std::to_string(height) + " has a side above " +
               std::to_string(kMaxGpuFrameSide) + ", the most a GPU frame can have";
    const bc::device device = FirstDevice();
    if (device.get() == nullptr) return "";
    return TooLargeFor(device, format, width, height, uint64_t(width) * uint64_t(height) * uint64_t(pixel));
}

}  // namespace testhost
