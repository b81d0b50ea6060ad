// The OpenCL state and GPU road of equi_reframe_ae, on the PoCL CPU device
// standing in for a GPU (the machines running these tests have none), with
// the CPU road of the real bundle as the reference.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include <Eigen/Geometry>

#include <cl/Context.h>
#include <cl/Device.h>
#include <cl/Queue.h>

#include "AE_EffectCB.h"
#include "GPUContextAE.h"
#include "PositionCodedCompare.h"
#include "ReframeAeRender.h"
#include "testhost/Host.h"
#include "testhost/World.h"

namespace {

constexpr double kDeg = 3.141592653589793 / 180;

PF_Err PixelData8(PF_EffectWorld* world, PF_PixelPtr, PF_Pixel8** pixels)
{
    *pixels = world->data;
    return PF_Err_NONE;
}

PF_Err RefusePixelData8(PF_EffectWorld*, PF_PixelPtr, PF_Pixel8**) { return PF_Err_INVALID_CALLBACK; }

Eigen::Matrix3d Rotation(double yawDeg, double pitchDeg, double rollDeg)
{
    return (Eigen::AngleAxisd(rollDeg * kDeg, Eigen::Vector3d::UnitZ()) *
            Eigen::AngleAxisd(pitchDeg * kDeg, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(yawDeg * kDeg, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// A GPU context built by hand on the PoCL device, as InitGPU builds one on a GPU.
class GpuRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<cl::Device> cpus = cl::cpuDevices();
        ASSERT_FALSE(cpus.empty()) << "no OpenCL CPU device (PoCL) found";
        cl::forceImageImplementation(cl::Image::BUFFER);
        gpu.device = new cl::Device(cpus.front());
        gpu.context = new cl::Context(*gpu.device, false);
        gpu.queue = new cl::Queue(*gpu.context, *gpu.device);
        gpu.gpuAvailable = true;
        gpu.initKernelEquiReframe(cl::KernelEquiReframe::BUFFER_4U8);

        std::memset(&utils, 0, sizeof(utils));
        utils.get_pixel_data8 = PixelData8;
        std::memset(&inData, 0, sizeof(inData));
        inData.utils = &utils;
    }

    GPUContextAE gpu;
    PF_UtilCallbacks utils;
    PF_InData inData;
};

// Same frame through both roads, compared by the directions the pixels show
// (PositionCodedCompare.h gives the tolerance).
TEST_F(GpuRoad, MatchesTheCpuRoadOfTheBundle)
{
    const ReframeView cases[] = {{50, 0, 0, 0, 64, 64}, {50, 40, -15, 10, 80, 45}, {30, -120, 30, 0, 60, 60},
                                 {75, 10, 0, -20, 45, 80}};
    testhost::World input = testhost::makePositionCodedWorld();
    for (const ReframeView& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fov " << c.fov << " yaw " << c.yaw << " pitch " << c.pitch);
        const testhost::World cpu = RenderThroughBundle(EQUI_REFRAME_AE_BUNDLE, c, input);

        testhost::World out(c.width, c.height);
        const double p = std::max(0.05, std::min(0.95, c.fov / 100));
        ASSERT_EQ(RenderReframeOnGpu(gpu, &inData, input.def(), out.def(), Rotation(c.yaw, c.pitch, c.roll), p),
                  PF_Err_NONE);

        const positioncoded::Difference d = positioncoded::CompareDirections(out, cpu, input);
        EXPECT_EQ(d.opaqueMismatches, 0);
        EXPECT_LE(d.worst, positioncoded::ReframeRoadTolerance(c.fov, c.width, c.height))
            << d.where << " (" << d.worst / kDeg << " degrees)";
    }
}

// The destination is the output world itself: its size and row pitch, so
// every pixel is rendered and the bytes beyond each row stay as they were,
// whether the output is smaller or larger than the input.
TEST_F(GpuRoad, RendersTheWholeOutputAndNothingBeyondIt)
{
    testhost::World input = testhost::makePositionCodedWorld();
    const int sizes[][2] = {{256, 128}, {40, 30}, {300, 200}, {1, 1}, {129, 3}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size[0] << "x" << size[1]);
        testhost::World out(size[0], size[1], 12);
        // Fill every byte, padding included, with a sentinel.
        for (int y = 0; y < out.height(); ++y)
            std::memset(reinterpret_cast<char*>(out.def()->data) + y * out.rowbytes(), 0x5A, out.rowbytes());
        ASSERT_EQ(RenderReframeOnGpu(gpu, &inData, input.def(), out.def(), Eigen::Matrix3d::Identity(), 0.5),
                  PF_Err_NONE);
        for (int y = 0; y < out.height(); ++y) {
            const unsigned char* row = reinterpret_cast<const unsigned char*>(out.def()->data) + y * out.rowbytes();
            for (int x = 0; x < out.width(); ++x) EXPECT_EQ(row[4 * x], 255) << x << ", " << y;  // opaque
            for (int b = 4 * out.width(); b < out.rowbytes(); ++b) EXPECT_EQ(row[b], 0x5A);
        }
    }
}

TEST_F(GpuRoad, AHostThatCannotGivePixelAddressesGetsItsErrorBack)
{
    testhost::World input = testhost::makePositionCodedWorld(), out(16, 16);
    out.fill(PF_Pixel{7, 7, 7, 7});
    utils.get_pixel_data8 = RefusePixelData8;
    EXPECT_EQ(RenderReframeOnGpu(gpu, &inData, input.def(), out.def(), Eigen::Matrix3d::Identity(), 0.5),
              PF_Err_INVALID_CALLBACK);
    EXPECT_EQ(out.at(8, 8).red, 7);
}

// The build options of the program a kernel object was created from.
std::string BuildOptionsOf(const boost::compute::kernel& kernel, cl_device_id device)
{
    const cl_program program = kernel.get_info<cl_program>(CL_KERNEL_PROGRAM);
    std::size_t size = 0;
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_OPTIONS, 0, nullptr, &size);
    std::string options(size, '\0');
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_OPTIONS, size, &options[0], nullptr);
    return options.c_str();
}

