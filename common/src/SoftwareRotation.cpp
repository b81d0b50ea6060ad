#include "SoftwareRotation.h"

#include <geometry/QuatInterpolation.h>

#include "CommonCommands.h"

Eigen::Quaterniond SoftwareRenderRotation(PF_InData*, PF_ParamDef* params[], const std::vector<int>& angleIds, int,
                                          bool)
{
    // Placeholder until the keyframe smoothing lands: the current values.
    std::vector<double> angles;
    for (int id : angleIds) angles.push_back(AngleParamDegrees(params[id]));
    return QuatInterpolation().QuatFromEulerAngle(angles).normalized();
}
