#pragma once
// Global setup shared by the Premiere Pro effects (equi_horizon,
// equi_mapping2d, equi_reframe): the global drag record, version and flags,
// and, in Premiere Pro, the one pixel format their software render accepts.

#include "AE_Effect.h"

// Throws PF_Err_BAD_CALLBACK_PARAM without a basic suite or handle suite,
// and 13 (with the display-error flag and a message in out_data) when
// Premiere Pro does not supply the pixel-format suite; the version, flags and
// global record are in place by then.
PF_Err PremiereGlobalSetup(PF_InData* in_data, PF_OutData* out_data);
