/*
 * Models a Premiere Pro sequence for the test host: one clip on a timeline, a chain of operators
 * on it, and input chains, all addressed by integer node IDs, plus keyframes per parameter. Each
 * video-segment suite operation first counts itself and checks injected faults. It then validates
 * IDs through resolve and records acquisitions and releases in held_ and stats_, so tests can
 * check that they balance. Keyframes feed GetParam and the next-keyframe query, and
 * applyKeyedValues writes interpolated values into the host's parameters at its current time.
 * setFrameRate sets both ticks per frame and the host's time base.
 */
#include "testhost/PremiereSequence.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "PrSDKVideoSegmentSuite.h"
#include "testhost/Host.h"

namespace testhost {

// The effect's own operator is present from the start, so effectNode finds it before any
// setOperators call.
PremiereSequence::PremiereSequence(Host& host) : host_(host) { operators_.push_back(effectOperator()); }

// ---- Sequence, clip and nodes -------------------------------------------------

void PremiereSequence::setFrameRate(A_u_long timeScale, A_long timeStep)
{
    if (timeScale == 0 || timeStep <= 0) throw std::invalid_argument("frame rate needs a positive scale and step");
    // Ticks per frame must be whole. For example, scale 30000 and step 1001 need
    // kPrTicksPerSecond·1001 to divide evenly by 30000.
    if ((kPrTicksPerSecond * timeStep) % timeScale != 0)
        throw std::invalid_argument("frame rate is not a whole number of ticks per frame");
    setFrameRate(timeScale, timeStep, kPrTicksPerSecond * timeStep / static_cast<PrTime>(timeScale));
}

void PremiereSequence::setFrameRate(A_u_long timeScale, A_long timeStep, PrTime ticksPerFrame)
{
    if (timeScale == 0 || timeStep <= 0 || ticksPerFrame <= 0)
        throw std::invalid_argument("frame rate needs a positive scale, step and ticks per frame");
    // Accepts a ticks-per-frame value not derived from scale and step, and moves the host's time
    // back to 0.
    ticksPerFrame_ = ticksPerFrame;
    host_.setTime(0, timeStep, timeScale);
}

void PremiereSequence::setFrame(long long frame)
{
    const long long step = host_.timeStep();
    // The product frame·step must fit in A_long. The check divides the maximum by |step| so the
    // test itself cannot overflow, and a step of 0 skips it.
    if (frame < 0 || (step != 0 && frame > std::numeric_limits<A_long>::max() / std::abs(step)))
        throw std::out_of_range("frame " + std::to_string(frame) + " at a time step of " +
                                std::to_string(host_.timeStep()) + " does not fit in the host's 32-bit time");
    host_.setTime(static_cast<A_long>(frame * step), host_.timeStep(), host_.timeScale());
}

void PremiereSequence::setClip(A_long trackItemStart, A_long duration)
{
    trackItemStart_ = trackItemStart;
    clipDuration_ = duration;
}

void PremiereSequence::setOperators(const std::vector<PremiereOperator>& operators)
{
    // Keeps clip operator IDs, which start at kClipNode + 1, below the input node range.
    if (operators.size() >= static_cast<size_t>(kInputNodes - kClipNode - 1))
        throw std::invalid_argument("too many operators");
    operators_ = operators;
}

void PremiereSequence::setInputs(const std::vector<std::vector<PremiereOperator>>& inputs)
{
    for (const auto& ops : inputs)
        if (ops.size() >= static_cast<size_t>(kInputStride - 1)) throw std::invalid_argument("too many operators");
    inputs_ = inputs;
}

// kClipNode is the clip, and kClipNode + k is clip operator k - 1. At kInputNodes + j·kInputStride
// + r, r = 0 is input j itself (op -1) and r = k is its operator k - 1. Example: kInputNodes +
// 2·kInputStride + 5 resolves to input 2, op 4. Every other ID stays invalid. Callers treat a
// negative input and op as clip level.
PremiereSequence::NodeRef PremiereSequence::resolve(csSDK_int32 node) const
{
    NodeRef ref;
    if (node == kClipNode) {
        ref.valid = true;
    } else if (node > kClipNode && node <= kClipNode + static_cast<csSDK_int32>(operators_.size())) {
        ref.valid = true;
        ref.op = node - kClipNode - 1;
    } else if (node >= kInputNodes) {
        const int input = (node - kInputNodes) / kInputStride;
        const int rest = (node - kInputNodes) % kInputStride;
        if (input < static_cast<int>(inputs_.size()) && rest <= static_cast<int>(inputs_[input].size())) {
            ref.valid = true;
            ref.input = input;
            ref.op = rest - 1;
        }
    }
    return ref;
}

const PremiereOperator* PremiereSequence::operatorOf(const NodeRef& ref) const
{
    if (!ref.valid || ref.op < 0) return nullptr;
    return ref.input < 0 ? &operators_[ref.op] : &inputs_[ref.input][ref.op];
}

bool PremiereSequence::appliesEffect(csSDK_int32 node) const
{
    const PremiereOperator* op = operatorOf(resolve(node));
    // The effect's node is the operator whose runtime ID equals effectRuntimeId_.
    return op && op->hasRuntimeId && op->runtimeId == static_cast<csSDK_int64>(effectRuntimeId_);
}

csSDK_int32 PremiereSequence::effectNode() const
{
    // Clip operators are searched first, then each input chain in order. 0 means no node applies
    // the effect.
    for (size_t i = 0; i < operators_.size(); ++i)
        if (appliesEffect(operatorNode(static_cast<int>(i)))) return operatorNode(static_cast<int>(i));
    for (size_t j = 0; j < inputs_.size(); ++j)
        for (size_t i = 0; i < inputs_[j].size(); ++i) {
            const csSDK_int32 node = inputOperatorNode(static_cast<int>(j), static_cast<int>(i));
            if (appliesEffect(node)) return node;
        }
    return 0;
}

void PremiereSequence::hold(csSDK_int32 node)
{
    // Counts per node, so a node acquired twice needs two releases.
    ++held_[node];
    ++stats_.nodesAcquired;
}

std::vector<csSDK_int32> PremiereSequence::heldNodes() const
{
    std::vector<csSDK_int32> nodes;
    // Each node is listed once per outstanding hold.
    for (const auto& h : held_) nodes.insert(nodes.end(), h.second, h.first);
    return nodes;
}

bool PremiereSequence::knowsEffect(PF_ProgPtr effect_ref) const
{
    // The effect reference is the host's address.
    return effect_ref == reinterpret_cast<PF_ProgPtr>(&host_);
}

// ---- Keyframes and values ------------------------------------------------------

void PremiereSequence::setKeyframe(const std::string& param, PrTime ticks, double value)
{
    host_.paramIndex(param);  // throws for an undeclared parameter
    keys_[param][ticks] = value;
}

void PremiereSequence::setKeyframeAtFrame(const std::string& param, long long frame, double value)
{
    setKeyframe(param, ticksAtFrame(frame), value);
}

void PremiereSequence::clearKeyframes() { keys_.clear(); }

void PremiereSequence::applyKeyedValues()
{
    // current_time · ticks per frame / time_step, exactly: the product needs
    // more than 64 bits (31 + 38), the result does not.
    const A_long step = host_.timeStep();
    // Example: current time 60 at step 2 is frame 30, giving 30·ticksPerFrame. A step that is not
    // positive gives time 0.
    const PrTime now =
        step > 0 ? static_cast<PrTime>(static_cast<__int128>(host_.currentTime()) * ticksPerFrame_ / step) : 0;
    for (const auto& k : keys_)
        if (!k.second.empty()) host_.setParam(k.first, valueAt(k.first, now));
}

const std::map<PrTime, double>& PremiereSequence::keyframes(const std::string& param) const
{
    // A static empty map keeps the returned reference valid for parameters that have no keys.
    static const std::map<PrTime, double> kNone;
    const auto it = keys_.find(param);
    return it == keys_.end() ? kNone : it->second;
}

double PremiereSequence::valueAt(const std::string& param, PrTime t) const
{
    const std::map<PrTime, double>& keys = keyframes(param);
    if (keys.empty()) return host_.param(param);
    const auto after = keys.upper_bound(t);
    // Times before the first key hold the first key's value.
    if (after == keys.begin()) return after->second;      // before the first key
    const auto at = std::prev(after);
    if (after == keys.end() || at->first == t) return at->second;  // on a key, or after the last
    // Linear between the two keys around t.
    const double f = static_cast<double>(t - at->first) / static_cast<double>(after->first - at->first);
    return at->second + (after->second - at->second) * f;
}

const DeclaredParam* PremiereSequence::declared(csSDK_int32 index) const
{
    const std::vector<DeclaredParam>& params = host_.declaredParams();
    if (index < 0 || index >= static_cast<csSDK_int32>(params.size())) return nullptr;
    return &params[index];
}

// ---- Suite operations ------------------------------------------------------------

bool PremiereSequence::failing(const char* operation)
{
    // Every call is counted, including the ones the fault set makes fail.
    ++stats_.calls[operation];
    return host_.faults().failingPremiereCalls.count(operation) != 0;
}

prSuiteError PremiereSequence::acquireVideoSegments(PrTimelineID timeline, csSDK_int32* segments)
{
    if (failing("AcquireVideoSegmentsID") || !segments || timeline != timelineId_) return suiteError_Fail;
    *segments = nextSegments_++;
    liveSegments_.insert(*segments);
    ++stats_.segmentListsAcquired;
    return suiteError_NoError;
}

prSuiteError PremiereSequence::releaseVideoSegments(csSDK_int32 segments)
{
    if (failing("ReleaseVideoSegmentsID")) return suiteError_Fail;
    // An unknown or already-released ID counts as a foreign release.
    if (!liveSegments_.erase(segments)) {
        ++stats_.foreignReleases;
        return suiteError_IDNotValid;
    }
    ++stats_.segmentListsReleased;
    return suiteError_NoError;
}

prSuiteError PremiereSequence::acquireNodeForTime(csSDK_int32 segments, PrTime time, csSDK_int32* node,
                                                  PrTime* offset)
{
    if (failing("AcquireNodeForTime") || !node) return suiteError_Fail;
    if (!liveSegments_.count(segments)) return suiteError_IDNotValid;
    stats_.nodeLookedUp = true;
    stats_.lastLookupTime = time;
    // The one clip covers its frames of the sequence; nothing else is there.
    const PrTime begin = ticksAtFrame(trackItemStart_);
    const PrTime end = ticksAtFrame(static_cast<long long>(trackItemStart_) + clipDuration_);
    // The range is half-open. Example: start 10 and duration 5 cover frames 10 to 14, and the
    // offset is in ticks from the clip's start.
    if (time < begin || time >= end) return suiteError_Fail;
    *node = kClipNode;
    if (offset) *offset = time - begin;
    // Every successful lookup holds the clip node, so the caller must release it.
    hold(kClipNode);
    return suiteError_NoError;
}

prSuiteError PremiereSequence::releaseNode(csSDK_int32 node)
{
    if (failing("ReleaseVideoNodeID")) return suiteError_Fail;
    const auto it = held_.find(node);
    if (it == held_.end()) {
        ++stats_.foreignReleases;
        return suiteError_IDNotValid;
    }
    // The entry is dropped at zero so that heldNodes lists only outstanding holds.
    if (--it->second == 0) held_.erase(it);
    ++stats_.nodesReleased;
    return suiteError_NoError;
}

prSuiteError PremiereSequence::nodeInputCount(csSDK_int32 node, csSDK_int32* count)
{
    if (failing("GetNodeInputCount") || !count) return suiteError_Fail;
    const NodeRef ref = resolve(node);
    if (!ref.valid) return suiteError_IDNotValid;
    *count = (ref.input < 0 && ref.op < 0) ? static_cast<csSDK_int32>(inputs_.size()) : 0;
    return suiteError_NoError;
}

prSuiteError PremiereSequence::acquireInputNode(csSDK_int32 node, csSDK_int32 index, PrTime* offset,
                                                csSDK_int32* input)
{
    if (failing("AcquireInputNodeID") || !input) return suiteError_Fail;
    const NodeRef ref = resolve(node);
    if (!ref.valid) return suiteError_IDNotValid;
    // Inputs can be acquired only from the clip node, with an index within inputs_.
    if (ref.input >= 0 || ref.op >= 0 || index < 0 || index >= static_cast<csSDK_int32>(inputs_.size()))
        return suiteError_InvalidParms;
    *input = inputNode(index);
    if (offset) *offset = 0;
    hold(*input);
    return suiteError_NoError;
}

prSuiteError PremiereSequence::nodeOperatorCount(csSDK_int32 node, csSDK_int32* count)
{
    if (failing("GetNodeOperatorCount") || !count) return suiteError_Fail;
    const NodeRef ref = resolve(node);
    if (!ref.valid) return suiteError_IDNotValid;
    // Operators have no operators of their own. The clip and each input report their chain's
    // length.
    if (ref.op >= 0)
        *count = 0;
    else
        *count = static_cast<csSDK_int32>(ref.input < 0 ? operators_.size() : inputs_[ref.input].size());
    return suiteError_NoError;
}

prSuiteError PremiereSequence::acquireOperatorNode(csSDK_int32 node, csSDK_int32 index, csSDK_int32* op)
{
    if (failing("AcquireOperatorNodeID") || !op) return suiteError_Fail;
    const NodeRef ref = resolve(node);
    if (!ref.valid) return suiteError_IDNotValid;
    if (ref.op >= 0 || index < 0) return suiteError_InvalidParms;
    const size_t count = ref.input < 0 ? operators_.size() : inputs_[ref.input].size();
    if (static_cast<size_t>(index) >= count) return suiteError_InvalidParms;
    *op = ref.input < 0 ? operatorNode(index) : inputOperatorNode(ref.input, index);
    hold(*op);
    return suiteError_NoError;
}

prSuiteError PremiereSequence::nodeProperty(csSDK_int32 node, const char* key, csSDK_int64* value)
{
    if (failing("GetNodeProperty") || !key || !value) return suiteError_Fail;
    const NodeRef ref = resolve(node);
    if (!ref.valid) return suiteError_IDNotValid;
    const PremiereOperator* op = operatorOf(ref);
    // Only the runtime instance ID property is served, and only for operators that carry one.
    if (!op || !op->hasRuntimeId || std::strcmp(key, kVideoSegmentProperty_Effect_RuntimeInstanceID) != 0)
        return suiteError_Fail;
    *value = op->runtimeId;
    return suiteError_NoError;
}

prSuiteError PremiereSequence::param(csSDK_int32 node, csSDK_int32 index, PrTime time, PrParam* out)
{
    if (failing("GetParam") || !out) return suiteError_Fail;
    if (!resolve(node).valid) return suiteError_IDNotValid;
    // Parameters are served only on the node that applies the effect, indexed into the host's
    // declared parameters.
    const DeclaredParam* p = appliesEffect(node) ? declared(index) : nullptr;
    if (!p) return suiteError_InvalidParms;
    const double value = valueAt(p->name, time);
    // Angles and fixed sliders come back as 32-bit floats and float sliders as 64-bit. Any other
    // type is rejected.
    switch (p->type) {
    case PF_Param_ANGLE:
    case PF_Param_FIX_SLIDER:
        out->mType = kPrParamType_Float32;
        out->mFloat32 = static_cast<float>(value);
        return suiteError_NoError;
    case PF_Param_FLOAT_SLIDER:
        out->mType = kPrParamType_Float64;
        out->mFloat64 = value;
        return suiteError_NoError;
    default: return suiteError_InvalidParms;
    }
}

prSuiteError PremiereSequence::nextKeyframe(csSDK_int32 node, csSDK_int32 index, PrTime time, PrTime* next,
                                            csSDK_int32* mode)
{
    if (failing("GetNextKeyframeTime") || !next) return suiteError_Fail;
    if (!resolve(node).valid) return suiteError_IDNotValid;
    const DeclaredParam* p = appliesEffect(node) ? declared(index) : nullptr;
    if (!p) return suiteError_InvalidParms;
    const std::map<PrTime, double>& keys = keyframes(p->name);
    // Finds the first key strictly after time, so a key exactly at time is skipped.
    const auto it = keys.upper_bound(time);
    if (it == keys.end()) return suiteError_NoKeyframeAfterInTime;
    *next = it->first;
    // Matches the linear interpolation valueAt uses.
    if (mode) *mode = 0;  // linear
    return suiteError_NoError;
}

prSuiteError PremiereSequence::frameRate(PrTimelineID timeline, PrTime* ticksPerFrame)
{
    if (failing("GetFrameRate") || !ticksPerFrame || timeline != timelineId_) return suiteError_Fail;
    *ticksPerFrame = ticksPerFrame_;
    return suiteError_NoError;
}

prSuiteError PremiereSequence::frameSize(PrTimelineID timeline, csSDK_int32* width, csSDK_int32* height)
{
    // The frame size is not part of the model; no effect asks for it.
    if (failing("GetFrameSize") || !width || !height || timeline != timelineId_) return suiteError_Fail;
    // Even a valid call leaves width and height unwritten.
    return suiteError_NotImplemented;
}

}  // namespace testhost
