#pragma once

#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

// Quaternion interpolation toolbox: slerp, nlerp, squad with its spline
// control points, quaternion log and exp, Bezier curves of rotations.
// Every operation depends on its arguments only. The parameter t is a
// single-precision float; the operations marked "single precision" carry
// single-precision accuracy although they return doubles.
class QuatInterpolation {
public:
    EIGEN_MAKE_ALIGNED_OPERATOR_NEW

    QuatInterpolation();
    ~QuatInterpolation();

    // Rotation of {yaw, pitch, roll} in DEGREES (exactly three values are
    // read): (qZ(roll)*qY(pitch))*qX(yaw), yaw about X, pitch about Y, roll
    // about Z.
    Eigen::Quaterniond QuatFromEulerAngle(std::vector<double> v) const;

    // Eigen's slerp of a towards b at t (shorter arc, not normalised).
    Eigen::Quaterniond Slerp(Eigen::Quaterniond& a, Eigen::Quaterniond& b, float t) const;
    // Squad control point of key q1 between its neighbours q0 and q2.
    Eigen::Quaterniond Spline(const Eigen::Quaterniond& q0, const Eigen::Quaterniond& q1,
                              const Eigen::Quaterniond& q2) const;
    // Squad from q1 to q2 with control points a and b, without sign flips.
    Eigen::Quaterniond SquadNoInvert(const Eigen::Quaterniond& q1, const Eigen::Quaterniond& a,
                                     const Eigen::Quaterniond& b, const Eigen::Quaterniond& q2,
                                     const float& t) const;

    // Slerp without a sign flip (a negative dot product takes the longer
    // arc); single precision.
    Eigen::Quaterniond SlerpNoInvert(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b,
                                     float t) const;
    // Normalised linear blend without a sign flip.
    Eigen::Quaterniond NlerpNoInvert(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b,
                                     const float& t) const;
    // Normalised linear blend along the shorter arc: NEGATES the caller's b
    // in place when a.b < 0.
    Eigen::Quaterniond Nlerp(Eigen::Quaterniond& a, Eigen::Quaterniond& b, float t) const;
    // Squad built on Eigen's slerp.
    Eigen::Quaterniond Squad(Eigen::Quaterniond& q1, Eigen::Quaterniond& a, Eigen::Quaterniond& b,
                             Eigen::Quaterniond& q2, float t) const;
    // Logarithm of a unit quaternion (scalar part 0); single precision.
    Eigen::Quaterniond QuatLog(const Eigen::Quaterniond& q) const;
    // Exponential of a pure quaternion (the scalar part is ignored); single
    // precision.
    Eigen::Quaterniond QuatExp(const Eigen::Quaterniond& q) const;
    // Normalised p + q.
    Eigen::Quaterniond Bisect(const Eigen::Quaterniond& p, const Eigen::Quaterniond& q) const;
    // 2*(p*q)*q - p.
    Eigen::Quaterniond DoubleArc(const Eigen::Quaterniond& p, const Eigen::Quaterniond& q) const;
    // Cubic Bezier of rotations by de Casteljau's construction on slerp.
    Eigen::Quaterniond Bezier(const Eigen::Quaterniond& q0, const Eigen::Quaterniond& q1,
                              const Eigen::Quaterniond& q2, const Eigen::Quaterniond& q3,
                              float t) const;
    // Copies of `control`.
    Eigen::Quaterniond SquadControler() const;
    Eigen::Quaterniond BezierControler() const;

    Eigen::Quaterniond control;  // identity; no operation sets it
};
