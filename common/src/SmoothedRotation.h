#pragma once
// The rotation of a Premiere Pro effect's frame at a time, smoothed between
// the keyframes of its Yaw, Pitch and Roll. Every render, software or GPU,
// calls this one function with the choices of its road.
//
// On a key, before the first key, after the last, and without keyframes the
// rotation is that of the host's angle values at the time. Strictly between
// two keys, "Smooth transition" blends the slerp between the neighbouring
// keys (0) with a squad spline through the keys around them (100); the first
// span is eased in and the last eased out (a lone span both). A span over which an angle turns
// by 180 degrees or more is cut into shorter spans, each a plain slerp (no
// easing, no blend), so the turn follows the keyed direction.

#include <vector>

#include <Eigen/Geometry>

#include "KeyframeManager.h"
#include "PrSDKTypes.h"

struct SmoothingOptions {
    // Drops the earliest key time (normally the time 0 that the key listing
    // adds) when the angles there equal those at the next key time.
    bool dropIdenticalFirstKey = true;
    // Normalises the squad's spline control points after computing them.
    bool normaliseSplineControls = false;
};

// The declared range of "Smooth transition".
constexpr float kSmoothTransitionMin = 0.0f;
constexpr float kSmoothTransitionMax = 100.0f;

// "Smooth transition" as the smoothing uses it. A host may hand any double
// (a keyed value, a damaged project): a value that is not finite counts as
// the minimum, a finite one is held to the declared range, so the blend
// never extrapolates past the spline or turns into no rotation at all.
double HeldSmoothTransition(double smooth);

// ids: the parameter ids of Yaw, Pitch and Roll, in that order. T: the time
// in ticks. smooth: "Smooth transition", 0 to 100 (held, see above).
Eigen::Quaterniond SmoothedRotation(KeyframeManager& km, const std::vector<int>& ids, PrTime T, double smooth,
                                    const SmoothingOptions& options);
