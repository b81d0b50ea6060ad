#pragma once
// The test host's command line: the parsers of its values (numbers, sizes,
// parameter values and keyframes, the sequence's frame rate, frames and
// ranges, views and drags), the options of one run, and ParseCommandLine,
// which reads and checks them all. Every value parser takes the whole text
// or throws std::invalid_argument with a message saying what the value
// should be; the caller names the option and the text.

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "PrSDKTypes.h"
#include "testhost/Host.h"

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
// 29.97, 47.952, 59.94, 119.88 stand for 24000/1001 ... 120000/1001). A
// decimal rate has at most 3 digits after the point once trailing zeros are
// dropped (12.5000 is 12.5, 29.970 is 29.97); a fraction has at most 15
// digits a part. The rate must lie within 1 and 1000 frames per second and
// give a whole number of the sequence's ticks per frame.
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

// A finite number in plain decimal ("-7", "+30.5", "1e1", "2.5E-3"): an
// optional sign, digits, optionally a point followed by digits, optionally
// an exponent (e or E, an optional sign, digits). Nothing else: no spaces,
// no hexadecimal, inf or nan, and a digit on both sides of a point (".5" and
// "5." are refused). A number beyond a double's range (1e999, 1e-999) is
// refused too.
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

// "comp|layer:OX,OY,ZOOM" (--view): a window's view, the zoom above 0.
struct ViewValue {
    PF_WindowType window = PF_Window_LAYER;
    testhost::WindowView view;
};
ViewValue ParseView(const std::string& text);

// "comp|layer:X1,Y1:X2,Y2[:STEPS]" (--drag): a drag in a window from one
// point to another, each coordinate a whole number of pixels from -1000000
// to 1000000, in 1 to 1000000 steps (10 by default).
struct DragValue {
    PF_WindowType window = PF_Window_LAYER;
    PF_Point from = {0, 0}, to = {0, 0};
    int steps = 10;
};
DragValue ParseDrag(const std::string& text);

// A command line refused: the message names the option and its value.
// equi-host reports it with the usage and ends with status 2.
struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Throws the UsageError of a value refused: "OPTION TEXT: WHY".
[[noreturn]] void RefuseValue(const std::string& option, const std::string& text, const std::string& why);

// The options of one run.
struct Options {
    bool help = false;  // --help: nothing else is read
    std::string bundle, input, output, savePattern, plot;
    std::string cardLabel;
    Size card;
    A_long application = testhost::kApplAfterEffects;
    bool hostGiven = false;
    Size pattern{2048, 1024};
    bool patternGiven = false;
    Size outSize{0, 0};
    int threads = 0;
    // Each value with the option's text, which its messages name.
    std::vector<std::pair<std::string, ParamValue>> params;
    std::vector<ViewValue> views;
    bool drag = false;
    DragValue dragValue;
    bool gpu = false, half = false;
    std::vector<std::pair<std::string, KeyframeSpec>> keyframes;
    FrameRange frames;
    bool frameGiven = false, framesGiven = false, fpsGiven = false;
    FrameRate fps;
};

// Reads the command line and checks the options together and the files the
// run reads and writes (CheckRunFiles), before anything is written. Throws
// UsageError for a command line refused; stops at --help.
Options ParseCommandLine(int argc, char** argv);

// The usage lines; with `help`, also what a run without --output does.
void PrintUsage(std::ostream& out, bool help);

}  // namespace equi_host
