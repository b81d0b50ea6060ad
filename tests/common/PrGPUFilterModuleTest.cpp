// The GPU-filter entry and module with stand-in filter classes: the entry's
// table, the life of the filter object in the instance's private data, and
// no exception crossing a callback.

#include "PackedRecord.h"
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>

#include "PrGPUFilterModule.h"

namespace {

// What the stand-in filters were asked to do, and how they behave.
struct Script {
    prSuiteError initializeAnswer = suiteError_NoError;
    bool initializeThrows = false;
    // When both throw flags are set, bad_alloc wins because it is checked first. That lets each
    // test pick one exception type by clearing the other flag.
    bool renderThrowsBadAlloc = false;
    bool renderThrows = false;
    // The module builds the filter through its default constructor, so these counters are the only
    // way to see how many objects were created and destroyed.
    int constructed = 0;
    int destroyed = 0;
    int renders = 0;
};
Script g_script;

class StandInFilter : public PrGPUFilterBase {
public:
    StandInFilter() { ++g_script.constructed; }
    ~StandInFilter() override { ++g_script.destroyed; }
    prSuiteError Initialize(PrGPUFilterInstance*) override
    {
        if (g_script.initializeThrows) throw std::runtime_error("cannot build the kernel");
        return g_script.initializeAnswer;
    }
    prSuiteError Render(const PrGPUFilterRenderParams*, PPix** const*, unsigned long long, PPix***) override
    {
        ++g_script.renders;
        if (g_script.renderThrowsBadAlloc) throw std::bad_alloc();
        // A non-standard exception type, so that only a catch-all handler in the module can turn
        // it into an error code.
        if (g_script.renderThrows) throw 42;
        return suiteError_NoError;
    }
};

// A filter whose base is not at the start of the object: the private data
// must give back exactly the object that was stored.
struct Padding {
    // The virtual destructor and three doubles give Padding a vtable pointer and data, placing the
    // StandInFilter base after them rather than at the object's start.
    virtual ~Padding() = default;
    double pad[3] = {1, 2, 3};
};
class OffsetFilter : public Padding, public StandInFilter {};

using Module = PrGPUFilterModule<StandInFilter>;

class GPUFilterModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A zeroed instance starts with null private data, the state that CreateInstance fills and
        // DisposeInstance must return to.
        g_script = Script();
        std::memset(&instance, 0, sizeof(instance));
    }
    PrGPUFilterInstance instance;
};

// A byte pattern in every byte, so a later memcmp against an unchanged copy reveals any write by
// the entry, even to a single byte.
PrGPUFilter Filled(unsigned char byte)
{
    PrGPUFilter f;
    std::memset(&f, byte, sizeof(f));
    return f;
}

