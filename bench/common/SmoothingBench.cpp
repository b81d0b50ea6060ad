// The smoothed rotation alone, once per frame as a software render calls it:
// SoftwareRenderRotation through the test host's Premiere Pro suites (the
// node lookup, the key listing and the parameter reads included), with 20
// keys on each of Yaw, Pitch and Roll at 24 frames per second. Each
// iteration moves the host to the next of 240 frames, so the spans, the
// ease and the multi-turn splits of the whole sequence are averaged. The
// argument is "Smooth transition"; the counter "allocations" is the heap
// allocations per frame.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "SoftwareRotation.h"
#include "testhost/Host.h"
#include "testhost/PremiereSequence.h"

namespace {

void BM_SmoothedRotationPerFrame(benchmark::State& state)
{
    testhost::Host host(EQUI_REFRAME_BUNDLE);
    host.setApplication(testhost::kApplPremierePro);
    if (host.globalSetup() || host.paramsSetup()) {
        state.SkipWithError("set-up failed");
        return;
    }
    testhost::PremiereSequence& seq = host.premiere();
    seq.setFrameRate(24, 1);
    constexpr int kKeys = 20, kFrames = 240;
    // Keys every 12 frames, each angle on frames of its own; a few spans
    // turn by 180 degrees or more and are split.
    for (int k = 0; k < kKeys; ++k) {
        seq.setKeyframeAtFrame("Yaw", 12 * k, 75.0 * k);
        seq.setKeyframeAtFrame("Pitch", 12 * k + 4, 40.0 * std::sin(k));
        seq.setKeyframeAtFrame("Roll", 12 * k + 8, k % 5 == 4 ? 200.0 : 15.0 * std::cos(2.0 * k));
    }
    host.setParam("Smooth transition", static_cast<double>(state.range(0)));
    const std::vector<int> angleIds{host.paramIndex("Yaw"), host.paramIndex("Pitch"), host.paramIndex("Roll")};
    const int smoothIndex = host.paramIndex("Smooth transition");
    std::vector<PF_ParamDef*> params;
    for (size_t i = 0; i <= host.declaredParams().size(); ++i) params.push_back(&host.paramRecord(int(i)));

    int frame = 0;
    const uint64_t allocationsBefore = bench_support::AllocationCount();
    for (auto _ : state) {
        seq.setFrame(frame);
        frame = (frame + 1) % kFrames;
        PF_InData in = host.inData();
        benchmark::DoNotOptimize(SoftwareRenderRotation(&in, params.data(), angleIds, smoothIndex, false));
    }
    state.counters["allocations"] = benchmark::Counter(
        double(bench_support::AllocationCount() - allocationsBefore), benchmark::Counter::kAvgIterations);
    host.globalSetdown();
}

BENCHMARK(BM_SmoothedRotationPerFrame)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
