// Keyframe access of the Premiere Pro effects: against the test host's
// Premiere sequence, and against a tiny misbehaving host where that shows a
// case better.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "KeyframeManager.h"
#include "PremiereHostFixture.h"

namespace {

using Keys = std::vector<long long>;

class KeyframeManagerTest : public PremiereHostTest {
protected:
    KeyframeManager Manager() { return KeyframeManager(seq().effectNode(), videoSegments, memoryManager, sequenceInfo, utility); }
};

// Each case clears the sequence, keys every listed parameter at its time, then scans. In the third
// case, Yaw at 0 and 1000 and Roll at 1000 and 2000 give {0, 1000, 2000}: a time shared by two
// parameters appears once, and time 0 leads whenever any key is found.
TEST_F(KeyframeManagerTest, ScanListsEveryKeyOfEveryParameterWithTimeZeroSortedAndUnique)
{
    struct Key {
        const char* param;
        PrTime t;
    };
    struct Case {
        std::vector<Key> keys;
        bool any;
        Keys expected;
    } cases[] = {
        {{}, false, {}},
        {{{"Yaw", 5000}}, true, {0, 5000}},
        {{{"Yaw", 0}, {"Yaw", 1000}, {"Roll", 1000}, {"Roll", 2000}}, true, {0, 1000, 2000}},
        // The listing asks for keys after time -1: an earlier key is not seen.
        {{{"Pitch", 3000}, {"Yaw", 2000}, {"Pitch", -500}}, true, {0, 2000, 3000}},
        // FOV is not among the ids listed.
        {{{"FOV", 700}}, false, {}},
    };
    for (const Case& c : cases) {
        // Without the clear, keys from the previous case would stay on the sequence and leak into
        // this one.
        seq().clearKeyframes();
        for (const Key& k : c.keys) seq().setKeyframe(k.param, k.t, 1.0);
        Keys keys;
        // A new manager is built after the keys are set, so nothing from an earlier case carries
        // over.
        KeyframeManager km = Manager();
        EXPECT_EQ(km.ScanKeyframesTimeline(angleIds, keys), c.any);
        EXPECT_EQ(keys, c.expected);
    }
}

// A manager on node 0 sees no keys even though the sequence holds a Yaw key, and it reports no
// keys for id 2 either.
TEST_F(KeyframeManagerTest, NodeZeroHasNoKeys)
{
    seq().setKeyframe("Yaw", 5000, 1.0);
    KeyframeManager km(0, videoSegments, memoryManager, sequenceInfo, utility);
    Keys keys;
    EXPECT_FALSE(km.ScanKeyframesTimeline(angleIds, keys));
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(km.IsKeyframes(2));
}

// A default-constructed manager has no host suites, so these methods work only on the list they
// are given.
TEST(KeyframeManagerPure, LeftAndRightKeys)
{
    KeyframeManager km;
    // The sentinel shows which failing calls leave left and right unwritten (times outside the
    // keys) and which still write them (t on the first or last key).
    const long long kUnset = -7;
    struct Case {
        Keys keys;
        long long t;
        bool ok;
        long long left, right;
        Keys sorted;
    } cases[] = {
        {{0, 1000, 2000}, 500, true, 0, 1000, {0, 1000, 2000}},
        {{0, 1000, 2000}, 1000, true, 0, 2000, {0, 1000, 2000}},  // on a key: the keys around it
        {{0, 1000, 2000}, 0, false, 0, 0, {0, 1000, 2000}},
        {{0, 1000, 2000}, 2000, false, 0, 2000, {0, 1000, 2000}},
        {{0, 1000, 2000}, 2500, false, kUnset, kUnset, {0, 1000, 2000}},  // outside: untouched
        {{0, 1000, 2000}, -1, false, kUnset, kUnset, {0, 1000, 2000}},
        {{}, 10, false, kUnset, kUnset, {}},
        // Split times are appended unsorted; duplicates stay.
        {{0, 1000, 2000, 1500}, 1800, true, 1500, 2000, {0, 1000, 1500, 2000}},
        {{0, 1000, 2000, 1500, 1500}, 1200, true, 1000, 1500, {0, 1000, 1500, 1500, 2000}},
        {{0, 1000, 2000, 1500, 1500}, 1500, true, 1000, 2000, {0, 1000, 1500, 1500, 2000}},
    };
    // The loop takes each case by non-const reference because GetLeftRightKeyframes sorts the list
    // in place. The sorted lists are compared below.
    for (Case& c : cases) {
        long long left = kUnset, right = kUnset;
        EXPECT_EQ(km.GetLeftRightKeyframes(c.t, left, right, c.keys), c.ok) << c.t;
        EXPECT_EQ(left, c.left) << c.t;
        EXPECT_EQ(right, c.right) << c.t;
        EXPECT_EQ(c.keys, c.sorted) << c.t;
    }
}

// With keys {0, 1000, 2000, 3000} and the span 1000..2000, the expected outer times are the
// neighbours 0 and 3000. With the span 2000..3000, no key follows, so 3000 itself stands on the
// right.
TEST(KeyframeManagerPure, OuterControlTimes)
{
    KeyframeManager km;
    struct Case {
        Keys keys;
        long long left, right;
        bool ok;
        Keys out;
    } cases[] = {
        {{0, 1000, 2000, 3000}, 1000, 2000, true, {0, 3000}},
        {{0, 1000, 2000, 3000}, 2000, 3000, true, {1000, 3000}},
        {{0, 1000, 2000, 3000}, 0, 1000, true, {0, 1000}},  // a span from time 0 keeps its own ends
        {{1000, 2000}, 1000, 2000, true, {1000, 2000}},
        {{1000, 2000, 3000}, 1000, 2000, true, {1000, 3000}},
        {{}, 1000, 2000, false, {}},
    };
    for (const Case& c : cases) {
        // The 42 already in the output must survive, which shows that results are appended after
        // whatever the vector held.
        Keys out{42};  // appended to, not cleared
        EXPECT_EQ(km.GetIntermediateQuatTime(c.left, c.right, c.keys, out), c.ok);
        Keys expected{42};
        expected.insert(expected.end(), c.out.begin(), c.out.end());
        EXPECT_EQ(out, expected) << c.left << " " << c.right;
    }
}

// CheckIfOnKeyframes needs an exact match: 1001 is not on the key at 1000.
TEST(KeyframeManagerPure, OnKeyAndEvenlySpacedTimes)
{
    KeyframeManager km;
    Keys keys{0, 1000, 2000};
    EXPECT_TRUE(km.CheckIfOnKeyframes(1000, keys));
    EXPECT_FALSE(km.CheckIfOnKeyframes(1001, keys));
    Keys none;
    EXPECT_FALSE(km.CheckIfOnKeyframes(0, none));

    // The expected lists are from + k * step with step = (to - from) / (n + 1) in integers. For
    // 1000..2000 with n = 3, step is 250, giving 1250, 1500 and 1750. For 1000..1002 with n = 4,
    // step is 0, so 1000 repeats four times.
    struct Case {
        Keys start;
        long long from, to;
        int n;
        bool ok;
        Keys result;
    } cases[] = {
        {{}, 1000, 2000, 0, false, {}},
        {{}, 1000, 2000, -3, false, {}},
        {{5}, 1000, 2000, 0, true, {5}},
        {{}, 1000, 2000, 2, true, {1333, 1666}},  // 64-bit integer steps truncate
        {{}, 1000, 2000, 3, true, {1250, 1500, 1750}},
        {{}, 2000, 1000, 2, true, {1667, 1334}},  // a backwards span truncates toward zero
        {{}, 1000, 1002, 4, true, {1000, 1000, 1000, 1000}},
    };
    for (Case& c : cases) {
        EXPECT_EQ(km.AddKeyframe(c.from, c.to, c.n, c.start), c.ok);
        EXPECT_EQ(c.start, c.result);
    }
}

// The expected counts match floor(|to - from| / 180) split times, spaced by the integer steps
// above. The span 10 to 400 turns 390 degrees, so n = 2. A span of 179.9 degrees adds nothing, and
// the sign of the turn does not matter.
TEST_F(KeyframeManagerTest, SpansTurningHalfATurnOrMoreAreSplitPerParameter)
{
    struct Case {
        double from, to;
        Keys added;
    } cases[] = {
        {10, 400, {1333, 1666}},  // n = 2, step 333
        {0, 180, {1500}},
        {0, 360, {1333, 1666}},
        {0, 179.9, {}},
        {180, 0, {1500}},
        {-90, 90, {1500}},
        {0, 540, {1250, 1500, 1750}},
    };
    for (const Case& c : cases) {
        seq().clearKeyframes();
        seq().setKeyframe("Yaw", 1000, c.from);
        seq().setKeyframe("Yaw", 2000, c.to);
        KeyframeManager km = Manager();
        Keys keys{0, 1000, 2000};
        // CheckMultipleRot returns true exactly when it appended split times to the list.
        EXPECT_EQ(km.CheckMultipleRot(angleIds, 1000, 2000, keys), !c.added.empty()) << c.from << " " << c.to;
        Keys expected{0, 1000, 2000};
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(keys, expected) << c.from << " " << c.to;
    }

    // Each parameter adds its own times: equal times repeat.
    seq().clearKeyframes();
    // Yaw turns 200 degrees (n = 1) and Roll turns -360 degrees (n = 2). The result is Yaw's 1500
    // followed by Roll's 1333 and 1666, in the order of the ids, without sorting or merging.
    seq().setKeyframe("Yaw", 1000, 0);
    seq().setKeyframe("Yaw", 2000, 200);
    seq().setKeyframe("Roll", 1000, 0);
    seq().setKeyframe("Roll", 2000, -360);
    KeyframeManager km = Manager();
    Keys keys;
    EXPECT_TRUE(km.CheckMultipleRot(angleIds, 1000, 2000, keys));
    EXPECT_EQ(keys, (Keys{1500, 1333, 1666}));
}

// Yaw at 2000 lies halfway between 0.1 and 20.1, so it reads as the float 10.1. Pitch has no keys
// and keeps its current 12.5. Roll has a single key and holds -45.
TEST_F(KeyframeManagerTest, ValuesAreTheHostsSinglePrecisionAnglesWidened)
{
    host.setParam("Pitch", 12.5);
    seq().setKeyframe("Yaw", 1000, 0.1);
    seq().setKeyframe("Yaw", 3000, 20.1);
    seq().setKeyframe("Roll", 0, -45);
    KeyframeManager km = Manager();
    const std::vector<double> v = km.GetParam(angleIds, 2000);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0], static_cast<double>(10.1f));
    EXPECT_EQ(v[1], 12.5);
    EXPECT_EQ(v[2], -45.0);
    // Values come back in the order of the ids asked for. Yaw at time 0, before its first key,
    // holds 0.1.
    EXPECT_EQ(km.GetParam({4, 2}, 0), (std::vector<double>{-45.0, static_cast<double>(0.1f)}));

    // When the host's GetParam fails, the result still has one entry per id, each 0.
    host.faults().failingPremiereCalls = {"GetParam"};
    EXPECT_EQ(km.GetParam(angleIds, 2000), (std::vector<double>{0, 0, 0}));
}

