#pragma once
// The SDK's base of a GPU filter class: one object per effect instance,
// created by the bundle's filter module and driven through the host's
// GPU-filter callbacks. The base keeps the instance's values, acquires the
// suites a filter renders with, and describes the instance's device.

#include "PF_TransitionSuite.h"
#include "PF_UtilitySuite.h"
#include "PrSDKGPUDeviceSuite.h"
#include "PrSDKGPUFilter.h"
#include "PrSDKGPUImageProcessingSuite.h"
#include "PrSDKMemoryManagerSuite.h"
#include "PrSDKPPixSuite.h"
#include "PrSDKSequenceInfoSuite.h"
#include "PrSDKTypes.h"
#include "PrSDKVideoSegmentSuite.h"

class PrGPUFilterBase {
public:
    PrGPUFilterBase();
    // Gives back every suite the object acquired.
    virtual ~PrGPUFilterBase();
    PrGPUFilterBase(const PrGPUFilterBase&) = delete;
    PrGPUFilterBase& operator=(const PrGPUFilterBase&) = delete;

    // Keeps the instance's suites record, timeline id, node id and device
    // index, acquires the seven suites through the record's basic suite and
    // describes the instance's device (mDeviceInfo). Answers 0;
    // suiteError_InvalidParms without an instance, a suites record or a
    // basic suite that can both acquire and release (then nothing is
    // acquired); suiteError_Fail without the GPU device suite; the error of
    // GetDeviceInfo when the host cannot describe the device (mDeviceInfo
    // then stays zero). Any other suite the host refuses stays null: a
    // filter tests the suites it calls.
    virtual prSuiteError Initialize(PrGPUFilterInstance* ioInstanceData);
    // Not implemented: suiteError_NotImplemented.
    virtual prSuiteError GetFrameDependencies(const PrGPUFilterRenderParams* inRenderParams, int* ioQueryIndex,
                                              PrGPUFilterFrameDependency* outFrameDependencies);
    // Not implemented: suiteError_NotImplemented.
    virtual prSuiteError Precompute(const PrGPUFilterRenderParams* inRenderParams, int inIndex, PPix** inFrame);
    virtual prSuiteError Render(const PrGPUFilterRenderParams* inRenderParams, PPix** const* inFrames,
                                unsigned long long inFrameCount, PPix*** outFrame) = 0;

protected:
    // The value of the effect's parameter with id inIndex (1-based, as the
    // effect declares it) at inTime, read from the effect's node through the
    // video segment suite. A zeroed record when the host cannot answer.
    PrParam GetParam(csSDK_int32 inIndex, PrTime inTime);

    piSuitesPtr mSuites;
    PrTimelineID mTimelineID;
    csSDK_int32 mNodeID;
    csSDK_uint32 mDeviceIndex;
    PrGPUDeviceInfo mDeviceInfo;

    const PrSDKGPUDeviceSuite* mGPUDeviceSuite;
    const PrSDKGPUImageProcessingSuite* mGPUImageProcessingSuite;
    const PrSDKMemoryManagerSuite* mMemoryManagerSuite;
    const PrSDKPPixSuite* mPPixSuite;
    const PrSDKPPix2Suite* mPPix2Suite;
    const PF_TransitionSuite1* mTransitionSuite;
    const PrSDKVideoSegmentSuite* mVideoSegmentSuite;
    // Never set by the base: null for filters that work without them.
    const PrSDKSequenceInfoSuite* mSequenceInfoSuite;
    const PF_UtilitySuite3* mUtilitySuite;

private:
    void ReleaseSuites();

    SPBasicSuite* mBasicSuite;  // the suite the others were acquired through
    unsigned mAcquired;         // bit i: suite i of the acquisition list is held
};
