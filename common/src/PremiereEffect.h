#pragma once
// The command door shared by the Premiere Pro effects (equi_horizon,
// equi_mapping2d, equi_reframe): About, the shared global setup, global
// setdown, the effect's own parameters and software render, and click and
// drag for the effects that answer events. Every other command answers 0 and
// touches nothing.

#include "AE_Effect.h"
#include "SoftwareRender.h"

struct PremiereEffect {
    PF_Err (*paramsSetup)(PF_InData* in_data, PF_OutData* out_data);
    PremiereRenderSpec render;
    bool answersEvents;  // clicks and drags turn the sphere
};

PF_Err DispatchPremiereEffect(const PremiereEffect& effect, PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                              PF_ParamDef* params[], PF_LayerDef* output, void* extra);