TEST_F(KeyframeManagerTest, IdenticalValuesCompareEveryListedParameter)
{
    seq().setKeyframe("Yaw", 1000, 10);
    seq().setKeyframe("Yaw", 2000, 10);
    seq().setKeyframe("Roll", 1000, 0);
    seq().setKeyframe("Roll", 2000, 0.001);
    KeyframeManager km = Manager();
    EXPECT_TRUE(km.IsIdenticalUIValues({}, 1000, 2000));
    EXPECT_TRUE(km.IsIdenticalUIValues({2, 3}, 1000, 2000));
    EXPECT_FALSE(km.IsIdenticalUIValues(angleIds, 1000, 2000));
    EXPECT_TRUE(km.IsIdenticalUIValues(angleIds, 0, 1000));  // constant before the first key
}

// IsKeyframes(2) is false with one Yaw key and true with two. Pitch (id 3) stays unkeyed
// throughout.
TEST_F(KeyframeManagerTest, KeyCountAndNextKeyQueries)
{
    KeyframeManager km = Manager();
    EXPECT_FALSE(km.IsKeyframes(2));
    seq().setKeyframe("Yaw", 1000, 1);
    EXPECT_FALSE(km.IsKeyframes(2));
    seq().setKeyframe("Yaw", 4000, 1);
    EXPECT_TRUE(km.IsKeyframes(2));
    EXPECT_FALSE(km.IsKeyframes(3));

    long long next = -1;
    int mode = -1;
    // From 1000 the next Yaw key is 4000. From 4000 no key follows, and the host's end-of-keys
    // code is returned as it stands.
    EXPECT_EQ(km.GetNextKeyframeTime(2, 1000, &next, &mode), suiteError_NoError);
    EXPECT_EQ(next, 4000);
    EXPECT_EQ(km.GetNextKeyframeTime(2, 4000, &next, &mode), suiteError_NoKeyframeAfterInTime);
    EXPECT_EQ(static_cast<uint32_t>(suiteError_NoKeyframeAfterInTime), 0x800B0000u);
}

