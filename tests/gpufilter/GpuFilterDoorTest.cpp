// The GPU-filter door end to end: a bundle's xGPUFilterEntry, its filter
// module and the filter base, driven through the test host's GPU side on
// the PoCL device with a copying test filter.

#include "OpenCLObjectCounts.h"
#include "../common/PackedRecord.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "GpuEntryTable.h"
#include "PrGPUFilterBase.h"
#include "PrSDKGPUFilter.h"
#include "testhost/GpuHost.h"
#include "testhost/Host.h"
#include "testhost/World.h"

namespace {

// Stand-ins for the two Premiere suites the filter base acquires besides the
// GPU ones: the video segment suite answers every parameter with 12.5 and
// remembers the last question.
struct ParamQuestion {
    // The -1 defaults mark a field that no call has set yet, since every real question to
    // AnswerParam overwrites all three fields.
    csSDK_int32 node = -1, index = -1;
    PrTime time = -1;
};
// Shared by AnswerParam and the base-class test. Each call overwrites it, so only the most recent
// question can be checked.
ParamQuestion g_lastQuestion;

// The value is the same whatever the node, index or time, and the answer is always NoError. The
// test therefore learns what was asked only through g_lastQuestion.
prSuiteError AnswerParam(csSDK_int32 node, csSDK_int32 index, PrTime time, PrParam* out)
{
    g_lastQuestion = ParamQuestion{node, index, time};
    out->mType = kPrParamType_Float64;
    out->mFloat64 = 12.5;
    return suiteError_NoError;
}

// The memset leaves every entry but GetParam as a null pointer.
PrSDKVideoSegmentSuite MakeSegmentSuite()
{
    PrSDKVideoSegmentSuite s;
    std::memset(&s, 0, sizeof(s));
    s.GetParam = AnswerParam;
    return s;
}
// The host serves this object's address, and the base-class test compares mVideoSegmentSuite
// against it.
const PrSDKVideoSegmentSuite kSegmentSuite = MakeSegmentSuite();
// All three entries are null; only the suite's presence is served.
const PrSDKMemoryManagerSuite kMemorySuite = {nullptr, nullptr, nullptr};

class GpuDoor : public ::testing::Test {
protected:
    // The suites must be served before the GpuHost is built and started. Startup has to succeed,
    // because a fatal failure in SetUp skips the test body.
    void SetUp() override
    {
        host = std::make_unique<testhost::Host>(EQUI_TEST_COPY_FILTER_BUNDLE);
        host->serveSuite(kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion, &kSegmentSuite);
        host->serveSuite(kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, &kMemorySuite);
        gpu = std::make_unique<testhost::GpuHost>(*host);
        ASSERT_EQ(gpu->startup(), suiteError_NoError);
    }
    // gpu is null if SetUp stopped before building it; otherwise every test ends by checking that
    // shutdown succeeds.
    void TearDown() override
    {
        if (gpu) EXPECT_EQ(gpu->shutdown(), suiteError_NoError);
    }

