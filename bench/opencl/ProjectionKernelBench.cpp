// One frame of the reframe kernel on PoCL: a 1920 x 1080 view cut out of a
// 3840 x 1920 equirectangular frame, as the reframe effects render it, in
// both pixel formats (bind, launch and completion per iteration).

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include <cl/Context.h>
#include <cl/Device.h>
#include <cl/Image.h>
#include <cl/KernelEquiReframe.h>
#include <cl/Queue.h>
#include <geometry/EquiRemaper.h>
#include <geometry/ProjectionAzimutal.h>
#include <geometry/SphereConstants.h>

namespace {

const int kSourceWidth = 3840;
const int kSourceHeight = 1920;
const int kViewWidth = 1920;
const int kViewHeight = 1080;

// range(0): 0 for float RGBA frames, 1 for 8-bit RGBA frames.
void BM_Reframe1080p(benchmark::State& state)
{
    const bool eightBit = state.range(0) == 1;
    cl::Device device = cl::cpuDevices().front();
    cl::Context context(device, false);
    cl::Queue queue(context, device);
    cl::forceImageImplementation(cl::Image::BUFFER);

    const boost::compute::image_format format(CL_RGBA, eightBit ? CL_UNORM_INT8 : CL_FLOAT);
    const std::size_t bytesPerPixel = eightBit ? 4 : 16;
    std::vector<std::uint8_t> pixels(std::size_t(kSourceWidth) * kSourceHeight * bytesPerPixel, 100);
    const QSharedPointer<cl::Image> source = cl::createImage(queue, kSourceWidth, kSourceHeight, format, 0,
                                                             pixels.data(), kSourceWidth * bytesPerPixel);
    const QSharedPointer<cl::Image> view =
        cl::createImage(queue, kViewWidth, kViewHeight, format, 0, nullptr, kViewWidth * bytesPerPixel);

    cl::KernelEquiReframe kernel(context, eightBit ? cl::KernelEquiReframe::BUFFER_4U8
                                                   : cl::KernelEquiReframe::BUFFER_4F32);
    const ProjectionAzimutal projection(0.5);
    const EquiRemaper remaper;
    const Eigen::Matrix3d rotation = remaper.getRotationFromEulerAngles(
        30 * geometry::kDegToRad, 20 * geometry::kDegToRad, 10 * geometry::kDegToRad);
    // The first launch compiles the kernel for the device; not measured.
    kernel.setArgs(source, view, 0, rotation, float(projection.distance), float(projection.scale));
    kernel.run(queue, cl::WaitList(), false).wait();

    for (auto _ : state) {
        kernel.setArgs(source, view, 0, rotation, float(projection.distance), float(projection.scale));
        kernel.run(queue, cl::WaitList(), false).wait();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kViewWidth) * kViewHeight);
    state.SetLabel(eightBit ? "8-bit RGBA" : "float RGBA");
}
// Wall time: PoCL runs the kernel on its own threads while this one waits.
BENCHMARK(BM_Reframe1080p)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
