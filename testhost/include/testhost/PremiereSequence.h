#pragma once
// The Premiere Pro side of the test host: a sequence with one clip, the
// video nodes of that clip (its operators, one of which applies the effect,
// and optional inputs), and the keyframes of the effect's parameters with
// the host's own interpolation. The host serves the Premiere Pro suites from
// this model when it claims to be Premiere Pro (Host::setApplication).
//
// Time: the sequence counts kPrTicksPerSecond ticks per second; one frame is
// ticksPerFrame() ticks. setFrameRate keeps the effect interface's time
// (current_time / time_step frames) consistent with the ticks, and setFrame
// puts the host at a frame.
//
// Values: a parameter with keyframes is interpolated linearly per value
// between its keys and held constant before the first and after the last;
// without keyframes it is the host's current parameter value. GetParam
// answers angles and fixed-point sliders as 32-bit floats and float sliders
// as 64-bit floats. Parameter index i of the suites is declared parameter
// i + 1 (the input layer is not counted).
//
// Nodes: every acquisition of a node or a segment list is counted and must
// be matched by one release; stats() and heldNodes() tell what was never
// given back. Releasing something not held counts as a foreign release.
//
// Quirk kept on purpose: the utility suite answers the track item start and
// the clip duration in frames, while a node is looked up by a time in ticks.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "A.h"
#include "AE_Effect.h"
#include "PrSDKTypes.h"

namespace testhost {

class Host;
struct DeclaredParam;

// An operator applied to a node. It applies the effect when it carries the
// effect's runtime instance identifier; then it answers the effect's
// parameters and keyframes.
struct PremiereOperator {
    bool hasRuntimeId = true;      // the "EffectNode::RuntimeInstanceID" property is supplied
    csSDK_int64 runtimeId = 0;
};

struct PremiereStats {
    int nodesAcquired = 0;
    int nodesReleased = 0;
    int segmentListsAcquired = 0;
    int segmentListsReleased = 0;
    int foreignReleases = 0;       // a release of a node or list that is not held
    bool nodeLookedUp = false;
    PrTime lastLookupTime = 0;     // the time of the last AcquireNodeForTime
    std::map<std::string, int> calls;  // suite operations called, by name
};

class PremiereSequence {
public:
    explicit PremiereSequence(Host& host);

    // ---- The sequence -------------------------------------------------------
    PrTimelineID timelineId() const { return timelineId_; }
    void setTimelineId(PrTimelineID id) { timelineId_ = id; }
    // A frame is `timeStep` units of a time scale of `timeScale` units per
    // second, on both sides: the host's time_step/time_scale and the ticks.
    // Puts the host at frame 0.
    void setFrameRate(A_u_long timeScale, A_long timeStep);
    // The same with the sequence's ticks per frame given apart, for a rate
    // whose exact step would make frame × step overflow the host's 32-bit
    // current_time: the host's time base is then a nearby rate with a
    // smaller step (2997/100 for 30000/1001), the ticks stay exact, and
    // current_time / time_step is still the frame.
    void setFrameRate(A_u_long timeScale, A_long timeStep, PrTime ticksPerFrame);
    // Ticks per frame of the sequence alone, without touching the host's
    // time (for tests of the conversion).
    void setTicksPerFrame(PrTime ticks) { ticksPerFrame_ = ticks; }
    PrTime ticksPerFrame() const { return ticksPerFrame_; }
    PrTime ticksAtFrame(long long frame) const { return frame * ticksPerFrame_; }
    // The host's current_time becomes frame · time_step, computed in 64
    // bits; throws std::out_of_range when that does not fit in current_time.
    void setFrame(long long frame);

    // ---- The clip (track item start and duration in frames) -----------------
    void setClip(A_long trackItemStart, A_long duration);
    A_long trackItemStart() const { return trackItemStart_; }
    A_long clipDuration() const { return clipDuration_; }

    // ---- The effect and the clip's nodes --------------------------------------
    // What the utility suite's GetFilterInstanceID answers.
    A_long effectRuntimeId() const { return effectRuntimeId_; }
    void setEffectRuntimeId(A_long id) { effectRuntimeId_ = id; }
    PremiereOperator effectOperator() const { return PremiereOperator{true, effectRuntimeId_}; }
    // Operators of the clip's node in order; by default one, the effect's.
    void setOperators(const std::vector<PremiereOperator>& operators);
    // Inputs of the clip's node, each with its operators; none by default.
    void setInputs(const std::vector<std::vector<PremiereOperator>>& inputs);

