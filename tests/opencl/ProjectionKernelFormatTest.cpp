// Pixel formats, row pitches and frame edges of the three projection
// kernels: half floats against floats, the 8-bit build's indifference to the
// half-float flag, and nothing written beyond the frame.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "ProjectionKernelSupport.h"
#include "ProjectionKernelTraits.h"

namespace {

using namespace cltest;

// Colours that half floats hold exactly, in -4..4, different in every
// channel of every pixel.
std::vector<float> halfExactColours(int width, int height)
{
    std::vector<float> values(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = floatFromHalf(halfTowardZero(4.0f * std::sin(0.37f * static_cast<float>(i) + 0.1f)));
    return values;
}

template<typename K>
class ClProjectionKernelFormats : public ProjectionKernelTest
{
protected:
    typedef typename K::Wrapper Wrapper;

    void bindAndRun(Wrapper& k, DeviceFrame& in, DeviceFrame& out, int in16f, const Eigen::Matrix3d& rotation)
    {
        K::bind(k, in.image, out.image, in16f, rotation);
        k.run(queue, cl::WaitList(), false).wait();
    }
};

TYPED_TEST_SUITE(ClProjectionKernelFormats, ProjectionKernels, ProjectionKernelNames);

// With the half-float flag a float build reads the input as four halves per
// pixel and stores four halves, rounded toward zero, at the output's pitch.
// On an input whose floats are exactly its halves, the arithmetic between is
// the same, so every half written is the float result rounded toward zero,
// to the bit. Input and output rows are padded to different pitches, and
// the padding stays untouched.
TYPED_TEST(ClProjectionKernelFormats, HalfFloatsAreTheFloatResultRoundedTowardZero)
{
    typedef typename TestFixture::Wrapper Wrapper;
    const int inW = TypeParam::kSourceWidth, inH = TypeParam::kSourceHeight;
    // The rotation writes a frame of its input's size; the others any size.
    const int outW = TypeParam::kSizeSlot == 1 ? inW : 48, outH = TypeParam::kSizeSlot == 1 ? inH : 27;
    const Eigen::Matrix3d rotation = rotationDegrees(30, 20, 10);
    Wrapper k(this->context, Wrapper::BUFFER_4F32);

    const std::vector<float> colours = halfExactColours(inW, inH);
    std::vector<std::uint16_t> halves(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        halves[i] = halfTowardZero(colours[i]);

    DeviceFrame floatIn(this->queue, inW, inH, kRGBAF32, inW + 6);
    DeviceFrame floatOut(this->queue, outW, outH, kRGBAF32, outW + 3);
    DeviceFrame halfIn(this->queue, inW, inH, kRGBAF16, inW + 6);
    DeviceFrame halfOut(this->queue, outW, outH, kRGBAF16, outW + 3);
    floatIn.upload(colours);
    halfIn.upload(halves);
    this->bindAndRun(k, floatIn, floatOut, 0, rotation);
    this->bindAndRun(k, halfIn, halfOut, 1, rotation);

    const std::vector<float> floats = floatOut.pixels<float>();
    const std::vector<std::uint16_t> written = halfOut.pixels<std::uint16_t>();
    ASSERT_EQ(written.size(), floats.size());
    long zero = 0;
    for (std::size_t i = 0; i < floats.size(); ++i) {
        ASSERT_EQ(written[i], halfTowardZero(floats[i]))
            << "pixel " << i / 4 << " channel " << i % 4 << ": float result " << floats[i] << ", half written "
            << floatFromHalf(written[i]);
        zero += floats[i] == 0.0f;
    }
    // Colours came through (Equi2DMapping leaves most of its frame
    // transparent).
    EXPECT_GT(static_cast<long>(floats.size()) - zero, static_cast<long>(floats.size()) / 20);
    EXPECT_EQ(floatOut.unexpectedWrites(), "");
    EXPECT_EQ(halfOut.unexpectedWrites(), "");
}

// The 8-bit build ignores the half-float flag.
TYPED_TEST(ClProjectionKernelFormats, EightBitBuildIgnoresTheHalfFloatFlag)
{
    typedef typename TestFixture::Wrapper Wrapper;
    const int inW = TypeParam::kSourceWidth, inH = TypeParam::kSourceHeight;
    const Eigen::Matrix3d rotation = rotationDegrees(-30, 40, 5);
    Wrapper k(this->context, Wrapper::BUFFER_4U8);
    DeviceFrame in(this->queue, inW, inH, kRGBA8);
    in.upload(indexFrame(inW, inH));
    DeviceFrame plain(this->queue, inW, inH, kRGBA8), flagged(this->queue, inW, inH, kRGBA8);
    this->bindAndRun(k, in, plain, 0, rotation);
    this->bindAndRun(k, in, flagged, 1, rotation);
    EXPECT_EQ(flagged.bytes(), plain.bytes());
    EXPECT_EQ(plain.unexpectedWrites(), "");
}

// Every pixel of the frame is written and nothing else, for widths that are
// not multiples of the work-group width (the range is rounded up to it), on
// rows padded beyond the width, in both pixel formats.
TYPED_TEST(ClProjectionKernelFormats, WritesExactlyTheFrame)
{
    typedef typename TestFixture::Wrapper Wrapper;
    const Eigen::Matrix3d rotation = rotationDegrees(15, -25, 35);
    for (const int bufferType : {0, 1}) {
        Wrapper k(this->context, static_cast<typename Wrapper::BUFFER_TYPE>(bufferType));
        const boost::compute::image_format format = bufferType == 1 ? kRGBA8 : kRGBAF32;
        for (const int width : {1, 130, 1000}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << (bufferType == 1 ? ", 8-bit" : ", float"));
            // The rotation's input has the output's size; the others read a
            // small source.
            const int inW = TypeParam::kSizeSlot == 1 ? width : TypeParam::kSourceWidth;
            const int inH = TypeParam::kSizeSlot == 1 ? 3 : TypeParam::kSourceHeight;
            DeviceFrame in(this->queue, inW, inH, format, inW + 5);
            if (bufferType == 1)
                in.upload(indexFrame(inW, inH));
            else
                in.upload(positionFrame(inW, inH));
            DeviceFrame out(this->queue, width, 3, format, width + 3, 4096);
            this->bindAndRun(k, in, out, 0, rotation);
            EXPECT_EQ(out.unexpectedWrites(), "");
            EXPECT_EQ(in.unexpectedWrites(), "");
        }
    }
}

} // namespace
