#include "KeyframeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// A host answers this when there is no keyframe after the time it was given.
constexpr prSuiteError kNoKeyframeAfter = suiteError_NoKeyframeAfterInTime;
static_assert(kNoKeyframeAfter == static_cast<prSuiteError>(0x800B0000), "the host's end-of-keys answer");

// No angle parameter turns by more half turns than this over one span (a
// 16.16 angle spans at most 65536 degrees). The bound keeps absurd host
// values from filling memory with split times.
constexpr int kMaxSplitsPerSpan = 1 << 16;

// |change| / 180 truncated toward zero to a 32-bit count, without the
// undefined conversions of NaN or of values beyond the 32-bit range.
int HalfTurns(double from, double to)
{
    const double n = std::fabs(to - from) / 180.0;
    if (!(n >= 1.0)) return 0;  // NaN too
    if (n >= static_cast<double>(kMaxSplitsPerSpan)) return kMaxSplitsPerSpan;
    return static_cast<int>(n);
}

// A double tick count truncated toward zero, saturated to the 64-bit range.
long long TruncateToTicks(double v)
{
    constexpr double kTwo63 = 9223372036854775808.0;
    if (std::isnan(v)) return 0;
    if (v >= kTwo63) return std::numeric_limits<long long>::max();
    if (v < -kTwo63) return std::numeric_limits<long long>::min();
    return static_cast<long long>(v);
}

}  // namespace

KeyframeManager::KeyframeManager()
    : nodeID(0), videoSegmentSuite(nullptr), memoryManagerSuite(nullptr), sequenceInfoSuite(nullptr),
      utilitySuite(nullptr)
{
}

KeyframeManager::KeyframeManager(int nodeID, PrSDKVideoSegmentSuite* videoSegmentSuite,
                                 PrSDKMemoryManagerSuite* memoryManagerSuite, PrSDKSequenceInfoSuite* sequenceInfoSuite,
                                 PF_UtilitySuite3* utilitySuite)
    : nodeID(nodeID), videoSegmentSuite(videoSegmentSuite), memoryManagerSuite(memoryManagerSuite),
      sequenceInfoSuite(sequenceInfoSuite), utilitySuite(utilitySuite)
{
}

KeyframeManager::~KeyframeManager() {}

prSuiteError KeyframeManager::QueryNextKeyframe(int id, PrTime t, PrTime* next)
{
    if (!videoSegmentSuite || !videoSegmentSuite->GetNextKeyframeTime) return suiteError_Fail;
    csSDK_int32 mode = 0;  // the interpolation mode is not used
    return videoSegmentSuite->GetNextKeyframeTime(nodeID, id - 1, t, next, &mode);
}

float KeyframeManager::ParamFloat(int id, PrTime t)
{
    PrParam param;
    std::memset(&param, 0, sizeof(param));
    if (videoSegmentSuite && videoSegmentSuite->GetParam) videoSegmentSuite->GetParam(nodeID, id - 1, t, &param);
    return param.mFloat32;
}

bool KeyframeManager::ScanKeyframesTimeline(std::vector<int> ids, std::vector<long long>& keys)
{
    for (int id : ids) {
        PrTime t = -1;
        if (QueryNextKeyframe(id, -1, &t) != suiteError_NoError) continue;  // no keyframe, or no answer
        while (nodeID != 0) {
            keys.push_back(t);
            PrTime next = t;
            // 0x800b0000 ends the parameter's keys; any other failure gives no
            // new time, and a host that does not move forward would give the
            // same times for ever: both end the listing too.
            if (QueryNextKeyframe(id, t, &next) != suiteError_NoError || next <= t) break;
            t = next;
        }
    }
    if (keys.empty()) return false;
    keys.push_back(0);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return true;
}

bool KeyframeManager::GetLeftRightKeyframes(const long long& t, long long& left, long long& right,
                                            std::vector<long long>& keys)
{
    if (keys.empty()) return false;
    const auto range = std::minmax_element(keys.begin(), keys.end());
    if (t < *range.first || t > *range.second) return false;
    // The list may hold unsorted split times; duplicates stay.
    std::sort(keys.begin(), keys.end());
    const size_t lo = std::lower_bound(keys.begin(), keys.end(), t) - keys.begin();
    const size_t hi = std::upper_bound(keys.begin(), keys.end(), t) - keys.begin();
    if (hi < keys.size() && lo >= 1) {
        left = keys[lo - 1];
        right = keys[hi];
        return true;
    }
    left = keys[0];
    right = keys[hi - 1];
    return false;
}

