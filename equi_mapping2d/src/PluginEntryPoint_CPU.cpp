// Entry point of equi_mapping2d: places a flat layer (a title, a logo) into
// an equirectangular frame as a rectilinear view "FOV" degrees wide, turned
// by Yaw, Pitch and Roll smoothed between keyframes; transparent elsewhere.
// It has no click and drag: it answers no event.

#include <algorithm>
#include <memory>

#include "AE_Effect.h"
#include "CommonCommands.h"
#include "EntryGuard.h"
#include "EventHandling.h"
#include "PremiereEffect.h"

#include <geometry/EquiRemaper.h>
#include <geometry/ProjectionEqui.h>
#include <geometry/ProjectionPlanar.h>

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
    AddFixedSliderParam(in_data, "FOV", kIdFov, 0, 180, 0, 180, 80, 1);
    AddYawPitchRollParams(in_data, kIdYaw);
    AddSmoothTransitionParam(in_data, kIdSmooth);
    out_data->num_params = kParamCount;
    return PF_Err_NONE;
}

// The layer's full field of view in units of 180 degrees: FOV / 180 in
// single precision, held within 0..0.99 (at most 178.2 degrees).
double RectilinearParameter(const PF_ParamDef* fovParam)
{
    const float fov = static_cast<float>(fovParam->u.fd.value) * (1.0f / 65536.0f) / 180.0f;
    return std::max(0.0, std::min(0.99, static_cast<double>(fov)));
}

// Every output pixel is a direction of the equirectangular frame, looked up
// in the flat layer as a rectilinear view.
std::unique_ptr<EquiRemaper> MakeRemapper(PF_ParamDef* params[])
{
    return std::make_unique<EquiRemaper>(new ProjectionEqui(),
                                         new ProjectionPlanar(RectilinearParameter(params[kParamFov])));
}

// Events are not answered: clicks and drags do not turn the sphere.
const PremiereEffect kEffect = {
    ParamsSetup,
    {kParamCount, {kIdYaw, kIdPitch, kIdRoll}, kParamSmooth, true, PixelMapping::Mapping2D, MakeRemapper},
    false};

}  // namespace

// The click and drag code is linked in with the shared door but never runs
// here, since no event reaches it.
const DragVariant g_dragVariant = {kParamYaw, kParamPitch, kParamRoll, false};

EQUI_PLUGIN_ENTRY PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                        PF_LayerDef* output, void* extra)
{
    return RunGuarded(
        [&] { return DispatchPremiereEffect(kEffect, cmd, in_data, out_data, params, output, extra); });
}
