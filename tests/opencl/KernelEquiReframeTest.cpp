// EquiReframe through cl::KernelEquiReframe, against the CPU remapper from a
// general-perspective view to an equirectangular source.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <cl/KernelEquiReframe.h>
#include <geometry/EquiRemaper.h>
#include <geometry/ProjectionAzimutal.h>
#include <geometry/ProjectionEqui.h>
#include <geometry/SphereConstants.h>

#include "ProjectionKernelSupport.h"

namespace {

using namespace cltest;
using geometry::kDegToRad;

class ClKernelEquiReframe : public ProjectionKernelTest
{
};

struct ReframeCase
{
    double yaw, pitch, roll;  // degrees
    double p;                 // the "FOV" parameter / 100
    int width, height;        // the view
    const char* why;
};

const ReframeCase kViews[] = {
    {0, 0, 0, 0.5, 160, 90, "straight ahead, stereographic, landscape"},
    {30, 20, 10, 0.5, 101, 101, "mixed angles, square"},
    {-100, 45, -30, 0.3, 90, 160, "mixed angles, portrait, between gnomonic and stereographic"},
    {170, -80, 0, 0.1, 160, 90, "narrow view next to the top pole, across the seam"},
    {0, 0, 0, 0.95, 101, 101, "the widest view"},
    {180, 0, 0, 0.5, 160, 90, "looking at the seam"},
    {0, 90, 0, 0.25, 101, 101, "gnomonic view straight down"},
};

// Every output pixel reads where the remapper says, in both pixel formats.
// The remapper gets the view's aspect crop (the centred part of the
// projection square that the kernel's SetInCrop takes) and the kernels'
// pixel centres (x + 0.5) / W; its source position is scaled by the input's
// size as the kernels scale it. The kernel gets distance and scale rounded
// to float, as the plug-ins pass them.
TEST_F(ClKernelEquiReframe, SourcePositionsFollowTheRemapper)
{
    const int W = 512, H = 256;
    cl::KernelEquiReframe floats(context, cl::KernelEquiReframe::BUFFER_4F32);
    cl::KernelEquiReframe bytes(context, cl::KernelEquiReframe::BUFFER_4U8);
    DeviceFrame floatIn(queue, W, H, kRGBAF32), byteIn(queue, W, H, kRGBA8);
    floatIn.upload(positionFrame(W, H));
    byteIn.upload(indexFrame(W, H));

    WorstPixel worstBilinear, worstNearest;
    for (const ReframeCase& c : kViews) {
        SCOPED_TRACE(c.why);
        ProjectionAzimutal view(c.p);
        EquiRemaper remaper(new ProjectionAzimutal(&view), new ProjectionEqui());
        double yaw = c.yaw * kDegToRad, pitch = c.pitch * kDegToRad, roll = c.roll * kDegToRad;
        remaper.setYPR(yaw, pitch, roll);
        const double aspect = static_cast<double>(c.width) / c.height;
        const double cropWidth = std::min(1.0, aspect), cropHeight = std::min(1.0, 1.0 / aspect);
        remaper.SetCrop((1.0 - cropWidth) / 2.0, (1.0 - cropHeight) / 2.0, cropWidth, cropHeight);

        DeviceFrame floatOut(queue, c.width, c.height, kRGBAF32), byteOut(queue, c.width, c.height, kRGBA8);
        floats.setArgs(floatIn.image, floatOut.image, 0, remaper.getYPR(), static_cast<float>(view.distance),
                       static_cast<float>(view.scale))
            .run(queue, cl::WaitList(), false)
            .wait();
        bytes.setArgs(byteIn.image, byteOut.image, 0, remaper.getYPR(), static_cast<float>(view.distance),
                      static_cast<float>(view.scale))
            .run(queue, cl::WaitList(), false)
            .wait();

        expectEquiSourcePositions(remaper, floatOut.pixels<float>(), byteOut.pixels<std::uint8_t>(), c.width,
                                  c.height, W, H, worstBilinear, worstNearest);
    }
    recordWorst("EquiReframe_float", worstBilinear, H / geometry::kPi);
    recordWorst("EquiReframe_8bit", worstNearest, H / geometry::kPi);
}

// With the identity rows, the centre pixel of an odd-sized view looks
// exactly at the centre of the input, whatever the distance and scale: the
// bilinear read of the position ramps there gives (W/2, H/2) to the bit.
TEST_F(ClKernelEquiReframe, CentreOfAnOddViewReadsTheCentreOfTheInput)
{
    const int W = 64, H = 32;
    cl::KernelEquiReframe k(context, cl::KernelEquiReframe::BUFFER_4F32);
    DeviceFrame in(queue, W, H, kRGBAF32);
    in.upload(positionFrame(W, H));
    const struct
    {
        int width, height;
        double p;
    } views[] = {{101, 101, 0.5}, {99, 55, 0.1}, {55, 99, 0.95}, {1, 1, 0.3}};
    for (const auto& v : views) {
        const ProjectionAzimutal view(v.p);
        DeviceFrame out(queue, v.width, v.height, kRGBAF32);
        k.setArgs(in.image, out.image, 0, Eigen::Matrix3d::Identity(), static_cast<float>(view.distance),
                  static_cast<float>(view.scale))
            .run(queue, cl::WaitList(), false)
            .wait();
        const std::vector<float> f = out.pixels<float>();
        const std::size_t centre = (static_cast<std::size_t>(v.height / 2) * v.width + v.width / 2) * 4;
        EXPECT_EQ(f[centre], W / 2.0f) << v.width << " x " << v.height;
        EXPECT_EQ(f[centre + 1], H / 2.0f) << v.width << " x " << v.height;
    }
}

// Rows that turn the view centre straight down send the centre pixel to the
// bottom pole: the source row computed is H itself, and the 8-bit read takes
// the last row (H - 1) instead of reading past the frame.
TEST_F(ClKernelEquiReframe, BottomPoleReadsTheLastRow)
{
    const int W = 64, H = 32;
    cl::KernelEquiReframe k(context, cl::KernelEquiReframe::BUFFER_4U8);
    DeviceFrame in(queue, W, H, kRGBA8);
    in.upload(indexFrame(W, H));
    DeviceFrame out(queue, 21, 21, kRGBA8);
    // The view centre (0, 0, 1) goes to (1, 0, 0), straight down.
    Eigen::Matrix3d down;
    down << 0, 0, 1,
            0, 1, 0,
            -1, 0, 0;
    k.setArgs(in.image, out.image, 0, down, 1.0f, 2.0f).run(queue, cl::WaitList(), false).wait();
    const std::vector<std::uint8_t> b = out.pixels<std::uint8_t>();
    int column, row;
    indexOfPixel(&b[(10 * 21 + 10) * 4], column, row);
    EXPECT_EQ(row, H - 1);
    EXPECT_EQ(column, W / 2);
}

} // namespace
