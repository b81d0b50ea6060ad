// The rotation of a software render of the Premiere Pro effects, through the
// test host: Premiere Pro with its sequence, and hosts without the suites.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PremiereHostFixture.h"
#include "SoftwareRotation.h"

namespace {

class SoftwareRotationTest : public PremiereHostTest {
protected:
    void SetUp() override
    {
        PremiereHostTest::SetUp();
        // The fixture's own acquisitions are not the render's.
        suitesAcquired = host.stats().suitesAcquired;
        suitesReleased = host.stats().suitesReleased;
    }

    // Runs the render's rotation with the host's current values; "Smooth
    // transition" is parameter 5. `basic` stands in for the host's basic
    // suite when given.
    Eigen::Matrix3d Render(bool dropIdenticalFirstKey = true, SPBasicSuite* basic = nullptr)
    {
        PF_InData in = host.inData();
        if (basic) in.pica_basicP = basic;
        std::vector<PF_ParamDef*> params;
        for (int i = 0; i <= 5; ++i) params.push_back(&host.paramRecord(i));
        return SoftwareRenderRotation(&in, params.data(), angleIds, 5, dropIdenticalFirstKey).toRotationMatrix();
    }

    // The render acquired and released the same number of suites, and gave
    // back every node and segment list.
    void ExpectAllReleased(int refused)
    {
        EXPECT_EQ(host.stats().suitesAcquired - suitesAcquired, host.stats().suitesReleased - suitesReleased);
        EXPECT_EQ(host.stats().suitesRefused, refused);
        EXPECT_TRUE(seq().heldNodes().empty());
        EXPECT_EQ(seq().liveSegmentLists(), 0);
        EXPECT_EQ(seq().stats().foreignReleases, 0);
    }

    int suitesAcquired = 0, suitesReleased = 0;
};

TEST_F(SoftwareRotationTest, PremiereProSmoothsBetweenTheKeysOfTheEffectsNode)
{
    seq().setKeyframeAtFrame("Yaw", 10, 0);
    seq().setKeyframeAtFrame("Yaw", 20, 90);
    host.setParam("Yaw", 5);  // the current value is not what the render reads
    seq().setFrame(15);
    EXPECT_LT(AngleBetween(Render(true), ExpectedRotation(39.375, 0, 0)), 1e-4);
    ExpectAllReleased(0);
    EXPECT_LT(AngleBetween(Render(false), ExpectedRotation(67.5, 0, 0)), 1e-4);
    ExpectAllReleased(0);
    EXPECT_GT(seq().stats().calls.at("GetNextKeyframeTime"), 0);

    // "Smooth transition" is read from the parameter list.
    seq().setKeyframeAtFrame("Yaw", 30, 0);
    seq().setKeyframeAtFrame("Pitch", 20, 40);
    seq().setFrame(25);
    const Eigen::Matrix3d plain = Render();
    host.setParam("Smooth transition", 100);
    EXPECT_GT(AngleBetween(Render(), plain), 1e-3);
    ExpectAllReleased(0);
}

TEST_F(SoftwareRotationTest, TheEffectTimeAndTheTicksAgreeAtAnyFrameRate)
{
    // 29.97 frames per second: 1001 units per frame on a scale of 30000.
    seq().setFrameRate(30000, 1001);
    EXPECT_EQ(seq().ticksPerFrame(), kPrTicksPerSecond * 1001 / 30000);
    seq().setKeyframeAtFrame("Roll", 7, 33);
    seq().setKeyframeAtFrame("Roll", 8, -20);
    seq().setFrame(7);
    EXPECT_EQ(host.inData().current_time, 7 * 1001);
    EXPECT_LT(AngleBetween(Render(), ExpectedRotation(0, 0, 33)), 1e-12);
    seq().setFrame(8);
    EXPECT_LT(AngleBetween(Render(), ExpectedRotation(0, 0, -20)), 1e-12);
}

TEST_F(SoftwareRotationTest, WithoutThePremiereSuitesTheCurrentValuesHold)
{
    seq().setKeyframeAtFrame("Yaw", 0, 0);
    seq().setKeyframeAtFrame("Yaw", 20, 90);
    seq().setFrame(10);
    host.setParam("Yaw", 30);
    host.setParam("Pitch", 20);
    host.setParam("Roll", -10);
    const Eigen::Matrix3d current = ExpectedRotation(30, 20, -10);

    // After Effects: none of the four suites is served.
    host.setApplication(testhost::kApplAfterEffects);
    EXPECT_LT(AngleBetween(Render(), current), 1e-12);
    ExpectAllReleased(4);

    // Premiere Pro with one suite missing: nothing is called through the
    // others, and the three acquired are released.
    host.setApplication(testhost::kApplPremierePro);
    host.faults().withheldSuites = {kPFUtilitySuite};
    EXPECT_LT(AngleBetween(Render(), current), 1e-12);
    ExpectAllReleased(5);
    EXPECT_TRUE(seq().stats().calls.empty());

    // No basic suite at all.
    host.faults().withheldSuites.clear();
    host.faults().nullBasicSuite = true;
    EXPECT_LT(AngleBetween(Render(), current), 1e-12);
    host.faults().nullBasicSuite = false;

    // A basic suite that cannot give suites back lends none of them.
    host.faults().withheldFunctions = {"ReleaseSuite"};
    const int acquired = host.stats().suitesAcquired;
    EXPECT_LT(AngleBetween(Render(), current), 1e-12);
    EXPECT_EQ(host.stats().suitesAcquired, acquired);
    EXPECT_TRUE(seq().stats().calls.empty());
}

// A basic suite that answers every acquisition with success and hands out
// nothing, and counts what it lends and what comes back.
int g_lent = 0, g_returned = 0;
SPErr LendNothing(const char*, A_long, const void** suite)
{
    *suite = nullptr;
    ++g_lent;
    return kSPNoError;
}
SPErr TakeBack(const char*, A_long)
{
    ++g_returned;
    return kSPNoError;
}

// An acquisition that succeeds without a suite is still given back, and
// nothing is called through the missing suites.
TEST_F(SoftwareRotationTest, AnAcquisitionThatHandsOutNothingIsGivenBack)
{
    host.setParam("Yaw", 30);
    SPBasicSuite basic;
    std::memset(&basic, 0, sizeof(basic));
    basic.AcquireSuite = LendNothing;
    basic.ReleaseSuite = TakeBack;
    g_lent = g_returned = 0;
    EXPECT_LT(AngleBetween(Render(true, &basic), ExpectedRotation(30, 0, 0)), 1e-12);
    EXPECT_EQ(g_lent, 4);
    EXPECT_EQ(g_returned, 4);
}

TEST_F(SoftwareRotationTest, AnEffectWhoseNodeIsNotFoundKeepsItsCurrentValues)
{
    seq().setKeyframeAtFrame("Yaw", 0, 0);
    seq().setKeyframeAtFrame("Yaw", 20, 90);
    seq().setFrame(10);
    host.setParam("Pitch", 20);
    seq().setOperators({testhost::PremiereOperator{true, seq().effectRuntimeId() + 1}});
    EXPECT_LT(AngleBetween(Render(), ExpectedRotation(0, 20, 0)), 1e-12);
    ExpectAllReleased(0);

    // A clip that starts after the lookup time (frames read as ticks) is
    // not found either.
    seq().setOperators({seq().effectOperator()});
    seq().setClip(10, 7);
    EXPECT_LT(AngleBetween(Render(), ExpectedRotation(0, 20, 0)), 1e-12);
    ExpectAllReleased(0);
}

}  // namespace
