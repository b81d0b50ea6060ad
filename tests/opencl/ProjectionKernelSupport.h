#pragma once

// Helpers of the projection kernel tests: device frames with guard bytes,
// frames whose pixels name their own position, IEEE 754 half floats, and
// the comparison of the kernels' source positions with the double-precision
// CPU remapper.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <boost/compute/buffer.hpp>
#include <boost/compute/image/image_format.hpp>

#include <cl/Image.h>
#include <geometry/EquiRemaper.h>
#include <geometry/SphereConstants.h>

#include "OpenCLFixture.h"

namespace cltest {

// Every byte of a device frame starts as this, so a test can tell which
// bytes a kernel wrote: no pixel a kernel writes in these tests has it in
// all of its bytes (8-bit alphas are 255 or 0; float values are positions,
// colours in -4..4 or 0, never -2.9e-16).
const unsigned char kGuardByte = 0xA5;

inline std::size_t bytesPerPixel(const boost::compute::image_format& format)
{
    return format == kRGBA8 ? 4 : format == kRGBAF16 ? 8 : 16;
}

// No image kind chosen: the state of a freshly loaded library.
inline void resetImageImplementation()
{
    cl::forceImageImplementation(static_cast<cl::Image::eType>(-1));
}

// The projection kernel tests run on plain-buffer images, as every
// deliverable does; the kind is reset after each test.
class ProjectionKernelTest : public OpenCLTest
{
protected:
    void SetUp() override
    {
        OpenCLTest::SetUp();
        cl::forceImageImplementation(cl::Image::BUFFER);
    }
    void TearDown() override { resetImageImplementation(); }
};

// A frame in a device buffer of its own: `height` rows `pitch` pixels apart
// (pitch >= width), then `guard` bytes more. The frame is a cl::Image over
// the buffer, as the GPU filters wrap the host's frames.
class DeviceFrame
{
public:
    DeviceFrame(cl::Queue& queue, int width, int height, const boost::compute::image_format& format,
                int pitch = 0, std::size_t guard = 64)
        : m_queue(queue),
          m_width(width),
          m_height(height),
          m_pitch(pitch > 0 ? pitch : width),
          m_bpp(bytesPerPixel(format))
    {
        const std::size_t size = rowBytes() * static_cast<std::size_t>(height) + guard;
        const std::vector<unsigned char> fill(size, kGuardByte);
        m_buffer = boost::compute::buffer(queue.context.context, size, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                          const_cast<unsigned char*>(fill.data()));
        image = cl::createImageFromDeviceBuffer(queue, m_buffer.get(), width, height, format, rowBytes(), nullptr,
                                                nullptr);
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::size_t rowBytes() const { return static_cast<std::size_t>(m_pitch) * m_bpp; }

    // Writes packed pixels (width x height, no padding) into the rows.
    template<typename T>
    void upload(const std::vector<T>& packed)
    {
        const std::size_t packedRow = static_cast<std::size_t>(m_width) * m_bpp;
        ASSERT_EQ(packed.size() * sizeof(T), packedRow * static_cast<std::size_t>(m_height));
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(packed.data());
        for (int y = 0; y < m_height; ++y)
            m_queue.queue.enqueue_write_buffer(m_buffer, y * rowBytes(), packedRow, bytes + y * packedRow);
    }

    // The whole buffer, guard bytes included.
    std::vector<unsigned char> bytes() const
    {
        std::vector<unsigned char> all(m_buffer.size());
        m_queue.queue.enqueue_read_buffer(m_buffer, 0, all.size(), all.data());
        return all;
    }

    // The frame's pixels, packed.
    template<typename T>
    std::vector<T> pixels() const
    {
        const std::vector<unsigned char> all = bytes();
        const std::size_t packedRow = static_cast<std::size_t>(m_width) * m_bpp;
        std::vector<T> packed(packedRow * static_cast<std::size_t>(m_height) / sizeof(T));
        unsigned char* out = reinterpret_cast<unsigned char*>(packed.data());
        for (int y = 0; y < m_height; ++y)
            std::memcpy(out + y * packedRow, all.data() + y * rowBytes(), packedRow);
        return packed;
    }

    // Describes every byte outside the frame's pixels (the rest of each row
    // and the guard after the buffer) that is no longer kGuardByte, and
    // every pixel inside it that still is in all its bytes; empty when the
    // kernel wrote exactly the frame.
    std::string unexpectedWrites() const
    {
        const std::vector<unsigned char> all = bytes();
        const std::size_t frameEnd = rowBytes() * static_cast<std::size_t>(m_height);
        std::ostringstream out;
        int reported = 0;
        for (std::size_t i = 0; i < all.size() && reported < 5; ++i) {
            const bool inFrame = i < frameEnd && (i % rowBytes()) < static_cast<std::size_t>(m_width) * m_bpp;
            if (inFrame && i % m_bpp == 0) {
                const auto pixel = all.begin() + static_cast<std::ptrdiff_t>(i);
                if (std::all_of(pixel, pixel + static_cast<std::ptrdiff_t>(m_bpp),
                                [](unsigned char b) { return b == kGuardByte; })) {
                    out << "pixel (" << (i % rowBytes()) / m_bpp << ", " << i / rowBytes() << ") not written; ";
                    ++reported;
                }
            } else if (!inFrame && all[i] != kGuardByte) {
                out << "byte " << i << " outside the frame written; ";
                ++reported;
            }
        }
        return out.str();
    }

    QSharedPointer<cl::Image> image;

private:
    cl::Queue& m_queue;
    int m_width;
    int m_height;
    int m_pitch;
    std::size_t m_bpp;
    boost::compute::buffer m_buffer;
};

// Rotation matrix of yaw, pitch and roll in degrees, as the plug-ins build it.
inline Eigen::Matrix3d rotationDegrees(double yaw, double pitch, double roll)
{
    const EquiRemaper remaper;
    return remaper.getRotationFromEulerAngles(yaw * geometry::kDegToRad, pitch * geometry::kDegToRad,
                                              roll * geometry::kDegToRad);
}

// IEEE 754 binary16, rounded toward zero as vstore_half_rtz rounds: the
// mantissa is truncated, and values beyond the largest finite half give it.
inline std::uint16_t halfTowardZero(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu);
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF)
        return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    const int e = exponent - 127 + 15;
    if (e >= 0x1F)
        return static_cast<std::uint16_t>(sign | 0x7BFFu);
    if (e <= 0) {
        // Subnormal half: m * 2^-24 with the float's full 24-bit significand
        // shifted into 10 bits (nothing left below 2^-24).
        if (e < -10)
            return sign;
        return static_cast<std::uint16_t>(sign | ((mantissa | 0x800000u) >> (14 - e)));
    }
    return static_cast<std::uint16_t>(sign | (e << 10) | (mantissa >> 13));
}

