#include "FrameNames.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace equi_host {

namespace {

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

}  // namespace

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
    // Only the name a frame is written to: its own digits (at most 18, which
    // always fit), padded as written (a field may be wider than any number).
    const std::string significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (significant.size() > 18 || significant.find_first_not_of("0123456789") != std::string::npos) return -1;
    const long long frame = std::stoll(significant);
    if (Digits(frame, width_) != digits) return -1;
    return frame >= first && frame <= last ? frame : -1;
}

}  // namespace equi_host
