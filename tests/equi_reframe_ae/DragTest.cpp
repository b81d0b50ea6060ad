// Clicking on the layer and dragging turns the sphere: the event command of
// equi_reframe_ae, driven through the real bundle by the test host.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <Eigen/Geometry>

#include "GlobalDragState.h"
#include "testhost/Host.h"

namespace {

const char* const kBundle = EQUI_REFRAME_AE_BUNDLE;
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;

class ReframeAeDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        host.setLayerSize(400, 200);
        // The composition window shows the layer at (100, 50), the layer
        // window at (10, 20) and twice its size.
        host.setWindowView(PF_Window_COMP, testhost::WindowView{100, 50, 1});
        host.setWindowView(PF_Window_LAYER, testhost::WindowView{10, 20, 2});
    }
    void TearDown() override { EXPECT_EQ(host.globalSetdown(), PF_Err_NONE); }

    void SetAngles(double yaw, double pitch, double roll)
    {
        host.setParam("Yaw", yaw);
        host.setParam("Pitch", pitch);
        host.setParam("Roll", roll);
    }
    Eigen::Vector3d Angles() const { return {host.param("Yaw"), host.param("Pitch"), host.param("Roll")}; }
    const GlobalDragState& Record() const { return *static_cast<const GlobalDragState*>(host.globalRecord()); }

    // Click, then drag messages; the event record travels between them as a
    // host keeps it.
    PF_EventExtra Click(PF_WindowType w, A_long h, A_long v)
    {
        PF_EventExtra e = host.makeEvent(w, PF_Event_DO_CLICK, h, v);
        EXPECT_EQ(host.sendEvent(&e), PF_Err_NONE);
        return e;
    }
    void DragTo(PF_EventExtra& e, A_long h, A_long v, bool last = false)
    {
        e.e_type = PF_Event_DRAG;
        e.evt_out_flags = 0;
        e.u.do_click.screen_point = PF_Point{h, v};
        e.u.do_click.last_time = last;
        EXPECT_EQ(host.sendEvent(&e), PF_Err_NONE);
    }

    testhost::Host host{kBundle};
};

