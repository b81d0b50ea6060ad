/*
 * Keeps the suites a GPU filter renders with, borrowed from the host's basic suite, together with
 * the instance's timeline, node and device. Initialize checks the instance data, gives back
 * anything a previous call acquired, then asks for every suite in kSuites order, setting one bit
 * of mAcquired per suite the host grants. Last, it reads the device's description through the GPU
 * device suite. ReleaseSuites gives back exactly the suites whose bits are set, in reverse order;
 * both Initialize and the destructor call it. GetParam reads parameter values through the video
 * segment suite and yields a zeroed PrParam whenever that suite cannot answer.
 */
#include "PrGPUFilterBase.h"

#include <cstring>

namespace {

// A name and version pair, passed unchanged to both AcquireSuite and ReleaseSuite.
struct SuiteSlot {
    const char* name;
    A_long version;
};

// The suites a filter renders with, in the order they are acquired.
constexpr SuiteSlot kSuites[] = {
    {kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion},
    {kPrSDKGPUImageProcessingSuite, kPrSDKGPUImageProcessingSuiteVersion},
    {kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion},
    {kPrSDKPPixSuite, kPrSDKPPixSuiteVersion},
    {kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion},
    {kPFTransitionSuite, kPFTransitionSuiteVersion1},
    {kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion},
};
// Entry i of kSuites is bit i of mAcquired and slot i of the acquired array in Initialize, so
// reordering this table means reordering the pointer assignments there too.
constexpr int kSuiteCount = sizeof(kSuites) / sizeof(kSuites[0]);

}  // namespace

PrGPUFilterBase::PrGPUFilterBase()
    : mSuites(nullptr), mTimelineID(0), mNodeID(0), mDeviceIndex(0), mDeviceInfo(), mGPUDeviceSuite(nullptr),
      mGPUImageProcessingSuite(nullptr), mMemoryManagerSuite(nullptr), mPPixSuite(nullptr), mPPix2Suite(nullptr),
      mTransitionSuite(nullptr), mVideoSegmentSuite(nullptr), mSequenceInfoSuite(nullptr), mUtilitySuite(nullptr),
      mBasicSuite(nullptr), mAcquired(0)
{
}

PrGPUFilterBase::~PrGPUFilterBase() { ReleaseSuites(); }

void PrGPUFilterBase::ReleaseSuites()
{
    // Only suites whose bit is set are released; a bit is set only after mBasicSuite has been
    // assigned, so mBasicSuite is never null here while any bit is set.
    for (int i = kSuiteCount - 1; i >= 0; --i) {
        if (mAcquired & (1u << i)) mBasicSuite->ReleaseSuite(kSuites[i].name, kSuites[i].version);
    }
    // Clearing the mask makes a second call do nothing, so the destructor running after an
    // explicit release gives nothing back twice.
    mAcquired = 0;
    mGPUDeviceSuite = nullptr;
    mGPUImageProcessingSuite = nullptr;
    mMemoryManagerSuite = nullptr;
    mPPixSuite = nullptr;
    mPPix2Suite = nullptr;
    mTransitionSuite = nullptr;
    mVideoSegmentSuite = nullptr;
}

prSuiteError PrGPUFilterBase::Initialize(PrGPUFilterInstance* ioInstanceData)
{
    if (!ioInstanceData) return suiteError_InvalidParms;
    piSuitesPtr suites = ioInstanceData->piSuites;
    // These checks come before ReleaseSuites, so a call refused here leaves the suites from an
    // earlier Initialize untouched.
    if (!suites || !SPBasicLendsSuites(suites->basicSuite)) return suiteError_InvalidParms;

    // A second initialisation starts from the host's answers afresh.
    ReleaseSuites();
    mSuites = suites;
    mTimelineID = ioInstanceData->inTimelineID;
    mNodeID = ioInstanceData->inNodeID;
    mDeviceIndex = ioInstanceData->inDeviceIndex;
    mBasicSuite = suites->basicSuite;
    // Zeroed now, so a failure further down leaves no stale description from a previous device.
    std::memset(&mDeviceInfo, 0, sizeof(mDeviceInfo));

    // A suite the host refuses stays null; a filter tests the suites it
    // calls. Only the GPU device suite is needed here.
    const void* acquired[kSuiteCount] = {};
    for (int i = 0; i < kSuiteCount; ++i) {
        const void* suite = nullptr;
        // On a refusal the bit stays clear and the slot stays null, so ReleaseSuites never returns
        // a suite that was not granted.
        if (mBasicSuite->AcquireSuite(kSuites[i].name, kSuites[i].version, &suite) != kSPNoError) continue;
        mAcquired |= 1u << i;  // held from here on, even if the host handed out nothing
        acquired[i] = suite;
    }
    // The indices follow kSuites: 0 is the GPU device suite, and so on down to 6, the video
    // segment suite.
    mGPUDeviceSuite = static_cast<const PrSDKGPUDeviceSuite*>(acquired[0]);
    mGPUImageProcessingSuite = static_cast<const PrSDKGPUImageProcessingSuite*>(acquired[1]);
    mMemoryManagerSuite = static_cast<const PrSDKMemoryManagerSuite*>(acquired[2]);
    mPPixSuite = static_cast<const PrSDKPPixSuite*>(acquired[3]);
    mPPix2Suite = static_cast<const PrSDKPPix2Suite*>(acquired[4]);
    mTransitionSuite = static_cast<const PF_TransitionSuite1*>(acquired[5]);
    mVideoSegmentSuite = static_cast<const PrSDKVideoSegmentSuite*>(acquired[6]);

    // Returning early keeps every suite acquired above held until ReleaseSuites runs.
    if (!mGPUDeviceSuite || !mGPUDeviceSuite->GetDeviceInfo) return suiteError_Fail;
    PrGPUDeviceInfo info;
    std::memset(&info, 0, sizeof(info));
    const prSuiteError err = mGPUDeviceSuite->GetDeviceInfo(kPrSDKGPUDeviceSuiteVersion, mDeviceIndex, &info);
    // Negative codes are passed on as they are; any other non-zero code becomes suiteError_Fail,
    // so the caller always sees a failure code.
    if (err != suiteError_NoError) return err < 0 ? err : suiteError_Fail;
    mDeviceInfo = info;
    return suiteError_NoError;
}

prSuiteError PrGPUFilterBase::GetFrameDependencies(const PrGPUFilterRenderParams*, int*, PrGPUFilterFrameDependency*)
{
    return suiteError_NotImplemented;
}

prSuiteError PrGPUFilterBase::Precompute(const PrGPUFilterRenderParams*, int, PPix**)
{
    return suiteError_NotImplemented;
}

PrParam PrGPUFilterBase::GetParam(csSDK_int32 inIndex, PrTime inTime)
{
    PrParam param;
    std::memset(&param, 0, sizeof(param));
    if (!mVideoSegmentSuite || !mVideoSegmentSuite->GetParam) return param;
    // The caller's index is shifted down by one before the suite sees it, so inIndex 1 asks for
    // parameter 0. On failure, and before Initialize, the zeroed param is returned.
    if (mVideoSegmentSuite->GetParam(mNodeID, inIndex - 1, inTime, &param) != suiteError_NoError)
        std::memset(&param, 0, sizeof(param));
    return param;
}