inline float floatFromHalf(std::uint16_t half)
{
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    float value;
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 0x1F)
        value = mantissa ? std::nanf("") : INFINITY;
    else
        value = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return (half & 0x8000) ? -value : value;
}

// Frames whose pixels name their own position.
//
// Float frames for bilinear reads: pixel (i, j) holds (i + 0.5, j + 0.5,
// ((i + W/2) mod W) + 0.5, 1). A bilinear read at (xs, ys) interpolates
// these linear ramps, so it returns the position it was made at: red gives
// xs away from the seam (where the horizontal wrap joins column W - 1 to
// column 0), blue gives xs + W/2 (mod W) away from the centre, green gives ys
// away from the top and bottom half pixel, where the edge rows repeat.
inline std::vector<float> positionFrame(int width, int height)
{
    std::vector<float> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            pixels.push_back(i + 0.5f);
            pixels.push_back(j + 0.5f);
            pixels.push_back(static_cast<float>((i + width / 2) % width) + 0.5f);
            pixels.push_back(1.0f);
        }
    return pixels;
}

// 8-bit frames for nearest reads: pixel (i, j) holds the low bytes of i and
// j, then their high nibbles, and alpha 255 (frames up to 4096 pixels).
inline std::vector<std::uint8_t> indexFrame(int width, int height)
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            pixels.push_back(static_cast<std::uint8_t>(i & 0xFF));
            pixels.push_back(static_cast<std::uint8_t>(j & 0xFF));
            pixels.push_back(static_cast<std::uint8_t>((i >> 8) | ((j >> 8) << 4)));
            pixels.push_back(255);
        }
    return pixels;
}

