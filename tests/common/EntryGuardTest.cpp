// Whatever a command throws, the entry point answers with an error code;
// and what every bundle's door does alike.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "EffectTestSupport.h"
#include "EntryGuard.h"
#include "testhost/Bundle.h"
#include "testhost/Host.h"
#include "testhost/PremiereSequence.h"
#include "testhost/World.h"

namespace {

TEST(EntryGuard, ThrownValuesBecomeHostErrorCodes)
{
    EXPECT_EQ(RunGuarded([]() -> PF_Err { return PF_Err_NONE; }), PF_Err_NONE);
    EXPECT_EQ(RunGuarded([]() -> PF_Err { return PF_Err_INVALID_INDEX; }), PF_Err_INVALID_INDEX);
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw PF_Err(PF_Err_BAD_CALLBACK_PARAM); }), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw std::bad_alloc(); }), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw std::runtime_error("OpenCL failed"); }),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    struct Odd {};
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw Odd(); }), PF_Err_INTERNAL_STRUCT_DAMAGED);
}

// The door of every bundle, as far as it is the same everywhere.
class BundleDoor : public ::testing::TestWithParam<const char*> {
protected:
    testhost::Bundle bundle{GetParam()};
};

// Commands without an action answer 0 and touch nothing, whatever they are
// given, null records included. Command 6 (sequence re-setup) is one; the
// event command (15) given no event record is answered the same way.
TEST_P(BundleDoor, CommandsWithoutAnActionAnswerZeroAndTouchNothing)
{
    const PF_Cmd commands[] = {2, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 23, 24, 100, -1};
    for (PF_Cmd cmd : commands) {
        SCOPED_TRACE(cmd);
        PF_InData in;
        PF_OutData out;
        std::memset(&in, 0xAB, sizeof(in));
        std::memset(&out, 0xCD, sizeof(out));
        PF_InData inCopy = in;
        PF_OutData outCopy = out;
        EXPECT_EQ(bundle.entryPoint()(cmd, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
        EXPECT_EQ(std::memcmp(&in, &inCopy, sizeof(in)), 0);
        EXPECT_EQ(std::memcmp(&out, &outCopy, sizeof(out)), 0);
        EXPECT_EQ(bundle.entryPoint()(cmd, nullptr, nullptr, nullptr, nullptr, nullptr), PF_Err_NONE);
    }
}

// A host that lacks a function a command is about to call answers 516, as
// for any missing callback: nothing is called through a null pointer, and
// nothing the command acquired (suites, a global record's handle) is left
// behind. A basic suite that cannot release lends no suite at all.
TEST_P(BundleDoor, MissingHostFunctionsAreBadCallbackParams)
{
    struct Case {
        const char* function;
        PF_Cmd cmd;
        A_long application;
    };
    const A_long ae = testhost::kApplAfterEffects, premiere = testhost::kApplPremierePro;
    const Case cases[] = {
        {"sprintf", PF_Cmd_ABOUT, ae},
        {"host_new_handle", PF_Cmd_GLOBAL_SETUP, ae},
        {"host_lock_handle", PF_Cmd_GLOBAL_SETUP, ae},
        {"host_dispose_handle", PF_Cmd_GLOBAL_SETUP, ae},  // a record it could never take back
        {"host_dispose_handle", PF_Cmd_GLOBAL_SETDOWN, ae},
        {"iterate", PF_Cmd_RENDER, ae},
        {"iterate", PF_Cmd_RENDER, premiere},
        {"AcquireSuite", PF_Cmd_ABOUT, ae},
        {"AcquireSuite", PF_Cmd_GLOBAL_SETUP, ae},
        {"AcquireSuite", PF_Cmd_GLOBAL_SETDOWN, ae},
        {"AcquireSuite", PF_Cmd_RENDER, premiere},
        {"ReleaseSuite", PF_Cmd_ABOUT, ae},
        {"ReleaseSuite", PF_Cmd_GLOBAL_SETUP, ae},
        {"ReleaseSuite", PF_Cmd_GLOBAL_SETUP, premiere},
        {"ReleaseSuite", PF_Cmd_GLOBAL_SETDOWN, ae},
        {"ReleaseSuite", PF_Cmd_RENDER, ae},
        {"ReleaseSuite", PF_Cmd_RENDER, premiere},
    };
    const PF_Pixel sentinel = {9, 9, 9, 9};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.function << " withheld, command " << c.cmd
                                          << (c.application == premiere ? " in Premiere Pro" : ""));
        testhost::Host host(GetParam());
        host.setApplication(c.application);
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);  // a record for global setdown
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        testhost::World in = testhost::makeTestPattern(32, 16), out(16, 8);
        out.fill(sentinel);
        const testhost::HostStats before = host.stats();

        host.faults().withheldFunctions = {c.function};
        EXPECT_EQ(host.command(c.cmd, &in, &out, nullptr), PF_Err_BAD_CALLBACK_PARAM);
        const testhost::HostStats& after = host.stats();
        EXPECT_EQ(after.suitesAcquired - before.suitesAcquired, after.suitesReleased - before.suitesReleased);
        EXPECT_EQ(after.handlesAllocated, before.handlesAllocated);
        EXPECT_EQ(after.iterateCalls, before.iterateCalls);
        EXPECT_EQ(effect_test::CountPixels(out, sentinel), out.width() * out.height());
        EXPECT_TRUE(host.premiere().heldNodes().empty());

        // The global record is still there for a host that can dispose of it.
        host.faults().withheldFunctions.clear();
        EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
        EXPECT_EQ(host.stats().liveHandles, 0);
        EXPECT_EQ(host.stats().suitesAcquired, host.stats().suitesReleased);
    }
}

// Null records from a host get an error code, never a crash or an exception.
TEST_P(BundleDoor, NullRecordsAreErrorsNotCrashes)
{
    const PF_Cmd commands[] = {PF_Cmd_ABOUT, PF_Cmd_GLOBAL_SETUP, PF_Cmd_GLOBAL_SETDOWN, PF_Cmd_PARAMS_SETUP,
                               PF_Cmd_RENDER};
    for (PF_Cmd cmd : commands) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(bundle.entryPoint()(cmd, nullptr, nullptr, nullptr, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    }
}

// Every bundle exports its entry point, the three Premiere Pro effects also
// their GPU-filter door, and nothing else.
TEST_P(BundleDoor, ExportsOnlyItsDoors)
{
    const std::string cmd = std::string("nm -D --defined-only ") + GetParam();
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string symbols;
    char line[512];
    while (fgets(line, sizeof(line), pipe.get())) {
        const char* name = std::strrchr(line, ' ');
        symbols += std::string(name ? name + 1 : line);
    }
    const bool premiereEffect = std::string(GetParam()) != EQUI_REFRAME_AE_BUNDLE;
    EXPECT_EQ(symbols, premiereEffect ? "EntryPointFunc\nxGPUFilterEntry\n" : "EntryPointFunc\n");
}

INSTANTIATE_TEST_SUITE_P(Bundles, BundleDoor,
                         ::testing::Values(EQUI_REFRAME_AE_BUNDLE, EQUI_HORIZON_BUNDLE, EQUI_MAPPING2D_BUNDLE,
                                           EQUI_REFRAME_BUNDLE),
                         effect_test::BundleName);

}  // namespace
