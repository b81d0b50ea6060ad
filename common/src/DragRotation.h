#pragma once
// The drag step: each drag message turns the sphere so that the direction
// under the mouse at the click lies under the mouse now, and writes the new
// Yaw, Pitch and Roll, kept continuous with the current values across full
// turns. Positions on the layer are read as positions on an
// equirectangular frame.

#include <Eigen/Core>

#include "AE_Effect.h"

// Angles of the effect's parameters, value / 65536 in double (degrees).
void GetSlidersValues(PF_ParamDef* params[], double& yaw, double& pitch, double& roll);
// Writes the angles rounded half away from zero to 16.16 and marks them
// changed so that the host takes them.
void SetSlidersValues(PF_ParamDef* params[], double& yaw, double& pitch, double& roll);

void DegToRad(double& a, double& b, double& c);
void RadToDeg(double& a, double& b, double& c);

// a wrapped into [-180, 180).
double constrainAngle180_180(double a);

// Whole turns of each angle beyond its wrapped value, so that
// a == constrainAngle180_180(a) + 360·n for every a, -180 included.
void GetUINbRotations(double yaw, double pitch, double roll, double& nYaw, double& nPitch, double& nRoll);

// Chooses between the two Euler solutions of m the one nearer the current
// wrapped angles c = (roll, pitch, yaw); near gimbal lock keeps c.
void ClampYPR(double& yaw, double& pitch, double& roll, const Eigen::Matrix3d& m, const Eigen::Vector3d& c);

// Puts each new angle on the turn of the current one.
void DetectRotation(double& yaw, double& pitch, double& roll, const Eigen::Vector3d& c, double nYaw, double nPitch,
                    double nRoll);
