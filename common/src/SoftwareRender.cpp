/*
 * Runs the CPU render of the Premiere Pro effects. It checks the host arguments and finds the
 * rotation at the render time as Euler angles. Then it builds and turns the effect's remapper and
 * has the host's 8-bit iteration call one Renderer routine per pixel of the output extent. The
 * Renderer lives on IterateSoftwareRender's stack and goes to the host as refcon. The remapper is
 * owned by RenderPremiereEffect, so both stay alive until iterate returns.
 */
#include "SoftwareRender.h"

#include <cstring>

#include <Eigen/Geometry>

#include <geometry/EquiRemaper.h>

#include "AEGP_SuiteHandler.h"
#include "AE_EffectCB.h"
#include "CommonCommands.h"
#include "HostFunctions.h"
#include "Renderer.h"
#include "SoftwareRotation.h"

bool CheckRenderArguments(PF_InData* in_data, PF_ParamDef* params[], int paramCount, PF_LayerDef* output)
{
    if (!in_data || !in_data->pica_basicP) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    if (!params || !output || !in_data->utils || !in_data->utils->subpixel_sample)
        throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    for (int i = 0; i < paramCount; ++i) {
        if (!params[i]) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    }
    const PF_LayerDef* input = &params[0]->u.ld;
    // The sizes are checked before the data pointers, so an empty layer with null data returns
    // quietly instead of throwing.
    if (input->width <= 0 || input->height <= 0 || output->width <= 0 || output->height <= 0)
        return false;  // nothing to sample from or nothing to draw
    if (!input->data || !output->data) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    return true;
}

PF_Err IterateSoftwareRender(PF_InData* in_data, PF_OutData* out_data, PF_LayerDef* input, PF_LayerDef* output,
                             EquiRemaper& remapper, const Eigen::Vector3d& euler, PixelMapping mapping)
{
    Renderer renderer;
    renderer.remapper = &remapper;
    // out_data may be null here; the origin then reads as 0.
    renderer.originH = out_data ? out_data->origin.h : 0;
    renderer.originV = out_data ? out_data->origin.v : 0;
    renderer.inDataWidth = in_data->width;
    renderer.outputWidth = output->width;
    renderer.inDataHeight = in_data->height;
    renderer.outputHeight = output->height;
    renderer.inputHeight = input->height;
    renderer.inputWidth = input->width;
    // The Euler vector is in reverse order to the Renderer's fields: its last entry is the yaw and
    // its first the roll.
    renderer.yaw = euler[2];
    renderer.pitch = euler[1];
    renderer.roll = euler[0];
    // The remapper is turned before the crop and the iteration, because the per-pixel routines
    // only call remap on it.
    remapper.setYPR(renderer.yaw, renderer.pitch, renderer.roll);
    // The per-pixel routines only read the remapper, so the crop is set once here.
    if (mapping == PixelMapping::Reframing) Renderer::SetAspectCrop(remapper, output->width, output->height);
    renderer.inData = in_data;
    renderer.input = input;
    renderer.output = output;
    renderer.outData = out_data;
    // Zeroing the whole sampling block leaves every field except src at 0.
    std::memset(&renderer.sampPB, 0, sizeof(renderer.sampPB));
    renderer.sampPB.src = input;

    // Reframing is the default, so any mapping other than Horizon or Mapping2D gets the reframing
    // routine.
    PF_IteratePixel8Func routine = Renderer::cb_ApplyReframing;
    if (mapping == PixelMapping::Horizon) routine = Renderer::cb_ApplyHorizon;
    if (mapping == PixelMapping::Mapping2D) routine = Renderer::cb_Apply2DMapping;

    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const PF_Iterate8Suite1* iterate8 = suites.Iterate8Suite1();
    RequireHostFunctions(iterate8->iterate);
    const PF_LRect& area = output->extent_hint;
    // The progress range runs from 0 to the extent's height in rows. Only pixels inside the
    // output's extent hint are visited; the rest of output keeps whatever it held.
    return iterate8->iterate(in_data, 0, area.bottom - area.top, input, &area, &renderer, routine, output);
}

PF_Err RenderPremiereEffect(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                            const PremiereRenderSpec& spec)
{
    if (!CheckRenderArguments(in_data, params, spec.paramCount, output)) return PF_Err_NONE;
    PF_LayerDef* input = &params[0]->u.ld;

    const Eigen::Quaterniond q = SoftwareRenderRotation(in_data, params, spec.angleIds, spec.smoothIndex,
                                                        spec.dropIdenticalFirstKey);
    // R = Rz(e0)·Ry(e1)·Rx(e2): e2 is the yaw, e1 the pitch, e0 the roll.
    const Eigen::Vector3d euler = q.toRotationMatrix().eulerAngles(2, 1, 0);
    // Each render builds a fresh remapper from the current parameters. The unique_ptr owns it
    // until this function returns, after the iteration has finished.
    const std::unique_ptr<EquiRemaper> remapper = spec.makeRemapper(params);
    return IterateSoftwareRender(in_data, out_data, input, output, *remapper, euler, spec.mapping);
}
