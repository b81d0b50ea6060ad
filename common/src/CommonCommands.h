#pragma once
// Commands that every effect of the suite answers the same way.

#include "AE_Effect.h"

// About: "<name> v1.0\r<description>" into out_data->return_msg.
PF_Err About(PF_InData* in_data, PF_OutData* out_data);

// Global setdown: disposes of the global record's handle, if any.
PF_Err GlobalSetdown(PF_InData* in_data);

// Allocates, locks and clears the global drag record and stores its handle
// in out_data->global_data; a host that refuses the handle leaves the effect
// without a record (no drag then), which is not an error. A handle suite
// that could not allocate, lock or later dispose of the record throws
// PF_Err_BAD_CALLBACK_PARAM before anything is allocated.
void AllocateGlobalDragState(PF_InData* in_data, PF_OutData* out_data);

// Parameter declarations. Each clears a record, names it, fills it and hands
// it to the host; a refusal is thrown as the host's error code.
void AddFixedSliderParam(PF_InData* in_data, const char* name, A_long id, double validMin, double validMax,
                         double sliderMin, double sliderMax, double dflt, A_short precision);
void AddAngleParam(PF_InData* in_data, const char* name, A_long id, double dflt);
// A floating-point slider: ranges and default in single precision, value
// equal to the default, curve tolerance 0.05, no exponent, no flags.
void AddFloatSliderParam(PF_InData* in_data, const char* name, A_long id, float validMin, float validMax,
                         float sliderMin, float sliderMax, float dflt, A_short precision);

// "Yaw", "Pitch" and "Roll": angles of default 0 with the ids firstId,
// firstId + 1 and firstId + 2.
void AddYawPitchRollParams(PF_InData* in_data, A_long firstId);
// "Smooth transition": the weight of the keyframe smoothing, 0 to 100,
// default 0, one decimal place.
void AddSmoothTransitionParam(PF_InData* in_data, A_long id);

// Asks for clicks and drags in the composition and layer windows (custom UI
// with no widgets); answers the host's result.
PF_Err RegisterDragUi(PF_InData* in_data);

// An angle parameter in degrees, read through single precision as the host
// stores it: the 16.16 value becomes a float, is scaled by 2^-16 and widened.
double AngleParamDegrees(const PF_ParamDef* param);

// The general-perspective parameter of a reframed view: the "FOV" percent
// value / 100 in single precision, held within 0.05..0.95.
double PerspectiveParameter(const PF_ParamDef* fovParam);

// An integer as a 16.16 value (a 16-bit left shift).
inline PF_Fixed FixedFromInt(A_long v) { return static_cast<PF_Fixed>(static_cast<uint32_t>(v) << 16); }

// Rounds v·65536 half away from zero to a 16.16 value. Values beyond the
// 32-bit range saturate (and NaN gives 0) instead of overflowing.
PF_Fixed RoundToFixed(double v);