inline void indexOfPixel(const std::uint8_t* p, int& column, int& row)
{
    column = p[0] | ((p[2] & 0x0F) << 8);
    row = p[1] | ((p[2] >> 4) << 8);
}

// How far a kernel's source position may stray from the remapper's, as the
// angle between the two directions they stand for.
//
// The kernels work in single precision and recover both angles by arc
// cosines. Next to an argument of +-1 (latitudes near the equator,
// longitudes near 0 and +-pi) acos loses half its digits: a cosine 2^-24
// below 1 is already acos = 3.5e-4 rad, and an argument n float steps off
// gives sqrt(2n * 2^-24) rad, 6.9e-4 rad for n = 4. Elsewhere the error is a
// few 1e-7 rad. 1 mrad (0.08 pixel of a 256-row equirectangular frame)
// covers a few steps; a wrong formula, axis or pixel convention is off by a
// pixel or more.
constexpr double kDirectionTolerance = 1.0e-3;

// Direction of a position in an equirectangular frame of width x height
// pixels, in the kernels' pixel convention (pixel centres at integer + 0.5,
// xs = xn * W). The sphere frame: x down, y right, z at the view centre.
inline Eigen::Vector3d equiDirection(double xs, double ys, int width, int height)
{
    const double theta = (2.0 * xs / width - 1.0) * geometry::kPi;
    const double phi = geometry::kHalfPi - geometry::kPi * ys / height;
    return Eigen::Vector3d(-std::sin(phi), std::sin(theta) * std::cos(phi), std::cos(theta) * std::cos(phi));
}

inline double angleBetween(const Eigen::Vector3d& a, const Eigen::Vector3d& b)
{
    // atan2 of the cross and dot products keeps its digits for tiny angles.
    return std::atan2(a.cross(b).norm(), a.dot(b));
}

// The worst pixel of a comparison, with both values.
struct WorstPixel
{
    double angle = 0.0;  // radians
    int x = -1;
    int y = -1;
    double kernelX = 0.0, kernelY = 0.0;
    double cpuX = 0.0, cpuY = 0.0;
    long compared = 0;
    long skipped = 0;

    void consider(double a, int px, int py, double kx, double ky, double cx, double cy)
    {
        ++compared;
        if (a > angle || x < 0) {
            angle = a;
            x = px;
            y = py;
            kernelX = kx;
            kernelY = ky;
            cpuX = cx;
            cpuY = cy;
        }
    }

    void merge(const WorstPixel& other)
    {
        const long c = compared + other.compared;
        const long s = skipped + other.skipped;
        if (other.angle > angle || x < 0)
            *this = other;
        compared = c;
        skipped = s;
    }

    std::string describe() const
    {
        std::ostringstream out;
        out << "worst difference " << angle * 1e3 << " mrad at output pixel (" << x << ", " << y
            << "): kernel read source position (" << kernelX << ", " << kernelY << "), remapper ("
            << cpuX << ", " << cpuY << "); " << compared << " pixels compared, " << skipped << " skipped";
        return out.str();
    }
};

