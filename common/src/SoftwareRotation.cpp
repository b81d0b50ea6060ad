#include "SoftwareRotation.h"

#include <geometry/QuatInterpolation.h>

#include "CommonCommands.h"
#include "KeyframeManager.h"
#include "PF_UtilitySuite.h"
#include "PrSDKMemoryManagerSuite.h"
#include "PrSDKSequenceInfoSuite.h"
#include "PrSDKVideoSegmentSuite.h"
#include "SPBasic.h"
#include "SmoothedRotation.h"
#include "VideoManager.h"

namespace {

// The four Premiere Pro suites of one render, acquired directly from the
// basic suite in a fixed order and released (those acquired) on every way
// out of the render. A basic suite that cannot release lends none of them,
// so the render goes on as in a host without the Premiere suites.
class PremiereSuites {
public:
    explicit PremiereSuites(SPBasicSuite* basic) : basic_(basic)
    {
        if (!SPBasicLendsSuites(basic_)) return;
        for (int i = 0; i < kCount; ++i) {
            const void* suite = nullptr;
            if (basic_->AcquireSuite(kNames[i], kVersions[i], &suite) != kSPNoError) continue;
            if (suite) suites_[i] = suite;
            else basic_->ReleaseSuite(kNames[i], kVersions[i]);  // success with nothing handed out
        }
    }
    ~PremiereSuites()
    {
        for (int i = kCount - 1; i >= 0; --i)
            if (suites_[i]) basic_->ReleaseSuite(kNames[i], kVersions[i]);
    }
    PremiereSuites(const PremiereSuites&) = delete;
    PremiereSuites& operator=(const PremiereSuites&) = delete;

    bool complete() const { return suites_[0] && suites_[1] && suites_[2] && suites_[3]; }
    PrSDKVideoSegmentSuite* videoSegment() const { return cast<PrSDKVideoSegmentSuite>(0); }
    PrSDKMemoryManagerSuite* memoryManager() const { return cast<PrSDKMemoryManagerSuite>(1); }
    PrSDKSequenceInfoSuite* sequenceInfo() const { return cast<PrSDKSequenceInfoSuite>(2); }
    PF_UtilitySuite3* utility() const { return cast<PF_UtilitySuite3>(3); }

private:
    static constexpr int kCount = 4;
    static constexpr const char* kNames[kCount] = {kPrSDKVideoSegmentSuite, kPrSDKMemoryManagerSuite,
                                                   kPrSDKSequenceInfoSuite, kPFUtilitySuite};
    static constexpr A_long kVersions[kCount] = {kPrSDKVideoSegmentSuiteVersion, kPrSDKMemoryManagerSuiteVersion,
                                                 kPrSDKSequenceInfoSuiteVersion, kPFUtilitySuiteVersion3};

    template <typename Suite>
    Suite* cast(int i) const
    {
        return static_cast<Suite*>(const_cast<void*>(suites_[i]));
    }

    SPBasicSuite* basic_;
    const void* suites_[kCount] = {nullptr, nullptr, nullptr, nullptr};
};

// Gives back the nodes the lookup acquired, however the render ends.
struct NodeRelease {
    VideoManager& manager;
    ~NodeRelease() { manager.ReleaseAcquiredNodes(); }
};

Eigen::Quaterniond CurrentValuesRotation(PF_ParamDef* params[], const std::vector<int>& angleIds)
{
    std::vector<double> angles;
    for (int id : angleIds) angles.push_back(AngleParamDegrees(params[id]));
    return QuatInterpolation().QuatFromEulerAngle(angles).normalized();
}

}  // namespace

Eigen::Quaterniond SoftwareRenderRotation(PF_InData* in_data, PF_ParamDef* params[], const std::vector<int>& angleIds,
                                          int smoothIndex, bool dropIdenticalFirstKey)
{
    const PremiereSuites suites(in_data->pica_basicP);
    // Not Premiere Pro: no node to ask, the angles are the current values.
    if (!suites.complete()) return CurrentValuesRotation(params, angleIds);

    // The effect's runtime instance identifier, which its operator node
    // carries as "EffectNode::RuntimeInstanceID".
    A_long runtimeId = 0;
    if (suites.utility()->GetFilterInstanceID) suites.utility()->GetFilterInstanceID(in_data->effect_ref, &runtimeId);

    VideoManager videoManager(suites.videoSegment(), suites.utility(), suites.sequenceInfo());
    const NodeRelease release{videoManager};
    videoManager.setInstanceID(runtimeId);
    videoManager.AcquireOperatorNode(in_data->effect_ref);
    // Without the effect's node every angle would read as 0: keep the
    // user's current values instead.
    if (videoManager.getInstanceID() == 0) return CurrentValuesRotation(params, angleIds);

    KeyframeManager km(videoManager.getInstanceID(), suites.videoSegment(), suites.memoryManager(),
                       suites.sequenceInfo(), suites.utility());
    const PrTime T = km.GetPrTimeFromATime(in_data->effect_ref, in_data->current_time, in_data->time_step);
    const double smooth = params[smoothIndex]->u.fs_d.value;
    SmoothingOptions options;
    options.dropIdenticalFirstKey = dropIdenticalFirstKey;
    options.normaliseSplineControls = false;  // the software renders use the control points as computed
    return SmoothedRotation(km, angleIds, T, smooth, options);
}