cl_uint KernelReferences(cl_kernel kernel)
{
    cl_uint count = 0;
    clGetKernelInfo(kernel, CL_KERNEL_REFERENCE_COUNT, sizeof count, &count, nullptr);
    return count;
}

// A second build puts a new kernel, of the new buffer type, in the field and
// lets the old one go: its OpenCL kernel keeps only the reference this test
// holds on it.
TEST_F(GpuRoad, RebuildingAKernelReplacesTheOldOne)
{
    const cl_device_id device = gpu.device->device.id();
    const cl::KernelEquiReframe* first = gpu.reframeKernel;
    ASSERT_NE(first, nullptr);
    const cl_kernel oldKernel = first->kernel.get();
    ASSERT_NE(oldKernel, nullptr);
    EXPECT_NE(BuildOptionsOf(first->kernel, device).find(" -D BUFFER_4U8"), std::string::npos);
    clRetainKernel(oldKernel);
    const cl_uint oldReferences = KernelReferences(oldKernel);

    gpu.initKernelEquiReframe(cl::KernelEquiReframe::BUFFER_4F32);
    ASSERT_NE(gpu.reframeKernel, nullptr);
    EXPECT_NE(gpu.reframeKernel, first);
    EXPECT_NE(gpu.reframeKernel->kernel.get(), oldKernel);
    const std::string options = BuildOptionsOf(gpu.reframeKernel->kernel, device);
    EXPECT_NE(options.find(" -D BUFFER_4F32"), std::string::npos) << options;
    EXPECT_EQ(options.find(" -D BUFFER_4U8"), std::string::npos) << options;
    // The old object held its kernel in the object and in each argument slot.
    EXPECT_LT(KernelReferences(oldKernel), oldReferences);
    EXPECT_EQ(KernelReferences(oldKernel), 1u);
    clReleaseKernel(oldKernel);

    // The other two fields start empty and get the type asked for.
    ASSERT_EQ(gpu.rotationKernel, nullptr);
    ASSERT_EQ(gpu.mappingKernel, nullptr);
    gpu.initKernelEquiRotation(cl::KernelEquiRotation::BUFFER_4U8);
    gpu.initKernelEqui2DMapping(cl::KernelEqui2DMapping::BUFFER_4F32);
    ASSERT_NE(gpu.rotationKernel, nullptr);
    ASSERT_NE(gpu.mappingKernel, nullptr);
    EXPECT_NE(BuildOptionsOf(gpu.rotationKernel->kernel, device).find(" -D BUFFER_4U8"), std::string::npos);
    EXPECT_NE(BuildOptionsOf(gpu.mappingKernel->kernel, device).find(" -D BUFFER_4F32"), std::string::npos);
}

// InitGPU takes GPU devices only: on a machine without one it creates
// nothing and leaves the image kind alone; with one it builds the context
// and queue on the first and forces plain-buffer images.
TEST(GPUContextAEInit, TakesTheFirstGpuOrNothing)
{
    GPUContextAE gpu;
    const bool hasGpu = !cl::devices(CL_DEVICE_TYPE_GPU).empty();
    EXPECT_EQ(gpu.InitGPU(), hasGpu);
    EXPECT_EQ(gpu.gpuAvailable, hasGpu);
    if (hasGpu) {
        ASSERT_NE(gpu.context, nullptr);
        ASSERT_NE(gpu.queue, nullptr);
        EXPECT_EQ(gpu.device->type(), cl_device_type(CL_DEVICE_TYPE_GPU));
        cl::Context probe(*gpu.device, false);
        EXPECT_EQ(cl::defaultImageImplementation(probe), cl::Image::BUFFER);
    } else {
        EXPECT_EQ(gpu.device, nullptr);
        EXPECT_EQ(gpu.context, nullptr);
        EXPECT_EQ(gpu.queue, nullptr);
    }
}

TEST(GPUContextAEInit, WithoutAGpuTheImageKindIsLeftAlone)
{
    if (!cl::devices(CL_DEVICE_TYPE_GPU).empty()) GTEST_SKIP() << "this machine has a GPU";
    // A kind no factory creates marks the process-wide choice; InitGPU must
    // not touch it.
    cl::forceImageImplementation(cl::Image::EXTERNAL_BUFFER);
    GPUContextAE gpu;
    EXPECT_FALSE(gpu.InitGPU());
    cl::Context probe(cl::cpuDevices().front(), false);
    EXPECT_EQ(cl::defaultImageImplementation(probe), cl::Image::EXTERNAL_BUFFER);
    cl::forceImageImplementation(cl::Image::BUFFER);
}

}  // namespace
