#pragma once
// The CPU road shared by every software render: a Renderer over the
// render's remapper handed to the host's 8-bit iteration, and the whole
// software render of the Premiere Pro effects, which differ only in their
// parameters, projections and per-pixel routine.

#include <memory>
#include <vector>

#include <Eigen/Core>

#include "AE_Effect.h"

class EquiRemaper;

// Which per-pixel routine of the Renderer turns output pixels into samples.
enum class PixelMapping {
    Reframing,  // flat view of an equirectangular source, cropped to the output's aspect
    Horizon,    // equirectangular to equirectangular
    Mapping2D   // flat layer into an equirectangular frame
};

// Checks what a render reads from the host: the basic suite, the parameter
// list (paramCount entries, the layer first), the output world and the
// sampler. Throws PF_Err_BAD_CALLBACK_PARAM for anything missing; answers
// false when there is nothing to do (an empty input or output), true
// otherwise.
bool CheckRenderArguments(PF_InData* in_data, PF_ParamDef* params[], int paramCount, PF_LayerDef* output);

// Fills a Renderer over `remapper`, turns the remapper by
// R = Rz(euler[0])·Ry(euler[1])·Rx(euler[2]), crops it to the output's aspect
// for a reframing, and runs the host's iteration over the output's extent
// with the routine of `mapping`. Answers the iteration's result; throws
// PF_Err_BAD_CALLBACK_PARAM when the host has no iteration suite or the
// suite no iterate.
PF_Err IterateSoftwareRender(PF_InData* in_data, PF_OutData* out_data, PF_LayerDef* input, PF_LayerDef* output,
                             EquiRemaper& remapper, const Eigen::Vector3d& euler, PixelMapping mapping);

// What a Premiere Pro effect's software render is made of.
struct PremiereRenderSpec {
    int paramCount;             // entries of the parameter list, the layer included
    std::vector<int> angleIds;  // ids (and indices) of Yaw, Pitch and Roll
    int smoothIndex;            // index of "Smooth transition"
    bool dropIdenticalFirstKey;  // see SoftwareRenderRotation
    PixelMapping mapping;
    // The remapper of one render: output projection first, source second.
    std::unique_ptr<EquiRemaper> (*makeRemapper)(PF_ParamDef* params[]);
};

// The software render of equi_horizon, equi_mapping2d and equi_reframe: the
// rotation of the render's time, the remapper, the iteration.
PF_Err RenderPremiereEffect(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                            const PremiereRenderSpec& spec);
