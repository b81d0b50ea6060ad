// The command door of equi_reframe_ae, driven through the real bundle.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <QFile>

#include "testhost/Host.h"

namespace {

// The bundle path comes from the build's EQUI_REFRAME_AE_BUNDLE definition, and each test below
// loads that real bundle rather than a stand-alone copy of the effect.
const char* const kBundle = EQUI_REFRAME_AE_BUNDLE;

// Each test gets its own Host, so fault switches, declared parameters and handle statistics never
// carry over from one test to the next.
class ReframeAeDoor : public ::testing::Test {
protected:
    testhost::Host host{kBundle};
};

TEST_F(ReframeAeDoor, AboutTextIsNameVersionAndDescription)
{
    std::string text;
    // The overload taking a string pointer captures the text the effect writes during the about
    // command, so the whole message can be compared exactly.
    ASSERT_EQ(host.about(&text), PF_Err_NONE);
    EXPECT_EQ(text,
              "nivra-spherical-template v1.0\r"
              "Implementation of a Yaw/Pitch/Role plugin acting on a spherical video");
}

TEST_F(ReframeAeDoor, GlobalSetupReportsVersionFlagsAndAClearedRecord)
{
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    EXPECT_EQ(host.outData().my_version, 0x80001u);
    // The flag words are compared whole, so adding or dropping any single flag in the effect fails
    // this test.
    EXPECT_EQ(host.outData().out_flags, 0x02008440);
    EXPECT_EQ(host.outData().out_flags2, 8);
    ASSERT_NE(host.globalData(), nullptr);

    // The host hands out uncleared memory; the effect clears its 208 bytes.
    const auto* record = static_cast<const unsigned char*>(host.globalRecord());
    ASSERT_NE(record, nullptr);
    // The record is checked byte by byte, so a failure names the first byte the effect left
    // uncleared.
    for (int i = 0; i < 208; ++i) ASSERT_EQ(record[i], 0) << "byte " << i;
    // Global setup allocates exactly one handle, the global record; setdown must then leave no
    // live handle and free nothing twice.
    EXPECT_EQ(host.stats().handlesAllocated, 1);

    ASSERT_EQ(host.globalSetdown(), PF_Err_NONE);
    EXPECT_EQ(host.stats().liveHandles, 0);
    EXPECT_EQ(host.stats().doubleDisposals, 0);
    EXPECT_EQ(host.stats().foreignHandleCalls, 0);
}

TEST_F(ReframeAeDoor, RefusedHandleStillReportsVersionAndFlags)
{
    // When the host refuses to allocate the handle, setup still succeeds and still reports its
    // version and flags, only without global data.
    host.faults().refuseHandles = true;
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    EXPECT_EQ(host.globalData(), nullptr);
    EXPECT_EQ(host.outData().my_version, 0x80001u);
    EXPECT_EQ(host.outData().out_flags, 0x02008440);
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
    // Setdown must not pass the suite a handle the host never issued, even though setup received
    // no handle.
    EXPECT_EQ(host.stats().foreignHandleCalls, 0);
}

TEST_F(ReframeAeDoor, DeclaresTheFourParametersExactly)
{
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    // The count of 5 includes the input layer, which the host counts as parameter zero, plus the
    // four declared parameters.
    EXPECT_EQ(host.outData().num_params, 5);
    const auto& params = host.declaredParams();
    ASSERT_EQ(params.size(), 4u);

    struct Expected {
        const char* name;
        PF_ParamType type;
        A_long id;
    };
    // The expected ids run from 1 to 4 in declaration order, and the loop checks the name, type
    // and id of each.
    const Expected expected[] = {{"FOV", PF_Param_FIX_SLIDER, 1},
                                 {"Yaw", PF_Param_ANGLE, 2},
                                 {"Pitch", PF_Param_ANGLE, 3},
                                 {"Roll", PF_Param_ANGLE, 4}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        const PF_ParamDef& d = params[i].def;
        EXPECT_EQ(params[i].name, expected[i].name);
        EXPECT_EQ(d.param_type, expected[i].type);
        EXPECT_EQ(d.uu.id, expected[i].id);
        EXPECT_EQ(d.flags, 0);
        EXPECT_EQ(d.ui_flags, 0);
        if (d.param_type == PF_Param_ANGLE) {
            EXPECT_EQ(d.u.ad.value, 0);
            EXPECT_EQ(d.u.ad.dephault, 0);
        }
    }
    const PF_FixedSliderDef& fov = params[0].def.u.fd;
    EXPECT_EQ(fov.valid_min, 0);
    // These are 16.16 fixed-point values: 0x640000 is 100 and 0x320000 is 50, so FOV runs 0..100
    // and defaults to 50, with one decimal shown.
    EXPECT_EQ(fov.valid_max, 0x640000);
    EXPECT_EQ(fov.slider_min, 0);
    EXPECT_EQ(fov.slider_max, 0x640000);
    EXPECT_EQ(fov.value, 0x320000);
    EXPECT_EQ(fov.dephault, 0x320000);
    EXPECT_EQ(fov.precision, 1);
    EXPECT_EQ(fov.display_flags, 0);
    EXPECT_STREQ(fov.value_str, "");
    EXPECT_STREQ(fov.value_desc, "");

    const PF_CustomUIInfo* ui = host.registeredUi();
    ASSERT_NE(ui, nullptr);
    PF_CustomUIInfo expectedUi;
    // The expected struct is zeroed first, so that padding bytes also compare equal under the
    // memcmp below.
    std::memset(&expectedUi, 0, sizeof(expectedUi));
    expectedUi.events = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER;
    // The whole registration record is compared, so the comp and layer event flags must be the
    // only fields set.
    EXPECT_EQ(std::memcmp(ui, &expectedUi, sizeof(expectedUi)), 0);
}

TEST_F(ReframeAeDoor, RefusedDeclarationStopsParamsSetup)
{
    // Refusing declaration 0, 1, 2 or 3 shows that the effect stops at the first refusal, returns
    // its error, never sets num_params and never registers the custom UI.
    for (int refused = 0; refused < 4; ++refused) {
        SCOPED_TRACE(refused);
        // A fresh host is built for each round, because the declared list and the fault settings
        // accumulate per host.
        testhost::Host h(kBundle);
        h.faults().refuseParamAt = refused;
        h.faults().refuseParamError = PF_Err_OUT_OF_MEMORY;
        EXPECT_EQ(h.paramsSetup(), PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(h.declaredParams().size(), size_t(refused));
        EXPECT_EQ(h.outData().num_params, 0);
        EXPECT_EQ(h.registeredUi(), nullptr);
    }
}

TEST_F(ReframeAeDoor, RefusedCustomUiIsAnsweredAfterTheParameterCount)
{
    // A failed UI registration is returned as the error, yet num_params is already 5 and all four
    // parameters are declared, so registration comes after both.
    host.faults().registerUiError = PF_Err_INTERNAL_STRUCT_DAMAGED;
    EXPECT_EQ(host.paramsSetup(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.outData().num_params, 5);
    EXPECT_EQ(host.declaredParams().size(), 4u);
}

TEST_F(ReframeAeDoor, MissingBasicSuiteIsABadCallbackParam)
{
    // A null basic suite makes every command fail with BAD_CALLBACK_PARAM, including render given
    // valid worlds.
    host.faults().nullBasicSuite = true;
    EXPECT_EQ(host.about(), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.globalSetup(), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.globalSetdown(), PF_Err_BAD_CALLBACK_PARAM);
    testhost::World in(8, 4), out(4, 4);
    EXPECT_EQ(host.render(in, out), PF_Err_BAD_CALLBACK_PARAM);
}

TEST_F(ReframeAeDoor, MissingSuiteIsABadCallbackParam)
{
    struct Case {
        const char* suite;
        PF_Cmd cmd;
    };
    // Each case withholds the one suite that its own command acquires.
    const Case cases[] = {{"PF ANSI Suite", PF_Cmd_ABOUT},
                          {"PF Handle Suite", PF_Cmd_GLOBAL_SETUP},
                          {"PF Iterate8 Suite", PF_Cmd_RENDER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suite);
        testhost::Host h(kBundle);
        // Parameters are set up before the suite is withheld, so that the render case reaches the
        // point where it needs the iterate suite.
        ASSERT_EQ(h.paramsSetup(), PF_Err_NONE);
        h.faults().withheldSuites.insert(c.suite);
        testhost::World in(8, 4), out(4, 4);
        EXPECT_EQ(h.command(c.cmd, &in, &out, nullptr), PF_Err_BAD_CALLBACK_PARAM);
        // Even on the failure path, every suite the effect acquired is released again.
        EXPECT_EQ(h.stats().suitesAcquired, h.stats().suitesReleased);
    }
}

TEST_F(ReframeAeDoor, SetdownWithoutAHandleSuiteFailsOnlyWhenThereIsARecord)
{
    host.faults().withheldSuites.insert("PF Handle Suite");
    // With no global record, setdown has nothing to dispose of and needs no handle suite.
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);  // no record: nothing to dispose of

    testhost::Host withRecord(kBundle);
    ASSERT_EQ(withRecord.globalSetup(), PF_Err_NONE);
    withRecord.faults().withheldSuites.insert("PF Handle Suite");
    // After setup has created a record, the same missing suite makes setdown fail.
    EXPECT_EQ(withRecord.globalSetdown(), PF_Err_BAD_CALLBACK_PARAM);
}

TEST_F(ReframeAeDoor, EverySuiteAcquiredInACommandIsReleased)
{
    testhost::World in(64, 32), out(16, 16);
    ASSERT_EQ(host.about(), PF_Err_NONE);
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    ASSERT_EQ(host.render(in, out), PF_Err_NONE);
    ASSERT_EQ(host.globalSetdown(), PF_Err_NONE);
    // Requiring at least one acquisition keeps the equality below from passing trivially as 0 ==
    // 0.
    EXPECT_GT(host.stats().suitesAcquired, 0);
    EXPECT_EQ(host.stats().suitesAcquired, host.stats().suitesReleased);
}

TEST_F(ReframeAeDoor, RenderWithMissingRecordsIsAnError)
{
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    testhost::World in(8, 4);
    // A render with a null output world must return an error rather than write through the null
    // pointer.
    EXPECT_EQ(host.command(PF_Cmd_RENDER, &in, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
}

// The bundle carries the OpenCL kernel sources: they are registered with Qt
// while it is loaded and gone once it is unloaded.
TEST(ReframeAeBundle, KernelSourcesAreRegisteredWhileLoaded)
{
    // The resource does not exist before the bundle is loaded, which shows that the bundle
    // registers it.
    const QString source = QStringLiteral(":/kernels/KernelEquiReframe.cl");
    ASSERT_FALSE(QFile::exists(source));
    {
        // The bundle is unloaded when this block ends, and the check after the block expects the
        // resource to be gone.
        testhost::Bundle bundle(kBundle);
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("EquiReframe"));
    }
    EXPECT_FALSE(QFile::exists(source));
}

}  // namespace
