// Every OpenCL source of the bundle builds on the device under the macros
// that select it, through the real include resolver; and the one library
// kernel whose result the projection kernels' callers could misread.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/compute/buffer.hpp>
#include <boost/compute/kernel.hpp>

#include <cl/Program.h>

#include "FillKernel.h"
#include "OpenCLFixture.h"

namespace {

using cltest::OpenCLTest;

const std::string kSinglePrecision = "-cl-single-precision-constant";
const std::string kImageObjects = " -D USE_CL_IMAGE";
const std::string kWrap = " -D IMAGE_LOOP_OVER_X";

struct SourceBuild
{
    std::string source;                // file name under ":/kernels/"
    std::string options;
    std::vector<std::string> kernels;  // kernels the build defines
    unsigned arity;                    // parameters of each kernel; 0: not checked
};

void PrintTo(const SourceBuild& b, std::ostream* os)
{
    *os << b.source << " [" << b.options << "]";
}

// The table: each projection kernel as its wrapper builds it (both pixel
// formats, buffers and image objects); the general reframe with every grid
// and every source projection; the library sources, each under the macros
// that select its variants, over buffers and over image objects.
std::vector<SourceBuild> sourceBuilds()
{
    std::vector<SourceBuild> builds;
    for (const std::string& images : {std::string(), kImageObjects}) {
        const std::string base = kSinglePrecision + images;
        for (const std::string buffer : {" -D BUFFER_4U8", " -D BUFFER_4F32"}) {
            builds.push_back({"KernelEquiRotation.cl", base + kWrap + " -D IN_PROJ_EQUI -D OUT_PROJ_EQUI" + buffer,
                              {"EquiRotate"}, 8});
            builds.push_back({"KernelEquiReframe.cl", base + kWrap + " -D IN_PROJ_NIVRA -D OUT_PROJ_EQUI" + buffer,
                              {"EquiReframe"}, 10});
            builds.push_back({"KernelEqui2DMapping.cl",
                              base + kWrap + " -D IN_PROJ_EQUI -D OUT_PROJ_PLANAR" + buffer, {"Equi2DMapping"}, 11});
        }
        for (const char* projections : {" -D IN_PROJ_NIVRA -D OUT_PROJ_FISHEYE", " -D IN_PROJ_PLANAR -D OUT_PROJ_NIVRA",
                                         " -D IN_PROJ_EQUI -D OUT_PROJ_PLANAR", " -D IN_PROJ_FISHEYE -D OUT_PROJ_EQUI"})
            builds.push_back({"KernelEquiPlanarReframe.cl", base + kWrap + projections, {"EquiPlanarReframe"}, 12});

        builds.push_back({"KernelLinearBlend.cl", base, {"blend"}, 0});
        builds.push_back({"KernelWeightedLinearBlend.cl", base,
                          {"WeightedLinearBlend_2", "WeightedLinearBlend_3", "WeightedLinearBlend_4",
                           "WeightedLinearBlend_5", "WeightedLinearBlend_6"},
                          0});
        builds.push_back({"KernelAlphaDivide.cl", base, {"AlphaDivide"}, 0});
        builds.push_back({"KernelAlphaMultiply.cl", base, {"AlphaMultiply"}, 0});
        builds.push_back({"KernelNormalize.cl", base, {"normalize_weight"}, 0});
        builds.push_back({"KernelMasking.cl", base, {"masking"}, 0});
        builds.push_back({"KernelResize.cl", base + kWrap, {"Resize"}, 0});
        builds.push_back({"KernelResample.cl", base, {"Resample"}, 0});
        builds.push_back({"KernelResample.cl", base + " -D NAIVE", {"Resample"}, 0});
        builds.push_back({"KernelGaussianDownSample_uchar.cl", base + " -D NUM_Y_OUTPUTS_PER_THREAD=8",
                          {"KernelGaussianDownSample"}, 0});
        builds.push_back({"KernelGaussianDownSample_uchar4.cl", base + " -D NUM_Y_OUTPUTS_PER_THREAD=1",
                          {"KernelGaussianDownSample"}, 0});
        builds.push_back({"KernelGaussianPyrUp_uchar4.cl", base, {"KernelGaussianPyrUp"}, 0});
        builds.push_back({"KernelGaussianPyrUp_uchar4.cl", base + " -D SUBTRACT", {"KernelGaussianPyrUp"}, 0});
        builds.push_back({"KernelGaussianPyrUp_uchar4.cl", base + " -D NUM_Y_OUTPUTS_PER_THREAD=4 -D ADD",
                          {"KernelGaussianPyrUp"}, 0});
        builds.push_back({"KernelSandBox.cl", base, {"SandBox"}, 0});
    }
    return builds;
}

class ClKernelSources : public OpenCLTest, public ::testing::WithParamInterface<SourceBuild>
{
};

TEST_P(ClKernelSources, Build)
{
    const SourceBuild& b = GetParam();
    const QSharedPointer<cl::Program> program =
        cl::createProgramFromSourceFile(QString::fromStdString(":/kernels/" + b.source), context);
    ASSERT_NO_THROW(program->build(QString::fromStdString(b.options))) << program->build_log().toStdString();
    for (const std::string& name : b.kernels) {
        boost::compute::kernel kernel;
        ASSERT_NO_THROW(kernel = boost::compute::kernel(program->program, name)) << name;
        if (b.arity)
            EXPECT_EQ(kernel.arity(), b.arity) << name;
    }
}

std::string buildName(const ::testing::TestParamInfo<SourceBuild>& info)
{
    std::string name = std::to_string(info.index) + "_" + info.param.source.substr(0, info.param.source.find('.'));
    for (const char* macro : {"USE_CL_IMAGE", "BUFFER_4U8", "BUFFER_4F32", "NAIVE", "SUBTRACT", "ADD"})
        if (info.param.options.find(std::string("-D ") + macro) != std::string::npos)
            name += std::string("_") + macro;
    return name;
}

INSTANTIATE_TEST_SUITE_P(ClBundle, ClKernelSources, ::testing::ValuesIn(sourceBuilds()), buildName);

class ClLibraryKernels : public OpenCLTest
{
};

// normalize_weight turns the masking accumulations into premultiplied 8-bit
// RGBA: the weighted mean of the straight colour and of alpha, colour times
// alpha, both scaled to 0..255. Alpha itself is scaled once, not squared (a
// squared alpha would leave colours above their alpha). Weights of at most
// 0.0001 give transparent black.
TEST_F(ClLibraryKernels, NormalizeWeightPremultipliesOnce)
{
    const QSharedPointer<cl::Program> program =
        cl::createProgramFromSourceFile(QStringLiteral(":/kernels/KernelNormalize.cl"), context);
    program->build(QString::fromStdString(kSinglePrecision));
    boost::compute::kernel kernel(program->program, "normalize_weight");

    const float w = 2.0f;
    std::vector<float> accum = {0.5f * w, 0.25f * w, 1.0f * w, 0.5f * w,  // straight colour, alpha 0.5
                                1, 1, 1, 1,                            // weight 0.0001: dropped
                                1, 1, 1, 1};                           // weight 0
    std::vector<float> weight = {w, 0.0001f, 0.0f};
    boost::compute::buffer accumBuffer(context.context, accum.size() * sizeof(float),
                                       CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, accum.data());
    boost::compute::buffer weightBuffer(context.context, weight.size() * sizeof(float),
                                        CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, weight.data());
    boost::compute::buffer output(context.context, 3 * 4);
    const cl_uint4 size = cltest::uint4(3, 1, 3);
    kernel.set_arg(0, accumBuffer);
    kernel.set_arg(1, weightBuffer);
    kernel.set_arg(2, sizeof size, &size);
    kernel.set_arg(3, output);
    kernel.set_arg(4, sizeof size, &size);
    const std::size_t global[2] = {3, 1};
    queue.queue.enqueue_nd_range_kernel(kernel, 2, nullptr, global, nullptr).wait();

    std::vector<std::uint8_t> out(12);
    queue.queue.enqueue_read_buffer(output, 0, out.size(), out.data());
    // 0.5 * 0.5 * 255 = 63.75, 0.25 * 0.5 * 255 = 31.875, 0.5 * 255 = 127.5,
    // rounded to nearest even.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{64, 32, 128, 128, 0, 0, 0, 0, 0, 0, 0, 0}));
}

} // namespace
