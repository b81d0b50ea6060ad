#include "SequenceOptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <stdexcept>

namespace equi_host {

namespace {

// Digits only, without sign or spaces, at most `most` of them (15 keeps the
// rate arithmetic below within 64 bits; 18 always fits).
bool ParseDigits(const std::string& text, long long& value, size_t most = 18)
{
    if (text.empty() || text.size() > most) return false;
    value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The position and width of the one "%[0-9]*d" field of a name; npos when
// there is none. Throws for any other directive or a second field.
size_t FrameField(const std::string& name, size_t& length, int& width)
{
    size_t field = std::string::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') continue;
        size_t j = i + 1;
        while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
        if (j >= name.size() || name[j] != 'd' || j - i - 1 > 2 || field != std::string::npos)
            throw std::invalid_argument("an output name wants at most one frame field such as %04d");
        field = i;
        length = j - i + 1;
        width = j > i + 1 ? std::stoi(name.substr(i + 1, j - i - 1)) : 0;
        i = j;
    }
    return field;
}

// The frame number in at least `width` digits, zeros in front.
std::string Digits(long long frame, int width)
{
    std::string digits = std::to_string(frame);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

// The last continued-fraction convergent of scale/step whose step is at
// most kMaxTimeStep (scale/step itself when its step is); a convergent is
// closer to the rate than any fraction with a smaller step.
void TimeBase(long long scale, long long step, A_u_long& timeScale, A_long& timeStep)
{
    long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;  // the two convergents before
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

}  // namespace

FrameRate ParseFrameRate(const std::string& text)
{
    const std::string bad = "a frame rate is a number of frames per second (25, 29.97, 30000/1001), "
                            "of at most 15 digits a part";
    long long scale = 0, step = 1;
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        if (!ParseDigits(text.substr(0, slash), scale, 15) || !ParseDigits(text.substr(slash + 1), step, 15))
            throw std::invalid_argument(bad);
    } else {
        const size_t dot = text.find('.');
        long long whole = 0, fraction = 0;
        const std::string fractionText = dot == std::string::npos ? "" : text.substr(dot + 1);
        if (!ParseDigits(text.substr(0, dot), whole, 15) || fractionText.size() > 3 ||
            (dot != std::string::npos && !ParseDigits(fractionText, fraction)))
            throw std::invalid_argument(bad);
        step = 1;
        for (size_t i = 0; i < fractionText.size(); ++i) step *= 10;
        scale = whole * step + fraction;
        // The NTSC rates are named by their rounded value.
        for (const char* ntsc : {"23.976", "29.97", "47.952", "59.94", "119.88"})
            if (text == ntsc) {
                scale = (whole + 1) * 1000;
                step = 1001;
            }
    }
    // Both parts have at most 15 digits, so 1000 · step fits in 64 bits.
    if (step <= 0 || scale < step || scale > 1000 * step)
        throw std::invalid_argument("a frame rate lies within 1 and 1000 frames per second");
    const long long common = std::gcd(scale, step);
    FrameRate rate;
    rate.scale = scale / common;
    rate.step = step / common;
    // In lowest terms, ticks per second · step / scale is whole only when
    // scale divides the ticks per second; then nothing overflows.
    if (kPrTicksPerSecond % rate.scale != 0)
        throw std::invalid_argument("the rate gives no whole number of the sequence's ticks per frame (" +
                                    std::to_string(kPrTicksPerSecond) + " per second)");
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
        return ParseWholeNumber(text, 0, kMaxFrame);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("a frame is a whole number from 0 to " + std::to_string(kMaxFrame));
    }
}

FrameRange ParseFrameRange(const std::string& text)
{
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
    const std::string bad = "wants a finite number such as -7, 30.5 or 1e1";
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
        std::isspace(static_cast<unsigned char>(text.back())))
        throw std::invalid_argument(bad);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end || !std::isfinite(value)) throw std::invalid_argument(bad);
    return value;
}

Size ParseSize(const std::string& text)
{
    const size_t x = text.find('x');
    try {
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
    if (eq == std::string::npos || eq == 0) throw std::invalid_argument("wants NAME=VALUE");
    ParamValue p{text.substr(0, eq), 0};
    try {
        p.value = ParseNumber(text.substr(eq + 1));
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(p.name + " " + e.what());
    }
    return p;
}

KeyframeSpec ParseKeyframe(const std::string& text)
{
    const size_t at = text.rfind('@');
    const size_t eq = text.find('=');
    if (at == std::string::npos || eq == 0 || eq > at) throw std::invalid_argument("wants NAME=VALUE@FRAME");
    const ParamValue key = ParseParamValue(text.substr(0, at));
    return KeyframeSpec{key.name, key.value, ParseFrame(text.substr(at + 1))};
}

FrameNames::FrameNames(const std::string& output, bool numbered)
{
    size_t length = 0;
    const size_t field = FrameField(output, length, width_);
    const size_t slash = output.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    directory_ = output.substr(0, nameStart);
    // The extension starts at the file name's last dot, unless the name
    // starts there (".png" alone is a name).
    const size_t dot = output.rfind('.');
    const size_t extension = dot != std::string::npos && dot > nameStart ? dot : output.size();
    if (field != std::string::npos) {
        if (field < nameStart) throw std::invalid_argument("the frame field belongs in the file name, not a directory");
        if (field > extension) throw std::invalid_argument("the frame field belongs before the extension");
        numbered_ = true;
        prefix_ = output.substr(nameStart, field - nameStart);
        suffix_ = output.substr(field + length);
    } else if (numbered) {
        numbered_ = true;
        width_ = 4;
        prefix_ = output.substr(nameStart, extension - nameStart) + "_";
        suffix_ = output.substr(extension);
    } else {
        prefix_ = output.substr(nameStart);
    }
}

std::string FrameNames::path(long long frame) const
{
    return directory_ + prefix_ + (numbered_ ? Digits(frame, width_) + suffix_ : std::string());
}

long long FrameNames::frameOf(const std::string& fileName, long long first, long long last) const
{
    if (!numbered_) return fileName == prefix_ && first <= last ? first : -1;
    if (fileName.size() <= prefix_.size() + suffix_.size() || fileName.compare(0, prefix_.size(), prefix_) != 0 ||
        fileName.compare(fileName.size() - suffix_.size(), suffix_.size(), suffix_) != 0)
        return -1;
    const std::string digits = fileName.substr(prefix_.size(), fileName.size() - prefix_.size() - suffix_.size());
    // Only the name a frame is written to: its own digits, padded as written
    // (a field may be wider than any number).
    const size_t significant = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    long long frame = 0;
    if (!ParseDigits(digits.substr(significant), frame) || Digits(frame, width_) != digits) return -1;
    return frame >= first && frame <= last ? frame : -1;
}

}  // namespace equi_host
