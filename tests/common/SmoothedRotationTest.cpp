// The smoothed rotation over the test host's Premiere sequence: the worked
// examples, and properties checked against rotations the test builds itself
// from the keyed values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "KeyframeManager.h"
#include "PremiereHostFixture.h"
#include "SmoothedRotation.h"

namespace {

const SmoothingOptions kDropFirst{true, false};     // equi_horizon and the GPU filters
const SmoothingOptions kKeepFirst{false, false};    // equi_reframe's software render
const SmoothingOptions kNormalised{true, true};     // equi_horizon / equi_reframe GPU filters

class SmoothedRotationTest : public PremiereHostTest {
protected:
    Eigen::Matrix3d Rotation(PrTime T, double smooth, const SmoothingOptions& options = kDropFirst)
    {
        KeyframeManager km(seq().effectNode(), videoSegments, memoryManager, sequenceInfo, utility);
        const Eigen::Quaterniond q = SmoothedRotation(km, angleIds, T, smooth, options);
        EXPECT_NEAR(q.norm(), 1.0, 1e-6);
        return q.toRotationMatrix();
    }
    Eigen::Matrix3d Yaw(double degrees) { return ExpectedRotation(degrees, 0, 0); }
};

TEST_F(SmoothedRotationTest, WorkedExamples)
{
    seq().setKeyframe("Yaw", 1000, 0);
    seq().setKeyframe("Yaw", 2000, 90);
    // Time 0 is dropped: one span, eased in (0.25) and out (0.4375).
    EXPECT_LT(AngleBetween(Rotation(1500, 0), Yaw(39.375)), 1e-9);
    EXPECT_LT(AngleBetween(Rotation(1500, 0, kNormalised), Yaw(39.375)), 1e-9);
    // Time 0 kept: the span is the last but not the first, eased out only.
    EXPECT_LT(AngleBetween(Rotation(1500, 0, kKeepFirst), Yaw(67.5)), 1e-9);
    // On a key, whatever the smoothing.
    for (double s : {0.0, 40.0, 100.0}) EXPECT_LT(AngleBetween(Rotation(2000, s), Yaw(90)), 1e-12);

    // 0 to 270 degrees: split at 1500, where the host's yaw is 135; each
    // half is a plain slerp, without easing and without the blend.
    seq().setKeyframe("Yaw", 2000, 270);
    struct Case {
        PrTime T;
        double yaw;
    } cases[] = {{1250, 67.5}, {1500, 135}, {1750, 202.5}, {1000, 0}, {2000, 270}};
    for (const Case& c : cases)
        for (double s : {0.0, 100.0}) EXPECT_LT(AngleBetween(Rotation(c.T, s), Yaw(c.yaw)), 1e-9) << c.T << " " << s;
}

TEST_F(SmoothedRotationTest, WithoutKeysOrWithKeysOnlyAtTimeZeroTheCurrentValuesHold)
{
    host.setParam("Yaw", 30);
    host.setParam("Pitch", -20);
    host.setParam("Roll", 10);
    const Eigen::Matrix3d current = ExpectedRotation(30, -20, 10);
    for (PrTime T : {PrTime(0), PrTime(1500), seq().ticksAtFrame(1000)})
        EXPECT_LT(AngleBetween(Rotation(T, 100), current), 1e-12);

    seq().setKeyframe("Pitch", 0, 45);
    const Eigen::Matrix3d keyed = ExpectedRotation(30, 45, 10);
    for (PrTime T : {PrTime(0), PrTime(1500), seq().ticksAtFrame(1000)})
        for (const SmoothingOptions& o : {kDropFirst, kKeepFirst}) EXPECT_LT(AngleBetween(Rotation(T, 50, o), keyed), 1e-12);
}

// A timeline keyed on all three angles, with one span (frames 70 to 100)
// over which yaw turns by 220 degrees. The test keeps its own copy of the
// keys and interpolates them itself.
class KeyedTimelineTest : public SmoothedRotationTest {
protected:
    void SetUp() override
    {
        SmoothedRotationTest::SetUp();
        own = {
            {"Yaw", {{10, 0}, {40, 60}, {70, 100}, {100, 320}, {130, 330}}},
            {"Pitch", {{10, 0}, {40, 20}, {55, -5}, {70, -30}, {100, -10}, {130, 15}}},
            {"Roll", {{10, 5}, {40, -10}, {70, 30}, {100, 0}, {115, 20}, {130, 0}}},
        };
        for (const auto& p : own)
            for (const auto& k : p.second) seq().setKeyframeAtFrame(p.first, k.first, k.second);
        for (const auto& p : own)
            for (const auto& k : p.second) frames.insert(k.first);
    }

