// Equi2DMapping through cl::KernelEqui2DMapping, against the CPU remapper
// from an equirectangular frame to a rectilinear picture.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include <cl/KernelEqui2DMapping.h>
#include <geometry/EquiRemaper.h>
#include <geometry/ProjectionEqui.h>
#include <geometry/ProjectionPlanar.h>
#include <geometry/SphereConstants.h>

#include "ProjectionKernelSupport.h"

namespace {

using namespace cltest;
using geometry::kDegToRad;

class ClKernelEqui2DMapping : public ProjectionKernelTest
{
};

// The flat picture of a mapping and what the kernel does around the
// rectilinear projection: the picture keeps its aspect ratio inside the
// square view (its longer side spans the view), positions are clamped onto
// it, and its border is transparent.
class Picture
{
public:
    Picture(int width, int height, double fov) : m_width(width), m_height(height), m_planar(fov)
    {
        m_aspect = static_cast<double>(width) / height;
    }

    // The remapper's normalised position on the view to the picture's
    // pixels, before the clamps.
    void fromView(double& u, double& v) const
    {
        if (m_aspect > 1.0)
            v = m_aspect * v - (m_aspect - 1.0) * 0.5;
        if (m_aspect < 1.0)
            u = (1.0 / m_aspect) * u - (1.0 / m_aspect - 1.0) * 0.5;
        u *= m_width;
        v *= m_height;
    }

    void clamp(double& xs, double& ys) const
    {
        xs = std::max(0.0, std::min(static_cast<double>(m_width), xs));
        ys = std::max(0.0, std::min(static_cast<double>(m_height), ys));
    }

    // First and last columns and the first row are transparent, and the
    // clamps' far edges; the last row is drawn.
    bool transparent(double xs, double ys) const
    {
        const int column = static_cast<int>(xs), row = static_cast<int>(ys);
        return column == 0 || column == m_width - 1 || column == m_width || row == 0 || row == m_height;
    }

    // Distance in pixels from a position before the clamps to the nearest
    // edge between drawn and transparent pixels: columns 1 and W - 1, rows 1
    // and H (beyond them the clamps land on transparent pixels too).
    double distanceToBorder(double xs, double ys) const
    {
        return std::min({std::abs(xs - 1.0), std::abs(xs - (m_width - 1.0)), std::abs(ys - 1.0),
                         std::abs(ys - m_height)});
    }

    // The direction a position on the picture stands for, through the
    // inverse of the rectilinear projection.
    Eigen::Vector3d direction(double xs, double ys) const
    {
        double u = xs / m_width, v = ys / m_height;
        if (m_aspect > 1.0)
            v = (v + (m_aspect - 1.0) * 0.5) / m_aspect;
        if (m_aspect < 1.0)
            u = (u + (1.0 / m_aspect - 1.0) * 0.5) * m_aspect;
        double theta, phi;
        m_planar.XYToThetaPhi(u, v, theta, phi);
        return Eigen::Vector3d(-std::sin(phi), std::sin(theta) * std::cos(phi), std::cos(theta) * std::cos(phi));
    }

