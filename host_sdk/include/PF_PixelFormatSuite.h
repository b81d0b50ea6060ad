#pragma once
// The pixel-format suite of Premiere Pro's After Effects door: an effect
// declares which pixel formats its software render accepts.

#include "AE_Effect.h"
#include "PrSDKTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPFPixelFormatSuite "PF Pixel Format Suite"
#define kPFPixelFormatSuiteVersion1 1

// A pixel format as a four-character code.
typedef csSDK_uint32 PrPixelFormat;

// 8 bits per channel, four channels, stored blue, green, red, alpha ('bgra').
#define kPrPixelFormat_BGRA8 ((PrPixelFormat)0x62677261)

typedef struct PF_PixelFormatSuite1 {
    // Empties the effect's list of accepted formats.
    PF_Err (*ClearSupportedPixelFormats)(PF_ProgPtr effect_ref);
    // Appends one format to the effect's list.
    PF_Err (*AddSupportedPixelFormat)(PF_ProgPtr effect_ref, PrPixelFormat pixelFormat);
} PF_PixelFormatSuite1;

#ifdef __cplusplus
}
#endif
