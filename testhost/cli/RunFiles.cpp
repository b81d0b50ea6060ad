#include "RunFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include <unistd.h>

#include "FrameNames.h"
#include "testhost/Files.h"

namespace equi_host {

namespace {

namespace fs = std::filesystem;

// A file named on the command line, as the messages name it.
struct Named {
    std::string what;  // "--plot rotation.png", "frame 3 of --output o.png (o_0003.png)"
    testhost::FileIdentity id;
};

[[noreturn]] void Refuse(const std::string& what, const std::string& why)
{
    throw std::invalid_argument(what + ": " + why);
}

void RefuseOneFile(const Named& a, const Named& b)
{
    throw std::invalid_argument(a.what + " and " + b.what + " name one file");
}

// A file already there under a name to be written is one the program may
// write over: not a loop of symbolic links, a directory, a pipe, a socket or
// a device (which the rename into place would replace), nor a file the user
// may not write.
void CheckTarget(const std::string& what, const testhost::FileIdentity& id)
{
    if (id.error == ELOOP) Refuse(what, "is a loop of symbolic links");
    if (!id.exists) return;
    if (id.isDirectory) Refuse(what, "is a directory");
    if (!id.isRegular) Refuse(what, "is not a regular file (it is " + id.otherKind + ")");
    if (::access(id.path.c_str(), W_OK) != 0)
        Refuse(what, std::string("the file cannot be written (") + std::strerror(errno) + ")");
}

// A file can be made where `id` lies: its directory is there and writable,
// and its name fits the directory.
void CheckDirectory(const std::string& what, const testhost::FileIdentity& id)
{
    const fs::path target(id.path);
    const std::string directory = target.parent_path().string();
    const testhost::FileIdentity dir = testhost::identify(directory);
    if (dir.error == ENAMETOOLONG)
        Refuse(what, "the path of its directory (" + std::to_string(directory.size()) +
                         " bytes) is longer than the system takes (PATH_MAX " + std::to_string(PATH_MAX) + ")");
    if (!dir.isDirectory) Refuse(what, "there is no directory " + directory);
    if (::access(directory.c_str(), W_OK | X_OK) != 0)
        Refuse(what, "the directory " + directory + " cannot be written");
    const long nameMax = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    const long pathMax = ::pathconf(directory.c_str(), _PC_PATH_MAX);
    if ((nameMax > 0 && target.filename().string().size() > static_cast<size_t>(nameMax)) ||
        id.path.size() >= static_cast<size_t>(pathMax > 0 ? pathMax : PATH_MAX))
        Refuse(what, "the file name is too long for the directory");
}

// The file `path` reaches can be written: it is a regular file the user may
// write or is not there yet, and it can be made in its directory.
void CheckWritable(const std::string& what, const std::string& path)
{
    const testhost::FileIdentity id = testhost::identify(path);
    CheckTarget(what, id);
    CheckDirectory(what, id);
}

}  // namespace

void CheckRunFiles(const RunFiles& files)
{
    // The files named once, in the order of the messages.
    std::vector<Named> named;
    auto add = [&](const char* option, const std::string& path) {
        if (!path.empty()) named.push_back(Named{std::string(option) + " " + path, testhost::identify(path)});
    };
    add("--input", files.input);
    add("--save-pattern", files.savePattern);
    add("--plot", files.plot);
    for (size_t i = 0; i < named.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (testhost::sameFile(named[i].id, named[j].id)) RefuseOneFile(named[j], named[i]);

    if (!files.savePattern.empty()) {
        CheckWritable("--save-pattern " + files.savePattern, files.savePattern);
        if (testhost::writableImageFormat(files.savePattern).empty())
            Refuse("--save-pattern " + files.savePattern, "no image format Qt writes has its suffix");
    }
    if (!files.plot.empty()) CheckWritable("--plot " + files.plot, files.plot);
    if (files.output.empty()) return;

    const std::string option = "--output " + files.output;
    FrameNames names = [&] {
        try {
            return FrameNames(files.output, files.numbered);
        } catch (const std::invalid_argument& e) {
            Refuse(option, e.what());
        }
    }();
    auto frame = [&](long long f, const testhost::FileIdentity& id) {
        return Named{files.numbered ? "frame " + std::to_string(f) + " of " + option + " (" + names.path(f) + ")"
                                    : option,
                     id};
    };
    // The last frame's name has the most digits: the longest name. What is
    // already there under a frame's name is looked at below.
    CheckDirectory(files.numbered ? frame(files.last, {}).what : option, testhost::identify(names.path(files.last)));

    // A name given once that is the name of a frame.
    const fs::path directory(testhost::writtenPath(names.directory().empty() ? "." : names.directory()));
    auto frameNamed = [&](const std::string& path) {
        const fs::path p(path);
        return p.parent_path() == directory ? names.frameOf(p.filename().string(), files.first, files.last) : -1;
    };
    for (const Named& n : named) {
        const long long f = frameNamed(n.id.path);
        if (f >= 0) RefuseOneFile(n, frame(f, n.id));
    }
    // The files already there under a frame's name: links to a file given
    // once, to another frame, or elsewhere, and files that must not be
    // written over. Two frames that reach one file (by its inode, or by its
    // path when a link leads to a file still to be written) are refused
    // with the lower frame named first.
    std::map<std::pair<unsigned long long, unsigned long long>, long long> inodes;
    std::map<std::string, long long> paths;
    auto lookAt = [&](const fs::path& entry, long long f) {
        const Named here = frame(f, testhost::identify(entry.string()));
        for (const Named& n : named)
            if (testhost::sameFile(here.id, n.id)) RefuseOneFile(n, here);
        const long long other = frameNamed(here.id.path);
        if (other >= 0 && other != f) RefuseOneFile(frame(other, {}), here);
        auto refuseTwo = [&](long long seen) {
            RefuseOneFile(frame(std::min(seen, f), {}), frame(std::max(seen, f), {}));
        };
        if (here.id.exists) {
            const auto seen = inodes.emplace(std::make_pair(here.id.device, here.id.inode), f);
            if (!seen.second) refuseTwo(seen.first->second);
        } else {
            const auto seen = paths.emplace(here.id.path, f);
            if (!seen.second) refuseTwo(seen.first->second);
        }
        CheckTarget(here.what, here.id);
        if (fs::path(here.id.path).parent_path() != directory) CheckDirectory(here.what, here.id);
    };
    if (files.first == files.last) {
        // One frame: its name is looked at directly, which a directory the
        // user may write but not read allows.
        lookAt(directory / fs::path(names.path(files.first)).filename(), files.first);
    } else {
        // A range: the directory is read once. One that cannot be read would
        // hide a frame's name that links to a file given once.
        std::error_code ec;
        for (fs::directory_iterator entry(directory, ec), end; !ec && entry != end; entry.increment(ec)) {
            const long long f = names.frameOf(entry->path().filename().string(), files.first, files.last);
            if (f >= 0) lookAt(entry->path(), f);
        }
        if (ec)
            Refuse(option, "its directory cannot be listed (" + ec.message() +
                               "), so the frames already there cannot be checked");
    }
    if (testhost::writableImageFormat(names.path(files.first)).empty())
        Refuse(option, "no image format Qt writes has its suffix");
}

}  // namespace equi_host
