#pragma once
// What a GPU filter asks the host about its input frame and its output slot
// before it creates the output frame, in the host's order: aspect ratio,
// device index and field order of the input; pixel format and bounds of the
// frame in the output slot; bounds of the input. The answers are not
// tested: a failed query leaves its preset (0, and for the pixel format
// PrPixelFormat_Invalid, which counts as a half-float format).

#include "HostFunctions.h"
#include "PrSDKGPUDeviceSuite.h"
#include "PrSDKPPixSuite.h"

// Whether the host's suites have every function that the queries below
// and the creation of the output frame call.
inline bool HasGPUFrameFunctions(const PrSDKPPixSuite& ppix, const PrSDKPPix2Suite& ppix2,
                                 const PrSDKGPUDeviceSuite& device)
{
    return HostSupplies(ppix.GetPixelAspectRatio, ppix.GetPixelFormat, ppix.GetBounds, ppix.GetRowBytes,
                        ppix2.GetFieldOrder, device.GetGPUPPixDeviceIndex, device.CreateGPUPPix,
                        device.GetGPUPPixData);
}

struct GPUFrameQueries {
    csSDK_uint32 parNumerator = 0, parDenominator = 0, deviceIndex = 0;
    prFieldType fieldOrder = 0;
    PrPixelFormat format = PrPixelFormat_Invalid;
    prRect outBounds = {0, 0, 0, 0}, inBounds = {0, 0, 0, 0};

    // The input's size from its bounds.
    int width() const { return int(inBounds.right) - int(inBounds.left); }
    int height() const { return int(inBounds.bottom) - int(inBounds.top); }
};

inline GPUFrameQueries QueryGPUFrames(const PrSDKPPixSuite& ppix, const PrSDKPPix2Suite& ppix2,
                                      const PrSDKGPUDeviceSuite& device, PPixHand input, PPixHand outSlot)
{
    GPUFrameQueries q;
    ppix.GetPixelAspectRatio(input, &q.parNumerator, &q.parDenominator);
    device.GetGPUPPixDeviceIndex(input, &q.deviceIndex);
    ppix2.GetFieldOrder(input, &q.fieldOrder);
    ppix.GetPixelFormat(outSlot, &q.format);
    ppix.GetBounds(outSlot, &q.outBounds);
    ppix.GetBounds(input, &q.inBounds);
    return q;
}

// Row bytes and device memory of the output frame, then of the input frame
// (presets 0 and null).
struct GPUFrameMemory {
    csSDK_int32 outRowBytes = 0, inRowBytes = 0;
    void* outData = nullptr;
    void* inData = nullptr;
};

inline GPUFrameMemory QueryGPUFrameMemory(const PrSDKPPixSuite& ppix, const PrSDKGPUDeviceSuite& device,
                                          PPixHand output, PPixHand input)
{
    GPUFrameMemory m;
    ppix.GetRowBytes(output, &m.outRowBytes);
    device.GetGPUPPixData(output, &m.outData);
    ppix.GetRowBytes(input, &m.inRowBytes);
    device.GetGPUPPixData(input, &m.inData);
    return m;
}