    PrTime At(double frame) const { return static_cast<PrTime>(std::llround(frame * host.premiere().ticksPerFrame())); }

    // The keyed value of one angle at a time: linear between keys, constant
    // outside, as the host's parameters are; as the host's 32-bit float.
    double Keyed(const std::string& name, PrTime T) const
    {
        const std::map<int, double>& k = own.at(name);
        double v;
        if (T <= At(k.begin()->first)) {
            v = k.begin()->second;
        } else if (T >= At(k.rbegin()->first)) {
            v = k.rbegin()->second;
        } else {
            auto hi = k.begin();
            while (At(hi->first) < T) ++hi;
            auto lo = std::prev(hi);
            const double f = double(T - At(lo->first)) / double(At(hi->first) - At(lo->first));
            v = lo->second + (hi->second - lo->second) * f;
        }
        return static_cast<double>(static_cast<float>(v));
    }
    Eigen::Matrix3d KeyedRotation(PrTime T) const
    {
        return ExpectedRotation(Keyed("Yaw", T), Keyed("Pitch", T), Keyed("Roll", T));
    }
    // Whether the span between two neighbouring key frames is cut because
    // an angle turns by half a turn or more over it.
    bool Split(int a, int b) const
    {
        for (const char* name : {"Yaw", "Pitch", "Roll"})
            if (std::fabs(Keyed(name, At(b)) - Keyed(name, At(a))) >= 180) return true;
        return false;
    }
    // Every key time, the split times included.
    std::vector<PrTime> AllKeyTimes() const
    {
        std::vector<PrTime> times;
        for (int f : frames) times.push_back(At(f));
        for (auto a = frames.begin(), b = std::next(a); b != frames.end(); ++a, ++b)
            if (Split(*a, *b)) times.push_back(At(*a) + (At(*b) - At(*a)) / 2);  // one 220-degree cut
        return times;
    }

