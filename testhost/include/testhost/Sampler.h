#pragma once
// The host's sub-pixel sampler (see Host.h for its edge behaviour).

#include "AE_Effect.h"

namespace testhost {

PF_Err SubpixelSample(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params, PF_Pixel* dst);

}  // namespace testhost
