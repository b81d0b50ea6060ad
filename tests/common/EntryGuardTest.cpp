// Whatever a command throws, the entry point answers with an error code;
// and what every bundle's door does alike.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "AE_EffectUI.h"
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

// Everything one command is handed by a host after global and parameter
// setup: its in_data, an out_data cleared as the host clears it, the
// current parameter values, an output world, and the event record of a
// click on the layer, which the event handler takes (it asks for drags and
// marks the event handled).
class CommandRecords {
public:
    CommandRecords(testhost::Host& host, testhost::World& input)
        : in(host.inData(&input)), values(host.declaredParams().size() + 1),
          event(host.makeEvent(PF_Window_LAYER, PF_Event_DO_CLICK, input.width() / 2, input.height() / 2))
    {
        std::memset(&out, 0, sizeof(out));
        out.global_data = host.globalData();
        for (size_t i = 0; i < values.size(); ++i) {
            values[i] = host.paramRecord(static_cast<int>(i));
            list.push_back(&values[i]);
        }
        values[0].u.ld = *input.def();
        output.fill(kSentinel);
    }
    CommandRecords(const CommandRecords&) = delete;
    CommandRecords& operator=(const CommandRecords&) = delete;

    PF_Err send(const testhost::Bundle& bundle, PF_Cmd cmd)
    {
        return bundle.entryPoint()(cmd, &in, &out, list.data(), output.def(), &event);
    }
    // The bytes of every record and of the output's pixels.
    std::string bytes() const
    {
        std::string b;
        const auto add = [&b](const void* p, size_t n) { b.append(static_cast<const char*>(p), n); };
        add(&in, sizeof(in));
        add(&out, sizeof(out));
        for (const PF_ParamDef& v : values) add(&v, sizeof(v));
        add(&event, sizeof(event));
        for (int y = 0; y < output.height(); ++y) add(&output.at(0, y), sizeof(PF_Pixel) * output.width());
        return b;
    }

    static constexpr PF_Pixel kSentinel = {9, 9, 9, 9};
    PF_InData in;
    PF_OutData out;
    std::vector<PF_ParamDef> values;
    std::vector<PF_ParamDef*> list;
    testhost::World output{16, 8};
    PF_EventExtra event;
};

// What the host keeps of the commands it served: handles, suites,
// iterations and declarations.
std::vector<long> HostTrace(const testhost::Host& host)
{
    const testhost::HostStats& s = host.stats();
    return {s.handlesAllocated, s.handlesDisposed, s.suitesAcquired, s.suitesReleased, s.suitesRefused,
            s.iterateCalls,     long(host.declaredParams().size()), long(host.pixelFormatCalls().size())};
}

// Commands without an action answer 0 and touch nothing. They are handed
// the real records of CommandRecords, so that a command routed to any of
// the handlers would change a record (the event record, the output, out_data)
// or the host's state. The event command (15) has no action in
// equi_mapping2d only; the other bundles handle the very same records.
// Garbage and null records are answered the same way.
TEST_P(BundleDoor, CommandsWithoutAnActionAnswerZeroAndTouchNothing)
{
    const bool handlesEvents = std::string(GetParam()) != EQUI_MAPPING2D_BUNDLE;
    testhost::Host host(GetParam());
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    testhost::World input = testhost::makeTestPattern(64, 32);
    host.setLayerSize(input.width(), input.height());
    host.setParam("Yaw", 20);

    std::vector<PF_Cmd> commands = {2, 5, 6, 7, 8, 9, 10, 12, 13, 14, 16, 17, 23, 24, 100, -1};
    if (!handlesEvents) commands.push_back(PF_Cmd_EVENT);
    for (PF_Cmd cmd : commands) {
        SCOPED_TRACE(cmd);
        CommandRecords records(host, input);
        const std::string before = records.bytes();
        const std::vector<long> trace = HostTrace(host);
        EXPECT_EQ(records.send(host.bundle(), cmd), PF_Err_NONE);
        EXPECT_TRUE(records.bytes() == before);
        EXPECT_EQ(HostTrace(host), trace);

        PF_InData in;
        PF_OutData out;
        std::memset(&in, 0xAB, sizeof(in));
        std::memset(&out, 0xCD, sizeof(out));
        PF_InData inCopy = in;
        PF_OutData outCopy = out;
        EXPECT_EQ(host.bundle().entryPoint()(cmd, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
        EXPECT_EQ(std::memcmp(&in, &inCopy, sizeof(in)), 0);
        EXPECT_EQ(std::memcmp(&out, &outCopy, sizeof(out)), 0);
        EXPECT_EQ(host.bundle().entryPoint()(cmd, nullptr, nullptr, nullptr, nullptr, nullptr), PF_Err_NONE);
    }

    CommandRecords click(host, input);
    EXPECT_EQ(click.send(host.bundle(), PF_Cmd_EVENT), PF_Err_NONE);
    EXPECT_EQ(click.event.evt_out_flags, handlesEvents ? PF_EO_HANDLED_EVENT : PF_EO_NONE);
    EXPECT_EQ(click.event.u.do_click.send_drag, handlesEvents ? 1 : 0);
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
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