// The expected ticks are current * ticksPerFrame / step. For example, 3 * 1000 / 2 = 1500, and 1 *
// 1000 / 3 = 333 after truncation.
TEST_F(KeyframeManagerTest, TicksFromEffectTime)
{
    KeyframeManager km = Manager();
    const PrTime defaultTicks = seq().ticksPerFrame();
    EXPECT_EQ(defaultTicks, kPrTicksPerSecond / 30);
    struct Case {
        PrTime ticksPerFrame;
        int current, step;
        long long ticks;
    } cases[] = {
        {1000, 3, 2, 1500},
        {1000, 1, 3, 333},
        {1000, -1, 3, -333},  // truncated toward zero
        {1000, 7, 0, 0},      // no step: time 0, no division
        {defaultTicks, 10, 1, 10 * defaultTicks},
        {defaultTicks, 100, 100, defaultTicks},
        {std::numeric_limits<PrTime>::max(), 4, 1, std::numeric_limits<long long>::max()},   // saturates
        {std::numeric_limits<PrTime>::max(), -4, 1, std::numeric_limits<long long>::min()},
    };
    // With the largest PrTime as the frame length, 4 * max overflows and is expected to clamp to
    // the long long limit that carries its sign.
    for (const Case& c : cases) {
        seq().setTicksPerFrame(c.ticksPerFrame);
        EXPECT_EQ(km.GetPrTimeFromATime(effectRef, c.current, c.step), c.ticks) << c.current << "/" << c.step;
    }
    // Without the sequence's frame rate the time is 0.
    seq().setTicksPerFrame(1000);
    // When the sequence's timeline cannot be found, no frame length is known and the time is 0.
    host.faults().failingPremiereCalls = {"GetContainingTimelineID"};
    EXPECT_EQ(km.GetPrTimeFromATime(effectRef, 3, 2), 0);
    // A manager without the sequence-info and utility suites cannot reach the frame length either.
    KeyframeManager gpu(seq().effectNode(), videoSegments, memoryManager, nullptr, nullptr);
    EXPECT_EQ(gpu.GetPrTimeFromATime(effectRef, 3, 2), 0);
}

