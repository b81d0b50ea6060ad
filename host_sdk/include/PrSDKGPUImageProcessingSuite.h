#pragma once
// "MediaCore GPU Image Processing Suite" 1. The GPU filters acquire it with
// their other suites and call none of its operations, so none is declared.

#ifdef __cplusplus
extern "C" {
#endif

#define kPrSDKGPUImageProcessingSuite "MediaCore GPU Image Processing Suite"
#define kPrSDKGPUImageProcessingSuiteVersion 1

typedef struct PrSDKGPUImageProcessingSuite PrSDKGPUImageProcessingSuite;

#ifdef __cplusplus
}
#endif
