// Angle bookkeeping of the drag step and the small window helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <Eigen/Geometry>

#include "DragRotation.h"
#include "EventHandling.h"

// These tests stand in for an effect whose angles are parameters 2 to 4.
const DragVariant g_dragVariant = {2, 3, 4, true};

namespace {

constexpr double kPi = 3.141592653589793;

TEST(DragAngles, WrappingAndTurnCounts)
{
    struct Case {
        double angle, wrapped, turns;
    };
    const Case cases[] = {
        {350, -10, 1}, {-190, 170, -1}, {180, -180, 1}, {179, 179, 0}, {0, 0, 0},
        {540, -180, 2}, {-179.5, -179.5, 0}, {725, 5, 2}, {-725, -5, -2},
        // At exactly -180 (and -540) the wrapped value is -180 itself and the
        // angle is counted on its own turn, so that it stays where it is.
        {-180, -180, 0}, {-540, -180, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_DOUBLE_EQ(constrainAngle180_180(c.angle), c.wrapped);
        double n[3];
        GetUINbRotations(c.angle, -c.angle, c.angle, n[0], n[1], n[2]);
        EXPECT_EQ(n[0], c.turns);
        EXPECT_EQ(n[2], c.turns);
    }
    // Every angle is its wrapped value plus whole turns.
    for (double a = -1080; a <= 1080; a += 22.5) {
        double ny, np, nr;
        GetUINbRotations(a, a, a, ny, np, nr);
        const double w = constrainAngle180_180(a);
        EXPECT_GE(w, -180);
        EXPECT_LT(w, 180);
        EXPECT_DOUBLE_EQ(w + 360 * ny, a) << a;
    }
}

// A rotation away from gimbal lock, so that the other-solution rule applies.
const Eigen::Matrix3d kPlainRotation =
    Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitZ()).toRotationMatrix();

TEST(DragAngles, NewAnglesStayOnTheTurnOfTheCurrentOnes)
{
    struct Case {
        double current;   // current yaw
        double computed;  // yaw of the computed rotation (pitch and roll 0)
        double written;
    };
    const Case cases[] = {
        {179, -179, 181},      // the jump of 358 is a wrap, not a turn
        {-175, 170, -190},     // other solution -10 is too far from -175
        {350, -5, 355},        // one turn up
        {-190, 175, -185},     // one turn down
        {10, 12, 12},
        {725, 4, 724},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        double yaw = c.computed, pitch = 0, roll = 0;
        const Eigen::Vector3d wrapped(0, 0, constrainAngle180_180(c.current));
        double ny, np, nr;
        GetUINbRotations(c.current, 0, 0, ny, np, nr);
        ClampYPR(yaw, pitch, roll, kPlainRotation, wrapped);
        DetectRotation(yaw, pitch, roll, wrapped, ny, np, nr);
        EXPECT_DOUBLE_EQ(yaw, c.written);
    }
}

TEST(DragAngles, OtherEulerSolutionIsTakenWhenItsYawIsNear)
{
    // (170, 30, 20) is the same rotation as (-10, 150, -160).
    double yaw = 170, pitch = 30, roll = 20;
    ClampYPR(yaw, pitch, roll, kPlainRotation, Eigen::Vector3d(0, 0, -5));
    EXPECT_DOUBLE_EQ(yaw, -10);
    EXPECT_DOUBLE_EQ(pitch, 150);
    EXPECT_DOUBLE_EQ(roll, -160);

    yaw = -170, pitch = -30, roll = -20;  // negative angles flip the other way
    ClampYPR(yaw, pitch, roll, kPlainRotation, Eigen::Vector3d(0, 0, 5));
    EXPECT_DOUBLE_EQ(yaw, 10);
    EXPECT_DOUBLE_EQ(pitch, -150);
    EXPECT_DOUBLE_EQ(roll, 160);
}

TEST(DragAngles, GimbalLockKeepsTheWrappedCurrentAngles)
{
    Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
    for (double m20 : {0.9999985, -1.0, 1.0000001}) {
        m(2, 0) = m20;
        double yaw = 1, pitch = 2, roll = 3;
        ClampYPR(yaw, pitch, roll, m, Eigen::Vector3d(-30, 40, 170));
        EXPECT_EQ(yaw, 170);
        EXPECT_EQ(pitch, 40);
        EXPECT_EQ(roll, -30);
    }
}

TEST(DragAngles, WrittenValuesRoundHalfAwayFromZeroAndAreMarkedChanged)
{
    PF_ParamDef defs[5];
    std::memset(defs, 0, sizeof(defs));
    PF_ParamDef* params[5] = {&defs[0], &defs[1], &defs[2], &defs[3], &defs[4]};
    struct Case {
        double angle;
        PF_Fixed fixed;
    };
    const Case cases[] = {{10.5 / 65536, 11}, {-10.5 / 65536, -11}, {10.4 / 65536, 10}, {181, 181 * 65536},
                          {-0.25 / 65536, 0}, {1e12, 0x7FFFFFFF}, {-1e12, INT32_MIN}};
    for (const Case& c : cases) {
        double yaw = c.angle, pitch = c.angle, roll = c.angle;
        SetSlidersValues(params, yaw, pitch, roll);
        for (int i = 2; i <= 4; ++i) EXPECT_EQ(defs[i].u.ad.value, c.fixed) << c.angle;
        for (int i = 2; i <= 4; ++i) EXPECT_EQ(defs[i].uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
        double y, p, r;
        GetSlidersValues(params, y, p, r);
        EXPECT_EQ(y, c.fixed / 65536.0);
    }
}

TEST(DragAngles, DegreesAndRadians)
{
    double a = 180, b = -90, c = 45;
    DegToRad(a, b, c);
    EXPECT_DOUBLE_EQ(a, kPi);
    EXPECT_DOUBLE_EQ(b, -kPi / 2);
    RadToDeg(a, b, c);
    EXPECT_DOUBLE_EQ(a, 180);
    EXPECT_DOUBLE_EQ(c, 45);
}

TEST(WindowHelpers, Rectangles)
{
    EXPECT_TRUE(IsEmptyRect({5, 0, 5, 10}));
    EXPECT_TRUE(IsEmptyRect({0, 3, 10, 2}));
    EXPECT_FALSE(IsEmptyRect({0, 0, 1, 1}));

    PF_LRect dst = {0, 0, 0, 0};
    const PF_LRect a = {2, 3, 8, 9}, b = {-1, 5, 4, 20}, empty = {4, 4, 4, 4};
    UnionLRect(&a, &dst);
    EXPECT_EQ(dst.left, 2);
    EXPECT_EQ(dst.bottom, 9);
    UnionLRect(&b, &dst);
    EXPECT_EQ(dst.left, -1);
    EXPECT_EQ(dst.top, 3);
    EXPECT_EQ(dst.right, 8);
    EXPECT_EQ(dst.bottom, 20);
    UnionLRect(&empty, &dst);
    EXPECT_EQ(dst.right, 8);

    const PF_LRect r = {0, 0, 10, 5};
    EXPECT_TRUE(IsEdgePixel(r, 0, 3));
    EXPECT_TRUE(IsEdgePixel(r, 10, 5));
    EXPECT_TRUE(IsEdgePixel(r, 4, 0));
    EXPECT_FALSE(IsEdgePixel(r, 4, 3));
    EXPECT_FALSE(IsEdgePixel(r, 0, 6));
}

// Layer corners and click positions against a window that shows the layer
// at an offset of (-0.75, 20.5) and twice its size.
PF_Err ToWindow(void*, PF_ContextH, PF_FixedPoint* pt)
{
    pt->x = 2 * pt->x - 49152;  // -0.75 in 16.16
    pt->y = 2 * pt->y + 1343488;  // 20.5
    return PF_Err_NONE;
}

TEST(WindowHelpers, LayerRectangleAndClickOffsets)
{
    PF_InData in;
    std::memset(&in, 0, sizeof(in));
    in.width = 100;
    in.height = 50;
    PF_EventExtra e;
    std::memset(&e, 0, sizeof(e));
    e.cbs.source_to_frame = ToWindow;
    PF_FixedPoint p0, p1;
    GetVideoBoundaries(&in, &e, p0, p1);
    EXPECT_EQ(p0.x, -49152);
    EXPECT_EQ(p1.x, 200 * 65536 - 49152);
    EXPECT_EQ(p1.y, 100 * 65536 + 1343488);

    // 10.75 pixels right of the left edge counts as 10; -0.25 as 0.
    const PF_Point off = GetAbsoluteVideoCoord(&in, &e, PF_Point{10, 21}, p0, p1);
    EXPECT_EQ(off.h, 10);
    EXPECT_EQ(off.v, 0);
    // Bounds included; outside by a pixel is outside.
    EXPECT_TRUE(IsClickInVideo(&in, &e, PF_Point{0, 21}, p0, p1));
    EXPECT_FALSE(IsClickInVideo(&in, &e, PF_Point{-1, 21}, p0, p1));
    EXPECT_FALSE(IsClickInVideo(&in, &e, PF_Point{200, 120}, p0, p1));
    EXPECT_TRUE(IsClickInVideo(&in, &e, PF_Point{199, 120}, p0, p1));

    // Window to layer and back through the converters: integer parts are
    // rounded toward minus infinity.
    PF_Point out;
    PF_FixedPoint work;
    PF_Point in3 = {-3, 7};
    Layer2LayerFrame(&in, &e, &in3, &out, &work);
    EXPECT_EQ(out.h, -7);  // -6.75 -> -7
    EXPECT_EQ(out.v, 34);  // 34.5 -> 34
}

}  // namespace
