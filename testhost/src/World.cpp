#include "testhost/World.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>

#include "testhost/Files.h"

namespace testhost {

World::World(int width, int height, int rowPadding)
{
    if (width < 0 || height < 0 || rowPadding < 0) throw std::invalid_argument("negative world size");
    std::memset(&def_, 0, sizeof(def_));
    def_.width = width;
    def_.height = height;
    def_.rowbytes = width * 4 + rowPadding;
    def_.extent_hint = PF_LRect{0, 0, width, height};
    def_.pix_aspect_ratio = PF_RationalScale{1, 1};
    storage_.assign(static_cast<size_t>(def_.rowbytes) * static_cast<size_t>(height), 0);
    attach();
}

World::World(const World& other) : storage_(other.storage_), def_(other.def_) { attach(); }

World& World::operator=(const World& other)
{
    storage_ = other.storage_;
    def_ = other.def_;
    attach();
    return *this;
}

World::World(World&& other) noexcept : storage_(std::move(other.storage_)), def_(other.def_) { attach(); }

World& World::operator=(World&& other) noexcept
{
    storage_ = std::move(other.storage_);
    def_ = other.def_;
    attach();
    return *this;
}

void World::attach() { def_.data = storage_.empty() ? nullptr : reinterpret_cast<PF_Pixel*>(storage_.data()); }

PF_Pixel& World::at(int x, int y)
{
    return *reinterpret_cast<PF_Pixel*>(storage_.data() + static_cast<size_t>(y) * def_.rowbytes + 4 * static_cast<size_t>(x));
}

const PF_Pixel& World::at(int x, int y) const { return const_cast<World*>(this)->at(x, y); }

void World::fill(const PF_Pixel& pixel)
{
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) at(x, y) = pixel;
}

World World::fromImage(const QImage& image, int rowPadding)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    World world(argb.width(), argb.height(), rowPadding);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = line[x];
            world.at(x, y) = PF_Pixel{static_cast<A_u_char>(qAlpha(c)), static_cast<A_u_char>(qRed(c)),
                                      static_cast<A_u_char>(qGreen(c)), static_cast<A_u_char>(qBlue(c))};
        }
    }
    return world;
}

namespace {

// Decodes the first `size` bytes of `data` (a file's) followed by a tail of
// `pad` repeated, through a device that reads only what the decoder asks
// for. `past` tells whether the decoder read beyond the file's bytes.
bool DecodePadded(QByteArray& data, int size, const QByteArray& format, const char* pad, QImage& image, bool& past)
{
    // More than any decoder reads ahead (the GIF reader takes 4096 bytes at
    // a time).
    constexpr int kTail = 64 * 1024;
    data.truncate(size);
    const int padLength = static_cast<int>(std::strlen(pad));
    while (data.size() < size + kTail) data.append(pad, padLength);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QImageReader reader(&buffer, format);
    const bool read = reader.read(&image);
    past = buffer.pos() > size;
    return read;
}

}  // namespace

World World::load(const std::string& path)
{
    // The size comes from the file's header; a frame too large to hold is
    // refused before anything is decoded.
    QImageReader header(QString::fromStdString(path));
    const QSize size = header.size();
    if (!size.isValid()) throw std::runtime_error("cannot read image " + path);
    if (size.width() > kMaxLoadSide || size.height() > kMaxLoadSide ||
        int64_t(size.width()) * size.height() > kMaxLoadPixels)
        throw std::runtime_error("image " + path + " is too large (" + std::to_string(size.width()) + "x" +
                                 std::to_string(size.height()) + ")");

    // Many decoders take a file that ends early for a whole picture (the
    // rest grey or black, at most a warning). The file is decoded with a
    // tail of padding after its bytes: a decoder that reads into the tail
    // found the file too short, unless it merely read ahead (as the GIF
    // reader does), which a second tail tells: a picture made of the file
    // alone comes out the same whatever follows it. The two tails differ
    // as bytes and as text (XBM and XPM are text).
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read image " + path);
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) throw std::runtime_error("cannot read image " + path);
    file.close();
    const int fileSize = data.size();
    // The format the reader of the file chose (by the suffix, else by the
    // content): the padded copy has no name to go by.
    const QByteArray format = header.format();
    QImage image;
    bool past = false;
    if (!DecodePadded(data, fileSize, format, "0x00,", image, past))
        throw std::runtime_error("cannot read image " + path);
    if (past) {
        QImage again;
        if (!DecodePadded(data, fileSize, format, "0xff,", again, past) || again != image)
            throw std::runtime_error("cannot read image " + path + ": the file ends before the picture does");
    }
    return fromImage(image);
}

QImage World::toImage() const
{
    QImage image(width(), height(), QImage::Format_ARGB32);
    for (int y = 0; y < height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width(); ++x) {
            const PF_Pixel& p = at(x, y);
            line[x] = qRgba(p.red, p.green, p.blue, p.alpha);
        }
    }
    return image;
}

void World::save(const std::string& path) const
{
    if (width() == 0 || height() == 0) throw std::runtime_error("cannot write image " + path + ": it is empty");
    saveImageAtomically(toImage(), path);
}

}  // namespace testhost
