#include "testhost/World.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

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

World World::load(const std::string& path)
{
    // The size comes from the file's header; a frame too large to hold is
    // refused before anything is decoded.
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    if (!size.isValid()) throw std::runtime_error("cannot read image " + path);
    if (size.width() > kMaxLoadSide || size.height() > kMaxLoadSide ||
        int64_t(size.width()) * size.height() > kMaxLoadPixels)
        throw std::runtime_error("image " + path + " is too large (" + std::to_string(size.width()) + "x" +
                                 std::to_string(size.height()) + ")");
    QImage image;
    if (!reader.read(&image)) throw std::runtime_error("cannot read image " + path);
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
