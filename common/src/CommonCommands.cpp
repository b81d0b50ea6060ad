/*
 * Shared effect commands and parameter helpers. About fills the host's message,
 * AllocateGlobalDragState makes a zeroed, locked global record, and GlobalSetdown disposes of that
 * record. The Add*Param helpers build a cleared record with NewParam, fill in one parameter kind,
 * and append it through the host's add_param, so the order of calls is the order of the
 * parameters. Each host callback is checked with RequireHostFunctions before it is used, and
 * failures are thrown as PF_Err. Values move between doubles and 16.16 fixed point through
 * RoundToFixed and the two readers at the end.
 */
#include "CommonCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "AEGP_SuiteHandler.h"
#include "EffectStrings.h"
#include "GlobalDragState.h"
#include "HostFunctions.h"
#include "SmoothedRotation.h"

namespace {
// Shown by About as "v1.0".
enum { kMajorVersion = 1, kMinorVersion = 0 };
// How closely the host's slider curve follows the value.
constexpr float kCurveTolerance = 0.05f;

// Throws PF_Err_BAD_CALLBACK_PARAM instead of returning an error, so callers never reach the suite
// handler with a null basic suite.
void RequireBasicSuite(const PF_InData* in_data)
{
    if (!in_data || !in_data->pica_basicP) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
}

void AddParam(PF_InData* in_data, PF_ParamDef& def)
{
    RequireHostFunctions(in_data->inter.add_param);
    // Index -1 is passed for every parameter. A nonzero result from the host is thrown as the
    // PF_Err itself.
    const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
    if (err) throw err;
}

void CopyName(PF_InData* in_data, PF_ParamDef& def, const char* name)
{
    // utils is checked before its ansi.strcpy member is read.
    if (!in_data->utils) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    RequireHostFunctions(in_data->utils->ansi.strcpy);
    in_data->utils->ansi.strcpy(def.name, name);
}

// A cleared parameter record with its name, type and id; every other field
// starts at zero.
PF_ParamDef NewParam(PF_InData* in_data, const char* name, PF_ParamType type, A_long id)
{
    // Clearing the whole record also zeroes the union, so a helper only sets the fields its
    // parameter kind needs.
    PF_ParamDef def;
    std::memset(&def, 0, sizeof(def));
    CopyName(in_data, def, name);
    def.param_type = type;
    def.uu.id = id;
    return def;
}
}  // namespace

PF_Err About(PF_InData* in_data, PF_OutData* out_data)
{
    RequireBasicSuite(in_data);
    if (!out_data) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const PF_ANSICallbacksSuite1* ansi = suites.ANSICallbacksSuite1();
    RequireHostFunctions(ansi->sprintf);
    // The message reads as name, " v1.0", a carriage return, then the description.
    ansi->sprintf(out_data->return_msg, "%s v%d.%d\r%s", GetStringPtr(kStrPosName), kMajorVersion, kMinorVersion,
                  GetStringPtr(kStrPosDescription));
    return PF_Err_NONE;
}

PF_Err GlobalSetdown(PF_InData* in_data)
{
    RequireBasicSuite(in_data);
    // With no global record there is nothing to release, and the call still succeeds.
    if (in_data->global_data) {
        AEGP_SuiteHandler suites(in_data->pica_basicP);
        const PF_HandleSuite2* handles = suites.HandleSuite2();
        RequireHostFunctions(handles->host_dispose_handle);
        // The record stays locked for its whole life; it is disposed of locked.
        handles->host_dispose_handle(in_data->global_data);
    }
    return PF_Err_NONE;
}

void AllocateGlobalDragState(PF_InData* in_data, PF_OutData* out_data)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const PF_HandleSuite2* handles = suites.HandleSuite2();
    // A record the host could never take back is not made at all.
    RequireHostFunctions(handles->host_new_handle, handles->host_lock_handle, handles->host_dispose_handle);
    // If the allocation fails, global_data is left as it was and no error is reported.
    PF_Handle handle = handles->host_new_handle(kGlobalDragStateHandleSize);
    if (!handle) return;
    void* record = handles->host_lock_handle(handle);
    // The handle is stored even when the lock returns null; the record is then left uncleared.
    out_data->global_data = handle;
    if (record) std::memset(record, 0, kGlobalDragStateHandleSize);
}

