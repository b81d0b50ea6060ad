#include "DragRotation.h"

#include <cmath>
#include <memory>

#include <geometry/EquiRemaper.h>
#include <geometry/ProjectionEqui.h>
#include <geometry/SphereConstants.h>

#include "CommonCommands.h"
#include "EventHandling.h"
#include "GlobalDragState.h"

namespace {

using geometry::kDegToRad;
using geometry::kPi;
using geometry::kRadToDeg;

// |M(2,0)| beyond this is pitch within about 0.11 degrees of ±90, where yaw
// and roll cannot be told apart.
constexpr double kGimbalLock = 0.999998;
// The other Euler solution is taken when its yaw lies this close to the
// current one.
constexpr double kOtherSolutionWindow = 30;
// A jump larger than this between the new and the current angle is a wrap
// across ±180, not a real turn.
constexpr double kWrapJump = 300;

// -1 for negative values, +1 otherwise (zero, negative zero, NaN).
double Sign(double v) { return v < 0 ? -1.0 : 1.0; }

// The global record lives behind the master pointer of the handle.
GlobalDragState* DragState(PF_InData* in_data)
{
    if (!in_data->global_data || !*in_data->global_data) return nullptr;
    return static_cast<GlobalDragState*>(*in_data->global_data);
}

bool HasAngleParams(PF_ParamDef* params[])
{
    return params && params[g_dragVariant.yawIndex] && params[g_dragVariant.pitchIndex] &&
           params[g_dragVariant.rollIndex];
}

// The layer's rectangle and the mouse position, as a drag step sees them.
struct MouseOnLayer {
    PF_FixedPoint p0, p1;
    A_long h, v;
    bool inside;

    MouseOnLayer(PF_InData* in_data, PF_EventExtra* extra)
    {
        GetVideoBoundaries(in_data, extra, p0, p1);
        h = extra->u.do_click.screen_point.h;
        v = extra->u.do_click.screen_point.v;
        const PF_Point point = {h, v};
        inside = IsClickInVideo(in_data, extra, point, p0, p1);
    }
    // Offset from the layer's top-left corner, in window pixels, truncated.
    PF_Point Offset(PF_InData* in_data, PF_EventExtra* extra) const
    {
        return GetAbsoluteVideoCoord(in_data, extra, PF_Point{h, v}, p0, p1);
    }
};

bool CanConvert(const PF_InData* in_data, const PF_EventExtra* extra)
{
    return in_data && extra->cbs.source_to_frame;
}

}  // namespace

void GetSlidersValues(PF_ParamDef* params[], double& yaw, double& pitch, double& roll)
{
    yaw = params[g_dragVariant.yawIndex]->u.ad.value / 65536.0;
    pitch = params[g_dragVariant.pitchIndex]->u.ad.value / 65536.0;
    roll = params[g_dragVariant.rollIndex]->u.ad.value / 65536.0;
}

void SetSlidersValues(PF_ParamDef* params[], double& yaw, double& pitch, double& roll)
{
    PF_ParamDef* y = params[g_dragVariant.yawIndex];
    PF_ParamDef* p = params[g_dragVariant.pitchIndex];
    PF_ParamDef* r = params[g_dragVariant.rollIndex];
    y->u.ad.value = RoundToFixed(yaw);
    p->u.ad.value = RoundToFixed(pitch);
    r->u.ad.value = RoundToFixed(roll);
    y->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    p->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    r->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
}

void DegToRad(double& a, double& b, double& c)
{
    a *= kDegToRad;
    b *= kDegToRad;
    c *= kDegToRad;
}

void RadToDeg(double& a, double& b, double& c)
{
    a *= kRadToDeg;
    b *= kRadToDeg;
    c *= kRadToDeg;
}

double constrainAngle180_180(double a)
{
    double r = std::fmod(a + 180, 360);  // takes the sign of a + 180
    if (r < 0) r += 360;
    return r - 180;
}

void GetUINbRotations(double yaw, double pitch, double roll, double& nYaw, double& nPitch, double& nRoll)
{
    // Counting (a ± 180) / 360 toward zero would put -180 (and -540, ...) one
    // turn below its wrapped value -180, so that a drag starting there would
    // jump a whole turn; counting the turns between a and its wrapped value
    // keeps every current angle where it is.
    const auto turns = [](double a) { return std::round((a - constrainAngle180_180(a)) / 360); };
    nYaw = turns(yaw);
    nPitch = turns(pitch);
    nRoll = turns(roll);
}

void ClampYPR(double& yaw, double& pitch, double& roll, const Eigen::Matrix3d& m, const Eigen::Vector3d& c)
{
    if (std::fabs(m(2, 0)) > kGimbalLock) {
        yaw = c[2];
        pitch = c[1];
        roll = c[0];
        return;
    }
    // (yaw ± 180, ±180 - pitch, roll ± 180) is the same rotation.
    const double yawB = yaw - Sign(yaw) * 180;
    const double pitchB = Sign(pitch) * (180 - std::fabs(pitch));
    const double rollB = roll - Sign(roll) * 180;
    if (std::fabs(yawB - c[2]) < kOtherSolutionWindow) {
        yaw = yawB;
        pitch = pitchB;
        roll = rollB;
    }
}