    // Node identifiers of the model (stable; acquiring hands out these).
    csSDK_int32 clipNode() const { return kClipNode; }
    csSDK_int32 operatorNode(int index) const { return kClipNode + 1 + index; }
    csSDK_int32 inputNode(int input) const { return kInputNodes + kInputStride * input; }
    csSDK_int32 inputOperatorNode(int input, int index) const { return inputNode(input) + 1 + index; }
    // The first operator that applies the effect (the clip's, then the
    // inputs'), or 0: the node a host hands to the effect's GPU filter.
    csSDK_int32 effectNode() const;

    // ---- Keyframes of the effect's parameters, by declared name -------------
    void setKeyframe(const std::string& param, PrTime ticks, double value);
    void setKeyframeAtFrame(const std::string& param, long long frame, double value);
    void clearKeyframes();
    // Sets the current value of every keyed parameter to its value at the
    // host's current time (current_time / time_step frames, in ticks
    // computed exactly), as a host fills the parameter list of a render
    // (the effect reads "FOV" and "Smooth transition" from that list).
    void applyKeyedValues();
    const std::map<PrTime, double>& keyframes(const std::string& param) const;
    // The host's value of a parameter at a time (see Values above).
    double valueAt(const std::string& param, PrTime t) const;

    // ---- Bookkeeping ------------------------------------------------------------
    const PremiereStats& stats() const { return stats_; }
    void resetStats() { stats_ = PremiereStats(); }
    // Nodes held now, once per acquisition not yet released.
    std::vector<csSDK_int32> heldNodes() const;
    int liveSegmentLists() const { return static_cast<int>(liveSegments_.size()); }

    // ---- The suite operations, answered as a host does ----------------------
    // Each counts its call and answers suiteError_Fail without writing
    // anything when HostFaults::failingPremiereCalls names it.
    bool failing(const char* operation);
    prSuiteError acquireVideoSegments(PrTimelineID timeline, csSDK_int32* segments);
    prSuiteError releaseVideoSegments(csSDK_int32 segments);
    prSuiteError acquireNodeForTime(csSDK_int32 segments, PrTime time, csSDK_int32* node, PrTime* offset);
    prSuiteError releaseNode(csSDK_int32 node);
    prSuiteError nodeInputCount(csSDK_int32 node, csSDK_int32* count);
    prSuiteError acquireInputNode(csSDK_int32 node, csSDK_int32 index, PrTime* offset, csSDK_int32* input);
    prSuiteError nodeOperatorCount(csSDK_int32 node, csSDK_int32* count);
    prSuiteError acquireOperatorNode(csSDK_int32 node, csSDK_int32 index, csSDK_int32* op);
    prSuiteError nodeProperty(csSDK_int32 node, const char* key, csSDK_int64* value);
    prSuiteError param(csSDK_int32 node, csSDK_int32 index, PrTime time, PrParam* out);
    prSuiteError nextKeyframe(csSDK_int32 node, csSDK_int32 index, PrTime time, PrTime* next, csSDK_int32* mode);
    prSuiteError frameRate(PrTimelineID timeline, PrTime* ticksPerFrame);
    prSuiteError frameSize(PrTimelineID timeline, csSDK_int32* width, csSDK_int32* height);
    // The utility suite's questions about an effect reference.
    bool knowsEffect(PF_ProgPtr effect_ref) const;

private:
    static constexpr csSDK_int32 kClipNode = 1000;
    static constexpr csSDK_int32 kInputNodes = 2000;
    static constexpr csSDK_int32 kInputStride = 100;

    // What a node identifier names: the clip, one of its operators, one of
    // its inputs, or an operator of an input.
    struct NodeRef {
        bool valid = false;
        int input = -1;     // -1: the clip itself or one of its operators
        int op = -1;        // -1: a node, not an operator
    };
    NodeRef resolve(csSDK_int32 node) const;
    const PremiereOperator* operatorOf(const NodeRef& ref) const;
    bool appliesEffect(csSDK_int32 node) const;
    void hold(csSDK_int32 node);
    // Declared parameter for a suite index, or null.
    const DeclaredParam* declared(csSDK_int32 index) const;

    Host& host_;
    PrTimelineID timelineId_ = 0x5EC1;
    PrTime ticksPerFrame_ = kPrTicksPerSecond / 30;
    A_long trackItemStart_ = 0;
    A_long clipDuration_ = 300;
    A_long effectRuntimeId_ = 0x7E57;
    std::vector<PremiereOperator> operators_;
    std::vector<std::vector<PremiereOperator>> inputs_;
    std::map<std::string, std::map<PrTime, double>> keys_;
    std::map<csSDK_int32, int> held_;       // node → acquisitions not yet released
    std::set<csSDK_int32> liveSegments_;
    csSDK_int32 nextSegments_ = 5000;
    PremiereStats stats_;
};

}  // namespace testhost
