// One 1920x1080 view rendered from a 3840x1920 equirectangular frame by the
// equi_reframe_ae bundle on the CPU road, through the test host's iteration
// and sampler: single-threaded (what one core costs) and on every core.

#include <benchmark/benchmark.h>

#include "testhost/Host.h"
#include "testhost/World.h"

namespace {

void RenderView(benchmark::State& state)
{
    testhost::Host host(EQUI_REFRAME_AE_BUNDLE);
    if (host.globalSetup() || host.paramsSetup()) {
        state.SkipWithError("the bundle refused its set-up");
        return;
    }
    host.setParam("FOV", 50);
    host.setParam("Yaw", 30);
    host.setParam("Pitch", -10);
    host.setParam("Roll", 5);
    if (state.range(0) > 0) host.setThreads(int(state.range(0)));
    testhost::World input = testhost::makeTestPattern(3840, 1920);
    testhost::World output(1920, 1080);
    for (auto _ : state) {
        if (host.render(input, output)) {
            state.SkipWithError("render failed");
            break;
        }
        benchmark::DoNotOptimize(output.def()->data);
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
    host.globalSetdown();
}

// Argument: threads of the iteration (0: the host's default, every core).
BENCHMARK(RenderView)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
