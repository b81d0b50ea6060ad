// equi_reframe_ae's own GPU road, chosen by its own global setup: these
// tests run with a preloaded library that makes the PoCL CPU device present
// itself as a GPU (CTest sets LD_PRELOAD). The same bundle renders the CPU
// road in the same process once the disguise is off, and the two renders of
// the position-coded frame are compared by where their pixels look.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>

#include "OpenCLObjectCounts.h"
#include "PositionCodedCompare.h"
#include "ReframeAeRender.h"
#include "testhost/Host.h"
#include "testhost/World.h"

namespace {

using PresentSwitch = void (*)(int);

class BundleGpuRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        presentAsGpu = reinterpret_cast<PresentSwitch>(dlsym(RTLD_DEFAULT, "equiPresentCpuAsGpu"));
        ASSERT_NE(presentAsGpu, nullptr) << "run these tests with LD_PRELOAD set to the present_cpu_as_gpu "
                                            "library, as CTest does";
    }
    void TearDown() override
    {
        if (presentAsGpu) presentAsGpu(1);
    }

    // One render through the bundle's door, with the PoCL device shown as a
    // GPU or not.
    testhost::World Render(bool asGpu, const ReframeView& v, const testhost::World& input, int* iterateCalls)
    {
        presentAsGpu(asGpu ? 1 : 0);
        return RenderThroughBundle(EQUI_REFRAME_AE_BUNDLE, v, input, iterateCalls);
    }

    PresentSwitch presentAsGpu = nullptr;
};

TEST_F(BundleGpuRoad, MatchesTheCpuRoadWhereEachPixelLooks)
{
    const ReframeView views[] = {{50, 0, 0, 0, 64, 64},     {50, 40, -15, 10, 80, 45}, {30, -120, 30, 0, 60, 60},
                          {75, 10, 0, -20, 45, 80},  {95, 170, 60, 45, 128, 72}, {5, -60, -80, 0, 33, 33}};
    const testhost::World input = testhost::makePositionCodedWorld();
    double worstOverall = 0;
    for (const ReframeView& v : views) {
        SCOPED_TRACE(::testing::Message() << "FOV " << v.fov << ", yaw " << v.yaw << ", pitch " << v.pitch
                                          << ", roll " << v.roll << ", " << v.width << "x" << v.height);
        int cpuIterations = 0, gpuIterations = 0;
        const testhost::World cpu = Render(false, v, input, &cpuIterations);
        const testhost::World gpu = Render(true, v, input, &gpuIterations);
        // Each road is the one intended: only the CPU road iterates pixels.
        EXPECT_GT(cpuIterations, 0);
        EXPECT_EQ(gpuIterations, 0);

        const positioncoded::Difference d = positioncoded::CompareDirections(gpu, cpu, input);
        const double tolerance = positioncoded::ReframeRoadTolerance(v.fov, v.width, v.height);
        EXPECT_EQ(d.opaqueMismatches, 0);
        EXPECT_LE(d.worst, tolerance) << d.where << " (" << d.worst / positioncoded::kDeg << " degrees)";
        std::printf("FOV %g yaw %g pitch %g roll %g %dx%d: worst %.3f degrees (tolerance %.3f) at %s\n", v.fov, v.yaw,
                    v.pitch, v.roll, v.width, v.height, d.worst / positioncoded::kDeg,
                    tolerance / positioncoded::kDeg, d.where.c_str());
        worstOverall = std::max(worstOverall, d.worst);
    }
    RecordProperty("worst_degrees", std::to_string(worstOverall / positioncoded::kDeg));
}

// The GPU road works on plain device buffers: global setup switches the
// OpenCL library to them before it builds the kernel, so no OpenCL image
// object is ever made (PoCL's default kind would make one per image).
TEST_F(BundleGpuRoad, WorksOnPlainBuffers)
{
    const testhost::World input = testhost::makePositionCodedWorld();
    const OpenCLObjectCounts before = CurrentOpenCLObjectCounts();
    int iterations = -1;
    Render(true, ReframeView{50, 20, 10, 0, 64, 48}, input, &iterations);
    const OpenCLObjectCounts after = CurrentOpenCLObjectCounts();
    EXPECT_EQ(iterations, 0);                       // the GPU road was taken
    EXPECT_GT(after.memRefs, before.memRefs);       // ... with device buffers
    EXPECT_EQ(after.imagesCreated, before.imagesCreated);
}

}  // namespace
