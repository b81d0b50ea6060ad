#pragma once
// Time on the test host's command line: the sequence's frame rate, the
// frames to render, and the file name of each frame of a numbered image
// sequence. Every parser throws std::invalid_argument with a message that
// names the bad text.

#include <string>

#include "A.h"

namespace equi_host {

// A frame lasts `step` units of a time scale of `scale` units per second
// (the effect interface's time_step and time_scale).
struct FrameRate {
    A_u_long scale = 30;
    A_long step = 1;
};

// "25", "12.5", "30000/1001", or an NTSC rate by its usual name (23.976,
// 29.97, 47.952, 59.94, 119.88 stand for 24000/1001 ... 120000/1001). The
// rate must lie within 1 and 1000 frames per second and give a whole number
// of the sequence's ticks per frame.
FrameRate ParseFrameRate(const std::string& text);

// A frame number: 0 or more, below 10^7.
long long ParseFrame(const std::string& text);

// "A-B": the frames A to B, both included (A <= B); "N" is the one frame N.
struct FrameRange {
    long long first = 0;
    long long last = 0;
};
FrameRange ParseFrameRange(const std::string& text);

// The file of one frame. An output name with a printf-style frame field
// ("out_%04d.png", "%d") gets the frame number there, padded with zeros to
// the field's width. Otherwise a numbered
// sequence inserts "_" and the frame number in four digits before the
// extension (out.png gives out_0000.png, out_0001.png, ...), and a single
// frame is written to the name as given. Throws for a name with any other
// '%' directive, or more than one frame field.
std::string FramePath(const std::string& output, long long frame, bool numbered);

}  // namespace equi_host
