// The test host's sub-pixel sampler: bilinear between pixel centres, clamped
// to the outermost centres at and beyond the edges.

#include <gtest/gtest.h>

#include <cstring>

#include "testhost/Sampler.h"
#include "testhost/World.h"

namespace {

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