void AddFixedSliderParam(PF_InData* in_data, const char* name, A_long id, double validMin, double validMax,
                         double sliderMin, double sliderMax, double dflt, A_short precision)
{
    PF_ParamDef def = NewParam(in_data, name, PF_Param_FIX_SLIDER, id);
    // Bounds and default are given in units and rounded to 16.16; for example a default of 50
    // becomes 3276800.
    def.u.fd.valid_min = RoundToFixed(validMin);
    def.u.fd.valid_max = RoundToFixed(validMax);
    def.u.fd.slider_min = RoundToFixed(sliderMin);
    def.u.fd.slider_max = RoundToFixed(sliderMax);
    // The current value starts equal to the default.
    def.u.fd.value = def.u.fd.dephault = RoundToFixed(dflt);
    def.u.fd.precision = precision;
    def.u.fd.display_flags = 0;
    AddParam(in_data, def);
}

void AddAngleParam(PF_InData* in_data, const char* name, A_long id, double dflt)
{
    PF_ParamDef def = NewParam(in_data, name, PF_Param_ANGLE, id);
    def.u.ad.value = def.u.ad.dephault = RoundToFixed(dflt);
    AddParam(in_data, def);
}

void AddFloatSliderParam(PF_InData* in_data, const char* name, A_long id, float validMin, float validMax,
                         float sliderMin, float sliderMax, float dflt, A_short precision)
{
    PF_ParamDef def = NewParam(in_data, name, PF_Param_FLOAT_SLIDER, id);
    PF_FloatSliderDef& fs = def.u.fs_d;
    fs.valid_min = validMin;
    fs.valid_max = validMax;
    fs.slider_min = sliderMin;
    fs.slider_max = sliderMax;
    fs.dephault = dflt;
    fs.value = dflt;
    fs.precision = precision;
    fs.display_flags = 0;
    fs.fs_flags = 0;
    fs.curve_tolerance = kCurveTolerance;
    fs.useExponent = false;
    AddParam(in_data, def);
}

// The three angles take consecutive ids firstId, firstId + 1 and firstId + 2, each with a default
// of 0 degrees.
void AddYawPitchRollParams(PF_InData* in_data, A_long firstId)
{
    AddAngleParam(in_data, "Yaw", firstId, 0);
    AddAngleParam(in_data, "Pitch", firstId + 1, 0);
    AddAngleParam(in_data, "Roll", firstId + 2, 0);
}

void AddSmoothTransitionParam(PF_InData* in_data, A_long id)
{
    // The valid range and the slider range are the same. The default is 0, shown with one decimal.
    AddFloatSliderParam(in_data, "Smooth transition", id, kSmoothTransitionMin, kSmoothTransitionMax,
                        kSmoothTransitionMin, kSmoothTransitionMax, 0, 1);
}

PF_Err RegisterDragUi(PF_InData* in_data)
{
    PF_CustomUIInfo info;
    std::memset(&info, 0, sizeof(info));
    // Custom UI events are asked for in both the composition and the layer window.
    info.events = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER;
    RequireHostFunctions(in_data->inter.register_ui);
    return in_data->inter.register_ui(in_data->effect_ref, &info);
}

double AngleParamDegrees(const PF_ParamDef* param)
{
    // Converts 16.16 to degrees through a float; for example 1966080 becomes 30.0. Above 256
    // degrees the value no longer fits the float's 24-bit mantissa and may round.
    return static_cast<double>(static_cast<float>(param->u.ad.value) * (1.0f / 65536.0f));
}

double PerspectiveParameter(const PF_ParamDef* fovParam)
{
    // The slider value is divided by 100 and clamped to [0.05, 0.95]. For example 50 gives 0.5,
    // 120 gives 0.95, and 2 gives 0.05.
    const float fov = static_cast<float>(fovParam->u.fd.value) * (1.0f / 65536.0f) / 100.0f;
    return std::max(0.05, std::min(0.95, static_cast<double>(fov)));
}

PF_Fixed RoundToFixed(double v)
{
    // Rounds half away from zero before the cast. For example 0.3 gives 19660.8, then 19661.3,
    // then 19661, and -0.00001 gives -1. NaN becomes 0, and values past either end, including
    // infinities, saturate to the PF_Fixed limits.
    const double scaled = v * 65536.0;
    if (std::isnan(scaled)) return 0;
    const double rounded = scaled >= 0 ? scaled + 0.5 : scaled - 0.5;
    if (rounded >= 2147483647.0) return std::numeric_limits<PF_Fixed>::max();
    if (rounded <= -2147483648.0) return std::numeric_limits<PF_Fixed>::min();
    return static_cast<PF_Fixed>(rounded);  // truncation toward zero
}
