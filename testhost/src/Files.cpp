#include "testhost/Files.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImageWriter>

namespace testhost {

namespace fs = std::filesystem;

std::string writtenPath(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) return path;
    // weakly_canonical follows every link that leads somewhere; what is left
    // is at most a last link whose target is still to be written. A loop of
    // links is given up after as many steps as the kernel allows.
    for (int links = 0; links < 40; ++links) {
        const fs::path normal = fs::weakly_canonical(p, ec);
        if (!ec) p = normal;
        if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec) break;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p.lexically_normal().string();
}

FileIdentity identify(const std::string& path)
{
    FileIdentity id;
    id.path = writtenPath(path);
    struct stat st;
    if (::stat(id.path.c_str(), &st) == 0) {
        id.exists = true;
        id.isDirectory = S_ISDIR(st.st_mode);
        id.isRegular = S_ISREG(st.st_mode);
        id.otherKind = S_ISFIFO(st.st_mode)  ? "a named pipe"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : id.isRegular || id.isDirectory ? ""
                                                       : "a file of another kind";
        id.device = st.st_dev;
        id.inode = st.st_ino;
    } else if (errno != ENOENT && errno != ENOTDIR) {
        id.error = errno;
    }
    return id;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.path == b.path || (a.exists && b.exists && a.device == b.device && a.inode == b.inode);
}

std::string writableImageFormat(const std::string& path)
{
    const QByteArray suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix) ? suffix.toStdString() : "";
}

namespace {

[[noreturn]] void CannotWrite(const std::string& path, const std::string& why)
{
    throw std::runtime_error("cannot write " + path + ": " + why);
}

// The permissions a new file gets from open(2) with 0666.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes all of `bytes` to `fd`, then to the disk.
bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        left -= n;
    }
    return ::fsync(fd) == 0;
}

// The temporary file a write has open, removed by a signal that ends the
// program. The handler reads only these: a name in a fixed buffer and an
// atomic state. While one thread creates or renames the file (with the
// signals blocked there) the state is kChanging, and a handler that runs on
// another thread waits for it to settle, so that it neither misses a file
// just made nor removes one just renamed into place.
enum : int { kNoTemporary, kChanging, kTemporary };
std::atomic<int> g_state{kNoTemporary};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the state");
char g_temporary[PATH_MAX];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
// The handlers that were there before, put back when the write ends or a
// signal comes.
struct sigaction g_previous[kSignalCount];

// One write at a time holds the handlers and the temporary file's name.
std::mutex g_writing;

std::atomic<BeforeRenameHook> g_beforeRename{nullptr};

extern "C" void RemoveTemporaryAndReraise(int signal)
{
    const int saved = errno;
    int state;
    while ((state = g_state.load()) == kChanging) {
    }
    if (state == kTemporary) ::unlink(g_temporary);
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal) ::sigaction(signal, &g_previous[i], nullptr);
    // Blocked while this handler runs: delivered, to the handler that was
    // there before (by default: the end of the program), once it returns.
    ::raise(signal);
    errno = saved;
}

// Holds the handler on the signals the program does not ignore while it
// lives, then puts back what was there.
class SignalsRemoveTemporary {
public:
    SignalsRemoveTemporary()
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = RemoveTemporaryAndReraise;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
        for (int i = 0; i < kSignalCount; ++i) {
            struct sigaction current;
            if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
            // An ignored signal (nohup's SIGHUP, say) stays ignored.
            if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
            g_previous[i] = current;
            installed_[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
        }
    }
    ~SignalsRemoveTemporary()
    {
        for (int i = 0; i < kSignalCount; ++i)
            if (installed_[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    SignalsRemoveTemporary(const SignalsRemoveTemporary&) = delete;
    SignalsRemoveTemporary& operator=(const SignalsRemoveTemporary&) = delete;

private:
    bool installed_[kSignalCount] = {};
};

// The signals blocked on this thread, and the state kChanging, while the
// temporary file is made or renamed and its name published or withdrawn.
class ChangingTemporary {
public:
    ChangingTemporary()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kSignals) sigaddset(&set, signal);
        ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
        g_state.store(kChanging);
    }
    // Ends the change with the temporary file there or gone.
    void settle(bool present) { g_state.store(present ? kTemporary : kNoTemporary); }
    ~ChangingTemporary()
    {
        int expected = kChanging;
        g_state.compare_exchange_strong(expected, kNoTemporary);
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    ChangingTemporary(const ChangingTemporary&) = delete;
    ChangingTemporary& operator=(const ChangingTemporary&) = delete;

private:
    sigset_t previous_;
};

}  // namespace

void setBeforeRenameHook(BeforeRenameHook hook) { g_beforeRename.store(hook); }

void saveImageAtomically(const QImage& image, const std::string& path, const std::string& format)
{
    const std::string kind = format.empty() ? writableImageFormat(path) : format;
    if (kind.empty()) CannotWrite(path, "no image format Qt can write has its suffix");
    if (image.isNull()) CannotWrite(path, "the image is empty");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArray::fromStdString(kind));
    if (!writer.write(image)) CannotWrite(path, writer.errorString().toStdString());

    // The temporary file lies in the target's directory, so that the rename
    // replaces the target in one step; its short name fits wherever the
    // target's name does.
    const std::string target = writtenPath(path);
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) CannotWrite(path, std::strerror(errno));
    // What a plain write could not write, the rename must not replace.
    if (exists && !S_ISREG(st.st_mode)) CannotWrite(path, "it is not a regular file");
    if (exists && ::access(target.c_str(), W_OK) != 0) CannotWrite(path, std::strerror(errno));
    const std::string pattern = (fs::path(target).parent_path() / ".equi-host-XXXXXX").string();
    if (pattern.size() >= sizeof(g_temporary)) CannotWrite(path, std::strerror(ENAMETOOLONG));
    const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();

    const std::lock_guard<std::mutex> oneWrite(g_writing);
    const SignalsRemoveTemporary removeOnSignal;
    int fd;
    int error;
    {
        ChangingTemporary change;
        std::memcpy(g_temporary, pattern.c_str(), pattern.size() + 1);
        fd = ::mkstemp(g_temporary);
        error = errno;
        change.settle(fd >= 0);
    }
    if (fd < 0) CannotWrite(path, std::strerror(error));
    const std::string temporary = g_temporary;
    bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes);
    error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) {
        if (const BeforeRenameHook hook = g_beforeRename.load()) hook(temporary);
    }
    {
        ChangingTemporary change;
        if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
            written = false;
            error = errno;
        }
        if (!written) ::unlink(temporary.c_str());
        change.settle(false);
    }
    if (!written) CannotWrite(path, std::strerror(error));
}

}  // namespace testhost
