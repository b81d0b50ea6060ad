// The file names of a numbered image sequence: each frame has its own, and
// a name is known for the frame it is written for and only that one.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "FrameNames.h"

namespace {

using equi_host::FrameNames;

TEST(FrameNames, FileNamesOfANumberedSequence)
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
TEST(FrameNames, AFileNameTellsItsFrame)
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

}  // namespace
