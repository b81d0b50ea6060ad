#include <geometry/QuatInterpolation.h>

#include <cmath>
#include <limits>

#include <geometry/SphereConstants.h>

#include "SphereMath.h"

using Eigen::Quaterniond;
using namespace geometry;

namespace {

// Below this a float sine is no longer a normal number, and dividing by it
// (or by the angle it came from) would blow up or lose all precision.
constexpr double kSmallestNormalFloat = 1.1754943508222875e-38;
static_assert(kSmallestNormalFloat == static_cast<double>(std::numeric_limits<float>::min()),
              "threshold is the smallest normal float");

// Dot products from this value outward (in float) are blended linearly:
// sin(theta) is too small there for the slerp weights to be accurate.
constexpr float kSlerpLimit = 0.95f;

Quaterniond FromCoeffs(const Eigen::Vector4d& c)
{
    return Quaterniond(c);  // c is (x, y, z, w)
}

// r / |r| without Eigen's guard against a zero norm: blending a quaternion
// with its exact negative gives NaN, as the interpolation's contract says.
Quaterniond DivideByNorm(const Eigen::Vector4d& r)
{
    return FromCoeffs(r / r.norm());
}

}  // namespace

QuatInterpolation::QuatInterpolation()
    : control(Quaterniond::Identity())
{
}

QuatInterpolation::~QuatInterpolation() = default;

Quaterniond QuatInterpolation::QuatFromEulerAngle(std::vector<double> v) const
{
    // Degrees {yaw, pitch, roll}; the caller passes exactly three values.
    return detail::YawPitchRollQuaternion(v[0] * kDegToRad, v[1] * kDegToRad, v[2] * kDegToRad);
}

Quaterniond QuatInterpolation::Slerp(Quaterniond& a, Quaterniond& b, float t) const
{
    return a.slerp(static_cast<double>(t), b);
}

Quaterniond QuatInterpolation::Spline(const Quaterniond& q0, const Quaterniond& q1,
                                      const Quaterniond& q2) const
{
    // Shoemake's squad control point: q1 * exp(-(log(q1^-1 q0) + log(q1^-1 q2)) / 4),
    // with the conjugate standing for the inverse of a unit quaternion.
    const Quaterniond l0 = QuatLog(q1.conjugate() * q0);
    const Quaterniond l2 = QuatLog(q1.conjugate() * q2);
    const Quaterniond e = FromCoeffs(-0.25 * (l0.coeffs() + l2.coeffs()));
    return q1 * QuatExp(e);
}

Quaterniond QuatInterpolation::SquadNoInvert(const Quaterniond& q1, const Quaterniond& a,
                                             const Quaterniond& b, const Quaterniond& q2,
                                             const float& t) const
{
    const Quaterniond p = SlerpNoInvert(q1, q2, t);
    const Quaterniond q = SlerpNoInvert(a, b, t);
    // The squad weight, in single precision like t itself.
    const float h = (2.0f * t) * (1.0f - t);
    return SlerpNoInvert(p, q, h);
}

Quaterniond QuatInterpolation::SlerpNoInvert(const Quaterniond& a, const Quaterniond& b,
                                             float t) const
{
    // Dot product in double, then decided and weighted in single precision:
    // std::acos / std::sin on float arguments are acosf / sinf.
    const float c = static_cast<float>(a.dot(b));
    if (c > -kSlerpLimit && c < kSlerpLimit) {
        const float theta = std::acos(c);
        const float w0 = std::sin((1.0f - t) * theta);
        const float w1 = std::sin(t * theta);
        const float s = std::sin(theta);
        // No sign flip: a negative dot product runs along the longer arc.
        return FromCoeffs((a.coeffs() * static_cast<double>(w0)
                           + b.coeffs() * static_cast<double>(w1))
                          / static_cast<double>(s));
    }
    // Nearly equal or nearly opposite (or NaN): linear blend.
    return NlerpNoInvert(a, b, t);
}

Quaterniond QuatInterpolation::NlerpNoInvert(const Quaterniond& a, const Quaterniond& b,
                                             const float& t) const
{
    const double w0 = static_cast<double>(1.0f - t);  // 1 - t in single precision
    const double w1 = static_cast<double>(t);
    return DivideByNorm(w0 * a.coeffs() + w1 * b.coeffs());
}

Quaterniond QuatInterpolation::Nlerp(Quaterniond& a, Quaterniond& b, float t) const
{
    // Shorter arc: b and -b are one rotation. The caller's b changes.
    if (a.dot(b) < 0.0)
        b.coeffs() = -b.coeffs();
    return NlerpNoInvert(a, b, t);
}

Quaterniond QuatInterpolation::Squad(Quaterniond& q1, Quaterniond& a, Quaterniond& b,
                                     Quaterniond& q2, float t) const
{
    const Quaterniond p = q1.slerp(static_cast<double>(t), q2);
    const Quaterniond q = a.slerp(static_cast<double>(t), b);
    const float h = (2.0f * t) * (1.0f - t);  // single precision, as in SquadNoInvert
    return p.slerp(static_cast<double>(h), q);
}

Quaterniond QuatInterpolation::QuatLog(const Quaterniond& q) const
{
    Quaterniond r;
    r.w() = 0.0;
    r.vec() = q.vec();
    if (std::abs(q.w()) < 1.0) {
        // Half angle rounded to single precision; std::sin on a float is sinf.
        const float theta = static_cast<float>(std::acos(q.w()));
        const float s = std::sin(theta);
        if (s > kSmallestNormalFloat)
            r.vec() = q.vec() * static_cast<double>(theta) / static_cast<double>(s);
    }
    return r;
}

Quaterniond QuatInterpolation::QuatExp(const Quaterniond& q) const
{
    // Angle rounded to single precision; std::sin / std::cos on a float are
    // sinf / cosf. The scalar part of q is not read.
    const float n = static_cast<float>(q.vec().norm());
    const float sinN = std::sin(n);
    const float cosN = std::cos(n);
    Quaterniond r;
    r.w() = static_cast<double>(cosN);
    r.vec() = q.vec();
    if (std::abs(sinN) > kSmallestNormalFloat)
        r.vec() = q.vec() * static_cast<double>(sinN) / static_cast<double>(n);
    return r;
}

Quaterniond QuatInterpolation::Bisect(const Quaterniond& p, const Quaterniond& q) const
{
    return DivideByNorm(p.coeffs() + q.coeffs());
}

Quaterniond QuatInterpolation::DoubleArc(const Quaterniond& p, const Quaterniond& q) const
{
    const Quaterniond doubled = FromCoeffs(2.0 * (p * q).coeffs());
    return FromCoeffs((doubled * q).coeffs() - p.coeffs());
}

Quaterniond QuatInterpolation::Bezier(const Quaterniond& q0, const Quaterniond& q1,
                                      const Quaterniond& q2, const Quaterniond& q3,
                                      float t) const
{
    // de Casteljau's construction with slerp in place of the linear blend.
    const double s = static_cast<double>(t);
    const Quaterniond a = q0.slerp(s, q1);
    const Quaterniond b = q1.slerp(s, q2);
    const Quaterniond c = q2.slerp(s, q3);
    const Quaterniond d = a.slerp(s, b);
    const Quaterniond e = b.slerp(s, c);
    return d.slerp(s, e);
}

Quaterniond QuatInterpolation::SquadControler() const
{
    return control;
}

Quaterniond QuatInterpolation::BezierControler() const
{
    return control;
}