TEST(GPUFilterEntry, AnswersTheHostsCallsAsOneFilter)
{
    // Shutdown: 0, nothing written.
    const PrGPUFilter untouched = Filled(0xAB);
    PrGPUFilter filter = untouched;
    PrGPUFilterInfo info;
    std::memset(&info, 0xCD, sizeof(info));
    csSDK_int32 index = 0;
    // With 0 as the fourth argument (shutdown, per the comment above), the call succeeds and
    // writes nothing at all.
    EXPECT_EQ((GPUFilterEntry<StandInFilter>(0, &index, 0, nullptr, &filter, &info)), suiteError_NoError);
    EXPECT_EQ(std::memcmp(&filter, &untouched, sizeof(filter)), 0);
    EXPECT_EQ(info.outInterfaceVersion, 0xCDCDCDCDu);

    struct Case {
        csSDK_int32 index;
        prSuiteError answer;
        csSDK_int32 indexAfter;
        bool infoWritten;
    };
    // Index 0 is the filter itself. Positive indices are refused and left unchanged. A negative
    // index is stepped by one toward zero, so -3 becomes -2 and -1 becomes 0, and it is answered.
    const Case cases[] = {{0, suiteError_NoError, 0, true},
                          {1, suiteError_InvalidParms, 1, false},
                          {7, suiteError_InvalidParms, 7, false},
                          {-3, suiteError_NoError, -2, true},
                          {-1, suiteError_NoError, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Restore both records before each case, so a write from an earlier case cannot hide a
        // missing write in this one.
        filter = untouched;
        std::memset(&info, 0xCD, sizeof(info));
        index = c.index;
        EXPECT_EQ((GPUFilterEntry<StandInFilter>(0, &index, 1, nullptr, &filter, &info)), c.answer);
        EXPECT_EQ(index, c.indexAfter);
        // The five slots are filled in the host's order whatever the index.
        EXPECT_EQ(filter.CreateInstance, &Module::CreateInstance);
        EXPECT_EQ(filter.DisposeInstance, &Module::DisposeInstance);
        EXPECT_EQ(filter.GetFrameDependencies, &Module::GetFrameDependencies);
        EXPECT_EQ(filter.Precompute, &Module::Precompute);
        EXPECT_EQ(filter.Render, &Module::Render);
        if (c.infoWritten) {
            EXPECT_EQ(info.outInterfaceVersion, 2u);
            for (unsigned char b : info.outReserved) EXPECT_EQ(b, 0);
        } else {
            EXPECT_EQ(info.outInterfaceVersion, 0xCDCDCDCDu);
        }
    }
    // Fixes the record's size, so any change to its layout fails here rather than in the host.
    EXPECT_EQ(sizeof(PrGPUFilterInfo), 20u);
}

TEST(GPUFilterEntry, MissingRecordsAreRefusedWithoutWriting)
{
    const PrGPUFilter untouched = Filled(0xAB);
    PrGPUFilter filter = untouched;
    PrGPUFilterInfo info;
    csSDK_int32 index = 0;
    EXPECT_EQ((GPUFilterEntry<StandInFilter>(0, &index, 1, nullptr, nullptr, &info)), suiteError_InvalidParms);
    EXPECT_EQ((GPUFilterEntry<StandInFilter>(0, nullptr, 1, nullptr, &filter, &info)), suiteError_InvalidParms);
    EXPECT_EQ(std::memcmp(&filter, &untouched, sizeof(filter)), 0);
    index = -3;
    // The index stays at -3 here, which shows the records are checked before the negative index is
    // stepped.
    EXPECT_EQ((GPUFilterEntry<StandInFilter>(0, &index, 1, nullptr, &filter, nullptr)), suiteError_InvalidParms);
    EXPECT_EQ(index, -3);
}

TEST_F(GPUFilterModuleTest, AnInstanceKeepsItsObjectUntilDisposed)
{
    EXPECT_EQ(Module::CreateInstance(&instance), suiteError_NoError);
    // Unpacked reads the pointer back out of the private data; a non-null value means the object
    // was stored there.
    ASSERT_NE(Unpacked(instance.ioPrivatePluginData), nullptr);
    EXPECT_EQ(Module::Render(&instance, nullptr, nullptr, 0, nullptr), suiteError_NoError);
    EXPECT_EQ(Module::Render(&instance, nullptr, nullptr, 0, nullptr), suiteError_NoError);
    EXPECT_EQ(g_script.renders, 2);
    // The base's answers: not implemented.
    EXPECT_EQ(Module::GetFrameDependencies(&instance, nullptr, nullptr, nullptr), suiteError_NotImplemented);
    EXPECT_EQ(Module::Precompute(&instance, nullptr, 0, nullptr), suiteError_NotImplemented);
    EXPECT_EQ(Module::DisposeInstance(&instance), suiteError_NoError);
    // Disposal both deletes the object and nulls the private data, so a second Dispose finds
    // nothing to delete.
    EXPECT_EQ(Unpacked(instance.ioPrivatePluginData), nullptr);
    EXPECT_EQ(g_script.constructed, 1);
    EXPECT_EQ(g_script.destroyed, 1);
}

TEST_F(GPUFilterModuleTest, APositiveAnswerOfInitializeKeepsTheObject)
{
    // A positive Initialize answer is passed through unchanged, but it does not count as a
    // refusal: the object stays stored until disposal.
    g_script.initializeAnswer = 5;
    EXPECT_EQ(Module::CreateInstance(&instance), 5);
    EXPECT_NE(Unpacked(instance.ioPrivatePluginData), nullptr);
    EXPECT_EQ(Module::DisposeInstance(&instance), suiteError_NoError);
    EXPECT_EQ(g_script.destroyed, 1);
}

TEST_F(GPUFilterModuleTest, ARefusedInitializeDeletesTheObjectAndLeavesThePrivateData)
{
    int hostsOwn = 0;
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "answers negative");
        g_script = Script();
        g_script.initializeAnswer = suiteError_OutOfMemory;
        g_script.initializeThrows = throws;
        // A pointer belonging to the host, placed in advance, shows that a refused creation leaves
        // the private data exactly as it found it.
        instance.ioPrivatePluginData = &hostsOwn;
        // A thrown exception becomes suiteError_Fail, while a negative answer is returned as
        // given. Either way the object is built once and deleted once.
        EXPECT_EQ(Module::CreateInstance(&instance), throws ? suiteError_Fail : suiteError_OutOfMemory);
        EXPECT_EQ(Unpacked(instance.ioPrivatePluginData), &hostsOwn);
        EXPECT_EQ(g_script.constructed, 1);
        EXPECT_EQ(g_script.destroyed, 1);
    }
}

