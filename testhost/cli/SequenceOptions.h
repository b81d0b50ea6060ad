#pragma once
// The values of the test host's command line: numbers, sizes, parameter
// values and keyframes, the sequence's frame rate, frames and ranges, and
// the file names of a numbered image sequence. Every parser takes the whole
// text or throws std::invalid_argument with a message saying what the value
// should be; the caller names the option and the text.

#include <string>

#include "A.h"
#include "PrSDKTypes.h"

namespace equi_host {

// The last frame the command line takes.
constexpr long long kMaxFrame = 9999999;
// The largest effect-interface time step whose every frame time
// (frame × step, frame up to kMaxFrame) fits in the 32-bit current_time.
constexpr long long kMaxTimeStep = 2147483647LL / kMaxFrame;

// A frame rate: exactly `scale`/`step` frames per second in lowest terms,
// and what the host gives of it. The sequence counts `ticksPerFrame` ticks
// per frame, exactly. The effect interface's time_scale and time_step are
// the rate itself when its step is at most kMaxTimeStep; otherwise the
// last continued-fraction convergent of the rate with a step that is
// (29.97 = 30000/1001 becomes 2997/100 and 23.976 becomes 2997/125, as
// hosts write them). Either way frame × time_step fits in 32 bits for every
// frame up to kMaxFrame, and current_time / time_step is the exact frame.
struct FrameRate {
    long long scale = 30;
    long long step = 1;
    PrTime ticksPerFrame = kPrTicksPerSecond / 30;
    A_u_long timeScale = 30;
    A_long timeStep = 1;
};

// "25", "12.5", "30000/1001", or an NTSC rate by its usual name (23.976,
// 29.97, 47.952, 59.94, 119.88 stand for 24000/1001 ... 120000/1001). The
// rate must lie within 1 and 1000 frames per second and give a whole number
// of the sequence's ticks per frame.
FrameRate ParseFrameRate(const std::string& text);

// A frame number: digits only, 0 to kMaxFrame.
long long ParseFrame(const std::string& text);

// "A-B": the frames A to B, both included (A <= B); "N" is the one frame N.
struct FrameRange {
    long long first = 0;
    long long last = 0;
};
FrameRange ParseFrameRange(const std::string& text);

// A whole number of digits only (no sign or spaces) from `min` to `max`.
long long ParseWholeNumber(const std::string& text, long long min, long long max);

// A finite decimal number ("-7", "30.5", "1e1"): no spaces around it.
double ParseNumber(const std::string& text);

// "WxH", each side a whole number from 1 to 32768.
struct Size {
    int width = 0;
    int height = 0;
};
Size ParseSize(const std::string& text);

// "NAME=VALUE" (--param) and "NAME=VALUE@FRAME" (--keyframe): a name that is
// not empty, a finite value and a frame from 0 to kMaxFrame.
struct ParamValue {
    std::string name;
    double value = 0;
};
ParamValue ParseParamValue(const std::string& text);
struct KeyframeSpec {
    std::string name;
    double value = 0;
    long long frame = 0;
};
KeyframeSpec ParseKeyframe(const std::string& text);

// The file names of the frames an output name stands for. A name with a
// printf-style frame field ("out_%04d.png", "%d") gets the frame number
// there, padded with zeros to the field's width. Otherwise a numbered
// sequence inserts "_" and the frame number in four digits before the
// extension (out.png gives out_0000.png, out_0001.png, ...), and a single
// frame is written to the name as given. Every frame has a name of its own.
// Throws for a name with any other '%' directive, more than one frame field,
// or a field outside the file name or within its extension.
class FrameNames {
public:
    FrameNames(const std::string& output, bool numbered);
    std::string path(long long frame) const;
    // The directory part of the names ("" for the working directory).
    const std::string& directory() const { return directory_; }
    // The frame from `first` to `last` whose file name (without the
    // directory) is `fileName`, or -1.
    long long frameOf(const std::string& fileName, long long first, long long last) const;

private:
    std::string directory_, prefix_, suffix_;
    bool numbered_ = false;
    int width_ = 0;
};

}  // namespace equi_host
