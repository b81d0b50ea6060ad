// The test host's sub-pixel sampler: bilinear between pixel centres, clamped
// to the outermost centres at and beyond the edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "testhost/Sampler.h"
#include "testhost/World.h"

namespace {

// The sampler as it was first written, in floating point: the reference the
// integer sampler must match byte for byte.
A_u_char ReferenceBlend(double a, double b, double c, double d, double ax, double ay)
{
    const double v = (a * (1 - ax) + b * ax) * (1 - ay) + (c * (1 - ax) + d * ax) * ay;
    return static_cast<A_u_char>(std::lround(std::min(255.0, std::max(0.0, v))));
}

PF_Pixel ReferenceSample(PF_Fixed x, PF_Fixed y, const PF_EffectWorld& w)
{
    const auto at = [&](int i, int j) -> const PF_Pixel& {
        return reinterpret_cast<const PF_Pixel*>(reinterpret_cast<const char*>(w.data) + std::ptrdiff_t(j) * w.rowbytes)[i];
    };
    const double fx = std::min(std::max(x / 65536.0, 0.0), double(w.width - 1));
    const double fy = std::min(std::max(y / 65536.0, 0.0), double(w.height - 1));
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, w.width - 1);
    const int y1 = std::min(y0 + 1, w.height - 1);
    const double ax = fx - x0;
    const double ay = fy - y0;
    const PF_Pixel &p00 = at(x0, y0), &p10 = at(x1, y0), &p01 = at(x0, y1), &p11 = at(x1, y1);
    PF_Pixel out;
    out.alpha = ReferenceBlend(p00.alpha, p10.alpha, p01.alpha, p11.alpha, ax, ay);
    out.red = ReferenceBlend(p00.red, p10.red, p01.red, p11.red, ax, ay);
    out.green = ReferenceBlend(p00.green, p10.green, p01.green, p11.green, ax, ay);
    out.blue = ReferenceBlend(p00.blue, p10.blue, p01.blue, p11.blue, ax, ay);
    return out;
}

class SamplerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 3 x 2 world: red carries 0, 100, 200 across, green 0 / 80 down.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                world.at(x, y) = PF_Pixel{255, static_cast<A_u_char>(100 * x), static_cast<A_u_char>(80 * y), 7};
        std::memset(&pb, 0, sizeof(pb));
        pb.src = world.def();
    }

    PF_Pixel At(double x, double y)
    {
        PF_Pixel out = {0, 0, 0, 0};
        EXPECT_EQ(testhost::SubpixelSample(nullptr, PF_Fixed(x * 65536), PF_Fixed(y * 65536), &pb, &out), PF_Err_NONE);
        return out;
    }

    testhost::World world{3, 2};
    PF_SampPB pb;
};

TEST_F(SamplerTest, InterpolatesBetweenPixelCentres)
{
    struct Case {
        double x, y;
        int red, green;
    };
    const Case cases[] = {
        {0, 0, 0, 0},      {1, 0, 100, 0},    {2, 1, 200, 80},   {0.5, 0, 50, 0},
        {1.25, 0.5, 125, 40}, {0.75, 0.25, 75, 20},
        // At and beyond the edges: the nearest edge pixel.
        {-3, -3, 0, 0},    {2.5, 0, 200, 0},  {10, 10, 200, 80}, {1, -0.5, 100, 0}, {1, 1.75, 100, 80},
    };
    for (const Case& c : cases) {
        const PF_Pixel p = At(c.x, c.y);
        EXPECT_EQ(p.red, c.red) << c.x << ", " << c.y;
        EXPECT_EQ(p.green, c.green) << c.x << ", " << c.y;
        EXPECT_EQ(p.blue, 7);
        EXPECT_EQ(p.alpha, 255);
    }
}

TEST_F(SamplerTest, EmptyOrMissingWorldIsAnError)
{
    PF_Pixel out = {1, 2, 3, 4};
    testhost::World empty(0, 0);
    pb.src = empty.def();
    EXPECT_EQ(testhost::SubpixelSample(nullptr, 0, 0, &pb, &out), PF_Err_BAD_CALLBACK_PARAM);
    pb.src = nullptr;
    EXPECT_EQ(testhost::SubpixelSample(nullptr, 0, 0, &pb, &out), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(testhost::SubpixelSample(nullptr, 0, 0, nullptr, &out), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(out.alpha, 1);
}

}  // namespace

namespace {

// Small worlds whose channels mix the extremes (0, 255, the halves 127 and
// 128) with random values, so that every rounding case shows up.
testhost::World MixedWorld(int width, int height, int padding, std::mt19937& rng)
{
    static const A_u_char kEdges[] = {0, 255, 127, 128, 1, 254};
    testhost::World w(width, height, padding);
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 9);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            A_u_char c[4];
            for (A_u_char& v : c) {
                const int k = pick(rng);
                v = k < 6 ? kEdges[k] : static_cast<A_u_char>(byte(rng));
            }
            w.at(x, y) = PF_Pixel{c[0], c[1], c[2], c[3]};
        }
    return w;
}

