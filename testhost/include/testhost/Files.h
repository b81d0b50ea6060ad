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
// kind, device and inode (which also tell hard links apart from other
// files).
struct FileIdentity {
    std::string path;
    bool exists = false;
    bool isDirectory = false;
    bool isRegular = false;
    // What the file is when it is neither a regular file nor a directory:
    // "a named pipe", "a socket", "a character device", "a block device".
    std::string otherKind;
    // Why the path could not be looked up, when a file may be there: ELOOP
    // for a loop of symbolic links, ENAMETOOLONG, EACCES, ...; 0 when the
    // file is there or plainly is not (ENOENT, ENOTDIR).
    int error = 0;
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
// permissions (a new file gets 0666 less the umask). As a plain write
// would, it fails on a target that is there and is not a regular file the
// user may write. On any failure (a full disk, a file size limit, a
// directory that cannot be written) the temporary file is removed, an
// earlier file of that name is left as it was, and std::runtime_error tells
// the path and the reason.
//
// SIGINT, SIGTERM and SIGHUP while the temporary file exists remove it and
// then end the program as the signal would have (the handler that was there
// before is put back and the signal raised again); a signal the program
// ignores stays ignored, and the earlier handlers are back once the call
// returns. Only SIGKILL may leave a temporary file. One write at a time
// holds the handlers: concurrent calls take turns.
void saveImageAtomically(const QImage& image, const std::string& path, const std::string& format = "");

// A seam for tests: when set, saveImageAtomically calls it with the
// temporary file's path once that file is written whole and closed, just
// before it is renamed into place (a test raises a signal there). Null, the
// default, in the program.
using BeforeRenameHook = void (*)(const std::string& temporary);
void setBeforeRenameHook(BeforeRenameHook hook);

}  // namespace testhost
