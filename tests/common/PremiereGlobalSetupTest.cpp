// The door shared by the Premiere Pro effects (equi_horizon, equi_mapping2d,
// equi_reframe): About, the shared global setup with its pixel-format
// declaration and global setdown, driven through each real bundle.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AEFX_SuiteScoper.h"
#include "EffectTestSupport.h"
#include "PF_PixelFormatSuite.h"
#include "testhost/Host.h"

namespace {

class PremiereDoor : public ::testing::TestWithParam<const char*> {
protected:
    testhost::Host host{GetParam()};
};

TEST_P(PremiereDoor, AboutTextIsNameVersionAndDescription)
{
    std::string text;
    ASSERT_EQ(host.about(&text), PF_Err_NONE);
    EXPECT_EQ(text,
              "nivra-spherical-template v1.0\r"
              "Implementation of a Yaw/Pitch/Role plugin acting on a spherical video");
}

// In After Effects: version, flags, a cleared global record, and no pixel
// format declared. out_flags2 keeps the host's bits and gains 0x100.
TEST_P(PremiereDoor, GlobalSetupInAfterEffects)
{
    host.setHostOutFlags2(0x5 | 0x40000);
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    EXPECT_EQ(host.outData().my_version, 0x80001u);
    EXPECT_EQ(host.outData().out_flags, 0x8640);
    EXPECT_EQ(host.outData().out_flags2, 0x5 | 0x40000 | 0x100);
    EXPECT_TRUE(host.pixelFormatCalls().empty());

    const auto* record = static_cast<const unsigned char*>(host.globalRecord());
    ASSERT_NE(record, nullptr);
    for (int i = 0; i < 208; ++i) ASSERT_EQ(record[i], 0) << "byte " << i;

    ASSERT_EQ(host.globalSetdown(), PF_Err_NONE);
    EXPECT_EQ(host.stats().liveHandles, 0);
    EXPECT_EQ(host.stats().doubleDisposals, 0);
    EXPECT_EQ(host.stats().suitesAcquired, host.stats().suitesReleased);
}

// In Premiere Pro exactly one format, 8-bit BGRA, is declared after the
// list is cleared, and the suite is given back.
TEST_P(PremiereDoor, GlobalSetupInPremiereDeclaresOnePixelFormat)
{
    host.setApplication(testhost::kApplPremierePro);
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    EXPECT_EQ(host.outData().out_flags, 0x8640);
    EXPECT_EQ(host.outData().out_flags2, 0x100);
    const auto& calls = host.pixelFormatCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].clear);
    EXPECT_FALSE(calls[1].clear);
    EXPECT_EQ(calls[1].format, 0x62677261u);
    EXPECT_EQ(host.stats().suitesAcquired, host.stats().suitesReleased);
    ASSERT_EQ(host.globalSetdown(), PF_Err_NONE);
}

// Premiere Pro without the pixel-format suite: the user is told, and 13 is
// answered; version, flags and the global record are already in place.
TEST_P(PremiereDoor, MissingPixelFormatSuiteInPremiereIsReported)
{
    host.setApplication(testhost::kApplPremierePro);
    host.setHostOutFlags2(0x2);
    host.faults().withheldSuites.insert("PF Pixel Format Suite");
    EXPECT_EQ(host.globalSetup(), 13);
    EXPECT_STREQ(host.outData().return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_EQ(host.outData().out_flags, 0x8640 | 0x100);
    EXPECT_EQ(host.outData().out_flags2, 0x102);
    EXPECT_EQ(host.outData().my_version, 0x80001u);
    EXPECT_NE(host.globalData(), nullptr);
    EXPECT_TRUE(host.pixelFormatCalls().empty());
    EXPECT_EQ(host.stats().suitesAcquired, host.stats().suitesReleased);
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
    EXPECT_EQ(host.stats().liveHandles, 0);
}

// After Effects never hands out the suite, and is never asked for it.
TEST_P(PremiereDoor, AfterEffectsIsNotAskedForThePixelFormatSuite)
{
    host.faults().withheldSuites.insert("PF Pixel Format Suite");
    EXPECT_EQ(host.globalSetup(), PF_Err_NONE);
    EXPECT_EQ(host.stats().suitesRefused, 0);
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
}

TEST_P(PremiereDoor, RefusedHandleStillReportsVersionAndFlags)
{
    host.faults().refuseHandles = true;
    host.setApplication(testhost::kApplPremierePro);
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    EXPECT_EQ(host.globalData(), nullptr);
    EXPECT_EQ(host.outData().my_version, 0x80001u);
    EXPECT_EQ(host.outData().out_flags, 0x8640);
    EXPECT_EQ(host.pixelFormatCalls().size(), 2u);
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
    EXPECT_EQ(host.stats().foreignHandleCalls, 0);
}

TEST_P(PremiereDoor, MissingBasicOrHandleSuiteIsABadCallbackParam)
{
    host.faults().nullBasicSuite = true;
    EXPECT_EQ(host.about(), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.globalSetup(), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.globalSetdown(), PF_Err_BAD_CALLBACK_PARAM);

    testhost::Host h(GetParam());
    h.faults().withheldSuites.insert("PF Handle Suite");
    EXPECT_EQ(h.globalSetup(), PF_Err_BAD_CALLBACK_PARAM);
    h.faults().withheldSuites = {"PF ANSI Suite"};
    EXPECT_EQ(h.about(), PF_Err_BAD_CALLBACK_PARAM);
}

// A basic suite without AcquireSuite or ReleaseSuite lacks a callback: the
// scoper acquires nothing through it (a suite it could not give back) and
// throws 516, telling the user nothing.
TEST(SuiteScoper, ABasicSuiteThatCannotLendIsABadCallbackParam)
{
    for (const char* function : {"AcquireSuite", "ReleaseSuite"}) {
        SCOPED_TRACE(function);
        testhost::Host host(EQUI_HORIZON_BUNDLE);
        host.setApplication(testhost::kApplPremierePro);
        host.faults().withheldFunctions = {function};
        PF_InData in = host.inData();
        PF_OutData out;
        std::memset(&out, 0, sizeof(out));
        try {
            AEFX_SuiteScoper<PF_PixelFormatSuite1> formats(&in, kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1,
                                                           &out);
            ADD_FAILURE() << "a suite was lent";
        } catch (PF_Err err) {
            EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
        }
        EXPECT_EQ(host.stats().suitesAcquired, 0);
        EXPECT_STREQ(out.return_msg, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Bundles, PremiereDoor,
                         ::testing::Values(EQUI_HORIZON_BUNDLE, EQUI_MAPPING2D_BUNDLE, EQUI_REFRAME_BUNDLE),
                         effect_test::BundleName);

}  // namespace
