// Entry point of equi_reframe_ae: a flat perspective view ("FOV", "Yaw",
// "Pitch", "Roll") of an equirectangular layer, rendered with OpenCL when
// global setup found a GPU, else through the host's 8-bit per-pixel
// iteration.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <Eigen/Geometry>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "CommonCommands.h"
#include "EntryGuard.h"
#include "EventHandling.h"
#include "GPUContextAE.h"
#include "SoftwareRender.h"

#include <geometry/EquiRemaper.h>
#include <geometry/ProjectionAzimutal.h>
#include <geometry/ProjectionEqui.h>
#include <geometry/QuatInterpolation.h>

namespace {

// Parameter indices; 0 is the input layer.
enum { kParamInput = 0, kParamFov, kParamYaw, kParamPitch, kParamRoll, kParamCount };
// Parameter ids, stored with the user's project.
enum { kIdFov = 1, kIdYaw = 2, kIdPitch = 3, kIdRoll = 4 };

constexpr A_u_long kVersion = 0x80001;  // 1.0, development stage, build 1
constexpr A_long kOutFlags = PF_OutFlag_USE_OUTPUT_EXTENT | PF_OutFlag_PIX_INDEPENDENT | PF_OutFlag_CUSTOM_UI |
                             PF_OutFlag_DEEP_COLOR_AWARE;
constexpr A_long kOutFlags2 = PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG;
static_assert(kOutFlags == 0x02008440, "reported output flags");

PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*)
{
    if (!in_data || !in_data->pica_basicP) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    if (!out_data) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    // Without a GPU every render takes the CPU road.
    GPUContext.InitGPU();
    if (GPUContext.gpuAvailable) GPUContext.initKernelEquiReframe(cl::KernelEquiReframe::BUFFER_4U8);
    AllocateGlobalDragState(in_data, out_data);
    out_data->my_version = kVersion;
    out_data->out_flags = kOutFlags;
    out_data->out_flags2 = kOutFlags2;
    return PF_Err_NONE;
}

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*)
{
    if (!in_data || !out_data) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    AddFixedSliderParam(in_data, "FOV", kIdFov, 0, 100, 0, 100, 50, 1);
    AddYawPitchRollParams(in_data, kIdYaw);
    // Clicks and drags in the composition and layer windows turn the sphere.
    const PF_Err err = RegisterDragUi(in_data);
    out_data->num_params = kParamCount;
    return err;
}

PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output)
{
    if (!CheckRenderArguments(in_data, params, kParamCount, output)) return PF_Err_NONE;
    PF_LayerDef* input = &params[kParamInput]->u.ld;

    const double yawDeg = AngleParamDegrees(params[kParamYaw]);
    const double pitchDeg = AngleParamDegrees(params[kParamPitch]);
    const double rollDeg = AngleParamDegrees(params[kParamRoll]);
    QuatInterpolation quats;
    const Eigen::Quaterniond q = quats.QuatFromEulerAngle({yawDeg, pitchDeg, rollDeg});
    const Eigen::Matrix3d rotation = q.toRotationMatrix();
    // R = Rz(e0)·Ry(e1)·Rx(e2): e2 is the yaw, e1 the pitch, e0 the roll.
    const Eigen::Vector3d e = rotation.eulerAngles(2, 1, 0);
    const double p = PerspectiveParameter(params[kParamFov]);

    // The host serialises the renders of this effect, so two GPU renders
    // never bind or enqueue on the shared kernel and queue at once.
    if (GPUContext.gpuAvailable && GPUContext.reframeKernel)
        return RenderReframeOnGpu(GPUContext, in_data, input, output, rotation, p);

    // View in general perspective over the equirectangular source; the
    // remapper owns and deletes both projections.
    EquiRemaper remapper(new ProjectionAzimutal(p), new ProjectionEqui());
    return IterateSoftwareRender(in_data, out_data, input, output, remapper, e, PixelMapping::Reframing);
}

PF_Err Dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                PF_LayerDef* output, void* extra)
{
    switch (cmd) {
    case PF_Cmd_ABOUT: return About(in_data, out_data);
    case PF_Cmd_GLOBAL_SETUP: return GlobalSetup(in_data, out_data, params, output);
    case PF_Cmd_GLOBAL_SETDOWN: return GlobalSetdown(in_data);
    case PF_Cmd_PARAMS_SETUP: return ParamsSetup(in_data, out_data, params, output);
    case PF_Cmd_RENDER: return Render(in_data, out_data, params, output);
    case PF_Cmd_EVENT: return HandleEvent(in_data, out_data, params, output, static_cast<PF_EventExtra*>(extra));
    default: return PF_Err_NONE;  // every other command needs no action
    }
}

}  // namespace

// Clicks and drags read and write Yaw, Pitch and Roll at indices 2 to 4 and
// count only on the layer.
const DragVariant g_dragVariant = {kParamYaw, kParamPitch, kParamRoll, true};

EQUI_PLUGIN_ENTRY PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                 PF_LayerDef* output, void* extra)
{
    return RunGuarded([&] { return Dispatch(cmd, in_data, out_data, params, output, extra); });
}
