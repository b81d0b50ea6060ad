// Frames of the test host: file round trips and the test pattern.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testhost/World.h"

namespace {

bool Same(const PF_Pixel& a, const PF_Pixel& b)
{
    return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(World, PngRoundTripKeepsEveryChannelAndRowPaddingIsInvisible)
{
    testhost::World w(5, 3, 12);
    EXPECT_EQ(w.rowbytes(), 5 * 4 + 12);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            w.at(x, y) = PF_Pixel{static_cast<A_u_char>(50 * y + 5), static_cast<A_u_char>(40 * x),
                                  static_cast<A_u_char>(x + y), static_cast<A_u_char>(255 - x)};
    const std::string path = std::string(EQUI_TEST_OUTPUT_DIR) + "/roundtrip.png";
    w.save(path);
    const testhost::World back = testhost::World::load(path);
    ASSERT_EQ(back.width(), 5);
    ASSERT_EQ(back.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_TRUE(Same(back.at(x, y), w.at(x, y))) << x << ", " << y;
    std::remove(path.c_str());
}

TEST(World, JpegIsReadAndWritten)
{
    testhost::World w(16, 8);
    w.fill(PF_Pixel{255, 200, 100, 50});
    const std::string path = std::string(EQUI_TEST_OUTPUT_DIR) + "/flat.jpg";
    w.save(path);
    const testhost::World back = testhost::World::load(path);
    EXPECT_NEAR(back.at(8, 4).red, 200, 4);
    EXPECT_NEAR(back.at(8, 4).green, 100, 4);
    EXPECT_NEAR(back.at(8, 4).blue, 50, 4);
    std::remove(path.c_str());
}

TEST(World, UnreadableFilesAreReported)
{
    EXPECT_THROW(testhost::World::load("/nonexistent/none.png"), std::runtime_error);
    EXPECT_THROW(testhost::World(0, 0).save(std::string(EQUI_TEST_OUTPUT_DIR) + "/empty.png"), std::runtime_error);
}

TEST(World, CopiesOwnTheirPixels)
{
    testhost::World a(2, 2);
    a.fill(PF_Pixel{1, 1, 1, 1});
    testhost::World b = a;
    b.at(0, 0).red = 99;
    EXPECT_EQ(a.at(0, 0).red, 1);
    EXPECT_NE(a.def()->data, b.def()->data);
}

// The pattern's octants sit where longitude and latitude say.
TEST(TestPattern, OctantColoursAtKnownDirections)
{
    const testhost::World p = testhost::makeTestPattern(720, 360);
    struct Case {
        double lon, lat;
    };
    for (const Case& c : {Case{-160, 50}, Case{-100, -50}, Case{-20, 45}, Case{40, -40}, Case{100, 50},
                          Case{170, -50}}) {
        const int x = static_cast<int>((c.lon + 180) / 360 * 720);
        const int y = static_cast<int>((90 - c.lat) / 180 * 360);
        EXPECT_TRUE(Same(p.at(x, y), testhost::patternOctantColour(c.lon, c.lat))) << c.lon << ", " << c.lat;
    }
    // Eight distinct colours.
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b)
            EXPECT_FALSE(Same(testhost::patternOctantColour(-135 + 90 * (a % 4), a < 4 ? 45 : -45),
                              testhost::patternOctantColour(-135 + 90 * (b % 4), b < 4 ? 45 : -45)));
}

}  // namespace
