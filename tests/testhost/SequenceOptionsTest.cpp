// The command line's values: frame rates, frames and ranges, sizes, numbers,
// parameter values and keys, and the file names of a numbered image
// sequence; every bad value is refused.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "PrSDKTypes.h"
#include "SequenceOptions.h"

namespace {

using equi_host::FrameNames;
using equi_host::ParseFrame;
using equi_host::ParseFrameRange;
using equi_host::ParseFrameRate;
using equi_host::ParseKeyframe;
using equi_host::ParseNumber;
using equi_host::ParseParamValue;
using equi_host::ParseSize;
using equi_host::ParseWholeNumber;

TEST(SequenceOptions, FrameRatesAreWholeTicksPerFrame)
{
    // The exact rate, its ticks per frame, and the effect interface's time
    // base: the rate itself when frame 9999999 × step fits in 32 bits, else
    // the nearest convergent that does.
    struct Case {
        const char* text;
        long long scale, step;
        A_u_long timeScale;
        A_long timeStep;
    };
    for (const Case& c : {Case{"25", 25, 1, 25, 1}, Case{"30", 30, 1, 30, 1}, Case{"12.5", 25, 2, 25, 2},
                          Case{"29.97", 30000, 1001, 2997, 100}, Case{"23.976", 24000, 1001, 2997, 125},
                          Case{"59.94", 60000, 1001, 2997, 50}, Case{"119.88", 120000, 1001, 2997, 25},
                          Case{"30000/1001", 30000, 1001, 2997, 100}, Case{"50/2", 25, 1, 25, 1},
                          Case{"1000", 1000, 1, 1000, 1}, Case{"1", 1, 1, 1, 1},
                          // Beyond 32 bits, held exactly in the ticks (8 ticks a second · step).
                          Case{"31752000000/31752001", 31752000000, 31752001, 1000, 1}}) {
        const equi_host::FrameRate r = ParseFrameRate(c.text);
        EXPECT_EQ(r.scale, c.scale) << c.text;
        EXPECT_EQ(r.step, c.step) << c.text;
        EXPECT_EQ(r.ticksPerFrame * r.scale, kPrTicksPerSecond * r.step) << c.text;
        EXPECT_EQ(r.timeScale, c.timeScale) << c.text;
        EXPECT_EQ(r.timeStep, c.timeStep) << c.text;
        EXPECT_LE(equi_host::kMaxFrame * r.timeStep, 2147483647LL) << c.text;
    }
    // Not a rate, out of range, no whole number of ticks (29.9 = 299/10), or
    // parts too long to work with (which once overflowed while parsed).
    for (const char* bad : {"", "0", "-25", "abc", "25fps", "25.", "1001", "0.5", "29.9", "25/0", "/2", "1/2/3",
                            "12.3456", " 25", "25 ", "+25", "nan", "inf", "1e3", "999999999999999/999999999999998",
                            "1000000000000000/1", "0/0"})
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
    const std::string wide = "o_" + std::string(95, '0') + "1234.png";  // %99d: 99 digits, none cut
    for (const Case& c : {Case{"out.png", 0, true, "out_0000.png"}, Case{"out.png", 12, true, "out_0012.png"},
                          Case{"out.png", 12345, true, "out_12345.png"}, Case{"out.png", 3, false, "out.png"},
                          Case{"dir.v2/out", 3, true, "dir.v2/out_0003"}, Case{"a/.png", 1, true, "a/.png_0001"},
                          Case{"out_%04d.png", 7, true, "out_0007.png"}, Case{"out_%04d.png", 7, false, "out_0007.png"},
                          Case{"f%d.png", 42, true, "f42.png"}, Case{"%3d.png", 5, true, "005.png"},
                          Case{"o_%99d.png", 1234, true, wide.c_str()}}) {
        EXPECT_EQ(FrameNames(c.output, c.numbered).path(c.frame), c.expected) << c.output;
    }
    // Another directive, two fields, a field in a directory or the extension.
    for (const char* bad : {"out_%s.png", "out_%04d_%d.png", "100%.png", "%x.png", "%123d.png", "d%d/out.png",
                            "out.%d", "out.p%dng"})
        EXPECT_THROW(FrameNames(bad, true), std::invalid_argument) << bad;
}

// Every frame of a range has a name of its own, and a file name is known
// for the frame it is written for, and only for that one.
TEST(SequenceOptions, AFileNameTellsItsFrame)
{
    struct Case {
        const char* output;
        bool numbered;
    };
    for (const Case& c : {Case{"o.png", true}, Case{"o_%d.png", true}, Case{"o_%03d.png", true},
                          Case{"o_%99d.png", true}, Case{"dir/o.png", true}, Case{"o.png", false}}) {
        const FrameNames names(c.output, c.numbered);
        const long long first = c.numbered ? 998 : 5, last = c.numbered ? 10001 : 5;
        std::set<std::string> seen;
        for (long long f = first; f <= last; ++f) {
            const std::string path = names.path(f);
            EXPECT_TRUE(seen.insert(path).second) << c.output << " " << f;
            const std::string file = path.substr(path.rfind('/') + 1);
            EXPECT_EQ(names.frameOf(file, first, last), f) << c.output << " " << file;
            EXPECT_EQ(names.frameOf(file, first, f - 1), -1) << file;  // outside the range
        }
    }
    const FrameNames names("o_%03d.png", true);
    for (const char* other : {"o_7.png", "o_0007.png", "o_007.jpg", "p_007.png", "o_.png", "o_+07.png", "o_007"})
        EXPECT_EQ(names.frameOf(other, 0, 100), -1) << other;
    EXPECT_EQ(names.frameOf("o_007.png", 0, 100), 7);
}

// The values of the other options: whole text or nothing.
TEST(SequenceOptions, NumbersSizesParametersAndKeys)
{
    EXPECT_EQ(ParseSize("3x2").width, 3);
    EXPECT_EQ(ParseSize("3x2").height, 2);
    EXPECT_EQ(ParseSize("32768x1").width, 32768);
    for (const char* bad : {"4294967304x8", "3x2junk", "3x", "x2", "0x2", "3x32769", "-3x2", "+3x2", " 3x2",
                            "3 x2", "3x2x1", "3", "0x10x10"})
        EXPECT_THROW(ParseSize(bad), std::invalid_argument) << bad;

    EXPECT_EQ(ParseNumber("-7"), -7);
    EXPECT_EQ(ParseNumber("+30.5"), 30.5);
    EXPECT_EQ(ParseNumber("1e1"), 10);
    for (const char* bad : {"", " 5", "5 ", "5x", "nan", "-inf", "infinity", "1e999", "--5", "5,0"})
        EXPECT_THROW(ParseNumber(bad), std::invalid_argument) << bad;

    const equi_host::KeyframeSpec key = ParseKeyframe("Smooth transition=1e1@9999999");
    EXPECT_EQ(key.name, "Smooth transition");
    EXPECT_EQ(key.value, 10);
    EXPECT_EQ(key.frame, 9999999);
    EXPECT_EQ(ParseKeyframe("Pitch=-7@3").value, -7);
    for (const char* bad : {"Yaw", "Yaw=3", "Yaw@3", "=1@3", "Yaw=@3", "Yaw=x@3", "Yaw=1@3x", "Yaw=1@", "Yaw=1@-2",
                            "Yaw=nan@1", "Yaw=inf@1", "Yaw=1e999@1", "Yaw@3=1", "Yaw=5@+3", "Yaw=5@ 3", "Yaw= 5@3",
                            "Yaw=5@2000000000", "Yaw=5@10000000"})
        EXPECT_THROW(ParseKeyframe(bad), std::invalid_argument) << bad;

    EXPECT_EQ(ParseParamValue("FOV=50").name, "FOV");
    for (const char* bad : {"FOV", "=5", "FOV=", "FOV=nan", "FOV=5@3"})
        EXPECT_THROW(ParseParamValue(bad), std::invalid_argument) << bad;

    EXPECT_EQ(ParseWholeNumber("12", 1, 12), 12);
    for (const char* bad : {"0", "13", "-3", "+3", " 3", "3.0", "99999999999999999999"})
        EXPECT_THROW(ParseWholeNumber(bad, 1, 12), std::invalid_argument) << bad;
}

}  // namespace