    // Members are destroyed in reverse order, so gpu goes first and host outlives the GpuHost that
    // was built from a reference to it.
    std::unique_ptr<testhost::Host> host;
    std::unique_ptr<testhost::GpuHost> gpu;
};

// Every pixel different, alpha included.
testhost::World Pattern(int width, int height)
{
    // A_u_char keeps the low 8 bits of each channel. For example, (1, 2) gives alpha 252, red 7,
    // green 26, blue 3.
    testhost::World w(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            w.at(x, y) = PF_Pixel{A_u_char(255 - (x + y) % 256), A_u_char(x * 7), A_u_char(y * 13), A_u_char(x ^ y)};
    return w;
}

void ExpectSamePixels(const testhost::World& got, const testhost::World& want, int width, int height)
{
    // Every mismatch is counted. Because the post-increment compares the old count, only
    // mismatches 0, 1 and 2 get their own failure line, and the final check reports the total.
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const PF_Pixel& a = got.at(x, y);
            const PF_Pixel& b = want.at(x, y);
            if ((a.alpha != b.alpha || a.red != b.red || a.green != b.green || a.blue != b.blue) && mismatches++ < 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(mismatches, 0);
}

// This runs after SetUp's startup, so the table's calls go to an already started entry.
TEST_F(GpuDoor, TheBundlesEntryAnswersTheHostsCalls) { ExpectGpuEntryTable(*gpu); }

TEST_F(GpuDoor, FramesRoundTripInFloatAndHalf)
{
    struct Case {
        PrPixelFormat format;
        int width, height, padding;
    };
    // Each format is run with a single pixel, with an odd size and padded rows, and with a larger
    // frame.
    const Case cases[] = {{PrPixelFormat_GPU_BGRA_4444_32f, 1, 1, 0},   {PrPixelFormat_GPU_BGRA_4444_32f, 37, 21, 3},
                          {PrPixelFormat_GPU_BGRA_4444_16f, 1, 1, 0},   {PrPixelFormat_GPU_BGRA_4444_16f, 37, 21, 3},
                          {PrPixelFormat_GPU_BGRA_4444_32f, 256, 128, 0}, {PrPixelFormat_GPU_BGRA_4444_16f, 256, 128, 5}};
    // One instance serves all six cases, so the six frames counted at the end are one per render.
    PrGPUFilterInstance instance = gpu->instanceRecord();
    ASSERT_EQ(gpu->createInstance(instance), suiteError_NoError);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.format << std::dec << " " << c.width << "x" << c.height);
        gpu->setRowPadding(c.padding);
        const testhost::World input = Pattern(c.width, c.height);
        // The output starts at 1x1, so the size checks below show that renderWorld resized it to
        // the input.
        testhost::World output(1, 1);
        ASSERT_EQ(gpu->renderWorld(instance, input, c.format, 0, output), suiteError_NoError);
        ASSERT_EQ(output.width(), c.width);
        ASSERT_EQ(output.height(), c.height);
        ExpectSamePixels(output, input, c.width, c.height);
    }
    EXPECT_EQ(gpu->disposeInstance(instance), suiteError_NoError);
    // Six is the number of cases. A live count of 0 after disposal shows that every filter-made
    // frame was released.
    EXPECT_EQ(gpu->stats().framesCreatedByFilter, 6);
    EXPECT_EQ(gpu->stats().liveFrames, 0);
}

TEST_F(GpuDoor, AnInstanceWithoutAFilterObjectIsDisposedAndRefusesToRender)
{
    // No createInstance is called here, so the record holds no filter object. Disposal still
    // succeeds and leaves the private data null.
    PrGPUFilterInstance instance = gpu->instanceRecord();
    EXPECT_EQ(gpu->disposeInstance(instance), suiteError_NoError);
    EXPECT_EQ(Unpacked(instance.ioPrivatePluginData), nullptr);
    PPixHand input = gpu->upload(Pattern(4, 4), PrPixelFormat_GPU_BGRA_4444_32f);
    PPixHand output = nullptr;
    // The render is refused with InvalidCall and leaves the output handle at null. The uploaded
    // input stays the test's to dispose.
    EXPECT_EQ(gpu->render(instance, input, 0, &output), suiteError_InvalidCall);
    EXPECT_EQ(output, nullptr);
    gpu->disposeFrame(input);
}

// A refused instance: the answer reaches the host, the private data stays
// as the host gave it, and the deleted object gave back every suite and
// every OpenCL reference it took.
TEST_F(GpuDoor, RefusedInstancesLeaveNothingBehind)
{
    // fault is a plain function pointer; the captureless lambdas below convert to it, so the cases
    // fit in a constant array.
    struct Case {
        const char* what;
        void (*fault)(testhost::Host&, testhost::GpuHost&);
        prSuiteError answer;
    };
    const Case cases[] = {
        {"CUDA device", [](testhost::Host&, testhost::GpuHost& g) { g.faults().deviceFramework = PrGPUDeviceFramework_CUDA; },
         suiteError_NotImplemented},
        {"Metal-like device", [](testhost::Host&, testhost::GpuHost& g) { g.faults().deviceFramework = 2; },
         suiteError_NotImplemented},
        {"device query fails", [](testhost::Host&, testhost::GpuHost& g) { g.faults().failingQueries = {"GetDeviceInfo"}; },
         suiteError_Fail},
        {"no GPU device suite",
         [](testhost::Host& h, testhost::GpuHost&) { h.faults().withheldSuites = {kPrSDKGPUDeviceSuite}; },
         suiteError_Fail},
    };
    // Every case is compared with this single baseline, so a context or queue left by one case
    // also shows in the checks of the cases after it.
    const OpenCLObjectCounts before = CurrentOpenCLObjectCounts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Faults from the previous case are cleared first, so each case runs with only its own
        // fault.
        gpu->faults() = testhost::GpuFaults();
        host->faults().withheldSuites.clear();
        c.fault(*host, *gpu);
        int hostsOwn = 0;
        PrGPUFilterInstance instance = gpu->instanceRecord();
        // The sentinel's address must come back unchanged after the refusal.
        instance.ioPrivatePluginData = &hostsOwn;
        const int acquiredBefore = host->stats().suitesAcquired, releasedBefore = host->stats().suitesReleased;
        EXPECT_EQ(gpu->createInstance(instance), c.answer);
        EXPECT_EQ(Unpacked(instance.ioPrivatePluginData), &hostsOwn);
        // More acquisitions than before means creation got as far as taking suites. Equal deltas
        // mean each one was given back.
        EXPECT_GT(host->stats().suitesAcquired, acquiredBefore);
        EXPECT_EQ(host->stats().suitesAcquired - acquiredBefore, host->stats().suitesReleased - releasedBefore);
        const OpenCLObjectCounts after = CurrentOpenCLObjectCounts();
        EXPECT_EQ(after.contextsHeld(), before.contextsHeld());
        EXPECT_EQ(after.queuesHeld(), before.queuesHeld());
    }
}