bool KeyframeManager::CheckMultipleRot(const std::vector<int>& ids, const long long& left, const long long& right,
                                       std::vector<long long>& keys)
{
    const std::vector<double> a = GetParam(ids, left);
    const std::vector<double> b = GetParam(ids, right);
    bool added = false;
    for (size_t i = 0; i < ids.size(); ++i) {
        const int n = HalfTurns(a[i], b[i]);
        if (n > 0) {
            added = true;
            AddKeyframe(left, right, n, keys);
        }
    }
    return added;
}

bool KeyframeManager::CheckIfOnKeyframes(const long long& t, std::vector<long long>& keys)
{
    return std::find(keys.begin(), keys.end(), t) != keys.end();
}

bool KeyframeManager::IsIdenticalUIValues(const std::vector<int>& ids, const long long& a, const long long& b)
{
    for (int id : ids) {
        const float va = ParamFloat(id, a);
        const float vb = ParamFloat(id, b);
        if (!(va == vb)) return false;  // unequal, or unordered (NaN)
    }
    return true;
}

bool KeyframeManager::GetIntermediateQuatTime(const long long& left, const long long& right,
                                              const std::vector<long long>& keys, std::vector<long long>& out)
{
    if (keys.empty()) return false;
    if (keys.size() >= 3 && left != 0) {
        size_t i = 0, j = 0;
        const auto first = std::find(keys.begin(), keys.end(), left);
        if (first != keys.end()) i = first - keys.begin();
        const auto last = std::find(keys.rbegin(), keys.rend(), right);
        if (last != keys.rend()) j = keys.size() - 1 - (last - keys.rbegin());
        out.push_back(i > 0 ? keys[i - 1] : left);
        out.push_back(j == keys.size() - 1 ? keys[j] : keys[j + 1]);
    } else {
        out.push_back(left);
        out.push_back(right);
    }
    return true;
}

std::vector<double> KeyframeManager::GetParam(const std::vector<int>& ids, const long long& t)
{
    std::vector<double> values;
    values.reserve(ids.size());
    for (int id : ids) values.push_back(static_cast<double>(ParamFloat(id, t)));
    return values;
}

long long KeyframeManager::GetPrTimeFromATime(PF_ProgPtr const& effect_ref, const int& current, const int& step)
{
    PrTimelineID timeline = 0;
    if (utilitySuite && utilitySuite->GetContainingTimelineID)
        utilitySuite->GetContainingTimelineID(effect_ref, &timeline);
    PrTime ticksPerFrame = 0;
    if (sequenceInfoSuite && sequenceInfoSuite->GetFrameRate) sequenceInfoSuite->GetFrameRate(timeline, &ticksPerFrame);
    if (step == 0) return 0;
    // The frame number first (fractional between frames), then ticks.
    const double frames = static_cast<double>(current) / static_cast<double>(step);
    return TruncateToTicks(frames * static_cast<double>(ticksPerFrame));
}

bool KeyframeManager::IsKeyframes(int id)
{
    PrTime t = 0;
    if (QueryNextKeyframe(id, -1, &t) != suiteError_NoError) return false;
    PrTime next = t;
    return QueryNextKeyframe(id, t, &next) == suiteError_NoError;
}

prSuiteError KeyframeManager::GetNextKeyframeTime(int id, const long long& t, long long* next, int* mode)
{
    if (!videoSegmentSuite || !videoSegmentSuite->GetNextKeyframeTime) return suiteError_Fail;
    return videoSegmentSuite->GetNextKeyframeTime(nodeID, id - 1, t, next, mode);
}

bool KeyframeManager::AddKeyframe(const long long& from, const long long& to, const int& n,
                                  std::vector<long long>& keys)
{
    if (n >= 1) {
        const long long step = (to - from) / (static_cast<long long>(n) + 1);
        for (long long k = 1; k <= n; ++k) keys.push_back(from + k * step);
    }
    return !keys.empty();
}
