#pragma once
// File helpers of the test host: which file a name reaches, and writing an
// image whole or not at all.

#include <string>

#include <QImage>

namespace testhost {

// The file a write of `path` reaches: an absolute, normal path with every
// symbolic link followed, a link whose target does not exist yet included
// (so that two spellings of a file that is still to be written agree).
std::string writtenPath(const std::string& path);

// What a name reaches: its written path and, when a file is there, its
// device and inode (which also tell hard links apart from other files).
struct FileIdentity {
    std::string path;
    bool exists = false;
    bool isDirectory = false;
    unsigned long long device = 0, inode = 0;
};
FileIdentity identify(const std::string& path);
// True when both name one file, however spelled (relative or absolute,
// through "..", symbolic or hard links): the same written path, or the same
// inode.
bool sameFile(const FileIdentity& a, const FileIdentity& b);

// The image format a file name's suffix names, in lower case ("png",
// "jpg", ...), when Qt can write it; "" otherwise.
std::string writableImageFormat(const std::string& path);

// Writes `image` to `path` whole or not at all: it is encoded first (in
// `format`, or by the suffix of `path`), written to a temporary file beside
// the file the path reaches, and renamed into place, which keeps the file's
// permissions (a new file gets 0666 less the umask). On any failure (a full
// disk, a file size limit, a directory that cannot be written) the
// temporary file is removed, an earlier file of that name is left as it
// was, and std::runtime_error tells the path and the reason.
void saveImageAtomically(const QImage& image, const std::string& path, const std::string& format = "");

}  // namespace testhost
