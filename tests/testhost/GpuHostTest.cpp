// The test host's GPU side on its own: the suites it serves through the
// host's basic suite, what it refuses, and its frames.

#include "../common/PackedRecord.h"
#include <gtest/gtest.h>

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "PrSDKGPUDeviceSuite.h"
#include "PrSDKPPixSuite.h"
#include "testhost/GpuHost.h"
#include "testhost/Host.h"

namespace {

// The largest buffer, in bytes, of the OpenCL device that `host`'s GPU side
// renders on, asked of the device handle its GPU device suite hands out.
uint64_t LargestBuffer(testhost::Host& host)
{
    // Answers 0 when the GPU device suite cannot be acquired or the OpenCL query fails, since
    // `most` stays 0; callers assert a nonzero result before using it.
    const void* s = nullptr;
    if (host.basicSuite()->AcquireSuite(kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion, &s) != kSPNoError)
        return 0;
    PrGPUDeviceInfo info;
    // Zeroing the record means any field GetDeviceInfo does not write reads as zero, not as stack
    // garbage.
    std::memset(&info, 0, sizeof(info));
    static_cast<const PrSDKGPUDeviceSuite*>(s)->GetDeviceInfo(kPrSDKGPUDeviceSuiteVersion, 0, &info);
    host.basicSuite()->ReleaseSuite(kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion);
    cl_ulong most = 0;
    // The suite is released before this call, but the device handle read from `info` is still used
    // here to ask OpenCL for its largest single allocation.
    clGetDeviceInfo(static_cast<cl_device_id>(Unpacked(info.outDeviceHandle)), CL_DEVICE_MAX_MEM_ALLOC_SIZE,
                    sizeof(most), &most, nullptr);
    return most;
}

// The float frame the tests ask for and the device cannot hold: as wide as a
// frame goes (32767 pixels) and the fewest rows that need more than `most`
// bytes, so one row fewer fits. Height 0 when even 32767 rows fit.
struct TooLargeFrame {
    // Each pixel of PrPixelFormat_GPU_BGRA_4444_32f is four 32-bit floats, hence the 16 bytes per
    // pixel below.
    int width = 32767, height = 0;
    explicit TooLargeFrame(uint64_t most)
    {
        // Floor division plus one gives the fewest rows over `most`: with most = 1073741824 a row
        // is 524272 bytes, 1073741824 / 524272 = 2048, so 2049 rows (1074233328 bytes) exceed it
        // while 2048 rows (1073709056 bytes) fit.
        const uint64_t rows = most / (uint64_t(width) * 16) + 1;
        if (rows <= 32767) height = int(rows);
    }
    uint64_t bytes() const { return uint64_t(width) * uint64_t(height) * 16; }
};

// Rounds up to whole MiB: 1074233328 bytes is about 1024.47 MiB and prints as "1025 MiB".
std::string MiB(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

// What the GPU host says of `frame` on a device whose largest buffer is `most`.
std::string TooLargeReason(const TooLargeFrame& frame, uint64_t most, const std::string& deviceName)
{
    // Must match the GPU host's wording character for character, because the tests compare whole
    // strings.
    return "frame of " + std::to_string(frame.width) + "x" + std::to_string(frame.height) + " float pixels needs " +
           MiB(frame.bytes()) + ", more than the " + MiB(most) + " the OpenCL device " + deviceName +
           " holds in one buffer";
}

class GpuHostTest : public ::testing::Test {
protected:
    // The suites are acquired after `gpu` is built, so the fault settings and counters the tests
    // read through `gpu` apply to calls made through `device` and `ppix`; a failed ASSERT here
    // ends the test before its body runs.
    void SetUp() override
    {
        gpu = std::make_unique<testhost::GpuHost>(host);
        const SPBasicSuite* basic = host.basicSuite();
        const void* s = nullptr;
        ASSERT_EQ(basic->AcquireSuite(kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion, &s), kSPNoError);
        device = static_cast<const PrSDKGPUDeviceSuite*>(s);
        ASSERT_EQ(basic->AcquireSuite(kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, &s), kSPNoError);
        ppix = static_cast<const PrSDKPPixSuite*>(s);
    }

    // Declared before `gpu`, so the host is destroyed after the GPU side that was built on it.
    testhost::Host host{EQUI_REFRAME_AE_BUNDLE};
    std::unique_ptr<testhost::GpuHost> gpu;
    const PrSDKGPUDeviceSuite* device = nullptr;
    const PrSDKPPixSuite* ppix = nullptr;
};

TEST_F(GpuHostTest, DescribesItsOpenCLDeviceOrTheFaultsFramework)
{
    EXPECT_EQ(gpu->entry(), nullptr);  // an After Effects bundle has no GPU door
    PrGPUDeviceInfo info;
    std::memset(&info, 0, sizeof(info));
    ASSERT_EQ(device->GetDeviceInfo(kPrSDKGPUDeviceSuiteVersion, 0, &info), suiteError_NoError);
    EXPECT_EQ(Unpacked(info.outDeviceFramework), PrGPUDeviceFramework_OpenCL);
    EXPECT_NE(Unpacked(info.outDeviceHandle), nullptr);
    EXPECT_NE(Unpacked(info.outContextHandle), nullptr);
    EXPECT_NE(Unpacked(info.outCommandQueueHandle), nullptr);
    // Only device index 0 exists, and the suite version must match exactly; both mismatches are
    // refused.
    EXPECT_EQ(device->GetDeviceInfo(kPrSDKGPUDeviceSuiteVersion, 1, &info), suiteError_InvalidParms);
    EXPECT_EQ(device->GetDeviceInfo(1, 0, &info), suiteError_InvalidParms);
    gpu->faults().deviceFramework = PrGPUDeviceFramework_CUDA;
    ASSERT_EQ(device->GetDeviceInfo(kPrSDKGPUDeviceSuiteVersion, 0, &info), suiteError_NoError);
    EXPECT_EQ(Unpacked(info.outDeviceFramework), PrGPUDeviceFramework_CUDA);
    gpu->faults().failingQueries = {"GetDeviceInfo"};
    // Filling with 0x5A shows whether a failing query wrote anything: an untouched field still
    // reads 0x5A5A5A5A.
    std::memset(&info, 0x5A, sizeof(info));
    EXPECT_EQ(device->GetDeviceInfo(kPrSDKGPUDeviceSuiteVersion, 0, &info), suiteError_Fail);
    EXPECT_EQ(Unpacked(info.outDeviceFramework), 0x5A5A5A5A);  // nothing written
    EXPECT_EQ(gpu->stats().failedQueries, 1);
}

TEST_F(GpuHostTest, CreatesOnlyFramesItCanDescribe)
{
    struct Case {
        csSDK_uint32 deviceIndex;
        PrPixelFormat format;
        int width, height;
        prSuiteError answer;
    };
    // Only the first two cases succeed, which is why the count of frames created by the filter is
    // 2 afterwards; 32768 is one pixel wider than a frame may be.
    const Case cases[] = {{0, PrPixelFormat_GPU_BGRA_4444_32f, 5, 3, suiteError_NoError},
                          {0, PrPixelFormat_GPU_BGRA_4444_16f, 5, 3, suiteError_NoError},
                          {0, PrPixelFormat_Invalid, 5, 3, suiteError_InvalidParms},
                          {1, PrPixelFormat_GPU_BGRA_4444_32f, 5, 3, suiteError_InvalidParms},
                          {0, PrPixelFormat_GPU_BGRA_4444_32f, 0, 3, suiteError_InvalidParms},
                          {0, PrPixelFormat_GPU_BGRA_4444_32f, 5, -1, suiteError_InvalidParms},
                          {0, PrPixelFormat_GPU_BGRA_4444_32f, 32768, 1, suiteError_InvalidParms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.format << std::dec << " " << c.width << "x" << c.height);
        PPixHand frame = nullptr;
        ASSERT_EQ(device->CreateGPUPPix(c.deviceIndex, c.format, c.width, c.height, 1, 1, prFieldsNone, &frame),
                  c.answer);
        if (c.answer != suiteError_NoError) {
            EXPECT_EQ(frame, nullptr);
            continue;
        }
        prRect bounds;
        csSDK_int32 rowBytes = 0;
        PrPixelFormat format = 0;
        void* data = nullptr;
        EXPECT_EQ(ppix->GetBounds(frame, &bounds), suiteError_NoError);
        EXPECT_EQ(bounds.left, 0);
        EXPECT_EQ(bounds.top, 0);
        EXPECT_EQ(bounds.right, c.width);
        EXPECT_EQ(bounds.bottom, c.height);
        EXPECT_EQ(ppix->GetRowBytes(frame, &rowBytes), suiteError_NoError);
        // A 16f pixel is four half floats, 8 bytes, against 16 for 32f, with no row padding here.
        EXPECT_EQ(rowBytes, c.width * (c.format == PrPixelFormat_GPU_BGRA_4444_32f ? 16 : 8));
        EXPECT_EQ(ppix->GetPixelFormat(frame, &format), suiteError_NoError);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(device->GetGPUPPixData(frame, &data), suiteError_NoError);
        EXPECT_NE(data, nullptr);
        // Disposing every frame made in the loop is what brings liveFrames back to 0.
        gpu->disposeFrame(frame);
    }
    EXPECT_EQ(gpu->stats().framesCreatedByFilter, 2);
    EXPECT_EQ(gpu->stats().liveFrames, 0);

    // A handle the host never handed out.
    PPix* stray = nullptr;
    prRect bounds;
    // The address of a local pointer was never handed out by the host, so it is refused rather
    // than read.
    EXPECT_EQ(ppix->GetBounds(&stray, &bounds), suiteError_InvalidParms);
}

// A frame larger than the device holds in one buffer is refused, with the
// frame's size and the device's largest buffer, before the driver is asked.
TEST_F(GpuHostTest, AFrameTooLargeForTheDeviceSaysSo)
{
    const PrPixelFormat format = PrPixelFormat_GPU_BGRA_4444_32f;
    const uint64_t most = LargestBuffer(host);
    ASSERT_GT(most, 0u);
    const TooLargeFrame big(most);
    // When even 32767 rows fit no frame of legal size is too large, so there is nothing to test.
    if (!big.height) GTEST_SKIP() << "the device holds a 32767x32767 float frame (" << MiB(most) << ")";
    const std::string why = testhost::GpuFrameTooLarge(format, big.width, big.height);
    EXPECT_EQ(why, TooLargeReason(big, most, gpu->deviceName()));
    // The boundary from TooLargeFrame: one row fewer must be accepted, and an empty string means
    // no refusal.
    EXPECT_EQ(testhost::GpuFrameTooLarge(format, big.width, big.height - 1), "");  // one row fewer fits
    EXPECT_EQ(testhost::GpuFrameTooLarge(format, 64, 32), "");
    EXPECT_THROW(gpu->createFrame(format, big.width, big.height), std::runtime_error);

    PPixHand frame = nullptr;
    // The suite path reports the same refusal as suiteError_OutOfMemory, leaves the handle null
    // and keeps no frame alive.
    EXPECT_EQ(device->CreateGPUPPix(0, format, big.width, big.height, 1, 1, prFieldsNone, &frame),
              suiteError_OutOfMemory);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(gpu->stats().liveFrames, 0);
}

// A filter whose output frame the device cannot hold: the render through
// the GPU door ends with the reason, not with the filter's error code.
TEST(GpuDoor, AFilterFrameTooLargeForTheDeviceEndsTheRenderWithItsSize)
{
    uint64_t most = 0;
    std::string deviceName;
    {
        testhost::Host probe(EQUI_MAPPING_BUNDLE);
        testhost::GpuHost gpu(probe);
        most = LargestBuffer(probe);
        deviceName = gpu.deviceName();
    }
    ASSERT_GT(most, 0u);
    const TooLargeFrame big(most);
    if (!big.height) GTEST_SKIP() << "the device holds a 32767x32767 float frame (" << MiB(most) << ")";

    testhost::Host host(EQUI_MAPPING_BUNDLE);
    // The render goes through the GPU door, so the host presents itself as Premiere Pro for this
    // test.
    host.setApplication(testhost::kApplPremierePro);
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    const testhost::World card = testhost::makeLabelledCard(64, 32, "A");
    testhost::World output(1, 1);
    try {
        testhost::RenderThroughGpuDoor(host, card, PrPixelFormat_GPU_BGRA_4444_32f, big.width, big.height, output,
                                       0);
        ADD_FAILURE() << "rendered a frame the device cannot hold";
    } catch (const std::runtime_error& e) {
        // The render's error is the GPU host's reason with "the " before it, not a filter error
        // code.
        EXPECT_EQ(std::string(e.what()), "the " + TooLargeReason(big, most, deviceName));
    }
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
}

TEST_F(GpuHostTest, UploadedWorldsComeBackUnchanged)
{
    testhost::World world(9, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) world.at(x, y) = PF_Pixel{A_u_char(x * 31), A_u_char(y * 60), A_u_char(255 - x), 7};
    for (PrPixelFormat format : {PrPixelFormat_GPU_BGRA_4444_32f, PrPixelFormat_GPU_BGRA_4444_16f}) {
        // Two pixels of padding make each row 11 pixels: 176 bytes for 32f and 88 for 16f.
        gpu->setRowPadding(2);
        PPixHand frame = gpu->upload(world, format);
        csSDK_int32 rowBytes = 0;
        ASSERT_EQ(ppix->GetRowBytes(frame, &rowBytes), suiteError_NoError);
        EXPECT_EQ(rowBytes, 11 * (format == PrPixelFormat_GPU_BGRA_4444_32f ? 16 : 8));
        const testhost::World back = gpu->download(frame);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(std::memcmp(&back.at(x, y), &world.at(x, y), sizeof(PF_Pixel)), 0) << x << ", " << y;
        gpu->disposeFrame(frame);
    }
    // Each upload creates one frame with one buffer, and each dispose frees both, so all three
    // counts equal the two formats tried.
    EXPECT_EQ(gpu->stats().framesCreated, 2);
    EXPECT_EQ(gpu->stats().framesDisposed, 2);
    EXPECT_EQ(gpu->stats().buffersDestroyed, 2);
}

}  // namespace