// Compares one output pixel of a float build over a positionFrame source
// (W x H, equirectangular) with the remapper's source position (cx, cy) in
// the kernels' pixels. Skipped: positions in the top and bottom half rows,
// where the repeated edge rows hide the row read, and the remapper's NaN on
// the pole axis, where the longitude has no value (the kernels take 0).
inline void compareEquiBilinear(const float* pixel, double cx, double cy, int width, int height, int x, int y,
                                WorstPixel& worst)
{
    const double margin = 2.0 * kDirectionTolerance * height / geometry::kPi;
    if (!std::isfinite(cx) || !std::isfinite(cy) || cy < 0.5 + margin || cy > height - 0.5 - margin) {
        ++worst.skipped;
        return;
    }
    // Red is a clean ramp away from the seam, blue (shifted by half a turn)
    // away from the centre.
    const bool nearSeam = cx < width / 4.0 || cx > 3.0 * width / 4.0;
    const double kx = nearSeam ? std::fmod(pixel[2] + width / 2.0, static_cast<double>(width)) : pixel[0];
    const double ky = pixel[1];
    worst.consider(angleBetween(equiDirection(kx, ky, width, height), equiDirection(cx, cy, width, height)), x, y,
                   kx, ky, cx, cy);
}

// Compares one output pixel of an 8-bit build over an indexFrame source with
// the remapper's position: the angle from that position to the nearest point
// of the pixel read (0 when the position lies in it), across the seam.
inline void compareEquiNearest(const std::uint8_t* pixel, double cx, double cy, int width, int height, int x,
                               int y, WorstPixel& worst)
{
    if (!std::isfinite(cx) || !std::isfinite(cy)) {
        ++worst.skipped;
        return;
    }
    int column, row;
    indexOfPixel(pixel, column, row);
    double px = cx;
    if (px - column > width / 2.0)
        px -= width;
    else if (column - px > width / 2.0)
        px += width;
    px = std::min(std::max(px, static_cast<double>(column)), column + 1.0);
    const double py = std::min(std::max(cy, static_cast<double>(row)), row + 1.0);
    worst.consider(angleBetween(equiDirection(px, py, width, height), equiDirection(cx, cy, width, height)), x, y,
                   column, row, cx, cy);
}

// Checks every output pixel (width x height) of a float run and an 8-bit
// run over an equirectangular source of W x H against the remapper. The
// remapper is fed the kernels' pixel centres, (x + 0.5) / width, and its
// result is scaled by the source's size as the kernels scale it. Both runs
// must stay within the tolerance; their worst pixels join the running ones.
inline void expectEquiSourcePositions(const EquiRemaper& remaper, const std::vector<float>& floats,
                                      const std::vector<std::uint8_t>& bytes, int width, int height, int W, int H,
                                      WorstPixel& worstBilinear, WorstPixel& worstNearest)
{
    WorstPixel bilinear, nearest;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double u = (x + 0.5) / width, v = (y + 0.5) / height;
            remaper.remap(u, v);
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            compareEquiBilinear(&floats[i], u * W, v * H, W, H, x, y, bilinear);
            compareEquiNearest(&bytes[i], u * W, v * H, W, H, x, y, nearest);
        }
    EXPECT_LE(bilinear.angle, kDirectionTolerance) << "float: " << bilinear.describe();
    EXPECT_LE(nearest.angle, kDirectionTolerance) << "8-bit: " << nearest.describe();
    // Only the edge half rows and the pole axis are left out.
    EXPECT_LT(bilinear.skipped, bilinear.compared / 20 + 1) << bilinear.describe();
    worstBilinear.merge(bilinear);
    worstNearest.merge(nearest);
}

// Prints the worst difference of one kernel over a set of cases, also in
// pixels of its source when pixelsPerRadian is given, and keeps it in the
// test's XML record, so the measured precision is on file.
inline void recordWorst(const std::string& what, const WorstPixel& worst, double pixelsPerRadian)
{
    if (pixelsPerRadian > 0.0)
        std::printf("[ measured ] %s: worst direction difference %.3e rad = %.4f source pixel (%s)\n", what.c_str(),
                    worst.angle, worst.angle * pixelsPerRadian, worst.describe().c_str());
    else
        std::printf("[ measured ] %s: worst direction difference %.3e rad (%s)\n", what.c_str(), worst.angle,
                    worst.describe().c_str());
    ::testing::Test::RecordProperty(what + "_worst_mrad", std::to_string(worst.angle * 1e3));
}

} // namespace cltest
