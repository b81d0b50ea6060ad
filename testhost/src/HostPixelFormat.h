#pragma once
// The pixel-format suite the test host serves when it acts as Premiere Pro.

#include "PF_PixelFormatSuite.h"

namespace testhost {

// The suite record; every call is recorded on the host behind effect_ref.
const PF_PixelFormatSuite1* PixelFormatSuite();

}  // namespace testhost