TEST_F(GpuDoor, RenderSizesOtherThanTheInputsNeverWritePastTheFrame)
{
    PrGPUFilterInstance instance = gpu->instanceRecord();
    ASSERT_EQ(gpu->createInstance(instance), suiteError_NoError);
    const testhost::World input = Pattern(24, 10);
    for (const int size : {48, 20, 1}) {
        SCOPED_TRACE(size);
        gpu->setRenderSize(size, size);
        testhost::World output(1, 1);
        ASSERT_EQ(gpu->renderWorld(instance, input, PrPixelFormat_GPU_BGRA_4444_32f, 0, output), suiteError_NoError);
        // The copying filter keeps the input's size and copies what lies
        // within both sizes; the rest of its new frame stays zero.
        ASSERT_EQ(output.width(), 24);
        ASSERT_EQ(output.height(), 10);
        // Only the overlap is compared. Size 20 compares all 20x10 pixels of width 20, and size 1
        // compares just (0, 0).
        ExpectSamePixels(output, input, std::min(24, size), std::min(10, size));
        // With size 1, (23, 9) lies outside the copied area. It must read 0, while the input's
        // alpha there is 255 - 32 = 223.
        if (size < 10) EXPECT_EQ(output.at(23, 9).alpha, 0);
    }
    EXPECT_EQ(gpu->disposeInstance(instance), suiteError_NoError);
}

TEST_F(GpuDoor, FailingFrameQueriesEndTheRenderWithoutAFrame)
{
    PrGPUFilterInstance instance = gpu->instanceRecord();
    ASSERT_EQ(gpu->createInstance(instance), suiteError_NoError);
    struct Case {
        const char* query;
        prSuiteError answer;
    };
    // Without the pixel format the filter asks for the preset "badf" frame,
    // which the host refuses to create.
    const Case cases[] = {{"GetPixelFormat", suiteError_InvalidParms}, {"CreateGPUPPix", suiteError_Fail}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Each case replaces the list, so only one query fails at a time. A live count of 0 means
        // any frame made before the failure was freed.
        gpu->faults().failingQueries = {c.query};
        testhost::World output(1, 1);
        EXPECT_EQ(gpu->renderWorld(instance, Pattern(8, 8), PrPixelFormat_GPU_BGRA_4444_32f, 0, output), c.answer);
        EXPECT_EQ(gpu->stats().liveFrames, 0);
    }
    // A suite the host refused at creation: the render answers an error.
    gpu->faults() = testhost::GpuFaults();
    // The withheld list stays set until the end of the test, yet creation still answers NoError;
    // only the render fails.
    host->faults().withheldSuites = {kPrSDKPPix2Suite};
    PrGPUFilterInstance partial = gpu->instanceRecord();
    ASSERT_EQ(gpu->createInstance(partial), suiteError_NoError);
    testhost::World output(1, 1);
    EXPECT_EQ(gpu->renderWorld(partial, Pattern(8, 8), PrPixelFormat_GPU_BGRA_4444_32f, 0, output), suiteError_Fail);
    EXPECT_EQ(gpu->disposeInstance(partial), suiteError_NoError);
    // The first instance was created before the suite was withheld and is disposed last.
    EXPECT_EQ(gpu->disposeInstance(instance), suiteError_NoError);
}

