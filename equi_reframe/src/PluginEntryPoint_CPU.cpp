// Entry point of equi_reframe, the Premiere Pro form of the reframe effect:
// a flat general-perspective view ("FOV", "Yaw", "Pitch", "Roll") of an
// equirectangular layer, its rotation smoothed between keyframes by "Smooth
// transition"; click and drag on the layer turns the view.

#include <memory>

#include "AE_Effect.h"
#include "CommonCommands.h"
#include "EntryGuard.h"
#include "EventHandling.h"
#include "PremiereEffect.h"

#include <geometry/EquiRemaper.h>
#include <geometry/ProjectionAzimutal.h>
#include <geometry/ProjectionEqui.h>

namespace {

// Parameter indices; 0 is the input layer.
enum { kParamInput = 0, kParamFov, kParamYaw, kParamPitch, kParamRoll, kParamSmooth, kParamCount };
// Parameter ids, stored with the user's project and read back through the
// host's keyframe interface.
enum { kIdFov = 1, kIdYaw = 2, kIdPitch = 3, kIdRoll = 4, kIdSmooth = 5 };
static_assert(+kIdYaw == +kParamYaw && +kIdRoll == +kParamRoll, "the angles' ids are their indices");

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data)
{
    if (!in_data || !out_data) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    AddFixedSliderParam(in_data, "FOV", kIdFov, 0, 100, 0, 100, 50, 1);
    AddYawPitchRollParams(in_data, kIdYaw);
    AddSmoothTransitionParam(in_data, kIdSmooth);
    // Clicks and drags in the composition and layer windows turn the view.
    const PF_Err err = RegisterDragUi(in_data);
    out_data->num_params = kParamCount;
    return err;
}

// A general-perspective view of the equirectangular source, its parameter
// FOV percent / 100 held within 0.05..0.95.
std::unique_ptr<EquiRemaper> MakeRemapper(PF_ParamDef* params[])
{
    return std::make_unique<EquiRemaper>(new ProjectionAzimutal(PerspectiveParameter(params[kParamFov])),
                                         new ProjectionEqui());
}

// Unlike the GPU path, the software render keeps the first key time even
// when the angles there equal those at the next key.
const PremiereEffect kEffect = {
    ParamsSetup,
    {kParamCount, {kIdYaw, kIdPitch, kIdRoll}, kParamSmooth, false, PixelMapping::Reframing, MakeRemapper},
    true};

}  // namespace

// Clicks and drags read and write Yaw, Pitch and Roll at indices 2 to 4 and
// count only on the layer.
const DragVariant g_dragVariant = {kParamYaw, kParamPitch, kParamRoll, true};

EQUI_PLUGIN_ENTRY PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                        PF_LayerDef* output, void* extra)
{
    return RunGuarded(
        [&] { return DispatchPremiereEffect(kEffect, cmd, in_data, out_data, params, output, extra); });
}
