// The command line's time options: frame rates, frames and ranges, and the
// file names of a numbered image sequence; every bad value is refused.

#include <gtest/gtest.h>

#include <stdexcept>

#include "PrSDKTypes.h"
#include "SequenceOptions.h"

namespace {

using equi_host::FramePath;
using equi_host::ParseFrame;
using equi_host::ParseFrameRange;
using equi_host::ParseFrameRate;

TEST(SequenceOptions, FrameRatesAreWholeTicksPerFrame)
{
    struct Case {
        const char* text;
        A_u_long scale;
        A_long step;
    };
    for (const Case& c : {Case{"25", 25, 1}, Case{"30", 30, 1}, Case{"12.5", 25, 2}, Case{"29.97", 30000, 1001},
                          Case{"23.976", 24000, 1001}, Case{"59.94", 60000, 1001}, Case{"30000/1001", 30000, 1001},
                          Case{"50/2", 25, 1}, Case{"1000", 1000, 1}, Case{"1", 1, 1}}) {
        const equi_host::FrameRate r = ParseFrameRate(c.text);
        EXPECT_EQ(r.scale, c.scale) << c.text;
        EXPECT_EQ(r.step, c.step) << c.text;
        EXPECT_EQ(kPrTicksPerSecond * r.step % r.scale, 0) << c.text;
    }
    // Not a rate, out of range, or no whole number of ticks (29.9 = 299/10).
    for (const char* bad : {"", "0", "-25", "abc", "25fps", "25.", "1001", "0.5", "29.9", "25/0", "/2", "1/2/3",
                            "12.3456", " 25", "nan", "inf", "1e3"})
        EXPECT_THROW(ParseFrameRate(bad), std::invalid_argument) << bad;
}

TEST(SequenceOptions, FramesAndRanges)
{
    EXPECT_EQ(ParseFrame("0"), 0);
    EXPECT_EQ(ParseFrame("250"), 250);
    EXPECT_EQ(ParseFrameRange("3-40").first, 3);
    EXPECT_EQ(ParseFrameRange("3-40").last, 40);
    EXPECT_EQ(ParseFrameRange("7").first, 7);
    EXPECT_EQ(ParseFrameRange("7").last, 7);
    EXPECT_EQ(ParseFrameRange("5-5").last, 5);
    for (const char* bad : {"", "-1", "+1", "1.5", "x", "10000000", "99999999999999999999"})
        EXPECT_THROW(ParseFrame(bad), std::invalid_argument) << bad;
    for (const char* bad : {"40-3", "1-", "-", "1--2", "a-b", "1-2-3", "1 - 2"})
        EXPECT_THROW(ParseFrameRange(bad), std::invalid_argument) << bad;
}

TEST(SequenceOptions, FileNamesOfANumberedSequence)
{
    struct Case {
        const char* output;
        long long frame;
        bool numbered;
        const char* expected;
    };
    for (const Case& c : {Case{"out.png", 0, true, "out_0000.png"}, Case{"out.png", 12, true, "out_0012.png"},
                          Case{"out.png", 12345, true, "out_12345.png"}, Case{"out.png", 3, false, "out.png"},
                          Case{"dir.v2/out", 3, true, "dir.v2/out_0003"}, Case{"a/.png", 1, true, "a/.png_0001"},
                          Case{"out_%04d.png", 7, true, "out_0007.png"}, Case{"out_%04d.png", 7, false, "out_0007.png"},
                          Case{"f%d.png", 42, true, "f42.png"}, Case{"%3d.png", 5, true, "005.png"}}) {
        EXPECT_EQ(FramePath(c.output, c.frame, c.numbered), c.expected) << c.output;
    }
    for (const char* bad : {"out_%s.png", "out_%04d_%d.png", "100%.png", "%x.png", "%123d.png"})
        EXPECT_THROW(FramePath(bad, 0, true), std::invalid_argument) << bad;
}

}  // namespace
