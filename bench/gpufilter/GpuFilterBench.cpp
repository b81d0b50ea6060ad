// The three GPU filters on PoCL: equi_horizon 3840x1920, equi_reframe and
// equi_mapping2d 1920x1080, in float and half-float frames (argument 0:
// float, 1: half).
//
//   BM_<Filter>Kernel   the filter's kernel alone: bind and one launch on
//                       plain buffers of the filter's sizes, to completion;
//   BM_<Filter>Render   the whole render through the test host's GPU door:
//                       smoothing, frame queries, the output frame the host
//                       creates, bind, launch, and the host's wait;
//   BM_<Filter>NthRender the second and the tenth render of a fresh
//                       instance (argument: 2 or 10), to show that nothing
//                       is rebuilt per frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <cl/Context.h>
#include <cl/Device.h>
#include <cl/Image.h>
#include <cl/KernelEqui2DMapping.h>
#include <cl/KernelEquiReframe.h>
#include <cl/KernelEquiRotation.h>
#include <cl/Queue.h>
#include <cl/WaitList.h>

#include <Eigen/Geometry>

#include "PrSDKGPUFilter.h"
#include "testhost/GpuHost.h"
#include "testhost/Host.h"
#include "testhost/World.h"

namespace {

// Chooses the bundle and the frame sizes through SetupOf, and in KernelAlone which typed kernel is
// built.
enum class Filter { Horizon, Reframe, Mapping };

// The bundle path plus the input and output sizes in pixels.
struct FilterSetup {
    const char* bundle;
    int inW, inH, outW, outH;
};

FilterSetup SetupOf(Filter f)
{
    // Any value other than Horizon or Reframe falls to the default, which is the mapping bundle.
    switch (f) {
    case Filter::Horizon: return {EQUI_HORIZON_BUNDLE, 3840, 1920, 3840, 1920};
    case Filter::Reframe: return {EQUI_REFRAME_BUNDLE, 1920, 1080, 1920, 1080};
    default: return {EQUI_MAPPING2D_BUNDLE, 1920, 1080, 1920, 1080};
    }
}

PrPixelFormat FormatOf(const benchmark::State& state)
{
    // A nonzero range(0) picks the half-float BGRA frame and zero picks the float one. WholeRender
    // and NthRender upload the input in this format.
    return state.range(0) ? PrPixelFormat_GPU_BGRA_4444_16f : PrPixelFormat_GPU_BGRA_4444_32f;
}

Eigen::Matrix3d SomeRotation()
{
    // The right-most factor turns a vector first: 0.5 rad about X, then 0.3 about Y, then 0.2
    // about Z. Every kernel gets the same rotation.
    return (Eigen::AngleAxisd(0.2, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

void KernelAlone(benchmark::State& state, Filter f)
{
    const FilterSetup s = SetupOf(f);
    const bool half = state.range(0) != 0;
    // Runs on the first CPU device. The buffer image implementation is forced before either image
    // is created.
    cl::Device device = cl::cpuDevices().front();
    cl::Context context(device, false);
    cl::Queue queue(context, device);
    cl::forceImageImplementation(cl::Image::BUFFER);
    const boost::compute::image_format format(CL_RGBA, half ? CL_HALF_FLOAT : CL_FLOAT);
    // Four channels of 2 or 4 bytes each. The row pitch is width times this, for example 3840 x 16
    // = 61440 bytes for a float Horizon row.
    const std::size_t pixelBytes = half ? 8 : 16;
    // Every byte of the source is 60, so the frame is uniform.
    std::vector<std::uint8_t> pixels(std::size_t(s.inW) * s.inH * pixelBytes, 60);
    const QSharedPointer<cl::Image> source =
        cl::createImage(queue, s.inW, s.inH, format, 0, pixels.data(), s.inW * pixelBytes);
    const QSharedPointer<cl::Image> destination =
        cl::createImage(queue, s.outW, s.outH, format, 0, nullptr, s.outW * pixelBytes);
    const Eigen::Matrix3d rotation = SomeRotation();

    // launch captures the images, queue, rotation, half flag and kernel pointer by reference.
    // These are locals of this function, so they outlive every call.
    std::function<void()> launch;
    std::unique_ptr<cl::KernelEquiRotation> rotate;
    std::unique_ptr<cl::KernelEquiReframe> reframe;
    std::unique_ptr<cl::KernelEqui2DMapping> mapping;
    // Only one of the three kernel pointers is ever set.
    if (f == Filter::Horizon) {
        // The 4F32 buffer variant is used for both formats; the half flag goes to setArgs.
        rotate = std::make_unique<cl::KernelEquiRotation>(context, cl::KernelEquiRotation::BUFFER_4F32);
        launch = [&] {
            rotate->setArgs(source, destination, half, rotation);
            // Waiting on the event that run returns makes each timed launch include completion.
            rotate->run(queue, cl::WaitList(), false).wait();
        };
    } else if (f == Filter::Reframe) {
        reframe = std::make_unique<cl::KernelEquiReframe>(context, cl::KernelEquiReframe::BUFFER_4F32);
        launch = [&] {
            reframe->setArgs(source, destination, half, rotation, 1.0f, 2.0f);
            reframe->run(queue, cl::WaitList(), false).wait();
        };
    } else {
        mapping = std::make_unique<cl::KernelEqui2DMapping>(context, cl::KernelEqui2DMapping::BUFFER_4F32);
        launch = [&] {
            mapping->setArgs(source, destination, half, rotation, 0.0f, 0.0f, 80.0f / 180.0f);
            mapping->run(queue, cl::WaitList(), false).wait();
        };
    }
    launch();  // the first launch compiles for the device; not measured
    for (auto _ : state) launch();
    // outW is widened before the multiply. A Horizon iteration counts 3840 x 1920 = 7372800
    // pixels.
    state.SetItemsProcessed(state.iterations() * int64_t(s.outW) * s.outH);
    state.SetLabel(half ? "half" : "float");
}

// A host with the effect loaded and its GPU door started.
struct Door {
    // setup is declared before host, so it is initialised first; host's constructor reads
    // setup.bundle, so the member order must stay.
    explicit Door(Filter f) : setup(SetupOf(f)), host(setup.bundle)
    {
        host.setApplication(testhost::kApplPremierePro);
        // A nonzero result from either set-up call clears ok. The parameters are still set, and
        // the GPU door is still made.
        ok = !host.globalSetup() && !host.paramsSetup();
        host.setParam("Yaw", 30);
        host.setParam("Pitch", 20);
        gpu = std::make_unique<testhost::GpuHost>(host);
        // The render size is given before startup.
        gpu->setRenderSize(setup.outW, setup.outH);
        ok = ok && gpu->startup() == suiteError_NoError;
        // Mapping renders a labelled card and the other filters a test pattern. Until this
        // assignment input is a 1x1 world.
        input = f == Filter::Mapping ? testhost::makeLabelledCard(setup.inW, setup.inH, "TITLE")
                                     : testhost::makeTestPattern(setup.inW, setup.inH);
    }
    // Shuts down unconditionally, even after a failed startup. gpu is always created in the
    // constructor.
    ~Door() { gpu->shutdown(); }
    bool renderOnce(PrGPUFilterInstance& instance, PPixHand in)
    {
        PPixHand out = nullptr;
        // Succeeds only when render returns no error and produced a frame. An output frame is
        // disposed of even when the render reported an error.
        const bool done = gpu->render(instance, in, 0, &out) == suiteError_NoError && out;
        if (out) gpu->disposeFrame(out);
        return done;
    }

    FilterSetup setup;
    testhost::Host host;
    std::unique_ptr<testhost::GpuHost> gpu;
    testhost::World input{1, 1};
    bool ok = false;
};

void WholeRender(benchmark::State& state, Filter f)
{
    Door door(f);
    // One instance serves every iteration, so only steady-state renders are timed.
    PrGPUFilterInstance instance = door.gpu->instanceRecord();
    // Short-circuits: createInstance is not called when the door failed.
    if (!door.ok || door.gpu->createInstance(instance) != suiteError_NoError) {
        state.SkipWithError("set-up failed");
        return;
    }
    // Uploaded once and reused by every render. It is disposed of after the loop.
    PPixHand in = door.gpu->upload(door.input, FormatOf(state));
    door.renderOnce(instance, in);  // the first launch compiles for the device; not measured
    for (auto _ : state) {
        if (!door.renderOnce(instance, in)) {
            state.SkipWithError("render failed");
            break;
        }
    }
    door.gpu->disposeFrame(in);
    door.gpu->disposeInstance(instance);
    state.SetItemsProcessed(state.iterations() * int64_t(door.setup.outW) * door.setup.outH);
    state.SetLabel(state.range(0) ? "half" : "float");
}

// range(0): format; range(1): which render of a fresh instance is timed.
void NthRender(benchmark::State& state, Filter f)
{
    Door door(f);
    if (!door.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    PPixHand in = door.gpu->upload(door.input, FormatOf(state));
    const int nth = int(state.range(1));
    // Each iteration makes a fresh instance and does nth - 1 untimed renders. It then times only
    // the nth render and disposes of the instance untimed. With nth = 10, renders one to nine are
    // paused and the tenth is measured.
    for (auto _ : state) {
        state.PauseTiming();
        PrGPUFilterInstance instance = door.gpu->instanceRecord();
        bool ok = door.gpu->createInstance(instance) == suiteError_NoError;
        // Stops at the first failed render. With nth = 2 there is exactly one warm-up render.
        for (int i = 1; ok && i < nth; ++i) ok = door.renderOnce(instance, in);
        state.ResumeTiming();
        ok = ok && door.renderOnce(instance, in);
        state.PauseTiming();
        // The instance is disposed of before the failure check, so a failed iteration still
        // releases it.
        door.gpu->disposeInstance(instance);
        state.ResumeTiming();
        // Timing has already resumed when the error is reported, so the pause and resume calls
        // stay balanced.
        if (!ok) {
            state.SkipWithError("render failed");
            break;
        }
    }
    door.gpu->disposeFrame(in);
    state.SetLabel(std::string(state.range(0) ? "half" : "float") + ", render " + std::to_string(nth));
}

// Wrappers that bind one filter for registration.
void BM_HorizonKernel(benchmark::State& s) { KernelAlone(s, Filter::Horizon); }
void BM_ReframeKernel(benchmark::State& s) { KernelAlone(s, Filter::Reframe); }
void BM_Mapping2DKernel(benchmark::State& s) { KernelAlone(s, Filter::Mapping); }
void BM_HorizonRender(benchmark::State& s) { WholeRender(s, Filter::Horizon); }
void BM_ReframeRender(benchmark::State& s) { WholeRender(s, Filter::Reframe); }
void BM_Mapping2DRender(benchmark::State& s) { WholeRender(s, Filter::Mapping); }
void BM_HorizonNthRender(benchmark::State& s) { NthRender(s, Filter::Horizon); }
void BM_ReframeNthRender(benchmark::State& s) { NthRender(s, Filter::Reframe); }
void BM_Mapping2DNthRender(benchmark::State& s) { NthRender(s, Filter::Mapping); }

// Wall time: PoCL runs the kernels on its own threads while this one waits.
#define EQUI_GPU_BENCH(name) BENCHMARK(name)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)
// Each pair is (format, nth). The iterations are fixed at 8, so each run builds eight fresh
// instances.
#define EQUI_NTH_BENCH(name)                                                                               \
    BENCHMARK(name)->Args({0, 2})->Args({0, 10})->Args({1, 2})->Args({1, 10})->Iterations(8)->UseRealTime() \
        ->Unit(benchmark::kMillisecond)
// Arguments 0 and 1 run the float and the half frames.
EQUI_GPU_BENCH(BM_HorizonKernel);
EQUI_GPU_BENCH(BM_ReframeKernel);
EQUI_GPU_BENCH(BM_Mapping2DKernel);
EQUI_GPU_BENCH(BM_HorizonRender);
EQUI_GPU_BENCH(BM_ReframeRender);
EQUI_GPU_BENCH(BM_Mapping2DRender);
EQUI_NTH_BENCH(BM_HorizonNthRender);
EQUI_NTH_BENCH(BM_ReframeNthRender);
EQUI_NTH_BENCH(BM_Mapping2DNthRender);

}  // namespace
