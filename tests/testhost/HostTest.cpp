// The test host's own services: iteration, handles, parameters.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "AE_EffectSuites.h"
#include "PF_PixelFormatSuite.h"
#include "testhost/Host.h"

namespace {

// State shared by every worker that runs CountVisit. Before iterating, the test must set width and
// size counts to width × height. Otherwise the index y * width + x in CountVisit is out of range.
struct Visits {
    std::mutex m;
    std::condition_variable arrived;
    std::vector<int> counts;
    std::set<std::thread::id> threads;
    int width = 0;
};

// Counts visits. The first call of each thread waits (boundedly) for a
// second thread to arrive, so that the test sees concurrent calls even when
// one worker could otherwise finish the whole area alone.
PF_Err CountVisit(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out)
{
    // The refcon passed to iterate must be a Visits; the routine has no way to check this.
    Visits& v = *static_cast<Visits*>(refcon);
    // The lock covers the whole call, so the counter, the thread set and the condition are updated
    // one thread at a time. wait_for releases the lock while it waits, so another thread can enter
    // and insert itself.
    std::unique_lock<std::mutex> lock(v.m);
    ++v.counts[y * v.width + x];
    // insert(...).second is true only on a thread's first call, so each thread waits at most once.
    // Its notify wakes a thread that is already waiting.
    if (v.threads.insert(std::this_thread::get_id()).second) {
        v.arrived.notify_all();
        // The 30-second bound keeps a run with one worker from hanging. That thread resumes and
        // the check on the thread count afterwards fails instead.
        v.arrived.wait_for(lock, std::chrono::seconds(30), [&] { return v.threads.size() >= 2; });
    }
    // Only the red channel is copied. With src filled with red 77, dst reads 77 exactly inside the
    // area and keeps 0 outside it.
    out->red = in->red;
    return PF_Err_NONE;
}

// Any nonzero return is an error. The test expects iterate to pass 42 back unchanged.
PF_Err FailAtTen(void*, A_long x, A_long y, PF_Pixel*, PF_Pixel*) { return (x == 10 && y == 10) ? 42 : 0; }

// Records the threads that call it and marks each pixel it visits.
struct Callers {
    std::mutex m;
    std::set<std::thread::id> threads;
};
// Incrementing alpha on each visit lets EveryPixelOnce tell a missed pixel (0) or a repeated one
// (2) from a single visit (1).
PF_Err RecordCaller(void* refcon, A_long, A_long, PF_Pixel*, PF_Pixel* out)
{
    Callers& c = *static_cast<Callers*>(refcon);
    std::lock_guard<std::mutex> lock(c.m);
    c.threads.insert(std::this_thread::get_id());
    out->alpha += 1;
    return PF_Err_NONE;
}

// Pixels visited before the throw are still marked, but the test checks only the returned error
// and the threads.
PF_Err ThrowAtTen(void*, A_long x, A_long y, PF_Pixel*, PF_Pixel* out)
{
    if (x == 10 && y == 10) throw std::runtime_error("a routine that throws");
    out->alpha += 1;
    return PF_Err_NONE;
}

// Threads of this process now (Linux: one entry per task).
int RunningThreads()
{
    // Entries starting with '.' are the directory's own "." and "..". If the directory cannot be
    // opened, the count is 0 both before and after, so those comparisons pass trivially.
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

bool EveryPixelOnce(const testhost::World& w)
{
    for (int y = 0; y < w.height(); ++y)
        for (int x = 0; x < w.width(); ++x)
            if (w.at(x, y).alpha != 1) return false;
    return true;
}

class HostTest : public ::testing::Test {
protected:
    testhost::Host host{EQUI_REFRAME_AE_BUNDLE};
};

TEST_F(HostTest, IterateVisitsEachPixelOfTheAreaOnceFromSeveralThreads)
{
    // Both worlds are 64 × 48. counts below is laid out with the same width.
    testhost::World src(64, 48), dst(64, 48);
    // The field order is alpha, red, green, blue, so every source pixel has red 77.
    src.fill(PF_Pixel{255, 77, 0, 0});
    Visits v;
    v.width = 64;
    v.counts.assign(64 * 48, 0);
    host.setThreads(4);
    // The fields are left, top, right and bottom, with right and bottom exclusive: x 3..59 and y
    // 2..46, which is 57 × 45 pixels.
    const PF_Rect area = {3, 2, 60, 47};
    // 0 and 45 are the progress base and final values. The test expects both last progress figures
    // to read 45 afterwards.
    ASSERT_EQ(host.iterate(nullptr, 0, 45, src.def(), &area, &v, CountVisit, dst.def()), PF_Err_NONE);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 3 && x < 60 && y >= 2 && y < 47;
            ASSERT_EQ(v.counts[y * 64 + x], inside ? 1 : 0) << x << ", " << y;
            ASSERT_EQ(dst.at(x, y).red, inside ? 77 : 0);
        }
    // This holds only because CountVisit makes the first thread wait for a second one.
    EXPECT_GT(v.threads.size(), 1u);
    EXPECT_EQ(host.stats().lastProgressDone, 45);
    EXPECT_EQ(host.stats().lastProgressFinal, 45);
}

TEST_F(HostTest, IterateStopsAtTheFirstErrorAndClipsTheArea)
{
    testhost::World dst(32, 32);
    // The rectangle reaches far past the 32 × 32 world. Clipping must keep (10, 10) inside, so
    // FailAtTen reaches that pixel and its 42 is returned.
    const PF_Rect huge = {-100, -100, 1000, 1000};
    EXPECT_EQ(host.iterate(nullptr, 0, 32, nullptr, &huge, nullptr, FailAtTen, dst.def()), 42);
    // A null routine is refused with PF_Err_BAD_CALLBACK_PARAM.
    EXPECT_EQ(host.iterate(nullptr, 0, 32, nullptr, nullptr, nullptr, nullptr, dst.def()), PF_Err_BAD_CALLBACK_PARAM);
}

// The pool is held within 1 and the hardware threads (at least two), and an
// iteration uses no more workers than it has rows.
TEST_F(HostTest, IterationThreadsAreBoundedToWhatIsUseful)
{
    const int most = testhost::Host::maxThreads();
    EXPECT_GE(most, 2);
    struct Case {
        int asked, held;
    };
    // The requested count is clamped: -3 and 0 give 1, and both 100000 and INT_MAX give
    // maxThreads().
    for (const Case c : {Case{-3, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{100000, most}, Case{INT_MAX, most}}) {
        host.setThreads(c.asked);
        EXPECT_EQ(host.threads(), c.held) << c.asked;
    }

    host.setThreads(100000);
    // With one row, only one thread may call the routine; with three rows, at most three.
    for (const int rows : {1, 3}) {
        testhost::World dst(50, rows);
        Callers callers;
        ASSERT_EQ(host.iterate(nullptr, 0, rows, nullptr, nullptr, &callers, RecordCaller, dst.def()), PF_Err_NONE);
        EXPECT_TRUE(EveryPixelOnce(dst));
        EXPECT_LE(int(callers.threads.size()), std::min(rows, most)) << rows;
    }
}

// A worker that cannot be started leaves the rows to the others: every pixel
// is still visited once and no thread outlives the call.
TEST_F(HostTest, IterationCopesWithAWorkerThatCannotStart)
{
    host.setThreads(testhost::Host::maxThreads());
    const int before = RunningThreads();
    for (const int failing : {1, 2}) {
        // Failing at an index at or beyond the pool size would never trigger, so that case is
        // skipped.
        if (failing >= host.threads()) continue;
        SCOPED_TRACE(failing);
        host.faults().failThreadStartAt = failing;
        testhost::World dst(40, 30);
        Callers callers;
        EXPECT_EQ(host.iterate(nullptr, 0, 30, nullptr, nullptr, &callers, RecordCaller, dst.def()), PF_Err_NONE);
        EXPECT_TRUE(EveryPixelOnce(dst));
        // At most `failing` distinct threads may call the routine while the faulty start is set.
        EXPECT_LE(int(callers.threads.size()), failing);
        EXPECT_EQ(host.stats().lastProgressDone, 30);
        // Comparing with the count taken before the loop catches any thread left running after
        // either round.
        EXPECT_EQ(RunningThreads(), before);
    }
    // The stats accumulate across both rounds, so at least one refused start must be recorded.
    EXPECT_GE(host.stats().threadStartFailures, 1);
}

// A routine that throws is an error of the iteration, not of the process;
// every worker has stopped when the call returns.
TEST_F(HostTest, ARoutineThatThrowsEndsTheIterationWithAnError)
{
    host.setThreads(testhost::Host::maxThreads());
    const int before = RunningThreads();
    testhost::World dst(32, 32);
    // The exception must not escape iterate; the test expects PF_Err_INTERNAL_STRUCT_DAMAGED
    // instead.
    EXPECT_EQ(host.iterate(nullptr, 0, 32, nullptr, nullptr, nullptr, ThrowAtTen, dst.def()),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(RunningThreads(), before);
    // Progress must stop short of the full 32 rows.
    EXPECT_LT(host.stats().lastProgressDone, 32);
}

TEST_F(HostTest, HandlesAreTrackedAndMisuseIsCounted)
{
    PF_Handle h = host.newHandle(16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(host.lockHandle(h), *h);
    EXPECT_EQ(host.handleSize(h), 16u);
    host.disposeHandle(h);
    // The second dispose is the double disposal counted below.
    host.disposeHandle(h);
    EXPECT_EQ(host.stats().doubleDisposals, 1);
    EXPECT_EQ(host.lockHandle(h), nullptr);
    int notAHandle = 0;
    host.disposeHandle(reinterpret_cast<PF_Handle>(&notAHandle));
    // Only two of the three misuses after the first dispose (the repeat dispose, locking a
    // disposed handle and disposing a non-handle) are expected to count as foreign calls.
    EXPECT_EQ(host.stats().foreignHandleCalls, 2);
    EXPECT_EQ(host.stats().liveHandles, 0);

    // With refuseHandles set, allocation must fail with a null handle.
    host.faults().refuseHandles = true;
    EXPECT_EQ(host.newHandle(8), nullptr);
}

TEST_F(HostTest, SuitesAreServedByNameAndVersionAndCanBeWithheld)
{
    const void* suite = nullptr;
    EXPECT_EQ(host.acquireSuite(kPFHandleSuite, 2, &suite), 0);
    EXPECT_NE(suite, nullptr);
    // Only version 2 of the handle suite is served. A refused request also resets the out pointer
    // to null.
    EXPECT_NE(host.acquireSuite(kPFHandleSuite, 1, &suite), 0);
    EXPECT_EQ(suite, nullptr);
    host.faults().withheldSuites.insert(kPFANSISuite);
    EXPECT_NE(host.acquireSuite(kPFANSISuite, 1, &suite), 0);
    // The two refusals are handle-suite version 1 and the withheld ANSI suite.
    EXPECT_EQ(host.stats().suitesRefused, 2);
}

// Only Premiere Pro serves the pixel-format suite; it records each call, and
// a clear empties the declared list.
TEST_F(HostTest, PixelFormatSuiteIsServedAsPremiereProAndRecordsTheDeclarations)
{
    const void* suite = nullptr;
    // Under the default application the pixel-format suite is refused.
    EXPECT_NE(host.acquireSuite(kPFPixelFormatSuite, 1, &suite), 0);
    host.setApplication(testhost::kApplPremierePro);
    ASSERT_EQ(host.acquireSuite(kPFPixelFormatSuite, 1, &suite), 0);
    // Only version 1 is served; version 2 is refused.
    EXPECT_NE(host.acquireSuite(kPFPixelFormatSuite, 2, &suite), 0);
    ASSERT_EQ(host.acquireSuite(kPFPixelFormatSuite, 1, &suite), 0);
    const auto* formats = static_cast<const PF_PixelFormatSuite1*>(suite);
    const PF_ProgPtr ref = reinterpret_cast<PF_ProgPtr>(&host);
    EXPECT_EQ(formats->AddSupportedPixelFormat(ref, 1), PF_Err_NONE);
    EXPECT_EQ(formats->ClearSupportedPixelFormats(ref), PF_Err_NONE);
    EXPECT_EQ(formats->AddSupportedPixelFormat(ref, kPrPixelFormat_BGRA8), PF_Err_NONE);
    EXPECT_EQ(formats->AddSupportedPixelFormat(ref, 7), PF_Err_NONE);
    // Four calls are recorded, including the clear. The supported list holds only the two adds
    // after the clear, and the first expected entry is the numeric value of kPrPixelFormat_BGRA8.
    EXPECT_EQ(host.pixelFormatCalls().size(), 4u);
    EXPECT_EQ(host.supportedPixelFormats(), (std::vector<A_u_long>{0x62677261u, 7}));
    EXPECT_EQ(formats->ClearSupportedPixelFormats(nullptr), PF_Err_BAD_CALLBACK_PARAM);
}

TEST_F(HostTest, ParameterValuesAreStoredInTheirUnits)
{
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    // Values are stored as 16.16 fixed point: 12.5 becomes 12 × 65536 + 32768 = 819200.
    host.setParam("FOV", 12.5);
    // Angles are stored unwrapped: -370.25 becomes -(370 × 65536 + 16384) and reads back exactly.
    host.setParam("Yaw", -370.25);
    EXPECT_EQ(host.paramRecord(host.paramIndex("FOV")).u.fd.value, 12 * 65536 + 32768);
    EXPECT_EQ(host.paramRecord(host.paramIndex("Yaw")).u.ad.value, -(370 * 65536 + 16384));
    EXPECT_DOUBLE_EQ(host.param("Yaw"), -370.25);
    EXPECT_THROW(host.setParam("Nope", 1), std::invalid_argument);
    // 1e9 × 65536 exceeds the 32-bit range, so it is refused with out_of_range.
    EXPECT_THROW(host.setParam("Yaw", 1e9), std::out_of_range);
}

}  // namespace