    std::map<std::string, std::map<int, double>> own;
    std::set<int> frames;
};

TEST_F(KeyedTimelineTest, TheTimelineHasTheSpansTheTestExpects)
{
    EXPECT_EQ(frames, (std::set<int>{10, 40, 55, 70, 100, 115, 130}));
    EXPECT_TRUE(Split(70, 100));
    EXPECT_FALSE(Split(40, 55));
    EXPECT_EQ(AllKeyTimes().size(), 8u);
}

TEST_F(KeyedTimelineTest, ExactlyTheKeyedRotationOnEveryKeyAndOutsideTheKeys)
{
    std::vector<PrTime> times = AllKeyTimes();
    times.push_back(0);
    times.push_back(At(5));
    times.push_back(At(200));
    for (PrTime T : times)
        for (double s : {0.0, 37.0, 100.0})
            for (const SmoothingOptions& o : {kDropFirst, kKeepFirst, kNormalised})
                EXPECT_LT((Rotation(T, s, o) - KeyedRotation(T)).cwiseAbs().maxCoeff(), 1e-14)
                    << T / double(seq().ticksPerFrame()) << " " << s;
}

TEST_F(KeyedTimelineTest, NoJumpAtAnyKey)
{
    const PrTime d = seq().ticksPerFrame() / 1000;
    for (PrTime K : AllKeyTimes())
        for (double s : {0.0, 50.0, 100.0})
            for (const SmoothingOptions& o : {kDropFirst, kKeepFirst, kNormalised}) {
                const Eigen::Matrix3d on = Rotation(K, s, o);
                EXPECT_LT(AngleBetween(Rotation(K - d, s, o), on), 0.05) << K / double(seq().ticksPerFrame()) << " " << s;
                EXPECT_LT(AngleBetween(Rotation(K + d, s, o), on), 0.05) << K / double(seq().ticksPerFrame()) << " " << s;
            }
}

TEST_F(KeyedTimelineTest, SmoothTransitionChangesTheRotationOnlyStrictlyInsideUnsplitSpans)
{
    std::set<int> spansThatDiffer;
    for (int i = 0; i <= 4 * 150; ++i) {
        const double frame = i / 4.0;
        const PrTime T = At(frame);
        // The test's own classification of T.
        int inside = -1;  // start frame of the unsplit span T lies strictly inside
        for (auto a = frames.begin(), b = std::next(a); b != frames.end(); ++a, ++b)
            if (At(*a) < T && T < At(*b) && !Split(*a, *b)) inside = *a;
        const Eigen::Matrix3d plain = Rotation(T, 0), spline = Rotation(T, 100);
        const double diff = AngleBetween(plain, spline);
        if (inside < 0)
            EXPECT_EQ(plain, spline) << frame;
        else if (diff > 1e-6)
            spansThatDiffer.insert(inside);
    }
    // Every unsplit span shows the difference somewhere inside.
    EXPECT_EQ(spansThatDiffer, (std::set<int>{10, 40, 55, 100, 115}));
}

TEST_F(SmoothedRotationTest, ASpanFromTenToFourHundredDegreesTurnsTheLongWay)
{
    seq().setKeyframeAtFrame("Yaw", 10, 10);
    seq().setKeyframeAtFrame("Yaw", 40, 400);
    for (double s : {0.0, 100.0}) {
        double previous = 10, unwrapped = 10, nearest200 = 360;
        for (int i = 0; i <= 600; ++i) {
            const PrTime T = seq().ticksAtFrame(10) + (seq().ticksAtFrame(40) - seq().ticksAtFrame(10)) * i / 600;
            const Eigen::Matrix3d R = Rotation(T, s);
            // Pitch and roll stay 0: a rotation about the yaw axis alone.
            EXPECT_LT(std::fabs(R(0, 0) - 1.0), 1e-9);
            double yaw = std::atan2(R(2, 1), R(1, 1)) * 180.0 / M_PI;
            while (yaw < previous - 180) yaw += 360;
            while (yaw > previous + 180) yaw -= 360;
            EXPECT_GE(yaw, previous - 1e-9) << i;  // never turns back
            previous = yaw;
            unwrapped = yaw;
            nearest200 = std::min(nearest200, std::fabs(yaw - 200));
        }
        EXPECT_NEAR(unwrapped, 400, 1e-6);
        EXPECT_LT(nearest200, 1.0);
    }
}

// Keys of yaw alone at 1000 (0), 2000 (120), 3000 (130) and 4000 (130): the
// span 2000..3000 has a key on each side, so it is neither eased nor cut.
// Rotations about one axis make the squad a curve on the angle itself:
// control angles 120 - ((130 - 120) + (0 - 120)) / 4 = 147.5 and
// 130 - ((130 - 130) + (120 - 130)) / 4 = 132.5, and at t = 0.5 (squad
// weight 0.5) the angle is (120 + 130) / 4 + (147.5 + 132.5) / 4 = 132.5;
// the slerp gives 125, and "Smooth transition" 50 halfway between them.
class MiddleSpanTest : public SmoothedRotationTest {
protected:
    void SetUp() override
    {
        SmoothedRotationTest::SetUp();
        const double yaws[] = {0, 120, 130, 130};
        for (int i = 0; i < 4; ++i) seq().setKeyframe("Yaw", 1000 * (i + 1), yaws[i]);
    }
};

TEST_F(MiddleSpanTest, FollowsTheSquadThroughItsNeighboursOnEveryRoad)
{
    const struct {
        double smooth, yaw;
    } cases[] = {{0, 125}, {50, 128.75}, {100, 132.5}};
    for (const auto& c : cases)
        for (const SmoothingOptions& o : {kDropFirst, kKeepFirst, kNormalised})
            EXPECT_LT(AngleBetween(Rotation(2500, c.smooth, o), Yaw(c.yaw)), 1e-4) << c.smooth;
}

// "Smooth transition" is declared 0 to 100, but a host may hand anything:
// a value that is not finite counts as 0, a finite one is held to the range.
TEST_F(MiddleSpanTest, SmoothTransitionOutsideItsRangeCountsAsItsHeldValue)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double given, countsAs;
    } cases[] = {{std::numeric_limits<double>::quiet_NaN(), 0},
                 {inf, 0},
                 {-inf, 0},
                 {-5, 0},
                 {-1e300, 0},
                 {200, 100},
                 {1e300, 100},
                 {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min()}};
    for (const auto& c : cases) {
        EXPECT_EQ(HeldSmoothTransition(c.given), c.countsAs) << c.given;
        for (const SmoothingOptions& o : {kDropFirst, kKeepFirst, kNormalised})
            EXPECT_EQ(Rotation(2500, c.given, o), Rotation(2500, c.countsAs, o)) << c.given;
    }
}

}  // namespace