TEST_F(GPUFilterModuleTest, AnInstanceWithoutAnObjectAnswersAnError)
{
    // With no stored object, disposal succeeds and deletes nothing.
    EXPECT_EQ(Module::DisposeInstance(&instance), suiteError_NoError);
    EXPECT_EQ(Unpacked(instance.ioPrivatePluginData), nullptr);
    EXPECT_EQ(g_script.destroyed, 0);
    EXPECT_EQ(Module::Render(&instance, nullptr, nullptr, 0, nullptr), kGPUFilterErrNoFilter);
    EXPECT_EQ(Module::Precompute(&instance, nullptr, 0, nullptr), kGPUFilterErrNoFilter);
    EXPECT_EQ(Module::GetFrameDependencies(&instance, nullptr, nullptr, nullptr), kGPUFilterErrNoFilter);
    // No instance record at all.
    EXPECT_EQ(Module::CreateInstance(nullptr), suiteError_InvalidParms);
    EXPECT_EQ(Module::DisposeInstance(nullptr), suiteError_InvalidParms);
    // Unlike CreateInstance and DisposeInstance, Render treats a missing instance like a missing
    // object.
    EXPECT_EQ(Module::Render(nullptr, nullptr, nullptr, 0, nullptr), kGPUFilterErrNoFilter);
    EXPECT_EQ(g_script.renders, 0);
}

TEST_F(GPUFilterModuleTest, ExceptionsOfARenderBecomeErrorCodes)
{
    ASSERT_EQ(Module::CreateInstance(&instance), suiteError_NoError);
    g_script.renderThrowsBadAlloc = true;
    // bad_alloc maps to suiteError_OutOfMemory; any other exception maps to suiteError_Fail. The
    // object survives both and is disposed normally afterwards.
    EXPECT_EQ(Module::Render(&instance, nullptr, nullptr, 0, nullptr), suiteError_OutOfMemory);
    g_script.renderThrowsBadAlloc = false;
    g_script.renderThrows = true;
    EXPECT_EQ(Module::Render(&instance, nullptr, nullptr, 0, nullptr), suiteError_Fail);
    EXPECT_EQ(Module::DisposeInstance(&instance), suiteError_NoError);
}

TEST_F(GPUFilterModuleTest, TheObjectComesBackAsStoredWhenItsBaseIsNotFirst)
{
    using OffsetModule = PrGPUFilterModule<OffsetFilter>;
    // The object is stored and read back as an OffsetFilter. Rendering through it and deleting it
    // once shows the pointer was not taken at the wrong offset.
    ASSERT_EQ(OffsetModule::CreateInstance(&instance), suiteError_NoError);
    EXPECT_EQ(OffsetModule::Render(&instance, nullptr, nullptr, 0, nullptr), suiteError_NoError);
    EXPECT_EQ(g_script.renders, 1);
    EXPECT_EQ(OffsetModule::DisposeInstance(&instance), suiteError_NoError);
    EXPECT_EQ(g_script.destroyed, 1);
}

// A filter that keeps the base's Initialize.
class BaseInitializeFilter : public PrGPUFilterBase {
public:
    // Overrides Render only, so Initialize is the base class's own.
    prSuiteError Render(const PrGPUFilterRenderParams*, PPix** const*, unsigned long long, PPix***) override
    {
        return suiteError_NoError;
    }
};

// A basic suite of the test's own that lends an empty suite for any name
// and counts the acquisitions.
int g_acquisitions = 0;
SPErr AcquireEmptySuite(const char*, A_long, const void** suite)
{
    // A zeroed static block, so any suite pointer handed out points at readable memory; the
    // counter records how many times the function was called.
    static const unsigned char kEmpty[512] = {};
    *suite = kEmpty;
    ++g_acquisitions;
    return kSPNoError;
}

// Suites acquired through a basic suite without ReleaseSuite could never be
// given back: the base acquires none and refuses the instance, as it does a
// basic suite without AcquireSuite.
TEST(GPUFilterBase, ABasicSuiteThatCannotReleaseLendsNothing)
{
    // After the memset, ReleaseSuite is null while AcquireSuite is set.
    SPBasicSuite basic;
    std::memset(&basic, 0, sizeof(basic));
    basic.AcquireSuite = AcquireEmptySuite;
    piSuites suites;
    std::memset(&suites, 0, sizeof(suites));
    suites.basicSuite = &basic;
    PrGPUFilterInstance instance;
    std::memset(&instance, 0, sizeof(instance));
    instance.piSuites = &suites;
    g_acquisitions = 0;
    {
        BaseInitializeFilter filter;
        EXPECT_EQ(filter.Initialize(&instance), suiteError_InvalidParms);
    }
    EXPECT_EQ(g_acquisitions, 0);
}

}  // namespace