// ---- A host that misbehaves ----------------------------------------------------

// Per parameter index, the answers of successive keyframe queries.
struct Answer {
    // The status the scripted host returns for this query.
    prSuiteError result;
    // The key time written out, used only when result is suiteError_NoError.
    PrTime time;
};
// Keyed by the suite's parameter index. The ids 2, 3 and 4 given to the manager arrive as indexes
// 1, 2 and 3.
std::map<int, std::vector<Answer>> g_answers;
// How many queries each index has received, including those past the end of its script.
std::map<int, size_t> g_asked;
// The value every parameter reads at every time. It is global, so each test that changes it must
// put it back.
float g_value = 0;

// The query time is ignored: each call returns the next scripted answer for that index, and
// end-of-keys once the script runs out. The output time is written only on success.
prSuiteError ScriptedNextKeyframe(csSDK_int32, csSDK_int32 index, PrTime, PrTime* next, csSDK_int32*)
{
    const std::vector<Answer>& script = g_answers[index];
    const size_t i = g_asked[index]++;
    if (i >= script.size()) return suiteError_NoKeyframeAfterInTime;
    if (script[i].result == suiteError_NoError) *next = script[i].time;
    return script[i].result;
}

// Every parameter at every time reads g_value as a 32-bit float.
prSuiteError ConstantParam(csSDK_int32, csSDK_int32, PrTime, PrParam* out)
{
    out->mType = kPrParamType_Float32;
    out->mFloat32 = g_value;
    return suiteError_NoError;
}