// Rz(roll)·Ry(pitch)·Rx(yaw), degrees, from angle-axis rotations.
Eigen::Matrix3d Rotation(const Eigen::Vector3d& ypr)
{
    return (Eigen::AngleAxisd(ypr[2] * kDeg, Eigen::Vector3d::UnitZ()) *
            Eigen::AngleAxisd(ypr[1] * kDeg, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(ypr[0] * kDeg, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// Direction of an equirectangular position (0..1) as (down, right, forward).
Eigen::Vector3d Direction(double x, double y)
{
    const double theta = (2 * x - 1) * kPi, phi = kPi / 2 - kPi * y;
    return {-std::sin(phi), std::sin(theta) * std::cos(phi), std::cos(theta) * std::cos(phi)};
}

// The click stores everything the drag needs: the rotation of the current
// angles, the click offset, the drag angles cleared, and the drag state in
// the event record. The record is filled with garbage first, so each field
// shows it was written.
TEST_F(ReframeAeDrag, ClickOnTheLayerOpensADragAndRecordsTheRotation)
{
    struct Case {
        PF_WindowType window;
        A_long h, v;
        A_long offsetH, offsetV;
        Eigen::Vector3d angles;
    };
    const Case cases[] = {
        // Layer window: the layer spans (10, 20) to (810, 420); its bottom-right corner is inside.
        {PF_Window_LAYER, 810, 420, 800, 400, {30, -20, 10}},
        {PF_Window_COMP, 137, 211, 37, 161, {-123.456, 77.7, -170.25}},
        {PF_Window_COMP, 100, 50, 0, 0, {720.5, -90, 359.9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.h << ", " << c.v);
        SetAngles(c.angles[0], c.angles[1], c.angles[2]);
        const Eigen::Vector3d held = Angles();
        std::memset(host.globalRecord(), 0x5A, sizeof(GlobalDragState));
        PF_EventExtra e = host.makeEvent(c.window, PF_Event_DO_CLICK, c.h, c.v);
        for (auto& r : e.u.do_click.continue_refcon) r = -7;
        ASSERT_EQ(host.sendEvent(&e), PF_Err_NONE);

        EXPECT_EQ(e.evt_out_flags, PF_EO_HANDLED_EVENT);
        EXPECT_TRUE(e.u.do_click.send_drag);
        EXPECT_EQ(e.u.do_click.continue_refcon[0], 1);  // active
        EXPECT_EQ(e.u.do_click.continue_refcon[1], c.offsetH);
        EXPECT_EQ(e.u.do_click.continue_refcon[2], c.offsetV);
        EXPECT_EQ(e.u.do_click.continue_refcon[3], 0);  // not armed yet

        const GlobalDragState& r = Record();
        EXPECT_EQ(r.clickOffsetH, c.offsetH);
        EXPECT_EQ(r.clickOffsetV, c.offsetV);
        EXPECT_EQ(r.dragYaw, 0);
        EXPECT_EQ(r.dragPitch, 0);
        EXPECT_EQ(r.dragRoll, 0);
        // Against Rz(roll)·Ry(pitch)·Rx(yaw) of the angles the host holds
        // (the 16.16 values, read in double).
        const Eigen::Matrix3d expected = Rotation(held);
        EXPECT_LT((r.clickRotation - expected).cwiseAbs().maxCoeff(), 1e-12) << "\n" << r.clickRotation;
        EXPECT_EQ(Angles(), held);  // a click writes no angle
    }
}

TEST_F(ReframeAeDrag, ClickOffsetsAreTruncated)
{
    // The layer's left edge at -0.75: a click at 10 lies 10.75 pixels in.
    host.setWindowView(PF_Window_COMP, testhost::WindowView{-0.75, 0, 1});
    PF_EventExtra e = Click(PF_Window_COMP, 10, 5);
    EXPECT_EQ(e.u.do_click.continue_refcon[1], 10);
    EXPECT_EQ(Record().clickOffsetH, 10);
}

TEST_F(ReframeAeDrag, ClicksOffTheLayerOrInOtherWindowsDoNothing)
{
    struct Case {
        PF_WindowType window;
        A_long h, v;
    };
    const Case cases[] = {{PF_Window_COMP, 99, 100},  {PF_Window_COMP, 501, 100}, {PF_Window_COMP, 200, 49},
                          {PF_Window_COMP, 200, 251}, {PF_Window_LAYER, 811, 30}, {PF_Window_EFFECT, 200, 100},
                          {PF_Window_PREVIEW, 200, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.window << " " << c.h << ", " << c.v);
        PF_EventExtra e = host.makeEvent(c.window, PF_Event_DO_CLICK, c.h, c.v);
        e.evt_out_flags = 77;
        std::memset(&e.u.do_click.continue_refcon, 0, sizeof(e.u.do_click.continue_refcon));
        ASSERT_EQ(host.sendEvent(&e), PF_Err_NONE);
        EXPECT_EQ(e.evt_out_flags, 77);
        EXPECT_FALSE(e.u.do_click.send_drag);
        EXPECT_EQ(e.u.do_click.continue_refcon[0], 0);
    }
    // The corners themselves are on the layer.
    EXPECT_TRUE(Click(PF_Window_COMP, 100, 50).u.do_click.send_drag);
    EXPECT_TRUE(Click(PF_Window_COMP, 500, 250).u.do_click.send_drag);
}

TEST_F(ReframeAeDrag, FirstDragMessageOnlyArms)
{
    PF_EventExtra e = Click(PF_Window_COMP, 300, 150);
    DragTo(e, 320, 150);
    EXPECT_EQ(Angles(), Eigen::Vector3d(0, 0, 0));
    EXPECT_EQ(e.u.do_click.continue_refcon[3], 1);
    EXPECT_EQ(e.evt_out_flags, PF_EO_HANDLED_EVENT | PF_EO_ALWAYS_UPDATE);
    DragTo(e, 340, 150);
    // 40 pixels of a 400-pixel equirectangular layer: 36 degrees of yaw.
    EXPECT_NEAR(host.param("Yaw"), 36, 1e-4);
    EXPECT_NEAR(host.param("Pitch"), 0, 1e-4);
    EXPECT_NEAR(Record().dragYaw, 36, 1e-9);
    EXPECT_TRUE(e.u.do_click.send_drag);
}

TEST_F(ReframeAeDrag, LeavingTheLayerPausesAndComingBackTurnsAtOnce)
{
    PF_EventExtra e = Click(PF_Window_COMP, 300, 150);
    DragTo(e, 300, 150);  // arm
    DragTo(e, 320, 150);
    const double yaw = host.param("Yaw");
    DragTo(e, 600, 150);  // off the layer
    EXPECT_EQ(host.param("Yaw"), yaw);
    EXPECT_EQ(e.u.do_click.continue_refcon[0], 1);
    EXPECT_TRUE(e.u.do_click.send_drag);
    DragTo(e, 360, 150);  // back: turns with no arming message
    EXPECT_NEAR(host.param("Yaw"), 54, 1e-4);
}

TEST_F(ReframeAeDrag, TheLastMessageWritesThenEndsTheDrag)
{
    PF_EventExtra e = Click(PF_Window_COMP, 300, 150);
    DragTo(e, 300, 150);
    DragTo(e, 280, 150, true);
    EXPECT_NEAR(host.param("Yaw"), -18, 1e-4);
    EXPECT_FALSE(e.u.do_click.send_drag);
    EXPECT_EQ(e.u.do_click.continue_refcon[0], 0);
    EXPECT_EQ(e.u.do_click.continue_refcon[1], 0);
    EXPECT_EQ(e.u.do_click.continue_refcon[2], 0);
    EXPECT_EQ(e.u.do_click.continue_refcon[3], 1);

    // Drag messages after the end are ignored.
    DragTo(e, 350, 150);
    EXPECT_NEAR(host.param("Yaw"), -18, 1e-4);
    EXPECT_EQ(e.evt_out_flags, 0);
}

TEST_F(ReframeAeDrag, TheLastMessageOffTheLayerOnlyArms)
{
    PF_EventExtra e = Click(PF_Window_COMP, 300, 150);
    DragTo(e, 700, 150, true);
    EXPECT_EQ(Angles(), Eigen::Vector3d(0, 0, 0));
    EXPECT_EQ(e.u.do_click.continue_refcon[0], 1);
    EXPECT_EQ(e.u.do_click.continue_refcon[3], 1);
}

TEST_F(ReframeAeDrag, AClickWhileDragsAreAskedForIsADrag)
{
    PF_EventExtra e = Click(PF_Window_COMP, 300, 150);
    DragTo(e, 300, 150);
    e.e_type = PF_Event_DO_CLICK;
    e.u.do_click.screen_point = PF_Point{330, 150};
    ASSERT_EQ(host.sendEvent(&e), PF_Err_NONE);
    EXPECT_EQ(e.e_type, PF_Event_DRAG);
    EXPECT_NEAR(host.param("Yaw"), 27, 1e-4);
}

TEST_F(ReframeAeDrag, ADragInAnotherWindowChangesNothing)
{
    PF_EventExtra e = Click(PF_Window_COMP, 300, 150);
    DragTo(e, 300, 150);
    PF_EventExtra other = host.makeEvent(PF_Window_EFFECT, PF_Event_DRAG, 330, 150);
    std::memcpy(other.u.do_click.continue_refcon, e.u.do_click.continue_refcon, sizeof(other.u.do_click.continue_refcon));
    ASSERT_EQ(host.sendEvent(&other), PF_Err_NONE);
    EXPECT_EQ(Angles(), Eigen::Vector3d(0, 0, 0));
    EXPECT_EQ(other.evt_out_flags, 0);
}

TEST_F(ReframeAeDrag, TurnsStayContinuousWithTheCurrentAngles)
{
    struct Case {
        double startYaw;
        int dx;  // pixels in the composition window (0.9 degrees each)
        double expectedYaw;
    };
    const Case cases[] = {
        {179, 2, 180.8},     // across +180 without jumping to -179.2
        {-179, -2, -180.8},
        {350, 20, 368},      // on the current turn
        {-180, 1, -179.1},   // -180 stays on its own turn
        {720, -10, 711},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startYaw);
        SetAngles(c.startYaw, 0, 0);
        PF_EventExtra e = Click(PF_Window_COMP, 300, 150);
        DragTo(e, 300, 150);
        DragTo(e, 300 + c.dx, 150, true);
        EXPECT_NEAR(host.param("Yaw"), c.expectedYaw, 1e-3);
        EXPECT_NEAR(host.param("Pitch"), 0, 1e-3);
        EXPECT_NEAR(host.param("Roll"), 0, 1e-3);
    }
}

// After a drag from A to B, the turned sphere shows at B the direction that
// was at A before: for every position P of the layer read as an
// equirectangular frame, R_new·dir(B) = R_old·dir(A), with both rotations
// rebuilt from the parameter values the host holds.
TEST_F(ReframeAeDrag, TheDirectionUnderTheMouseFollowsIt)
{
    struct Case {
        PF_WindowType window;
        Eigen::Vector3d start;  // yaw, pitch, roll before
        PF_Point from, to;
        int steps;
    };
    const Case cases[] = {
        {PF_Window_COMP, {0, 0, 0}, {300, 150}, {380, 170}, 6},
        {PF_Window_COMP, {170, 10, 0}, {150, 120}, {480, 140}, 12},   // across the seam
        {PF_Window_LAYER, {-30, 40, 15}, {410, 220}, {200, 300}, 8},
        {PF_Window_LAYER, {10, -20, 5}, {100, 40}, {700, 60}, 10},    // along the top, near the pole
        {PF_Window_COMP, {45, 60, -30}, {250, 60}, {350, 240}, 5},
        {PF_Window_COMP, {-100, -45, 90}, {480, 240}, {110, 60}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.from.h << "," << c.from.v << " to " << c.to.h << ","
                                          << c.to.v);
        SetAngles(c.start[0], c.start[1], c.start[2]);
        const testhost::GestureResult g = host.drag(c.window, c.from, c.to, c.steps);
        ASSERT_TRUE(g.dragStarted);
        EXPECT_TRUE(g.ended);
        EXPECT_EQ(g.dragMessages, c.steps);

        // The layer's position and size in that window.
        const testhost::WindowView v = c.window == PF_Window_COMP ? testhost::WindowView{100, 50, 1}
                                                                    : testhost::WindowView{10, 20, 2};
        const double w = 400 * v.zoom, h = 200 * v.zoom;
        const auto onLayer = [&](PF_Point p) {
            return Eigen::Vector2d(std::trunc(p.h - v.originX) / w, std::trunc(p.v - v.originY) / h);
        };
        const Eigen::Vector2d a = onLayer(c.from), b = onLayer(c.to);
        const Eigen::Vector3d before = Rotation(c.start) * Direction(a[0], a[1]);
        const Eigen::Vector3d after = Rotation(Angles()) * Direction(b[0], b[1]);
        // Within a pixel of the layer: 0.9 degrees.
        EXPECT_LT(std::acos(std::min(1.0, before.dot(after))), 0.9 * kDeg)
            << "angles after: " << Angles().transpose();
    }
}

TEST_F(ReframeAeDrag, NoGlobalRecordMeansNoDrag)
{
    testhost::Host bare(kBundle);
    bare.faults().refuseHandles = true;
    ASSERT_EQ(bare.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(bare.paramsSetup(), PF_Err_NONE);
    bare.setLayerSize(400, 200);
    const testhost::GestureResult g = bare.drag(PF_Window_COMP, {100, 100}, {200, 100}, 4);
    EXPECT_FALSE(g.dragStarted);
    EXPECT_EQ(g.dragMessages, 0);
    EXPECT_EQ(bare.param("Yaw"), 0);
}

TEST_F(ReframeAeDrag, MissingEventRecordOrParametersAreHarmless)
{
    EXPECT_EQ(host.sendEvent(nullptr), PF_Err_NONE);

    testhost::Bundle bundle(kBundle);
    PF_EventExtra e = host.makeEvent(PF_Window_COMP, PF_Event_DO_CLICK, 300, 150);
    PF_InData in;
    std::memset(&in, 0, sizeof(in));
    in.width = 400;
    in.height = 200;
    in.global_data = host.globalData();
    EXPECT_EQ(bundle.entryPoint()(PF_Cmd_EVENT, &in, nullptr, nullptr, nullptr, &e), PF_Err_NONE);
    EXPECT_FALSE(e.u.do_click.send_drag);
    EXPECT_EQ(bundle.entryPoint()(PF_Cmd_EVENT, nullptr, nullptr, nullptr, nullptr, &e), PF_Err_NONE);
    e.contextH = nullptr;
    EXPECT_EQ(bundle.entryPoint()(PF_Cmd_EVENT, &in, nullptr, nullptr, nullptr, &e), PF_Err_NONE);
}

}  // namespace
