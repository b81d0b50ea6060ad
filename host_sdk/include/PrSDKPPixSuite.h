#pragma once
// Frames of Premiere Pro ("PPix") and the two suites that describe them:
// "Premiere PPix Suite" 1 (bounds, row bytes, aspect ratio, pixel format)
// and "Premiere PPix 2 Suite" 3 (field order).

#include "PrSDKTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// A frame is opaque to the plug-in; the host hands out handles to it.
typedef struct PPix PPix;
typedef PPix** PPixHand;

// Pixel layouts by four-character code.
typedef csSDK_uint32 PrPixelFormat;
// GPU frame, four 32-bit float channels in the order blue, green, red, alpha.
#define PrPixelFormat_GPU_BGRA_4444_32f ((PrPixelFormat)0x41444340)
// GPU frame, four 16-bit half-float channels in the order blue, green, red,
// alpha: the float code with its last character in lower case.
#define PrPixelFormat_GPU_BGRA_4444_16f ((PrPixelFormat)0x61444340)
// No valid format ("badf"); what a plug-in presets before asking.
#define PrPixelFormat_Invalid ((PrPixelFormat)0x66646162)

typedef csSDK_int32 prFieldType;
#define prFieldsNone ((prFieldType)0)
#define prFieldsUpperFirst ((prFieldType)1)
#define prFieldsLowerFirst ((prFieldType)2)

#pragma pack(push, 1)
// A frame's bounds in pixels; right and bottom lie just outside it.
typedef struct {
    csSDK_int16 top;
    csSDK_int16 left;
    csSDK_int16 bottom;
    csSDK_int16 right;
} prRect;
#pragma pack(pop)

#define kPrSDKPPixSuite "Premiere PPix Suite"
#define kPrSDKPPixSuiteVersion 1

typedef struct {
    prSuiteError (*GetBounds)(PPixHand inPPixHand, prRect* outBoundingRect);
    // Bytes from the start of one row to the start of the next.
    prSuiteError (*GetRowBytes)(PPixHand inPPixHand, csSDK_int32* outRowBytes);
    prSuiteError (*GetPixelAspectRatio)(PPixHand inPPixHand, csSDK_uint32* outNumerator, csSDK_uint32* outDenominator);
    prSuiteError (*GetPixelFormat)(PPixHand inPPixHand, PrPixelFormat* outPixelFormat);
} PrSDKPPixSuite;

#define kPrSDKPPix2Suite "Premiere PPix 2 Suite"
#define kPrSDKPPix2SuiteVersion 3

typedef struct {
    prSuiteError (*GetFieldOrder)(PPixHand inPPixHand, prFieldType* outFieldType);
} PrSDKPPix2Suite;

#ifdef __cplusplus
}
#endif
