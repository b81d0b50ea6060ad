#pragma once
// The Premiere Pro GPU-filter interface: a bundle exports xGPUFilterEntry,
// through which the host learns the bundle's filters and their callbacks,
// and then renders effect instances on its own GPU device.

#include "PrSDKPPixSuite.h"
#include "PrSDKTypes.h"
#include "SPBasic.h"

#ifdef __cplusplus
extern "C" {
#endif

// What the host hands to a plug-in for reaching its suites.
typedef struct {
    csSDK_int32 piInterfaceVer;
    SPBasicSuite* basicSuite;  // looks every other suite up by name and version
} piSuites;
typedef piSuites* piSuitesPtr;

#pragma pack(push, 1)

// One effect instance as the host sees it on the GPU side.
typedef struct {
    piSuitesPtr piSuites;
    csSDK_uint32 inDeviceIndex;    // the device the instance renders on
    PrTimelineID inTimelineID;     // the sequence
    csSDK_int32 inNodeID;          // the effect's operator node (video segment suite)
    void* ioPrivatePluginData;     // the plug-in's own object; null until it stores one
} PrGPUFilterInstance;

// What the host wants rendered.
typedef struct {
    PrTime inClipTime;             // the time within the clip, in ticks
    csSDK_uint32 inRenderWidth;    // the size of the frame to render
    csSDK_uint32 inRenderHeight;
} PrGPUFilterRenderParams;

// A frame an instance needs besides its input; never filled by these filters.
typedef struct {
    csSDK_int32 outDependencyType;
    PrTime outSequenceTime;
} PrGPUFilterFrameDependency;

// The five callbacks of one filter, in the order the host expects them.
typedef struct {
    prSuiteError (*CreateInstance)(PrGPUFilterInstance* ioInstanceData);
    prSuiteError (*DisposeInstance)(PrGPUFilterInstance* ioInstanceData);
    // ioQueryIndex counts the host's questions; answer one dependency each.
    prSuiteError (*GetFrameDependencies)(PrGPUFilterInstance* inInstanceData, const PrGPUFilterRenderParams* inRenderParams,
                                         csSDK_int32* ioQueryIndex, PrGPUFilterFrameDependency* outFrameDependencies);
    prSuiteError (*Precompute)(PrGPUFilterInstance* inInstanceData, const PrGPUFilterRenderParams* inRenderParams,
                               csSDK_int32 inIndex, PPixHand inFrame);
    // inFrames[0] is the input frame; the filter puts a new frame into *outFrame.
    prSuiteError (*Render)(PrGPUFilterInstance* inInstanceData, const PrGPUFilterRenderParams* inRenderParams,
                           const PPixHand* inFrames, unsigned long long inFrameCount, PPixHand* outFrame);
} PrGPUFilter;

// What the entry reports about a filter: the interface version, then 16
// bytes that these plug-ins leave zero.
typedef struct {
    csSDK_uint32 outInterfaceVersion;
    unsigned char outReserved[16];
} PrGPUFilterInfo;

#pragma pack(pop)

#define PrGPUFilterInterfaceVersion 2
#define PrGPUFilterEntryPointName "xGPUFilterEntry"

// The bundle's GPU-filter door. The host calls it at start-up with
// inStartup 1 and *ioIndex 0, and once more with inStartup 0 at shutdown.
typedef prSuiteError (*PrGPUFilterEntry)(csSDK_uint32 inHostInterfaceVersion, csSDK_int32* ioIndex,
                                         csSDK_int32 inStartup, piSuitesPtr piSuites, PrGPUFilter* outFilter,
                                         PrGPUFilterInfo* outFilterInfo);

#ifdef __cplusplus
}
#endif
