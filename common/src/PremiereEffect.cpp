/*
 * Routes each host command to a shared handler or to the effect's own parameter setup and render
 * functions; events reach the shared event handler only when the effect answers them, and unlisted
 * commands return no error.
 */
#include "PremiereEffect.h"

#include "CommonCommands.h"
#include "EventHandling.h"
#include "PremiereGlobalSetup.h"

PF_Err DispatchPremiereEffect(const PremiereEffect& effect, PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                              PF_ParamDef* params[], PF_LayerDef* output, void* extra)
{
    switch (cmd) {
    case PF_Cmd_ABOUT: return About(in_data, out_data);
    case PF_Cmd_GLOBAL_SETUP: return PremiereGlobalSetup(in_data, out_data);
    case PF_Cmd_GLOBAL_SETDOWN: return GlobalSetdown(in_data);
    case PF_Cmd_PARAMS_SETUP: return effect.paramsSetup(in_data, out_data);
    // The effect's own render function is passed through for the shared render path to call.
    case PF_Cmd_RENDER: return RenderPremiereEffect(in_data, out_data, params, output, effect.render);
    case PF_Cmd_EVENT:
        if (!effect.answersEvents) return PF_Err_NONE;
        return HandleEvent(in_data, out_data, params, output, static_cast<PF_EventExtra*>(extra));
    default: return PF_Err_NONE;  // every other command needs no action
    }
}