TEST_F(GpuDoor, InstancesCreatedAndDisposedManyTimesLeaveNoOpenCLObjectBehind)
{
    const OpenCLObjectCounts before = CurrentOpenCLObjectCounts();
    const testhost::World input = Pattern(16, 8);
    for (int i = 0; i < 40; ++i) {
        // i + 1 gives each of the 40 instances its own node id.
        PrGPUFilterInstance instance = gpu->instanceRecord(i + 1);
        ASSERT_EQ(gpu->createInstance(instance), suiteError_NoError);
        // The filter holds the host's context and queue while it lives.
        if (i == 0) {
            // This is checked only on the first pass, while that instance is still alive.
            EXPECT_GT(CurrentOpenCLObjectCounts().contextsHeld(), before.contextsHeld());
            EXPECT_GT(CurrentOpenCLObjectCounts().queuesHeld(), before.queuesHeld());
        }
        testhost::World output(1, 1);
        // Odd passes render in half float and even passes in float, so both formats go through the
        // create and dispose cycle.
        ASSERT_EQ(gpu->renderWorld(instance, input, i % 2 ? PrPixelFormat_GPU_BGRA_4444_16f : PrPixelFormat_GPU_BGRA_4444_32f,
                                   0, output),
                  suiteError_NoError);
        ASSERT_EQ(gpu->disposeInstance(instance), suiteError_NoError);
    }
    const OpenCLObjectCounts after = CurrentOpenCLObjectCounts();
    EXPECT_EQ(after.contextsHeld(), before.contextsHeld());
    EXPECT_EQ(after.queuesHeld(), before.queuesHeld());
    EXPECT_EQ(after.kernelsHeld(), before.kernelsHeld());
    EXPECT_EQ(gpu->stats().liveFrames, 0);
    // 80 is two buffers for each of the 40 cycles.
    EXPECT_EQ(gpu->stats().buffersCreated, 80);
    EXPECT_EQ(gpu->stats().buffersDestroyed, gpu->stats().buffersCreated);
    // This is checked before TearDown's shutdown, so every suite taken by the instances was
    // already released by its dispose.
    EXPECT_EQ(host->stats().suitesAcquired, host->stats().suitesReleased);
}

// The base class seen from a filter: what Initialize keeps, and GetParam.
class BaseProbe : public PrGPUFilterBase {
public:
    // The stub makes the probe concrete. The using-declarations make the base's protected members
    // public for the checks.
    prSuiteError Render(const PrGPUFilterRenderParams*, PPix** const*, unsigned long long, PPix***) override
    {
        return suiteError_NotImplemented;
    }
    using PrGPUFilterBase::GetParam;
    using PrGPUFilterBase::mDeviceIndex;
    using PrGPUFilterBase::mDeviceInfo;
    using PrGPUFilterBase::mGPUDeviceSuite;
    using PrGPUFilterBase::mNodeID;
    using PrGPUFilterBase::mSequenceInfoSuite;
    using PrGPUFilterBase::mSuites;
    using PrGPUFilterBase::mTimelineID;
    using PrGPUFilterBase::mUtilitySuite;
    using PrGPUFilterBase::mVideoSegmentSuite;
};

