// Cost of the CPU render's per-pixel mapping and of the keyframe smoothing's
// quaternion operations.

#include <vector>

#include <benchmark/benchmark.h>

#include <geometry/EquiRemaper.h>
#include <geometry/ProjectionAzimutal.h>
#include <geometry/ProjectionEqui.h>
#include <geometry/QuatInterpolation.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// One 1920x1080 frame of the reframe pair: general perspective output over
// an equirectangular source, turned and cropped to the frame's aspect, as
// the software render sets it up once before the pixel loop.
void BM_RemapReframeFrame(benchmark::State& state)
{
    EquiRemaper remaper(new ProjectionAzimutal(0.5), new ProjectionEqui);
    double yaw = 0.4, pitch = -0.2, roll = 0.1;
    remaper.setYPR(yaw, pitch, roll);
    remaper.SetCrop(0.0, 0.21875, 1.0, 0.5625);
    for (auto _ : state) {
        double sum = 0.0;
        for (int j = 0; j < kHeight; ++j) {
            const double y0 = (j + 0.5) / kHeight;
            for (int i = 0; i < kWidth; ++i) {
                double x = (i + 0.5) / kWidth, y = y0;
                remaper.remap(x, y);
                sum += x + y;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.SetLabel("items = pixels");
}
BENCHMARK(BM_RemapReframeFrame)->Unit(benchmark::kMillisecond);

// The smoothing's squad of one frame: SquadNoInvert between two keys with
// their spline control points.
void BM_SquadNoInvert(benchmark::State& state)
{
    const QuatInterpolation qi;
    const Eigen::Quaterniond q1 = qi.QuatFromEulerAngle({10, -5, 3});
    const Eigen::Quaterniond a = qi.QuatFromEulerAngle({25, 0, 8});
    const Eigen::Quaterniond b = qi.QuatFromEulerAngle({60, 12, -4});
    const Eigen::Quaterniond q2 = qi.QuatFromEulerAngle({90, 20, 0});
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qi.SquadNoInvert(q1, a, b, q2, t));
        t = t < 1.0f ? t + 0.001f : 0.0f;
    }
}
BENCHMARK(BM_SquadNoInvert);

void BM_Spline(benchmark::State& state)
{
    const QuatInterpolation qi;
    const Eigen::Quaterniond q0 = qi.QuatFromEulerAngle({0, 0, 0});
    const Eigen::Quaterniond q1 = qi.QuatFromEulerAngle({45, 10, 5});
    const Eigen::Quaterniond q2 = qi.QuatFromEulerAngle({120, -15, 20});
    for (auto _ : state)
        benchmark::DoNotOptimize(qi.Spline(q0, q1, q2));
}
BENCHMARK(BM_Spline);

}  // namespace