// Compares the sampler with the reference at (x, y); reports the first
// difference only.
bool SameAsReference(const testhost::World& world, PF_Fixed x, PF_Fixed y)
{
    PF_SampPB pb;
    std::memset(&pb, 0, sizeof(pb));
    pb.src = const_cast<PF_LayerDef*>(world.def());
    PF_Pixel got = {0, 0, 0, 0};
    if (testhost::SubpixelSample(nullptr, x, y, &pb, &got) != PF_Err_NONE) {
        ADD_FAILURE() << "sampling failed at " << x << ", " << y;
        return false;
    }
    const PF_Pixel want = ReferenceSample(x, y, *world.def());
    if (std::memcmp(&got, &want, sizeof(got)) == 0) return true;
    ADD_FAILURE() << world.width() << "x" << world.height() << " at 16.16 (" << x << ", " << y << "): got "
                  << int(got.alpha) << "/" << int(got.red) << "/" << int(got.green) << "/" << int(got.blue)
                  << ", reference " << int(want.alpha) << "/" << int(want.red) << "/" << int(want.green) << "/"
                  << int(want.blue);
    return false;
}

// Every 16.16 position along one axis (every sub-pixel phase of every cell,
// from two pixels before the frame to two after), at a set of positions
// along the other; then random positions in and around the frame, and the
// extremes of the 16.16 range.
TEST(SamplerReference, IntegerSamplerMatchesTheFloatingPointOneByteForByte)
{
    std::mt19937 rng(20261214);
    struct Size {
        int width, height, padding;
    };
    for (const Size s : {Size{1, 1, 0}, Size{2, 1, 4}, Size{1, 3, 0}, Size{3, 2, 8}, Size{4, 4, 0}}) {
        SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
        const testhost::World world = MixedWorld(s.width, s.height, s.padding, rng);
        const auto crossing = [&](int size) {
            std::vector<PF_Fixed> v = {INT_MIN, -65536 * 3 - 5, -1, 0, 1, 32767, 32768, 32769, 65535,
                                       (size - 1) * 65536 - 1, (size - 1) * 65536, (size - 1) * 65536 + 1,
                                       size * 65536 + 12345, INT_MAX};
            for (int i = 0; i < size; ++i) v.push_back(i * 65536 + 21845);
            return v;
        };
        const std::vector<PF_Fixed> acrossY = crossing(s.height), acrossX = crossing(s.width);
        bool same = true;
        for (PF_Fixed x = -2 * 65536; same && x <= (s.width + 1) * 65536; ++x)
            for (PF_Fixed y : acrossY) same = same && SameAsReference(world, x, y);
        for (PF_Fixed y = -2 * 65536; same && y <= (s.height + 1) * 65536; ++y)
            for (PF_Fixed x : acrossX) same = same && SameAsReference(world, x, y);
        std::uniform_int_distribution<PF_Fixed> nearX(-3 * 65536, (s.width + 3) * 65536),
            nearY(-3 * 65536, (s.height + 3) * 65536), any(INT_MIN, INT_MAX);
        for (int i = 0; same && i < 200000; ++i) same = SameAsReference(world, nearX(rng), nearY(rng));
        for (int i = 0; same && i < 20000; ++i) same = SameAsReference(world, any(rng), any(rng));
    }
}

// A frame wider than 32768 pixels, whose last centre lies beyond the 16.16
// range: the largest positions interpolate and nothing overflows.
TEST(SamplerReference, FrameWiderThanTheFixedPointRange)
{
    testhost::World wide(40000, 1);
    wide.at(32767, 0) = PF_Pixel{255, 10, 20, 30};
    wide.at(32768, 0) = PF_Pixel{255, 250, 120, 0};
    for (PF_Fixed x : {32767 * 65536, 32767 * 65536 + 1, INT_MAX - 32768, INT_MAX})
        EXPECT_TRUE(SameAsReference(wide, x, 0)) << x;
}

}  // namespace
