// The command line's values: frame rates, frames and ranges, sizes, numbers,
// parameter values and keys, views and drags; every bad value is refused.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "CommandLine.h"
#include "PrSDKTypes.h"

namespace {

using equi_host::ParseDrag;
using equi_host::ParseFrame;
using equi_host::ParseFrameRange;
using equi_host::ParseFrameRate;
using equi_host::ParseKeyframe;
using equi_host::ParseNumber;
using equi_host::ParseParamValue;
using equi_host::ParseSize;
using equi_host::ParseView;
using equi_host::ParseWholeNumber;

TEST(CommandLine, FrameRatesAreWholeTicksPerFrame)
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
                          // Zeros after the point change nothing, an NTSC name included.
                          Case{"12.5000", 25, 2, 25, 2}, Case{"29.970", 30000, 1001, 2997, 100},
                          Case{"1000.000", 1000, 1, 1000, 1},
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
                            "1000000000000000/1", "0/0", "1000.0001", "0.0005", "0x19", "25.0 "})
        EXPECT_THROW(ParseFrameRate(bad), std::invalid_argument) << bad;
}

// Each refusal of a frame rate states the rule the text breaks, and a
// decimal with too many digits after the point its fraction where that has
// parts of at most 15 digits.
TEST(CommandLine, AFrameRateRefusalStatesItsRule)
{
    const std::string forms = "a frame rate is a number of frames per second (25, 29.97, 30000/1001)";
    const std::string decimals = "a decimal frame rate has at most 3 digits after the point";
    struct Case {
        const char* text;
        std::string why;
    };
    for (const Case& c : {Case{"1000.0001", decimals + "; write 10000001/10000"},
                          Case{"12.34560", decimals + "; write 123456/10000"},
                          Case{"0.0005", decimals + "; write 5/10000"},
                          Case{"1.0000000000000001", decimals},
                          Case{"25fps", forms},
                          Case{"1000000000000000/1", forms + ", of at most 15 digits a part"},
                          Case{"1000000000000000.5", forms + ", of at most 15 digits a part"},
                          Case{"1000.5", "a frame rate lies within 1 and 1000 frames per second"},
                          Case{"29.9", "the rate gives no whole number of the sequence's ticks per frame "
                                       "(254016000000 per second)"}}) {
        try {
            ParseFrameRate(c.text);
            ADD_FAILURE() << c.text << " taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), c.why) << c.text;
        }
    }
}

TEST(CommandLine, FramesAndRanges)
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

// The values of the other options: whole text or nothing.
TEST(CommandLine, NumbersSizesParametersAndKeys)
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
    EXPECT_EQ(ParseNumber("2.5E-3"), 0.0025);
    EXPECT_EQ(ParseNumber("-1e+2"), -100);
    EXPECT_EQ(ParseNumber("007"), 7);
    // Plain decimal only: no hexadecimal, words, lone points or exponents.
    for (const char* bad : {"", " 5", "5 ", "5x", "nan", "-inf", "infinity", "1e999", "--5", "5,0", "0x1e", "0x1p4",
                            "0X10", "inf", "NAN", "Infinity", "+inf", ".5", "5.", "1.e3", "1e", "e1", "1e+", "+", "-",
                            "1e-999", "\t5", "5\n", "1_000"})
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
    for (const char* bad : {"FOV", "=5", "FOV=", "FOV=nan", "FOV=5@3", "FOV=0x1e", "FOV=.5"})
        EXPECT_THROW(ParseParamValue(bad), std::invalid_argument) << bad;

    EXPECT_EQ(ParseWholeNumber("12", 1, 12), 12);
    for (const char* bad : {"0", "13", "-3", "+3", " 3", "3.0", "99999999999999999999"})
        EXPECT_THROW(ParseWholeNumber(bad, 1, 12), std::invalid_argument) << bad;
}

// A window's view and a drag in a window: the whole text or nothing.
TEST(CommandLine, ViewsAndDrags)
{
    const equi_host::ViewValue view = ParseView("comp:-12.5,3,2e0");
    EXPECT_EQ(view.window, PF_Window_COMP);
    EXPECT_EQ(view.view.originX, -12.5);
    EXPECT_EQ(view.view.originY, 3);
    EXPECT_EQ(view.view.zoom, 2);
    for (const char* bad : {"comp:1,2", "comp:1,2,0", "comp:1,nan,1", "comp:0x10,0,1", "comp:1,2,.5", "window:1,2,3",
                            "1,2,3", "layer:1,2,3,4", "layer:1, 2,3"})
        EXPECT_THROW(ParseView(bad), std::invalid_argument) << bad;

    const equi_host::DragValue drag = ParseDrag("layer:1024,512:-724,0");
    EXPECT_EQ(drag.window, PF_Window_LAYER);
    EXPECT_EQ(drag.from.h, 1024);
    EXPECT_EQ(drag.from.v, 512);
    EXPECT_EQ(drag.to.h, -724);
    EXPECT_EQ(drag.to.v, 0);
    EXPECT_EQ(drag.steps, 10);
    EXPECT_EQ(ParseDrag("comp:0,0:1e6,-1000000:1000000").steps, 1000000);
    for (const char* bad : {"layer:1,2:3", "layer:1,2:3,99999999999", "layer:1,2:3,4:0", "layer:1.5,2:3,4",
                            "layer:0x10,2:3,4", "layer:1,2:3,4:5:6", "comp:1,2", "layer:1,2:3,4:+5"})
        EXPECT_THROW(ParseDrag(bad), std::invalid_argument) << bad;
}

}  // namespace
