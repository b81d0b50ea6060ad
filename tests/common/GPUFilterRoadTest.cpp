// The GPU filters of the three Premiere Pro effects when the host's frame
// suites lack a function that a render calls: the render answers an error
// without calling through the missing function, creating a frame or
// queueing anything.

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "PrSDKGPUDeviceSuite.h"
#include "PrSDKPPixSuite.h"
#include "testhost/GpuHost.h"
#include "testhost/Host.h"
#include "testhost/World.h"

namespace {

// The frame suites as the host serves them, to be served again with a
// function missing.
struct FrameSuites {
    // Each member is a copy of a served table, so clearing one pointer leaves the host's own
    // tables untouched.
    PrSDKPPixSuite ppix;
    PrSDKPPix2Suite ppix2;
    PrSDKGPUDeviceSuite device;
};

// Copies the suite the host serves under this name and version into `copy`, then releases it at
// once so acquisitions stay balanced. A failed acquire ends only this helper, before anything is
// copied.
template <typename Suite>
void CopyServed(testhost::Host& host, const char* name, A_long version, Suite& copy)
{
    const void* served = nullptr;
    ASSERT_EQ(host.acquireSuite(name, version, &served), kSPNoError) << name;
    copy = *static_cast<const Suite*>(served);
    host.releaseSuite(name, version);
}

// Each parameter is a bundle path, as in the instantiation at the end.
class GPUFilterRoad : public ::testing::TestWithParam<const char*> {};

TEST_P(GPUFilterRoad, AFrameFunctionTheHostLacksEndsTheRenderWithoutAFrame)
{
    // `function` labels the trace; `withhold` nulls that one pointer in the copies.
    struct Case {
        const char* function;
        void (*withhold)(FrameSuites&);
    };
    const Case cases[] = {
        {"GetPixelAspectRatio", [](FrameSuites& s) { s.ppix.GetPixelAspectRatio = nullptr; }},
        {"GetPixelFormat", [](FrameSuites& s) { s.ppix.GetPixelFormat = nullptr; }},
        {"GetBounds", [](FrameSuites& s) { s.ppix.GetBounds = nullptr; }},
        {"GetRowBytes", [](FrameSuites& s) { s.ppix.GetRowBytes = nullptr; }},
        {"GetFieldOrder", [](FrameSuites& s) { s.ppix2.GetFieldOrder = nullptr; }},
        {"GetGPUPPixDeviceIndex", [](FrameSuites& s) { s.device.GetGPUPPixDeviceIndex = nullptr; }},
        {"CreateGPUPPix", [](FrameSuites& s) { s.device.CreateGPUPPix = nullptr; }},
        {"GetGPUPPixData", [](FrameSuites& s) { s.device.GetGPUPPixData = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        testhost::Host host(GetParam());
        testhost::GpuHost gpu(host);
        ASSERT_EQ(gpu.startup(), suiteError_NoError);
        FrameSuites suites;
        CopyServed(host, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, suites.ppix);
        CopyServed(host, kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion, suites.ppix2);
        CopyServed(host, kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion, suites.device);
        // Only the one function is cleared, and the altered copies are served under the same names
        // and versions before the filter instance is created.
        c.withhold(suites);
        host.serveSuite(kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, &suites.ppix);
        host.serveSuite(kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion, &suites.ppix2);
        host.serveSuite(kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion, &suites.device);

        PrGPUFilterInstance instance = gpu.instanceRecord();
        ASSERT_EQ(gpu.createInstance(instance), suiteError_NoError);
        // A 32 by 16 test pattern goes up as a 32-bit float BGRA GPU frame.
        const PPixHand input = gpu.upload(testhost::makeTestPattern(32, 16), PrPixelFormat_GPU_BGRA_4444_32f);
        PPixHand output = nullptr;
        // The render must fail with suiteError_Fail, leave `output` null and create no frame of
        // its own.
        EXPECT_EQ(gpu.render(instance, input, 0, &output), suiteError_Fail);
        EXPECT_EQ(output, nullptr);
        EXPECT_EQ(gpu.stats().framesCreatedByFilter, 0);
        // Once the uploaded input is disposed of, no frame is left alive.
        gpu.disposeFrame(input);
        EXPECT_EQ(gpu.stats().liveFrames, 0);
        EXPECT_EQ(gpu.disposeInstance(instance), suiteError_NoError);
    }
}

// Only the three Premiere Pro bundles have a GPU filter; BundleName turns each path into the test
// name.
INSTANTIATE_TEST_SUITE_P(Bundles, GPUFilterRoad,
                         ::testing::Values(EQUI_HORIZON_BUNDLE, EQUI_MAPPING2D_BUNDLE, EQUI_REFRAME_BUNDLE),
                         effect_test::BundleName);

}  // namespace
