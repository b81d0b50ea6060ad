#pragma once
// The effect's global record, kept in a host handle from global setup to
// global setdown. The click of a drag stores the starting rotation here and
// every drag step reads it back. Same layout in every effect of the suite.

#include <Eigen/Core>

#include "A.h"

struct GlobalDragState {
    double dragRoll;   // degrees last written by a drag step
    double dragPitch;
    double dragYaw;
    Eigen::Matrix3d clickRotation;  // rotation of Yaw/Pitch/Roll when the drag began
    A_long clickOffsetV;  // click offset from the layer's top-left corner, window pixels
    A_long clickOffsetH;
};

// The handle is allocated larger than the record; the rest stays zero.
constexpr A_HandleSize kGlobalDragStateHandleSize = 208;
static_assert(sizeof(GlobalDragState) <= kGlobalDragStateHandleSize, "global record must fit its handle");
