// Cost of the test host's sub-pixel sampler alone: one 1920x1080 frame of
// samples over a 3840x1920 source, at positions that cover every sub-pixel
// phase, and (separately) at positions beyond the edges.

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "testhost/Sampler.h"
#include "testhost/World.h"

namespace {

constexpr int kOutW = 1920, kOutH = 1080;

// 16.16 positions spread over the source, with irregular fractions.
std::vector<PF_Fixed> Positions(int count, int extent, int margin)
{
    std::vector<PF_Fixed> p(count);
    const double step = double(extent + 2 * margin) / count;
    for (int i = 0; i < count; ++i) p[i] = PF_Fixed((i * step - margin) * 65536.0) + (i * 40503) % 65536;
    return p;
}

void SampleFrame(benchmark::State& state, int margin)
{
    const testhost::World source = testhost::makeTestPattern(3840, 1920);
    PF_SampPB pb;
    std::memset(&pb, 0, sizeof(pb));
    pb.src = const_cast<PF_LayerDef*>(source.def());
    const std::vector<PF_Fixed> xs = Positions(kOutW, source.width(), margin);
    const std::vector<PF_Fixed> ys = Positions(kOutH, source.height(), margin);
    for (auto _ : state) {
        unsigned sum = 0;
        for (int j = 0; j < kOutH; ++j) {
            for (int i = 0; i < kOutW; ++i) {
                PF_Pixel out;
                testhost::SubpixelSample(nullptr, xs[i], ys[j], &pb, &out);
                sum += out.red + out.green + out.blue + out.alpha;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kOutW * kOutH);
}

void BM_SubpixelSampleFrame(benchmark::State& state) { SampleFrame(state, 0); }
void BM_SubpixelSampleFrameBeyondEdges(benchmark::State& state) { SampleFrame(state, 2000); }

BENCHMARK(BM_SubpixelSampleFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubpixelSampleFrameBeyondEdges)->Unit(benchmark::kMillisecond);

}  // namespace
