#pragma once
// The file names of the frames one --output name stands for.

#include <string>

namespace equi_host {

// The file names of the frames an output name stands for. A name with a
// printf-style frame field ("out_%04d.png", "%d") gets the frame number
// there, padded with zeros to the field's width. Otherwise a numbered
// sequence inserts "_" and the frame number in four digits before the
// extension (out.png gives out_0000.png, out_0001.png, ...), and a single
// frame is written to the name as given. Every frame has a name of its own.
// Throws std::invalid_argument for a name with any other '%' directive,
// more than one frame field, or a field outside the file name or within its
// extension.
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
