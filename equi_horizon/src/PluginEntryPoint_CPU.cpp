// Entry point of equi_horizon: turns a whole equirectangular frame by Yaw,
// Pitch and Roll (levelling a tilted horizon), smoothed between keyframes by
// "Smooth transition"; click and drag on the layer turns it too.

#include <memory>

#include "AE_Effect.h"
#include "CommonCommands.h"
#include "EntryGuard.h"
#include "EventHandling.h"
#include "PremiereEffect.h"

#include <geometry/EquiRemaper.h>
#include <geometry/ProjectionEqui.h>

namespace {

// Parameter indices; 0 is the input layer.
enum { kParamInput = 0, kParamYaw, kParamPitch, kParamRoll, kParamSmooth, kParamCount };
// Parameter ids, stored with the user's project and read back through the
// host's keyframe interface.
enum { kIdYaw = 1, kIdPitch = 2, kIdRoll = 3, kIdSmooth = 4 };
static_assert(+kIdYaw == +kParamYaw && +kIdRoll == +kParamRoll, "the angles' ids are their indices");

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data)
{
    if (!in_data || !out_data) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    AddYawPitchRollParams(in_data, kIdYaw);
    AddSmoothTransitionParam(in_data, kIdSmooth);
    // Clicks and drags in the composition and layer windows turn the sphere.
    const PF_Err err = RegisterDragUi(in_data);
    out_data->num_params = kParamCount;
    return err;
}

// The whole frame stays equirectangular: both sides of the remapper are.
std::unique_ptr<EquiRemaper> MakeRemapper(PF_ParamDef*[])
{
    return std::make_unique<EquiRemaper>(new ProjectionEqui(), new ProjectionEqui());
}

const PremiereEffect kEffect = {
    ParamsSetup,
    {kParamCount, {kIdYaw, kIdPitch, kIdRoll}, kParamSmooth, true, PixelMapping::Horizon, MakeRemapper},
    true};

}  // namespace

// Clicks and drags read and write Yaw, Pitch and Roll at indices 1 to 3 and
// count only on the layer.
const DragVariant g_dragVariant = {kParamYaw, kParamPitch, kParamRoll, true};

EQUI_PLUGIN_ENTRY PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                        PF_LayerDef* output, void* extra)
{
    return RunGuarded(
        [&] { return DispatchPremiereEffect(kEffect, cmd, in_data, out_data, params, output, extra); });
}
