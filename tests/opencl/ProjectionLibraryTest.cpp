// The pieces the projection kernels are made of, at their edge cases: the
// projection library (KernelProjections.cl) and the image readers
// (Image.cl), through probe kernels that include them as the kernels do.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <boost/compute/buffer.hpp>
#include <boost/compute/image/image2d.hpp>
#include <boost/compute/kernel.hpp>

#include <cl/Program.h>

#include "FillKernel.h"
#include "OpenCLFixture.h"
#include "ProjectionKernelSupport.h"

namespace {

using namespace cltest;

const float kPiF = 3.14159274f;      // M_PI_F
const float kHalfPiF = 1.57079637f;  // M_PI_2_F

class ClProjectionLibrary : public OpenCLTest
{
protected:
    std::vector<float> probe(const char* options, float fov)
    {
        const QSharedPointer<cl::Program> program =
            cl::createProgramFromSourceFile(QStringLiteral(":/testkernels/ProjectionProbe.cl"), context);
        program->build(QString("-cl-single-precision-constant ") + options);
        boost::compute::kernel kernel(program->program, "ProjectionProbe");
        boost::compute::buffer out(context.context, 32 * sizeof(float));
        kernel.set_arg(0, out);
        kernel.set_arg(1, fov);
        queue.queue.enqueue_task(kernel).wait();
        std::vector<float> values(32);
        queue.queue.enqueue_read_buffer(out, 0, values.size() * sizeof(float), values.data());
        return values;
    }
};

// A general-perspective grid over an equirectangular source, as the reframe
// kernel is built.
TEST_F(ClProjectionLibrary, GeneralPerspectiveGridOverEquirectangularSource)
{
    const std::vector<float> v = probe("-D IN_PROJ_NIVRA -D OUT_PROJ_EQUI", 0.0f);
    // Pixel index to the normalised pixel centre.
    EXPECT_EQ(v[0], 0.125f);
    EXPECT_EQ(v[1], 0.375f);
    EXPECT_EQ(v[2], 0.625f);
    EXPECT_EQ(v[3], 0.875f);
    // The longer side spans the projection square, the shorter a centred
    // part of it.
    EXPECT_EQ(std::vector<float>(v.begin() + 4, v.begin() + 8), (std::vector<float>{0.0f, 0.21875f, 1.0f, 0.5625f}));
    EXPECT_EQ(std::vector<float>(v.begin() + 8, v.begin() + 12), (std::vector<float>{0.21875f, 0.0f, 0.5625f, 1.0f}));
    EXPECT_EQ(std::vector<float>(v.begin() + 12, v.begin() + 16), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
    // The centre of the view is the view direction, for any distance and
    // scale; even a corner far outside the usual plane stays in the domain
    // for distances 0..1 (no OUT_ZONE).
    EXPECT_EQ(v[16], 0.0f);
    EXPECT_EQ(v[17], 0.0f);
    EXPECT_EQ(v[18], 0.0f);
    EXPECT_EQ(v[19], 0.0f);
    EXPECT_LE(std::abs(v[20]), kPiF);
    EXPECT_LE(std::abs(v[21]), kHalfPiF);
    // The view centre, and the bottom pole, where the longitude is 0.
    EXPECT_EQ(v[22], 0.0f);
    EXPECT_EQ(v[23], 0.0f);
    EXPECT_EQ(v[24], 0.0f);
    EXPECT_EQ(v[25], -kHalfPiF);
    // No wrap and no clamp, yet (pi, -pi/2) lands exactly on the far edges:
    // M_PI_F * M_1_PI_F rounds to 1.
    EXPECT_EQ(v[26], 1.0f);
    EXPECT_EQ(v[27], 1.0f);
}

// An equirectangular grid over a rectilinear source, as the 2D mapping
// kernel is built.
TEST_F(ClProjectionLibrary, EquirectangularGridOverRectilinearSource)
{
    const float fov = 0.5f;  // half-angle pi/4
    const std::vector<float> v = probe("-D IN_PROJ_EQUI -D OUT_PROJ_PLANAR", fov);
    // An equirectangular grid is not cropped.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(std::vector<float>(v.begin() + 4 + 4 * k, v.begin() + 8 + 4 * k),
                  (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(v[16], 0.0f);
    EXPECT_EQ(v[17], 0.0f);
    EXPECT_EQ(v[20], -kPiF);
    EXPECT_EQ(v[21], kHalfPiF);
    // Angles are clamped to the view: (pi, -pi/2) is read at the limits,
    // where x is 1 and y, not clamped, lies below the picture.
    EXPECT_FLOAT_EQ(v[26], 1.0f);
    EXPECT_NEAR(v[27], 0.5 + 0.5 / std::cos(geometry::kPi / 4), 1e-6);
    // At the limits x is the picture's edge; beyond them the same.
    EXPECT_FLOAT_EQ(v[28], 1.0f);
    EXPECT_EQ(v[30], v[28]);
    EXPECT_EQ(v[31], v[29]);
}

class ClImageReaders : public OpenCLTest
{
protected:
    boost::compute::kernel readerKernel(const char* name, const char* options)
    {
        const QSharedPointer<cl::Program> program =
            cl::createProgramFromSourceFile(QStringLiteral(":/testkernels/ReaderProbe.cl"), context);
        program->build(QString("-cl-single-precision-constant -D IMAGE_LOOP_OVER_X") + options);
        return boost::compute::kernel(program->program, name);
    }

    // Runs a reader kernel (image, size, positions, out) over the positions.
    std::vector<cl_float4> read(boost::compute::kernel kernel, const boost::compute::memory_object& image,
                                cl_uint4 size, const std::vector<cl_float2>& at)
    {
        boost::compute::buffer positions(context.context, at.size() * sizeof(cl_float2),
                                         CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, const_cast<cl_float2*>(at.data()));
        boost::compute::buffer out(context.context, at.size() * sizeof(cl_float4));
        cl_mem handle = image.get();
        kernel.set_arg(0, sizeof handle, &handle);
        kernel.set_arg(1, sizeof size, &size);
        kernel.set_arg(2, positions);
        kernel.set_arg(3, out);
        queue.queue.enqueue_1d_range_kernel(kernel, 0, at.size(), 0).wait();
        std::vector<cl_float4> values(at.size());
        queue.queue.enqueue_read_buffer(out, 0, values.size() * sizeof(cl_float4), values.data());
        return values;
    }

    static cl_float2 at(float x, float y) { return cl_float2{{x, y}}; }
};

void expectPixel(const cl_float4& v, float r, float g, float b, float a, const char* what)
{
    EXPECT_EQ(v.s[0], r) << what;
    EXPECT_EQ(v.s[1], g) << what;
    EXPECT_EQ(v.s[2], b) << what;
    EXPECT_EQ(v.s[3], a) << what;
}

// Nearest reads over a buffer, rows padded to a pitch of 6 pixels: the
// horizontal wrap takes x = W to column 0 and x < 0 to column W - 1;
// values are not normalised; the zero-outside read gives zero at y = H.
TEST_F(ClImageReaders, NearestReadsWrapAndClamp)
{
    const int W = 5, H = 3, P = 6;
    std::vector<std::uint8_t> pixels(P * H * 4, 0);
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            std::uint8_t* p = &pixels[(j * P + i) * 4];
            p[0] = static_cast<std::uint8_t>(10 * i + j);
            p[1] = static_cast<std::uint8_t>(i);
            p[2] = static_cast<std::uint8_t>(j);
            p[3] = 255;
        }
    boost::compute::buffer image(context.context, pixels.size(), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                 pixels.data());
    const std::vector<cl_float4> none = read(readerKernel("ReadNone4u8", ""), image, uint4(W, H, P),
                                             {at(5.0f, 1.5f), at(-0.25f, 0.5f), at(4.5f, 2.9f), at(2.0f, 1.0f)});
    expectPixel(none[0], 1, 0, 1, 255, "x = W reads column 0");
    expectPixel(none[1], 40, 4, 0, 255, "x = -0.25 reads column W - 1");
    expectPixel(none[2], 42, 4, 2, 255, "x = W - 0.5 reads column W - 1");
    expectPixel(none[3], 21, 2, 1, 255, "an integer position reads the pixel it starts");

    const std::vector<cl_float4> clamp = read(readerKernel("ReadClamp4u8", ""), image, uint4(W, H, P),
                                              {at(1.5f, 3.0f), at(1.5f, 2.5f), at(-0.25f, 0.5f)});
    expectPixel(clamp[0], 0, 0, 0, 0, "y = H is outside");
    expectPixel(clamp[1], 12, 1, 2, 255, "last row");
    expectPixel(clamp[2], 40, 4, 0, 255, "the wrap applies first");
}

// Bilinear reads of float and half-float frames (rows padded to 7 pixels):
// pixel centres at integer + 0.5, the seam blended through the wrap, edge
// rows repeated above and below. Halves are read four per pixel at the
// pixel's element index.
TEST_F(ClImageReaders, BilinearReadsOfFloatsAndHalves)
{
    const int W = 5, H = 3, P = 7;
    std::vector<float> floats(P * H * 4, -1.0f);
    std::vector<std::uint16_t> halves(P * H * 4, halfTowardZero(-1.0f));
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i)
            for (int c = 0; c < 4; ++c) {
                const float value = c == 0 ? i : c == 1 ? j : c == 2 ? 10 * i + j : 1;
                floats[(j * P + i) * 4 + c] = value;
                halves[(j * P + i) * 4 + c] = halfTowardZero(value);
            }
    boost::compute::buffer floatImage(context.context, floats.size() * sizeof(float),
                                      CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, floats.data());
    boost::compute::buffer halfImage(context.context, halves.size() * sizeof(std::uint16_t),
                                     CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, halves.data());
    const std::vector<cl_float2> positions = {at(0.5f, 0.5f), at(0.0f, 0.5f), at(2.5f, 0.0f),
                                              at(2.5f, 3.0f), at(1.75f, 1.25f), at(3.5f, 1.5f)};

    for (const char* name : {"ReadBilinear4f32", "ReadBilinear4f16"}) {
        SCOPED_TRACE(name);
        const bool half = std::string(name) == "ReadBilinear4f16";
        const std::vector<cl_float4> v =
            read(readerKernel(name, ""), half ? halfImage : floatImage, uint4(W, H, P), positions);
        expectPixel(v[0], 0, 0, 0, 1, "a pixel centre gives the pixel");
        expectPixel(v[1], 2, 0, 20, 1, "x = 0 is halfway between columns W - 1 and 0");
        expectPixel(v[2], 2, 0, 20, 1, "y = 0 repeats the first row");
        expectPixel(v[3], 2, 2, 22, 1, "y = H repeats the last row");
        expectPixel(v[4], 1.25f, 0.75f, 13.25f, 1, "between four pixels");
        expectPixel(v[5], 3, 1, 31, 1, "pixel (3, 1) at its element index");
    }
}

// The same 8-bit pixel reads back as 0..255 from a buffer and normalised to
// 0..1 from an OpenCL image object (which is why 8-bit kernels built for
// image objects scale their results by 255).
TEST_F(ClImageReaders, EightBitValuesAreNormalisedOnlyByImageObjects)
{
    std::vector<std::uint8_t> pixel = {255, 128, 0, 255};
    boost::compute::buffer buffer(context.context, 4, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, pixel.data());
    const std::vector<cl_float4> fromBuffer =
        read(readerKernel("ReadNone4u8", ""), buffer, uint4(1, 1, 1), {at(0.5f, 0.5f)});
    expectPixel(fromBuffer[0], 255, 128, 0, 255, "buffer");

    boost::compute::image2d image(context.context, 1, 1, kRGBA8, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, pixel.data());
    const std::vector<cl_float4> fromImage =
        read(readerKernel("ReadNone4u8", " -D USE_CL_IMAGE"), image, uint4(1, 1, 1), {at(0.5f, 0.5f)});
    EXPECT_FLOAT_EQ(fromImage[0].s[0], 1.0f);
    EXPECT_NEAR(fromImage[0].s[1], 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(fromImage[0].s[2], 0.0f);
    EXPECT_FLOAT_EQ(fromImage[0].s[3], 1.0f);
}

} // namespace
