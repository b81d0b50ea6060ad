/*
 * Declares the function table a plug-in gets when it looks this suite up by the name and version
 * defined below.
 */
#pragma once
// "Premiere Memory Manager Suite" 4: the host's memory blocks.

#include "PrSDKTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPrSDKMemoryManagerSuite "Premiere Memory Manager Suite"
#define kPrSDKMemoryManagerSuiteVersion 4

typedef struct {
    prSuiteError (*ReserveMemory)(csSDK_uint32 inPluginID, csSDK_uint32 inSize);
    PrMemoryPtr (*NewPtr)(csSDK_uint32 inByteCount);
    // Takes back a block that NewPtr handed out.
    void (*PrDisposePtr)(PrMemoryPtr inPtr);
} PrSDKMemoryManagerSuite;

#ifdef __cplusplus
}
#endif
