// EquiRotate through cl::KernelEquiRotation, against the CPU remapper over
// two equirectangular projections.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <cl/KernelEquiRotation.h>
#include <geometry/EquiRemaper.h>
#include <geometry/ProjectionEqui.h>
#include <geometry/SphereConstants.h>

#include "ProjectionKernelSupport.h"

namespace {

using namespace cltest;
using geometry::kDegToRad;

class ClKernelEquiRotation : public ProjectionKernelTest
{
};

struct RotationCase
{
    double yaw, pitch, roll;  // degrees
    const char* why;
};

const RotationCase kRotations[] = {
    {0, 0, 0, "identity"},
    {180, 0, 0, "half a turn about the vertical: the seam moves to the centre"},
    {0, 90, 0, "pitch 90: the view centre turns to the bottom pole"},
    {0, 0, 90, "roll 90: the equator becomes a meridian"},
    {30, 20, 10, "mixed angles"},
    {-45, -60, 120, "mixed negative angles"},
    {-170, 35, -5, "the seam crosses the frame obliquely"},
};

// Every output pixel reads where the remapper says, in both pixel formats:
// the float build's bilinear read at the remapper's position, the 8-bit
// build's nearest read in the pixel that holds it. Both roads are fed the
// same normalised positions, the kernels' pixel centres (x + 0.5) / W, and
// the remapper's result is scaled by W as the kernels scale it.
TEST_F(ClKernelEquiRotation, SourcePositionsFollowTheRemapper)
{
    const int W = 512, H = 256;
    cl::KernelEquiRotation floats(context, cl::KernelEquiRotation::BUFFER_4F32);
    cl::KernelEquiRotation bytes(context, cl::KernelEquiRotation::BUFFER_4U8);
    DeviceFrame floatIn(queue, W, H, kRGBAF32), floatOut(queue, W, H, kRGBAF32);
    DeviceFrame byteIn(queue, W, H, kRGBA8), byteOut(queue, W, H, kRGBA8);
    floatIn.upload(positionFrame(W, H));
    byteIn.upload(indexFrame(W, H));

    WorstPixel worstBilinear, worstNearest;
    for (const RotationCase& c : kRotations) {
        SCOPED_TRACE(c.why);
        EquiRemaper remaper(new ProjectionEqui());
        double yaw = c.yaw * kDegToRad, pitch = c.pitch * kDegToRad, roll = c.roll * kDegToRad;
        remaper.setYPR(yaw, pitch, roll);
        floats.setArgs(floatIn.image, floatOut.image, 0, remaper.getYPR()).run(queue, cl::WaitList(), false).wait();
        bytes.setArgs(byteIn.image, byteOut.image, 0, remaper.getYPR()).run(queue, cl::WaitList(), false).wait();

        expectEquiSourcePositions(remaper, floatOut.pixels<float>(), byteOut.pixels<std::uint8_t>(), W, H, W, H,
                                  worstBilinear, worstNearest);
    }
    recordWorst("EquiRotate_float", worstBilinear, H / geometry::kPi);
    recordWorst("EquiRotate_8bit", worstNearest, H / geometry::kPi);
}

// Nearest reads make two rotations exact: the identity gives the input back,
// half a turn about the vertical moves every row by half the width, the
// columns crossing the edges wrapping round.
TEST_F(ClKernelEquiRotation, NearestReadsAreExactForIdentityAndHalfTurn)
{
    const int W = 96, H = 48;
    cl::KernelEquiRotation k(context, cl::KernelEquiRotation::BUFFER_4U8);
    DeviceFrame in(queue, W, H, kRGBA8, W + 3), out(queue, W, H, kRGBA8, W + 5);
    const std::vector<std::uint8_t> source = indexFrame(W, H);
    in.upload(source);

    k.setArgs(in.image, out.image, 0, rotationDegrees(0, 0, 0)).run(queue, cl::WaitList(), false).wait();
    EXPECT_EQ(out.pixels<std::uint8_t>(), source);

    k.setArgs(in.image, out.image, 0, rotationDegrees(180, 0, 0)).run(queue, cl::WaitList(), false).wait();
    const std::vector<std::uint8_t> turned = out.pixels<std::uint8_t>();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int column, row;
            indexOfPixel(&turned[(static_cast<std::size_t>(y) * W + x) * 4], column, row);
            ASSERT_EQ(column, (x + W / 2) % W) << "pixel (" << x << ", " << y << ")";
            ASSERT_EQ(row, y) << "pixel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(out.unexpectedWrites(), "");
}

// The range follows the input, so the output is meant to be as large. A
// smaller output is written only within its own size (rather than past its
// end); a larger one only within the input's.
TEST_F(ClKernelEquiRotation, OutputOfAnotherSizeIsWrittenOnlyWhereBothReach)
{
    const int W = 64, H = 32;
    const Eigen::Matrix3d rotation = rotationDegrees(30, 20, 10);
    cl::KernelEquiRotation k(context, cl::KernelEquiRotation::BUFFER_4U8);
    DeviceFrame in(queue, W, H, kRGBA8);
    in.upload(indexFrame(W, H));
    DeviceFrame same(queue, W, H, kRGBA8);
    k.setArgs(in.image, same.image, 0, rotation).run(queue, cl::WaitList(), false).wait();
    const std::vector<std::uint8_t> reference = same.pixels<std::uint8_t>();

    DeviceFrame smaller(queue, 40, 20, kRGBA8, 40, 4096);
    k.setArgs(in.image, smaller.image, 0, rotation).run(queue, cl::WaitList(), false).wait();
    EXPECT_EQ(smaller.unexpectedWrites(), "");
    const std::vector<std::uint8_t> part = smaller.pixels<std::uint8_t>();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40 * 4; ++x)
            ASSERT_EQ(part[y * 40 * 4 + x], reference[y * W * 4 + x]) << "byte " << x << " of row " << y;

    DeviceFrame larger(queue, 80, 40, kRGBA8);
    k.setArgs(in.image, larger.image, 0, rotation).run(queue, cl::WaitList(), false).wait();
    const std::vector<std::uint8_t> whole = larger.pixels<std::uint8_t>();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const std::uint8_t* p = &whole[(y * 80 + x) * 4];
            if (x < W && y < H)
                ASSERT_EQ(std::vector<std::uint8_t>(p, p + 4),
                          std::vector<std::uint8_t>(&reference[(y * W + x) * 4], &reference[(y * W + x) * 4] + 4))
                    << "pixel (" << x << ", " << y << ")";
            else
                ASSERT_EQ(p[3], kGuardByte) << "pixel (" << x << ", " << y << ") outside the input's size";
        }
}

} // namespace
