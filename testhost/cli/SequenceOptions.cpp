#include "SequenceOptions.h"

#include <cctype>
#include <cstdio>
#include <numeric>
#include <stdexcept>

#include "PrSDKTypes.h"

namespace equi_host {

namespace {

constexpr long long kMaxFrame = 9999999;

// Digits only, without sign or spaces, and not too long for 64 bits.
bool ParseDigits(const std::string& text, long long& value)
{
    if (text.empty() || text.size() > 15) return false;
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
            throw std::invalid_argument("output name wants at most one frame field such as %04d: " + name);
        field = i;
        length = j - i + 1;
        width = j > i + 1 ? std::stoi(name.substr(i + 1, j - i - 1)) : 0;
        i = j;
    }
    return field;
}

}  // namespace

FrameRate ParseFrameRate(const std::string& text)
{
    const std::string bad = "frame rate wants a number of frames per second (25, 29.97, 30000/1001): " + text;
    long long scale = 0, step = 1;
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        if (!ParseDigits(text.substr(0, slash), scale) || !ParseDigits(text.substr(slash + 1), step))
            throw std::invalid_argument(bad);
    } else {
        const size_t dot = text.find('.');
        long long whole = 0, fraction = 0;
        const std::string fractionText = dot == std::string::npos ? "" : text.substr(dot + 1);
        if (!ParseDigits(text.substr(0, dot), whole) || fractionText.size() > 3 ||
            (dot != std::string::npos && !ParseDigits(fractionText, fraction)))
            throw std::invalid_argument(bad);
        // The NTSC rates are named by their rounded value.
        for (const char* ntsc : {"23.976", "29.97", "47.952", "59.94", "119.88"})
            if (text == ntsc) return FrameRate{static_cast<A_u_long>((whole + 1) * 1000), 1001};
        step = 1;
        for (size_t i = 0; i < fractionText.size(); ++i) step *= 10;
        scale = whole * step + fraction;
    }
    if (step <= 0 || scale < step || scale > 1000 * step)
        throw std::invalid_argument("frame rate must lie within 1 and 1000 frames per second: " + text);
    const long long common = std::gcd(scale, step);
    scale /= common;
    step /= common;
    if ((kPrTicksPerSecond * step) % scale != 0)
        throw std::invalid_argument("frame rate gives no whole number of ticks per frame: " + text);
    return FrameRate{static_cast<A_u_long>(scale), static_cast<A_long>(step)};
}

long long ParseFrame(const std::string& text)
{
    long long frame = 0;
    if (!ParseDigits(text, frame) || frame > kMaxFrame)
        throw std::invalid_argument("a frame is a whole number from 0 to 9999999: " + text);
    return frame;
}

FrameRange ParseFrameRange(const std::string& text)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        const long long frame = ParseFrame(text);
        return FrameRange{frame, frame};
    }
    const FrameRange range{ParseFrame(text.substr(0, dash)), ParseFrame(text.substr(dash + 1))};
    if (range.last < range.first) throw std::invalid_argument("frame range runs backwards: " + text);
    return range;
}

std::string FramePath(const std::string& output, long long frame, bool numbered)
{
    size_t length = 0;
    int width = 0;
    const size_t field = FrameField(output, length, width);
    char digits[32];
    if (field != std::string::npos) {
        std::snprintf(digits, sizeof(digits), "%0*lld", width, frame);
        return output.substr(0, field) + digits + output.substr(field + length);
    }
    if (!numbered) return output;
    std::snprintf(digits, sizeof(digits), "_%04lld", frame);
    const size_t slash = output.rfind('/');
    const size_t dot = output.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return hasExtension ? output.substr(0, dot) + digits + output.substr(dot) : output + digits;
}

}  // namespace equi_host
