// One frame of each Premiere Pro effect's software render through the test
// host and the real bundle, on one thread and on all: equi_horizon
// 3840x1920 to 3840x1920, equi_reframe and equi_mapping2d to 1920x1080.
// The argument is the number of threads (0: all cores). The counter
// "allocations" is the heap allocations per frame (a render that allocated
// per pixel would show millions).

#include <string>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "testhost/Host.h"
#include "testhost/World.h"

namespace {

void RenderFrames(benchmark::State& state, const char* bundle, testhost::World input, int outW, int outH,
                  std::initializer_list<std::pair<const char*, double>> params)
{
    testhost::Host host(bundle);
    if (host.globalSetup() || host.paramsSetup()) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (const auto& p : params) host.setParam(p.first, p.second);
    if (state.range(0) > 0) host.setThreads(static_cast<int>(state.range(0)));
    testhost::World output(outW, outH);
    const uint64_t allocationsBefore = bench_support::AllocationCount();
    for (auto _ : state) {
        if (host.render(input, output)) {
            state.SkipWithError("render failed");
            break;
        }
    }
    state.counters["allocations"] = benchmark::Counter(
        double(bench_support::AllocationCount() - allocationsBefore), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * int64_t(outW) * outH);
    state.SetLabel("items = output pixels, " + std::to_string(host.threads()) + " threads");
    host.globalSetdown();
}

void BM_HorizonFrame(benchmark::State& state)
{
    RenderFrames(state, EQUI_HORIZON_BUNDLE, testhost::makeTestPattern(3840, 1920), 3840, 1920,
                 {{"Yaw", 30}, {"Pitch", 20}, {"Roll", 10}});
}

void BM_ReframeFrame(benchmark::State& state)
{
    RenderFrames(state, EQUI_REFRAME_BUNDLE, testhost::makeTestPattern(3840, 1920), 1920, 1080,
                 {{"FOV", 50}, {"Yaw", 30}, {"Pitch", -10}});
}

// The flat layer and the frame it is placed into have one size.
void BM_Mapping2DFrame(benchmark::State& state)
{
    RenderFrames(state, EQUI_MAPPING2D_BUNDLE, testhost::makeLabelledCard(1920, 1080, "TITLE"), 1920, 1080,
                 {{"FOV", 80}, {"Yaw", 30}, {"Pitch", 15}});
}

BENCHMARK(BM_HorizonFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReframeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mapping2DFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
