#include "testhost/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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
        id.device = st.st_dev;
        id.inode = st.st_ino;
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

}  // namespace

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
    std::string temporary = (fs::path(target).parent_path() / ".equi-host-XXXXXX").string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) CannotWrite(path, std::strerror(errno));
    struct stat st;
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        CannotWrite(path, std::strerror(error));
    }
}

}  // namespace testhost
