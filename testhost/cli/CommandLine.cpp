/*
 * Turns the test host's argv into checked Options. Each value option is found by name in
 * kValueOptions, and its setter parses the text with one of the value parsers. A parser throws
 * std::invalid_argument, which Checked or RefuseValue turns into a UsageError naming the option
 * and its text. After the loop, ParseCommandLine checks the options against each other, the GPU
 * frame sides, and the files the run touches, in that order, so the first rule broken is the one
 * reported. Frame rates become an exact lowest-terms fraction, a ticks-per-frame count and a time
 * base that fits the effect interface.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <ostream>
#include <stdexcept>

#include "RunFiles.h"
#include "testhost/GpuHost.h"

namespace equi_host {

namespace {

// Digits only, without sign or spaces, and at least one.
bool IsDigits(const std::string& text)
{
    // Refusing the empty string here is what rejects "", "/5" and "-5" in every caller.
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Digits only, at most `most` of them (18 always fit in 64 bits).
bool ParseDigits(const std::string& text, long long& value, size_t most = 18)
{
    // The length check is made on the text, leading zeros included, so 19 characters are refused
    // even when the value would be small; this keeps stoll within 64 bits.
    if (!IsDigits(text) || text.size() > most) return false;
    value = std::stoll(text);
    return true;
}

// The last continued-fraction convergent of scale/step whose step is at
// most kMaxTimeStep (scale/step itself when its step is); a convergent is
// closer to the rate than any fraction with a smaller step.
void TimeBase(long long scale, long long step, A_u_long& timeScale, A_long& timeStep)
{
    // The standard seed pair (0/1 and 1/0); the first step found is always 1, so the loop never
    // breaks before taking the whole part.
    long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;  // the two convergents before
    // Tracing 30/1: a = 30 gives 30/1, the remainder is 0, the loop ends and the rate itself is
    // kept. When a step would pass kMaxTimeStep, the previous convergent stays in p1/q1.
    for (long long n = scale, d = step; d != 0;) {
        const long long a = n / d;
        const long long p = a * p1 + p0, q = a * q1 + q0;
        if (q > kMaxTimeStep) break;
        p0 = p1, q0 = q1, p1 = p, q1 = q;
        const long long r = n - a * d;
        n = d;
        d = r;
    }
    timeScale = static_cast<A_u_long>(p1);
    timeStep = static_cast<A_long>(q1);
}

const std::string kRateForms = "a frame rate is a number of frames per second (25, 29.97, 30000/1001)";
// Parts of at most 15 digits keep the rate arithmetic within 64 bits.
const std::string kRateDigits = kRateForms + ", of at most 15 digits a part";
const std::string kRateRange = "a frame rate lies within 1 and 1000 frames per second";

// "N/D": its numerator and denominator.
void FractionRate(const std::string& text, size_t slash, long long& scale, long long& step)
{
    const std::string numerator = text.substr(0, slash), denominator = text.substr(slash + 1);
    // The form is checked before the length, so "a/b" gets the form message and a 16-digit part
    // gets the digits message.
    if (!IsDigits(numerator) || !IsDigits(denominator)) throw std::invalid_argument(kRateForms);
    // At 15 digits a part, 1000 · step in ParseFrameRate cannot overflow.
    if (!ParseDigits(numerator, scale, 15) || !ParseDigits(denominator, step, 15))
        throw std::invalid_argument(kRateDigits);
}

// "W" or "W.F": the fraction's trailing zeros dropped, at most three digits
// are left; an NTSC name stands for its rate.
void DecimalRate(const std::string& text, long long& scale, long long& step)
{
    const size_t dot = text.find('.');
    const std::string wholeText = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (!IsDigits(wholeText) || (dot != std::string::npos && !IsDigits(fraction)))
        throw std::invalid_argument(kRateForms);
    long long whole = 0;
    if (!ParseDigits(wholeText, whole, 15)) throw std::invalid_argument(kRateDigits);
    // An all-zero fraction is cleared entirely: find_last_not_of gives npos, and npos + 1 is 0.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (fraction.size() > 3) {
        // The same rate as a fraction, when its parts are short enough.
        std::string why = "a decimal frame rate has at most 3 digits after the point";
        // Tracing "12.34567": the fraction is "34567", the numerator "1234567", and the hint reads
        // 1234567/100000.
        std::string numerator = std::to_string(whole) + fraction;
        // Leading zeros are dropped so that "0.12345" suggests 12345/100000, not 012345/100000.
        numerator.erase(0, numerator.find_first_not_of('0'));
        if (numerator.size() <= 15 && fraction.size() < 15)
            why += "; write " + numerator + "/1" + std::string(fraction.size(), '0');
        throw std::invalid_argument(why);
    }
    step = 1;
    for (size_t i = 0; i < fraction.size(); ++i) step *= 10;
    // Tracing "12.5": step 10, scale 125, that is 125/10, reduced later in ParseFrameRate.
    scale = whole * step + (fraction.empty() ? 0 : std::stoll(fraction));
    // The NTSC rates are named by their rounded value.
    const std::string name = std::to_string(whole) + "." + fraction;
    for (const char* ntsc : {"23.976", "29.97", "47.952", "59.94", "119.88"})
        if (name == ntsc) {
            // The next whole rate over 1.001: 29.97 gives 30000/1001, 23.976 gives 24000/1001.
            scale = (whole + 1) * 1000;
            step = 1001;
        }
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    // There is always at least one part: "" gives one empty part, and "a,,b" gives three, the
    // middle one empty.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

// "comp:REST" or "layer:REST": the window, and REST.
PF_WindowType ParseWindow(const std::string& text, std::string& rest)
{
    // Only the first colon is taken, so REST may hold more colons, as a drag needs.
    const size_t colon = text.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("wants comp: or layer: first");
    rest = text.substr(colon + 1);
    const std::string window = text.substr(0, colon);
    if (window == "comp") return PF_Window_COMP;
    if (window == "layer") return PF_Window_LAYER;
    throw std::invalid_argument("unknown window " + window + " (comp or layer)");
}

// A window coordinate: a whole number of pixels, not far beyond any window.
A_long ParseCoordinate(const std::string& text)
{
    const double v = ParseNumber(text);
    // A whole number written in any accepted form passes, so "1e3" gives 1000 while "2.5" is
    // refused; the bound keeps the cast within range.
    if (v != std::floor(v) || std::fabs(v) > 1e6)
        throw std::invalid_argument("a point is two whole numbers of pixels from -1000000 to 1000000");
    return static_cast<A_long>(v);
}

}  // namespace

FrameRate ParseFrameRate(const std::string& text)
{
    long long scale = 0, step = 1;
    const size_t slash = text.find('/');
    if (slash != std::string::npos) FractionRate(text, slash, scale, step);
    else DecimalRate(text, scale, step);
    // Both parts have at most 15 digits, so 1000 · step fits in 64 bits.
    if (step <= 0 || scale < step || scale > 1000 * step) throw std::invalid_argument(kRateRange);
    // scale ≥ step ≥ 1 here, so common is at least 1.
    const long long common = std::gcd(scale, step);
    FrameRate rate;
    rate.scale = scale / common;
    rate.step = step / common;
    // In lowest terms, ticks per second · step / scale is whole only when
    // scale divides the ticks per second; then nothing overflows.
    if (kPrTicksPerSecond % rate.scale != 0)
        throw std::invalid_argument("the rate gives no whole number of the sequence's ticks per frame (" +
                                    std::to_string(kPrTicksPerSecond) + " per second)");
    // Dividing before multiplying keeps the product small; the check above makes the division
    // exact.
    rate.ticksPerFrame = kPrTicksPerSecond / rate.scale * rate.step;
    TimeBase(rate.scale, rate.step, rate.timeScale, rate.timeStep);
    return rate;
}

long long ParseWholeNumber(const std::string& text, long long min, long long max)
{
    long long value = 0;
    if (!ParseDigits(text, value) || value < min || value > max)
        throw std::invalid_argument("a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return value;
}

long long ParseFrame(const std::string& text)
{
    try {
        // The general message is replaced by one that speaks of frames.
        return ParseWholeNumber(text, 0, kMaxFrame);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("a frame is a whole number from 0 to " + std::to_string(kMaxFrame));
    }
}

FrameRange ParseFrameRange(const std::string& text)
{
    // The first dash splits, so "1-2-3" leaves "2-3" to ParseFrame, which refuses it.
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        const long long frame = ParseFrame(text);
        return FrameRange{frame, frame};
    }
    const FrameRange range{ParseFrame(text.substr(0, dash)), ParseFrame(text.substr(dash + 1))};
    if (range.last < range.first) throw std::invalid_argument("the frame range runs backwards");
    return range;
}

double ParseNumber(const std::string& text)
{
    // [sign] digits [. digits] [(e|E) [sign] digits], and nothing else.
    size_t i = 0;
    // Skips at most one sign; an empty string or one with no digits fails in digits().
    auto sign = [&] {
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    };
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i > from;
    };
    sign();
    // A point or an exponent is looked at only after digits, so ".5", "5." and "1e" end with plain
    // false.
    bool plain = digits();
    if (plain && i < text.size() && text[i] == '.') {
        ++i;
        plain = digits();
    }
    if (plain && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        sign();
        plain = digits();
    }
    // from_chars reads the same grammar in every locale, but takes no '+'.
    const size_t start = text.empty() || text[0] != '+' ? 0 : 1;
    double value = 0;
    // from_chars reports 1e999 and 1e-999 as out of range, so they fail here; isfinite is a
    // further guard.
    if (plain && i == text.size() &&
        std::from_chars(text.data() + start, text.data() + text.size(), value).ec == std::errc() &&
        std::isfinite(value))
        return value;
    throw std::invalid_argument("wants a finite number such as -7, 30.5 or 1e1, in plain decimal");
}

Size ParseSize(const std::string& text)
{
    // The first 'x' splits, so "10x20x3" leaves "20x3", which has a non-digit and is refused.
    const size_t x = text.find('x');
    try {
        // The empty message never shows; the handler below replaces every refusal with one message
        // about sizes.
        if (x == std::string::npos) throw std::invalid_argument("");
        return Size{static_cast<int>(ParseWholeNumber(text.substr(0, x), 1, 32768)),
                    static_cast<int>(ParseWholeNumber(text.substr(x + 1), 1, 32768))};
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("a size is WxH, each side a whole number from 1 to 32768");
    }
}

ParamValue ParseParamValue(const std::string& text)
{
    const size_t eq = text.find('=');
    // Without '=', npos is caught by the first test; an empty name by the second.
    if (eq == std::string::npos || eq == 0) throw std::invalid_argument("wants NAME=VALUE");
    ParamValue p{text.substr(0, eq), 0};
    try {
        p.value = ParseNumber(text.substr(eq + 1));
    } catch (const std::invalid_argument& e) {
        // The name leads the number's message, e.g. "gain wants a finite number ...".
        throw std::invalid_argument(p.name + " " + e.what());
    }
    return p;
}

KeyframeSpec ParseKeyframe(const std::string& text)
{
    // The last '@' is taken, so a name may hold '@'. When there is no '=', npos is greater than
    // at, and the eq > at test refuses it.
    const size_t at = text.rfind('@');
    const size_t eq = text.find('=');
    if (at == std::string::npos || eq == 0 || eq > at) throw std::invalid_argument("wants NAME=VALUE@FRAME");
    const ParamValue key = ParseParamValue(text.substr(0, at));
    return KeyframeSpec{key.name, key.value, ParseFrame(text.substr(at + 1))};
}

ViewValue ParseView(const std::string& text)
{
    ViewValue v;
    std::string rest;
    v.window = ParseWindow(text, rest);
    const std::vector<std::string> numbers = Split(rest, ',');
    // Empty text splits into one part, so it fails this count as well.
    if (numbers.size() != 3) throw std::invalid_argument("wants comp|layer:OX,OY,ZOOM");
    v.view.originX = ParseNumber(numbers[0]);
    v.view.originY = ParseNumber(numbers[1]);
    v.view.zoom = ParseNumber(numbers[2]);
    // ParseNumber has already refused NaN and infinity, so this refuses zero and negative zooms.
    if (!(v.view.zoom > 0)) throw std::invalid_argument("the zoom must be above 0");
    return v;
}

DragValue ParseDrag(const std::string& text)
{
    DragValue d;
    std::string rest;
    d.window = ParseWindow(text, rest);
    const std::vector<std::string> parts = Split(rest, ':');
    // With two parts steps keeps its default of 10.
    if (parts.size() < 2 || parts.size() > 3) throw std::invalid_argument("wants comp|layer:X1,Y1:X2,Y2[:STEPS]");
    PF_Point* points[2] = {&d.from, &d.to};
    for (int k = 0; k < 2; ++k) {
        const std::vector<std::string> xy = Split(parts[k], ',');
        if (xy.size() != 2) throw std::invalid_argument("wants comp|layer:X1,Y1:X2,Y2[:STEPS]");
        points[k]->h = ParseCoordinate(xy[0]);
        points[k]->v = ParseCoordinate(xy[1]);
    }
    if (parts.size() == 3) d.steps = static_cast<int>(ParseWholeNumber(parts[2], 1, 1000000));
    return d;
}

void RefuseValue(const std::string& option, const std::string& text, const std::string& why)
{
    throw UsageError(option + " " + text + ": " + why);
}

// ---- The command line as a whole ------------------------------------------------

namespace {

// The value of an option, parsed; a bad one is refused with its message.
template <typename Parse>
auto Checked(const std::string& option, const std::string& text, Parse parse)
{
    // RefuseValue never returns, so every path either returns the parsed value or throws a
    // UsageError.
    try {
        return parse(text);
    } catch (const std::invalid_argument& e) {
        RefuseValue(option, text, e.what());
    }
}

// A file option's value: an empty name is refused, not taken for none.
std::string FileName(const std::string& option, const std::string& text)
{
    // An empty text would otherwise look like the option left out, since the Options fields start
    // empty.
    if (text.empty()) throw UsageError(option + " \"\": a file name cannot be empty");
    return text;
}

void SetHost(Options& o, const std::string& option, const std::string& text)
{
    o.hostGiven = true;
    if (text == "ae") o.application = testhost::kApplAfterEffects;
    else if (text == "premiere") o.application = testhost::kApplPremierePro;
    else RefuseValue(option, text, "the host is ae or premiere");
}

// WxH[:LABEL], the label "TITLE" when none is given.
void SetCard(Options& o, const std::string& option, const std::string& text)
{
    const size_t colon = text.find(':');
    // The lambda ignores its argument and parses only the size before the colon; the refusal
    // message still names the whole text. With no colon, substr takes all of it.
    o.card = Checked(option, text, [&](const std::string&) { return ParseSize(text.substr(0, colon)); });
    // The label may be empty ("640x480:"), and only a missing colon gives "TITLE".
    o.cardLabel = colon == std::string::npos ? "TITLE" : text.substr(colon + 1);
}

void AddKeyframe(Options& o, const std::string& option, const std::string& text)
{
    const KeyframeSpec key = Checked(option, text, ParseKeyframe);
    // A second key at a frame would silently replace the first.
    for (const auto& [earlier, k] : o.keyframes)
        if (k.name == key.name && k.frame == key.frame)
            RefuseValue(option, text, key.name + " is keyed at frame " + std::to_string(key.frame) + " already");
    // The option's text is kept beside the key so later messages can quote it.
    o.keyframes.emplace_back(text, key);
}

// The options that take a value, and what each does with it.
struct ValueOption {
    const char* name;
    void (*set)(Options& o, const std::string& option, const std::string& text);
};
using Text = const std::string&;
// Options not in this table are refused as unknown. A repeated --param, --view or --keyframe adds
// another value; the other options keep the value given last.
const ValueOption kValueOptions[] = {
    {"--bundle", [](Options& o, Text a, Text t) { o.bundle = FileName(a, t); }},
    {"--input", [](Options& o, Text a, Text t) { o.input = FileName(a, t); }},
    {"--output", [](Options& o, Text a, Text t) { o.output = FileName(a, t); }},
    {"--save-pattern", [](Options& o, Text a, Text t) { o.savePattern = FileName(a, t); }},
    {"--plot", [](Options& o, Text a, Text t) { o.plot = FileName(a, t); }},
    {"--pattern-size",
     [](Options& o, Text a, Text t) {
         o.pattern = Checked(a, t, ParseSize);
         o.patternGiven = true;
     }},
    {"--size", [](Options& o, Text a, Text t) { o.outSize = Checked(a, t, ParseSize); }},
    {"--threads",
     [](Options& o, Text a, Text t) {
         // The upper bound is int's maximum, so the cast cannot change the value.
         o.threads = static_cast<int>(
             Checked(a, t, [](Text v) { return ParseWholeNumber(v, 1, std::numeric_limits<int>::max()); }));
     }},
    {"--host", SetHost},
    {"--card", SetCard},
    {"--param", [](Options& o, Text a, Text t) { o.params.emplace_back(t, Checked(a, t, ParseParamValue)); }},
    {"--view", [](Options& o, Text a, Text t) { o.views.push_back(Checked(a, t, ParseView)); }},
    {"--drag",
     [](Options& o, Text a, Text t) {
         o.dragValue = Checked(a, t, ParseDrag);
         o.drag = true;
     }},
    {"--keyframe", AddKeyframe},
    {"--frame",
     [](Options& o, Text a, Text t) {
         const long long f = Checked(a, t, ParseFrame);
         // A single frame is stored as a range of one, so later code reads only frames.
         o.frames = {f, f};
         o.frameGiven = true;
     }},
    {"--frames",
     [](Options& o, Text a, Text t) {
         o.frames = Checked(a, t, ParseFrameRange);
         o.framesGiven = true;
     }},
    {"--fps",
     [](Options& o, Text a, Text t) {
         o.fps = Checked(a, t, ParseFrameRate);
         o.fpsGiven = true;
     }},
};

const ValueOption& ValueOptionNamed(const std::string& name)
{
    const ValueOption* option = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                             [&](const ValueOption& v) { return name == v.name; });
    // This runs before the value check, so an unknown last argument is reported as unknown, not as
    // missing a value.
    if (option == std::end(kValueOptions)) throw UsageError("unknown option " + name);
    return *option;
}

// Options that need another, or do not go together.
void CheckCombinations(Options& o)
{
    if (o.bundle.empty()) throw UsageError("--bundle is required");
    if (o.half && !o.gpu) throw UsageError("--half needs --gpu");
    // Both would set frames, and the one given later would silently win.
    if (o.frameGiven && o.framesGiven) throw UsageError("give --frame or --frames, not both");
    if (!o.keyframes.empty()) {
        // Keyframes reach an effect only through the Premiere Pro suites.
        if (o.hostGiven && o.application != testhost::kApplPremierePro)
            throw UsageError("--keyframe needs the Premiere Pro host (--host premiere, or no --host)");
        // Without --host, keyframes choose Premiere Pro even though the default is After Effects.
        o.application = testhost::kApplPremierePro;
    }
    // frames.first == last means a single frame, which has nothing to plot.
    if (!o.plot.empty() && (!o.framesGiven || o.frames.last == o.frames.first))
        throw UsageError("--plot needs a range of frames (--frames A-B)");
    if (!o.plot.empty() && o.gpu)
        throw UsageError("--plot shows the software render's rotation; it does not go with --gpu");
    // One input: a file, a card, or the test pattern.
    if (!o.input.empty() && o.card.width) throw UsageError("give --input or --card, not both");
    if (o.patternGiven && (!o.input.empty() || o.card.width))
        throw UsageError("--pattern-size sizes the built-in test pattern; it does not go with --input or --card");
}

// With --gpu every frame is a GPU frame, its sides at most kMaxGpuFrameSide.
void CheckGpuSides(const Options& o)
{
    if (!o.gpu) return;
    // All three sizes are checked whether or not their options were given; the ones not given keep
    // their defaults (0x0 for --size and --card).
    const std::pair<const char*, Size> sizes[] = {{"--size", o.outSize}, {"--pattern-size", o.pattern},
                                                  {"--card", o.card}};
    for (const auto& [option, size] : sizes)
        if (size.width > testhost::kMaxGpuFrameSide || size.height > testhost::kMaxGpuFrameSide)
            RefuseValue(option, std::to_string(size.width) + "x" + std::to_string(size.height),
                        "a GPU frame's side is at most " + std::to_string(testhost::kMaxGpuFrameSide));
}

}  // namespace

Options ParseCommandLine(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        // Each argument is compared whole; there is no "--option=value" form.
        const std::string a = argv[i];
        // --help ends the reading at once, so options after it are not read and no checks run, not
        // even the one requiring --bundle.
        if (a == "--help" || a == "-h") {
            o.help = true;
            return o;
        }
        if (a == "--gpu") o.gpu = true;
        else if (a == "--half") o.half = true;
        else {
            const ValueOption& option = ValueOptionNamed(a);
            if (i + 1 >= argc) throw UsageError("missing value for " + a);
            // The next argument is taken as the value even if it begins with "--", so "--output
            // --gpu" writes to a file named --gpu.
            option.set(o, a, argv[++i]);
        }
    }
    CheckCombinations(o);
    CheckGpuSides(o);
    // No file may be written over another the run reads or writes, and
    // every file must be writable, before anything is.
    try {
        // Run last, once the frame range is final, since file names may depend on the frames
        // written.
        CheckRunFiles(RunFiles{o.input, o.output, o.framesGiven, o.frames.first, o.frames.last, o.savePattern,
                               o.plot});
    } catch (const std::invalid_argument& e) {
        // The message is kept, and becomes a usage error like those above.
        throw UsageError(e.what());
    }
    return o;
}

void PrintUsage(std::ostream& out, bool help)
{
    out << "usage: equi-host --bundle B.so [--input FILE | --card WxH[:LABEL] | --pattern-size WxH] [--output FILE]\n"
           "                 [--size WxH] [--param NAME=VALUE]... [--threads N] [--save-pattern FILE]\n"
           "                 [--host ae|premiere]\n"
           "                 [--view comp|layer:OX,OY,ZOOM]... [--drag comp|layer:X1,Y1:X2,Y2[:STEPS]]\n"
           "                 [--gpu [--half]]\n"
           "                 [--keyframe NAME=VALUE@FRAME]... [--frame N | --frames A-B] [--fps RATE]\n"
           "                 [--plot FILE.png]\n";
    // The extra lines appear only when asked for with --help.
    if (help)
        out << "Without --output no frame is rendered: the run prints the effect's About text and parameters\n"
               "(and makes the --drag, if given) and writes --save-pattern and --plot if given.\n";
}

}  // namespace equi_host
