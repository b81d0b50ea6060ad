#pragma once
// The rotation of one software render of a Premiere Pro effect
// (equi_horizon, equi_mapping2d, equi_reframe) at the render's time.

#include <vector>

#include <Eigen/Geometry>

#include "AE_Effect.h"

// angleIds: the parameter ids of Yaw, Pitch and Roll, in that order; they are
// also the angles' indices in `params`. smoothIndex: the index of "Smooth
// transition" in `params`. dropIdenticalFirstKey: whether the earliest key
// time is dropped when the angles at the first two key times are equal.
//
// In Premiere Pro the angles and their keyframes are read from the effect's
// node (found by the runtime instance identifier the utility suite gives)
// and smoothed between keys; the nodes and the four Premiere suites acquired
// are released before returning. In a host without the Premiere suites, or
// when the effect's node is not found, the rotation is that of the current
// angle values in `params`.
Eigen::Quaterniond SoftwareRenderRotation(PF_InData* in_data, PF_ParamDef* params[], const std::vector<int>& angleIds,
                                          int smoothIndex, bool dropIdenticalFirstKey);
