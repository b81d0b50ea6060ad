// Per-frame costs of the OpenCL library on PoCL: argument binding and launch
// of a typed kernel, wrapping a host frame buffer as an image, and the image
// transfers of the After Effects road.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include <cl/Context.h>
#include <cl/Device.h>
#include <cl/Image.h>
#include <cl/Kernel.h>
#include <cl/Program.h>
#include <cl/Queue.h>

#include "FillKernel.h"

namespace {

using cltest::FillKernel;
using cltest::uint4;

const boost::compute::image_format kRGBA8(CL_RGBA, CL_UNORM_INT8);
const boost::compute::image_format kRGBAF32(CL_RGBA, CL_FLOAT);

struct Gpu
{
    Gpu() : device(cl::cpuDevices().front()), context(device, false), queue(context, device)
    {
        cl::forceImageImplementation(cl::Image::BUFFER);
    }
    cl::Device device;
    cl::Context context;
    cl::Queue queue;
};

Gpu& gpu()
{
    static Gpu instance;
    return instance;
}

// Binding the four arguments of a kernel, without running it.
void BM_BindArguments(benchmark::State& state)
{
    Gpu& g = gpu();
    FillKernel kernel(g.context, "Fill");
    boost::compute::buffer out(g.context.context, 16);
    const cl_uint4 size = uint4(1, 1, 1);
    cl_float4 value = {{1, 2, 3, 4}};
    for (auto _ : state)
        kernel._setArgs<0>(out.get(), size, value, 1);
}
BENCHMARK(BM_BindArguments);

// One frame's bind, launch and completion; range(0) is the frame width
// (height width / 2): a 1-pixel frame shows the library's own overhead.
void BM_BindRunWait(benchmark::State& state)
{
    Gpu& g = gpu();
    FillKernel kernel(g.context, "Fill");
    const cl_uint width = static_cast<cl_uint>(state.range(0));
    const cl_uint height = width > 1 ? width / 2 : 1;
    boost::compute::buffer out(g.context.context, std::size_t(width) * height * 16);
    cl_float4 value = {{1, 2, 3, 4}};
    for (auto _ : state) {
        kernel.setArgs(out.get(), uint4(width, height, width), value, 1);
        kernel.run(g.queue, cl::WaitList(), false).wait();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_BindRunWait)->Arg(1)->Arg(1920)->Unit(benchmark::kMicrosecond);

// The GPU filters wrap the host's input and output frames each frame.
void BM_WrapDeviceBuffer(benchmark::State& state)
{
    Gpu& g = gpu();
    boost::compute::buffer frame(g.context.context, 1920 * 1080 * 16);
    for (auto _ : state) {
        QSharedPointer<cl::Image> image = cl::createImageFromDeviceBuffer(
            g.queue, frame.get(), 1920, 1080, kRGBAF32, 1920 * 16, nullptr, nullptr);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_WrapDeviceBuffer);

// The After Effects road: an 8-bit frame up to the device and back.
void BM_HostFrameUploadAndReadBack(benchmark::State& state)
{
    Gpu& g = gpu();
    const int width = 1920, height = 1080;
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 128);
    std::vector<std::uint8_t> result(pixels.size());
    for (auto _ : state) {
        QSharedPointer<cl::Image> image =
            cl::createImage(g.queue, width, height, kRGBA8, 0, pixels.data(), std::size_t(width) * 4);
        cl::toBuffer(g.queue, image, result.data(), std::size_t(width) * 4, cl::WaitList()).wait();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(pixels.size()) * 2);
}
BENCHMARK(BM_HostFrameUploadAndReadBack)->Unit(benchmark::kMillisecond);

} // namespace
