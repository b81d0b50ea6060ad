#pragma once
// Keyframe access of the Premiere Pro effects: lists the key times of a set
// of parameters on the effect's video node, reads their values at any time,
// finds the keys around a time, cuts spans that turn by half a turn or more,
// and converts the effect interface's time into ticks.
//
// Parameter ids are those the effect declares; the host's parameter index of
// id p is p - 1 (the input layer is not counted). Angles are read as the
// host's 32-bit float values widened to double (degrees).
//
// A suite pointer that is null behaves as a host whose every query fails:
// outputs stay 0 and no key time is found.

#include <vector>

#include "AE_Effect.h"
#include "PF_UtilitySuite.h"
#include "PrSDKMemoryManagerSuite.h"
#include "PrSDKSequenceInfoSuite.h"
#include "PrSDKVideoSegmentSuite.h"

class KeyframeManager {
public:
    KeyframeManager();
    // The GPU renders pass null for the sequence-info and utility suites,
    // which only GetPrTimeFromATime uses.
    KeyframeManager(int nodeID, PrSDKVideoSegmentSuite* videoSegmentSuite,
                    PrSDKMemoryManagerSuite* memoryManagerSuite, PrSDKSequenceInfoSuite* sequenceInfoSuite,
                    PF_UtilitySuite3* utilitySuite);
    ~KeyframeManager();

    // Appends every key time of every listed parameter, then time 0; sorts
    // and removes duplicates. False (and nothing appended) when no key time
    // was found. The listing of a parameter ends at the first query that
    // fails, whatever the code, and at an answer that does not advance.
    bool ScanKeyframesTimeline(std::vector<int> ids, std::vector<long long>& keys);
    // The nearest key times below and above t; sorts keys in place. False
    // when t is not strictly between two keys (left and right are then the
    // first key and the last key not above t, or untouched when t lies
    // outside the keys or the list is empty).
    bool GetLeftRightKeyframes(const long long& t, long long& left, long long& right, std::vector<long long>& keys);
    // Appends evenly spaced times between left and right for each parameter
    // that turns by 180 degrees or more over the span (n = |change| / 180
    // truncated gives n times). True when any time was appended; the
    // appended times are not sorted and may repeat.
    bool CheckMultipleRot(const std::vector<int>& ids, const long long& left, const long long& right,
                          std::vector<long long>& keys);
    bool CheckIfOnKeyframes(const long long& t, std::vector<long long>& keys);
    // True when every listed parameter has the same 32-bit value at a and at
    // b (NaN never equals); true for an empty list.
    bool IsIdenticalUIValues(const std::vector<int>& ids, const long long& a, const long long& b);
    // Appends the key before left and the key after right (the outer control
    // times of the spline), each replaced by left or right at the ends of the
    // list and for a span that starts at time 0. False for an empty list.
    bool GetIntermediateQuatTime(const long long& left, const long long& right, const std::vector<long long>& keys,
                                 std::vector<long long>& out);
    // The listed parameters' values at t, in list order; a failed read is 0.
    std::vector<double> GetParam(const std::vector<int>& ids, const long long& t);
    // Ticks of an effect-interface time: current / step frames times the
    // sequence's ticks per frame, truncated toward zero. A step of 0 gives 0;
    // a result beyond the 64-bit range saturates, NaN gives 0.
    long long GetPrTimeFromATime(PF_ProgPtr const& effect_ref, const int& current, const int& step);
    // True when the parameter has at least two keyframes.
    bool IsKeyframes(int id);
    // The host's keyframe query for parameter id, its result unchanged.
    prSuiteError GetNextKeyframeTime(int id, const long long& t, long long* next, int* mode);
    // Appends n evenly spaced times strictly between from and to (64-bit
    // integer steps); nothing for n <= 0. True when keys is not empty.
    bool AddKeyframe(const long long& from, const long long& to, const int& n, std::vector<long long>& keys);

private:
    prSuiteError QueryNextKeyframe(int id, PrTime t, PrTime* next);
    float ParamFloat(int id, PrTime t);

    int nodeID;
    PrSDKVideoSegmentSuite* videoSegmentSuite;
    PrSDKMemoryManagerSuite* memoryManagerSuite;
    PrSDKSequenceInfoSuite* sequenceInfoSuite;
    PF_UtilitySuite3* utilitySuite;
};
