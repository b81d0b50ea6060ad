// The projection kernels built for image objects (" -D USE_CL_IMAGE", the
// default image kind) against the same kernels on plain buffers: same
// frames in, the same pixels out within a stated tolerance, in 8-bit, float
// and half-float RGBA.
//
// The image-object road is the whole of it: the input is an image object
// made from host pixels, the kernel samples it through OpenCL samplers, the
// output is written to the output image's buffer, brought into its image
// object by sync_image and read back from there.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cl/Image.h>
#include <cl/Image_img.h>

#include "ProjectionKernelSupport.h"
#include "ProjectionKernelTraits.h"

namespace {

using namespace cltest;

// 8 bits: the nearest read picks the same pixel, and PoCL's v / 255 times
// 255 truncates back to v: exact.
const int kByteTolerance = 0;
// Float: the sampler's linear filter and the buffer layer's three mixes
// weigh the same four pixels in single precision, in another order; values
// lie in 0..1, so a few units in the last place of 1 (2^-23 each).
const float kFloatTolerance = 1.0e-6f;
// Half floats: the same, and the result is rounded toward zero to a half,
// so a float difference at a rounding boundary becomes one step of a half
// just below 1 (2^-11).
const float kHalfTolerance = 1.0f / 2048.0f;

// Deterministic values spread over the whole range of a channel.
std::uint32_t nextRandom(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// The largest difference between two outputs read as values of type T.
template<typename T, typename ToFloat>
float worstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, ToFloat toFloat)
{
    EXPECT_EQ(a.size(), b.size());
    float worst = 0.0f;
    for (std::size_t i = 0; i + sizeof(T) <= std::min(a.size(), b.size()); i += sizeof(T)) {
        T x, y;
        std::memcpy(&x, &a[i], sizeof(T));
        std::memcpy(&y, &b[i], sizeof(T));
        worst = std::max(worst, std::fabs(toFloat(x) - toFloat(y)));
    }
    return worst;
}

template<typename K>
class ClImageObjectKernel : public OpenCLTest
{
protected:
    typedef typename K::Wrapper Wrapper;

    void TearDown() override { resetImageImplementation(); }

    // One run of the wrapper built while `kind` is the image kind, over an
    // input of `pixels` (packed rows); the output's pixels, packed.
    std::vector<unsigned char> run(cl::Image::eType kind, typename Wrapper::BUFFER_TYPE type,
                                   const boost::compute::image_format& format, int in16f,
                                   std::vector<unsigned char> pixels, const Eigen::Matrix3d& rotation)
    {
        const int W = K::kSourceWidth, H = K::kSourceHeight;
        const std::size_t rowBytes = static_cast<std::size_t>(W) * bytesPerPixel(format);
        cl::forceImageImplementation(kind);
        Wrapper k(this->context, type);
        const QSharedPointer<cl::Image> in =
            cl::createImage(this->queue, W, H, format, 0, pixels.data(), rowBytes);
        const QSharedPointer<cl::Image> out = cl::createImage(this->queue, W, H, format, 0, nullptr, 0);
        EXPECT_TRUE(in && out);
        if (!in || !out)
            return {};
        EXPECT_EQ(in->type, kind);
        K::bind(k, in, out, in16f, rotation);
        k.run(this->queue, cl::WaitList(), false).wait();
        out->sync_image(this->queue, cl::Event()).wait();
        std::vector<unsigned char> result(rowBytes * H);
        cl::toBuffer(this->queue, out, result.data(), rowBytes, cl::WaitList()).wait();
        return result;
    }

    static std::vector<Eigen::Matrix3d> rotations()
    {
        return {Eigen::Matrix3d::Identity(), rotationDegrees(30, 20, 10), rotationDegrees(170, -80, 0),
                rotationDegrees(-100, 45, -30)};
    }
};

TYPED_TEST_SUITE(ClImageObjectKernel, ProjectionKernels, ProjectionKernelNames);

TYPED_TEST(ClImageObjectKernel, SamePixelsAsOnPlainBuffers)
{
    typedef typename TestFixture::Wrapper Wrapper;
    const int W = TypeParam::kSourceWidth, H = TypeParam::kSourceHeight;
    const std::size_t pixels = static_cast<std::size_t>(W) * H;
    std::uint32_t state = 12345;

    std::vector<unsigned char> bytes(pixels * 4);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(nextRandom(state));
    std::vector<float> floats(pixels * 4);
    for (float& f : floats)
        f = static_cast<float>(nextRandom(state) & 0xFFFF) / 65535.0f;
    std::vector<std::uint16_t> halves(pixels * 4);
    for (std::uint16_t& h : halves)
        h = halfTowardZero(static_cast<float>(nextRandom(state) & 0xFFFF) / 65535.0f);
    const auto asBytes = [](const void* data, std::size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(p, p + size);
    };

    // The worst difference of one frame between the image-object build and
    // the buffer build.
    const auto compare = [&](typename Wrapper::BUFFER_TYPE type, const boost::compute::image_format& format,
                             int in16f, const std::vector<unsigned char>& frame, const Eigen::Matrix3d& rotation,
                             auto toFloat, auto sample) {
        const std::vector<unsigned char> image =
            this->run(cl::Image::IMAGE_OBJECT, type, format, in16f, frame, rotation);
        const std::vector<unsigned char> buffer = this->run(cl::Image::BUFFER, type, format, in16f, frame, rotation);
        EXPECT_EQ(buffer.size(), frame.size());
        EXPECT_NE(std::count(buffer.begin(), buffer.end(), 0), static_cast<long>(buffer.size())) << "nothing drawn";
        return worstDifference<decltype(sample)>(image, buffer, toFloat);
    };
    const std::vector<unsigned char> floatFrame = asBytes(floats.data(), floats.size() * 4);
    const std::vector<unsigned char> halfFrame = asBytes(halves.data(), halves.size() * 2);

    float worstByte = 0.0f, worstFloat = 0.0f, worstHalf = 0.0f;
    for (const Eigen::Matrix3d& rotation : TestFixture::rotations()) {
        // 8-bit RGBA, nearest read.
        worstByte = std::max(worstByte, compare(Wrapper::BUFFER_4U8, kRGBA8, 0, bytes, rotation,
                                                [](std::uint8_t v) { return float(v); }, std::uint8_t()));
        // Float RGBA, bilinear read.
        worstFloat = std::max(worstFloat, compare(Wrapper::BUFFER_4F32, kRGBAF32, 0, floatFrame, rotation,
                                                  [](float v) { return v; }, float()));
        // Half-float RGBA (in16f), bilinear read, stored rounded toward zero.
        worstHalf = std::max(worstHalf, compare(Wrapper::BUFFER_4F32, kRGBAF16, 1, halfFrame, rotation,
                                                [](std::uint16_t v) { return floatFromHalf(v); }, std::uint16_t()));
    }
    EXPECT_LE(worstByte, kByteTolerance);
    EXPECT_LE(worstFloat, kFloatTolerance);
    EXPECT_LE(worstHalf, kHalfTolerance);
    std::printf("[ measured ] image objects vs buffers: 8-bit worst %g, float worst %.3g, half worst %.3g\n",
                worstByte, worstFloat, worstHalf);
    ::testing::Test::RecordProperty("worst_8bit", std::to_string(worstByte));
    ::testing::Test::RecordProperty("worst_float", std::to_string(worstFloat));
    ::testing::Test::RecordProperty("worst_half", std::to_string(worstHalf));
}

} // namespace