void DetectRotation(double& yaw, double& pitch, double& roll, const Eigen::Vector3d& c, double nYaw, double nPitch,
                    double nRoll)
{
    const auto keepTurn = [](double& a, double wrapped, double n) {
        if (std::fabs(a - wrapped) > kWrapJump) a += Sign(wrapped) * 360;
        a += 360 * n;
    };
    keepTurn(yaw, c[2], nYaw);
    keepTurn(pitch, c[1], nPitch);
    keepTurn(roll, c[0], nRoll);
}

bool DoClickHandles(PF_InData* in_data, PF_LRect*, PF_ParamDef* params[], PointConverter, PF_EventExtra* extra)
{
    if (!extra || !CanConvert(in_data, extra) || !HasAngleParams(params)) return false;
    const MouseOnLayer mouse(in_data, extra);
    if (g_dragVariant.testInsideLayer && !mouse.inside) return false;
    GlobalDragState* state = DragState(in_data);
    if (!state) return false;

    const PF_Point offset = mouse.Offset(in_data, extra);
    double yaw, pitch, roll;
    GetSlidersValues(params, yaw, pitch, roll);
    DegToRad(yaw, pitch, roll);

    state->clickOffsetH = offset.h;
    state->clickOffsetV = offset.v;
    state->dragRoll = state->dragPitch = state->dragYaw = 0;

    PF_DoClickEventInfo& click = extra->u.do_click;
    click.send_drag = 1;
    click.continue_refcon[0] = 1;
    click.continue_refcon[1] = offset.h;
    click.continue_refcon[2] = offset.v;
    click.continue_refcon[3] = 0;  // the first drag message only arms the drag

    const EquiRemaper rotations(new ProjectionEqui());
    state->clickRotation = rotations.getRotationFromEulerAngles(yaw, pitch, roll);
    return true;
}

bool DoDragHandles(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PointConverter, PF_EventExtra* extra)
{
    if (!extra || !CanConvert(in_data, extra) || !HasAngleParams(params)) return false;
    GlobalDragState* state = DragState(in_data);
    if (!state) return false;
    PF_DoClickEventInfo& drag = extra->u.do_click;
    const MouseOnLayer mouse(in_data, extra);

    // Leaving the layer pauses the turning without ending the drag.
    if (g_dragVariant.testInsideLayer && !mouse.inside) {
        drag.continue_refcon[3] = 1;
        return false;
    }
    if (drag.continue_refcon[3] == 0) {
        drag.continue_refcon[3] = 1;
        return false;
    }

    // The layer's size in the window, in single precision as the host's
    // 16.16 corners allow.
    const double wf = std::fabs((static_cast<float>(mouse.p0.x) - static_cast<float>(mouse.p1.x)) / 65536.0f);
    const double hf = std::fabs((static_cast<float>(mouse.p0.y) - static_cast<float>(mouse.p1.y)) / 65536.0f);
    // A layer of no size in the window has no positions on it.
    if (!(wf > 0) || !(hf > 0)) return false;

    // Click and current positions on the unit square, read as equirectangular.
    const PF_Point now = mouse.Offset(in_data, extra);
    const double x1 = drag.continue_refcon[1] / wf;
    const double y1 = drag.continue_refcon[2] / hf;
    const double x2 = now.h / wf;
    const double y2 = now.v / hf;
    const ProjectionEqui equi;
    double theta1, phi1, theta2, phi2;
    equi.XYToThetaPhi(x1, y1, theta1, phi1);
    equi.XYToThetaPhi(x2, y2, theta2, phi2);

    // Ry(phi)·Rx(theta) carries the direction at (theta, phi) to the view
    // centre, so M carries the direction now under the mouse to the one that
    // was under it at the click, then on through the rotation of the click.
    const EquiRemaper rotations(new ProjectionEqui());
    const Eigen::Matrix3d r1 = rotations.getRotationFromEulerAngles(theta1, phi1, 0);
    const Eigen::Matrix3d r2 = rotations.getRotationFromEulerAngles(theta2, phi2, 0);
    const Eigen::Matrix3d m = state->clickRotation * r1.transpose() * r2;

    // M = Rz(roll)·Ry(pitch)·Rx(yaw), in degrees.
    double yaw = std::atan2(m(2, 1), m(2, 2)) * 180 / kPi;
    double pitch = -std::asin(m(2, 0)) * 180 / kPi;
    double roll = std::atan2(m(1, 0), m(0, 0)) * 180 / kPi;

    double cy, cp, cr;
    GetSlidersValues(params, cy, cp, cr);
    const Eigen::Vector3d wrapped(constrainAngle180_180(cr), constrainAngle180_180(cp), constrainAngle180_180(cy));
    double nYaw, nPitch, nRoll;
    GetUINbRotations(cy, cp, cr, nYaw, nPitch, nRoll);

    ClampYPR(yaw, pitch, roll, m, wrapped);
    DetectRotation(yaw, pitch, roll, wrapped, nYaw, nPitch, nRoll);

    state->dragRoll = roll;
    state->dragPitch = pitch;
    state->dragYaw = yaw;
    SetSlidersValues(params, yaw, pitch, roll);

    if (drag.last_time) {
        drag.continue_refcon[0] = drag.continue_refcon[1] = drag.continue_refcon[2] = 0;
        drag.send_drag = 0;
    } else {
        drag.send_drag = 1;
    }
    drag.continue_refcon[3] = 1;
    return true;
}