TEST_F(GpuDoor, TheBaseKeepsTheInstanceAndReadsParametersFromTheNode)
{
    // The baseline excludes the suites acquired during SetUp's startup.
    const int acquiredBefore = host->stats().suitesAcquired;
    {
        PrGPUFilterInstance instance = gpu->instanceRecord(77, 5);
        BaseProbe probe;
        ASSERT_EQ(probe.Initialize(&instance), suiteError_NoError);
        // One Initialize acquires seven suites.
        EXPECT_EQ(host->stats().suitesAcquired - acquiredBefore, 7);
        EXPECT_EQ(probe.mSuites, instance.piSuites);
        EXPECT_EQ(probe.mNodeID, 77);
        EXPECT_EQ(probe.mTimelineID, 5);
        EXPECT_EQ(probe.mDeviceIndex, 0u);
        EXPECT_EQ(Unpacked(probe.mDeviceInfo.outDeviceFramework), PrGPUDeviceFramework_OpenCL);
        EXPECT_NE(Unpacked(probe.mDeviceInfo.outContextHandle), nullptr);
        EXPECT_NE(Unpacked(probe.mDeviceInfo.outCommandQueueHandle), nullptr);
        EXPECT_EQ(probe.mVideoSegmentSuite, &kSegmentSuite);
        EXPECT_EQ(probe.mSequenceInfoSuite, nullptr);
        EXPECT_EQ(probe.mUtilitySuite, nullptr);

        // Parameter id 4 is index 3 of the node's parameters.
        const PrParam p = probe.GetParam(4, 1500);
        EXPECT_EQ(p.mFloat64, 12.5);
        EXPECT_EQ(g_lastQuestion.node, 77);
        EXPECT_EQ(g_lastQuestion.index, 3);
        // The time 1500 passes through to the suite unchanged.
        EXPECT_EQ(g_lastQuestion.time, 1500);
        // The base's default hooks answer NotImplemented.
        EXPECT_EQ(probe.GetFrameDependencies(nullptr, nullptr, nullptr), suiteError_NotImplemented);
        EXPECT_EQ(probe.Precompute(nullptr, 0, nullptr), suiteError_NotImplemented);

        // A second initialisation gives back the suites of the first.
        ASSERT_EQ(probe.Initialize(&instance), suiteError_NoError);
        // The second call takes seven more suites (14 in all) and releases the first seven.
        EXPECT_EQ(host->stats().suitesAcquired - acquiredBefore, 14);
        EXPECT_EQ(host->stats().suitesReleased, 7);
    }
    // Leaving the block destroys the probe, which releases the second seven: 7 + 7 = 14.
    EXPECT_EQ(host->stats().suitesReleased, 14);

    // Records a host must hand over.
    BaseProbe probe;
    // Three refusals follow: a null instance, a null suites pointer, and a suites record holding 1
    // and a null pointer.
    EXPECT_EQ(probe.Initialize(nullptr), suiteError_InvalidParms);
    PrGPUFilterInstance instance = gpu->instanceRecord();
    instance.piSuites = nullptr;
    EXPECT_EQ(probe.Initialize(&instance), suiteError_InvalidParms);
    piSuites noBasic = {1, nullptr};
    instance.piSuites = &noBasic;
    EXPECT_EQ(probe.Initialize(&instance), suiteError_InvalidParms);
}

TEST_F(GpuDoor, EquiHostRendersThroughTheGpuDoor)
{
    // The command-line host runs twice, first in float and then with --half.
    for (const char* half : {"", " --half"}) {
        SCOPED_TRACE(half);
        const std::string dir = EQUI_TEST_OUTPUT_DIR;
        const std::string pattern = dir + "/gpu_door_pattern.png", out = dir + "/gpu_door_out.png";
        // Output goes to a log file. std::system returns 0 only when the command exits with status
        // 0.
        const std::string cmd = std::string(EQUI_HOST_CLI) + " --bundle " + EQUI_TEST_COPY_FILTER_BUNDLE +
                                " --pattern-size 96x48 --save-pattern " + pattern + " --output " + out + " --gpu" +
                                half + " > " + dir + "/gpu_door_cli.log 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // The command-line host saves its own pattern, so the comparison needs no copy of its
        // generator here.
        const testhost::World want = testhost::World::load(pattern), got = testhost::World::load(out);
        ASSERT_EQ(got.width(), 96);
        ASSERT_EQ(got.height(), 48);
        ExpectSamePixels(got, want, 96, 48);
    }
}

}  // namespace
