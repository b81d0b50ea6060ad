/*
 * Works out the frame's rotation at one time from the Yaw, Pitch and Roll keys held by a
 * KeyframeManager. It lists the key times and finds the span that holds the time. That span may be
 * narrowed by split times. The answer is then one of three things: the host's current angles as a
 * quaternion, a plain slerp over a split span, or a blend from slerp to squad spline weighted by
 * the held "Smooth transition".
 */
#include "SmoothedRotation.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>

#include <geometry/QuatInterpolation.h>

using Eigen::Quaterniond;

double HeldSmoothTransition(double smooth)
{
    // NaN or an infinity gives 0, so the final blend returns the plain slerp. A finite 150 becomes
    // 100 and -5 becomes 0.
    if (!std::isfinite(smooth)) return kSmoothTransitionMin;
    return std::clamp(smooth, double(kSmoothTransitionMin), double(kSmoothTransitionMax));
}

Quaterniond SmoothedRotation(KeyframeManager& km, const std::vector<int>& ids, PrTime T, double smooth,
                             const SmoothingOptions& options)
{
    const QuatInterpolation quat;
    const long long now = T;

    // The angles at the current time, as the host interpolates them.
    const std::vector<double> cur = km.GetParam(ids, now);

    std::vector<long long> keys;
    long long L = 0, R = 0;
    bool ok = false, multi = false;
    if (km.ScanKeyframesTimeline(ids, keys)) {
        if (options.dropIdenticalFirstKey && keys.size() >= 2 && km.IsIdenticalUIValues(ids, keys[0], keys[1]))
            keys.erase(keys.begin());
        ok = km.GetLeftRightKeyframes(now, L, R, keys);
        if (ok) {
            // Split times narrow the span to the piece that holds T.
            multi = km.CheckMultipleRot(ids, L, R, keys);
            ok = km.GetLeftRightKeyframes(now, L, R, keys);
        }
    }
    // onKey is tested against the key list after the first key may have been dropped. Without a
    // span, or exactly on a key, the host's own interpolated angles stand.
    const bool onKey = km.CheckIfOnKeyframes(now, keys);
    if (!ok || onKey) return quat.QuatFromEulerAngle(cur).normalized();

    // Position in the span, in single precision throughout.
    float t = (static_cast<float>(now) - static_cast<float>(L)) / (static_cast<float>(R) - static_cast<float>(L));

    Quaterniond qa = quat.QuatFromEulerAngle(km.GetParam(ids, L));
    Quaterniond qb = quat.QuatFromEulerAngle(km.GetParam(ids, R));
    // A split span uses the raw fraction with no easing or blend. For example, now 30 between L 20
    // and R 60 gives t 0.25.
    if (multi) return quat.Slerp(qa, qb, t);

    std::vector<long long> outer;
    // The first two entries of outer are the key times whose angles become the spline's outer
    // points qp and qn.
    km.GetIntermediateQuatTime(L, R, keys, outer);

    // Ease into the first span and out of the last (both for a lone span).
    if (L == keys.front()) t = static_cast<float>(QEasingCurve(QEasingCurve::InQuad).valueForProgress(t));
    // A lone span takes both eases in turn. For example, t 0.5 becomes 0.25 under InQuad and then
    // 0.4375 under OutQuad.
    if (R == keys.back()) t = static_cast<float>(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t));

    const Quaterniond qp = quat.QuatFromEulerAngle(km.GetParam(ids, outer[0]));
    const Quaterniond qn = quat.QuatFromEulerAngle(km.GetParam(ids, outer[1]));
    // Only the spline control points are built from normalised quaternions; qa and qb go
    // unnormalised into the squad and slerp, whose results are normalised afterwards.
    Quaterniond s1 = quat.Spline(qp.normalized(), qa.normalized(), qb.normalized());
    Quaterniond s2 = quat.Spline(qa.normalized(), qb.normalized(), qn.normalized());
    if (options.normaliseSplineControls) {
        s1.normalize();
        s2.normalize();
    }
    Quaterniond sq = quat.SquadNoInvert(qa, s1, s2, qb, t).normalized();
    Quaterniond lin = quat.Slerp(qa, qb, t).normalized();
    // 100 gives weight 1, the pure squad; 50 gives the rotation halfway between the linear and
    // spline results.
    const float w = static_cast<float>(HeldSmoothTransition(smooth) / 100.0);
    return quat.Slerp(lin, sq, w).normalized();
}
