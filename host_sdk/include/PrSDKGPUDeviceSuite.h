#pragma once
// "MediaCore GPU Device Suite" 2: the host's GPU devices and its frames in
// device memory.

#include "PrSDKPPixSuite.h"
#include "PrSDKTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPrSDKGPUDeviceSuite "MediaCore GPU Device Suite"
#define kPrSDKGPUDeviceSuiteVersion 2

// The compute framework a device is driven through.
typedef csSDK_int32 PrGPUDeviceFramework;
#define PrGPUDeviceFramework_CUDA ((PrGPUDeviceFramework)0)
#define PrGPUDeviceFramework_OpenCL ((PrGPUDeviceFramework)1)

#pragma pack(push, 1)
// One of the host's devices. For OpenCL the handles are the host's own
// cl_device_id, cl_context and cl_command_queue; the plug-in works on them
// and never releases the host's references.
typedef struct {
    PrGPUDeviceFramework outDeviceFramework;
    void* outDeviceHandle;
    void* outContextHandle;
    void* outCommandQueueHandle;
} PrGPUDeviceInfo;
#pragma pack(pop)

typedef struct {
    // Describes the device of an index; inSuiteVersion is the version of
    // this suite the caller was built against.
    prSuiteError (*GetDeviceInfo)(csSDK_uint32 inSuiteVersion, csSDK_uint32 inDeviceIndex,
                                  PrGPUDeviceInfo* outDeviceInfo);
    // A new frame in the device's memory; the host owns it.
    prSuiteError (*CreateGPUPPix)(csSDK_uint32 inDeviceIndex, PrPixelFormat inPixelFormat, csSDK_int32 inWidth,
                                  csSDK_int32 inHeight, csSDK_int32 inPARNumerator, csSDK_int32 inPARDenominator,
                                  prFieldType inFieldType, PPixHand* outPPixHand);
    // The device memory of a GPU frame (for OpenCL a cl_mem buffer).
    prSuiteError (*GetGPUPPixData)(PPixHand inPPixHand, void** outData);
    prSuiteError (*GetGPUPPixDeviceIndex)(PPixHand inPPixHand, csSDK_uint32* outDeviceIndex);
} PrSDKGPUDeviceSuite;

#ifdef __cplusplus
}
#endif