TEST(KeyframeManagerMisbehavingHost, ListingOfAParameterEndsAtAnyFailureAndWhenTimeStandsStill)
{
    PrSDKVideoSegmentSuite suite;
    // Zeroing the suite leaves each function not assigned below as a null pointer.
    std::memset(&suite, 0, sizeof(suite));
    suite.GetNextKeyframeTime = ScriptedNextKeyframe;
    suite.GetParam = ConstantParam;
    g_answers = {
        // Yaw: two keys, then a failure that is not the end-of-keys answer.
        {1, {{suiteError_NoError, 100}, {suiteError_NoError, 300}, {suiteError_Fail, 0}, {suiteError_NoError, 900}}},
        // Pitch: the first query fails: no key at all.
        {2, {{suiteError_IDNotValid, 0}, {suiteError_NoError, 777}}},
        // Roll: a host answering the same time again would never end.
        {3, {{suiteError_NoError, 500}, {suiteError_NoError, 500}, {suiteError_NoError, 600}}},
    };
    g_asked.clear();
    // The manager gets only the video segment suite. The memory manager, sequence info and utility
    // suites are null.
    KeyframeManager km(7, &suite, nullptr, nullptr, nullptr);
    Keys keys;
    // Yaw stops at its failure after 3 queries, so 900 is never read. Pitch stops after its first
    // query. Roll stops when 500 repeats, after 2 queries. That leaves {0, 100, 300, 500}.
    EXPECT_TRUE(km.ScanKeyframesTimeline({2, 3, 4}, keys));
    EXPECT_EQ(keys, (Keys{0, 100, 300, 500}));
    EXPECT_EQ(g_asked[1], 3u);
    EXPECT_EQ(g_asked[2], 1u);
    EXPECT_EQ(g_asked[3], 2u);
}

// NaN compares unequal even to itself, so the same time fails to match, and a NaN turn adds no
// split times.
TEST(KeyframeManagerMisbehavingHost, NotANumberNeverEqualsAndNeverSplits)
{
    PrSDKVideoSegmentSuite suite;
    std::memset(&suite, 0, sizeof(suite));
    suite.GetParam = ConstantParam;
    KeyframeManager km(7, &suite, nullptr, nullptr, nullptr);
    g_value = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(km.IsIdenticalUIValues({2}, 0, 0));
    Keys keys;
    EXPECT_FALSE(km.CheckMultipleRot({2}, 0, 1000, keys));
    EXPECT_TRUE(keys.empty());
    // The value is reset for later tests, because g_value is shared.
    g_value = 0;
}

// Without suites, GetParam yields zeros. Those zeros compare equal, so IsIdenticalUIValues reports
// true.
TEST(KeyframeManagerMisbehavingHost, MissingSuitesAnswerNothing)
{
    KeyframeManager km;
    Keys keys;
    EXPECT_FALSE(km.ScanKeyframesTimeline({1, 2, 3}, keys));
    EXPECT_EQ(km.GetParam({1, 2}, 5), (std::vector<double>{0, 0}));
    EXPECT_TRUE(km.IsIdenticalUIValues({1, 2}, 0, 5));
    long long next = 0;
    int mode = 0;
    EXPECT_NE(km.GetNextKeyframeTime(1, 0, &next, &mode), suiteError_NoError);
    EXPECT_EQ(km.GetPrTimeFromATime(nullptr, 3, 2), 0);
}

}  // namespace