    // Picture pixels per radian around a position: the rectilinear
    // projection stretches towards the view's edge (up to sec^2 of the
    // angle), so a direction error costs more pixels there.
    double pixelsPerRadianAt(double xs, double ys) const
    {
        const Eigen::Vector3d d = direction(xs, ys);
        return 1.0 / std::min(angleBetween(d, direction(xs + 1.0, ys)), angleBetween(d, direction(xs, ys + 1.0)));
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width;
    int m_height;
    double m_aspect;
    ProjectionPlanar m_planar;
};

struct MappingCase
{
    double yaw, pitch, roll;  // degrees
    double fov;               // half-angle as a fraction of pi/2
    int width, height;        // the picture
    const char* why;
};

const MappingCase kMappings[] = {
    {0, 0, 0, 0.444, 192, 108, "wide picture straight ahead: a horizontal band of the view"},
    {30, 20, 10, 0.444, 108, 192, "tall picture, mixed angles: a vertical band"},
    {-120, -35, 45, 0.3, 128, 128, "square picture, narrow view"},
    {0, 89, 0, 0.9, 192, 108, "wide view next to the pole"},
    {180, 0, 0, 0.5, 160, 90, "behind the viewer: the picture straddles the seam"},
};

// Every output pixel of the equirectangular frame is transparent where the
// remapper's position falls on the picture's transparent border (or outside
// the view), and elsewhere reads where the remapper says, in both pixel
// formats. Positions within the tolerance of the border are left out.
TEST_F(ClKernelEqui2DMapping, SourcePositionsFollowTheRemapper)
{
    const int W = 512, H = 256;
    cl::KernelEqui2DMapping floats(context, cl::KernelEqui2DMapping::BUFFER_4F32);
    cl::KernelEqui2DMapping bytes(context, cl::KernelEqui2DMapping::BUFFER_4U8);
    DeviceFrame floatOut(queue, W, H, kRGBAF32), byteOut(queue, W, H, kRGBA8);

    WorstPixel worstBilinear, worstNearest;
    double worstPixelsPerRadian = 0.0;
    for (const MappingCase& c : kMappings) {
        SCOPED_TRACE(c.why);
        const Picture picture(c.width, c.height, c.fov);
        DeviceFrame floatIn(queue, c.width, c.height, kRGBAF32), byteIn(queue, c.width, c.height, kRGBA8);
        floatIn.upload(positionFrame(c.width, c.height));
        byteIn.upload(indexFrame(c.width, c.height));

        EquiRemaper remaper(new ProjectionEqui(), new ProjectionPlanar(c.fov));
        double yaw = c.yaw * kDegToRad, pitch = c.pitch * kDegToRad, roll = c.roll * kDegToRad;
        remaper.setYPR(yaw, pitch, roll);
        const float fov = static_cast<float>(c.fov);
        floats.setArgs(floatIn.image, floatOut.image, 0, remaper.getYPR(), 0.0f, 0.0f, fov)
            .run(queue, cl::WaitList(), false)
            .wait();
        bytes.setArgs(byteIn.image, byteOut.image, 0, remaper.getYPR(), 0.0f, 0.0f, fov)
            .run(queue, cl::WaitList(), false)
            .wait();
        const std::vector<float> f = floatOut.pixels<float>();
        const std::vector<std::uint8_t> b = byteOut.pixels<std::uint8_t>();

        WorstPixel bilinear, nearest;
        long drawn = 0, transparencyMismatches = 0;
        std::ostringstream firstMismatch;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double cx = (x + 0.5) / W, cy = (y + 0.5) / H;
                remaper.remap(cx, cy);
                picture.fromView(cx, cy);
                const std::size_t i = (static_cast<std::size_t>(y) * W + x) * 4;
                const double margin = kDirectionTolerance * picture.pixelsPerRadianAt(cx, cy);
                if (picture.distanceToBorder(cx, cy) < margin) {
                    ++bilinear.skipped;
                    continue;
                }
                picture.clamp(cx, cy);
                const bool floatClear = f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 0 && f[i + 3] == 0;
                const bool byteClear = b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 0 && b[i + 3] == 0;
                if (picture.transparent(cx, cy) != floatClear || picture.transparent(cx, cy) != byteClear) {
                    if (transparencyMismatches++ == 0)
                        firstMismatch << "pixel (" << x << ", " << y << "): remapper position (" << cx << ", " << cy
                                      << "), float output (" << f[i] << ", " << f[i + 1] << ", " << f[i + 3]
                                      << "), 8-bit alpha " << int(b[i + 3]);
                    continue;
                }
                if (picture.transparent(cx, cy))
                    continue;
                ++drawn;
                const Eigen::Vector3d expected = picture.direction(cx, cy);
                // Green repeats the last row beyond its centre.
                if (cy <= c.height - 0.5 - margin)
                    bilinear.consider(angleBetween(picture.direction(f[i], f[i + 1]), expected), x, y, f[i], f[i + 1],
                                      cx, cy);
                int column, row;
                indexOfPixel(&b[i], column, row);
                const double px = std::min(std::max(cx, static_cast<double>(column)), column + 1.0);
                const double py = std::min(std::max(cy, static_cast<double>(row)), row + 1.0);
                nearest.consider(angleBetween(picture.direction(px, py), expected), x, y, column, row, cx, cy);
            }
        EXPECT_EQ(transparencyMismatches, 0) << firstMismatch.str();
        EXPECT_GT(drawn, 1000);
        EXPECT_LE(bilinear.angle, kDirectionTolerance) << "float: " << bilinear.describe();
        EXPECT_LE(nearest.angle, kDirectionTolerance) << "8-bit: " << nearest.describe();
        EXPECT_LT(bilinear.skipped, W * H / 20) << bilinear.describe();
        if (bilinear.angle > worstBilinear.angle)
            worstPixelsPerRadian = picture.pixelsPerRadianAt(bilinear.cpuX, bilinear.cpuY);
        worstBilinear.merge(bilinear);
        worstNearest.merge(nearest);
        std::printf("[ measured ] Equi2DMapping %s: %ld pixels drawn, %ld transparent, %ld next to the border\n", c.why,
                    drawn, static_cast<long>(W) * H - drawn - bilinear.skipped, bilinear.skipped);
    }
    recordWorst("Equi2DMapping_float", worstBilinear, worstPixelsPerRadian);
    recordWorst("Equi2DMapping_8bit", worstNearest, 0.0);
}

// A field of view of 0 makes every rectilinear position 0 times infinity,
// not a number. The clamps send it to the transparent border: the whole
// frame comes out transparent, and no pixel index is made from a NaN.
TEST_F(ClKernelEqui2DMapping, ZeroFieldOfViewIsTransparent)
{
    const int W = 64, H = 32;
    for (const cl::KernelEqui2DMapping::BUFFER_TYPE type :
         {cl::KernelEqui2DMapping::BUFFER_4F32, cl::KernelEqui2DMapping::BUFFER_4U8}) {
        const boost::compute::image_format format = type == cl::KernelEqui2DMapping::BUFFER_4U8 ? kRGBA8 : kRGBAF32;
        cl::KernelEqui2DMapping k(context, type);
        DeviceFrame in(queue, 16, 9, format), out(queue, W, H, format);
        if (type == cl::KernelEqui2DMapping::BUFFER_4U8)
            in.upload(indexFrame(16, 9));
        else
            in.upload(positionFrame(16, 9));
        k.setArgs(in.image, out.image, 0, rotationDegrees(10, 20, 30), 0.0f, 0.0f, 0.0f)
            .run(queue, cl::WaitList(), false)
            .wait();
        const std::vector<std::uint8_t> written = out.pixels<std::uint8_t>();
        EXPECT_TRUE(std::all_of(written.begin(), written.end(), [](std::uint8_t v) { return v == 0; }))
            << "buffer type " << type;
        EXPECT_EQ(out.unexpectedWrites(), "");
    }
}

} // namespace
