// The host side of the three projection kernel wrappers: option strings,
// argument binding, launch range and refusals.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <boost/compute/image/image2d.hpp>

#include <cl/Image.h>
#include <cl/KernelEquiReframe.h>

#include "FillKernel.h"
#include "OpenCLFixture.h"
#include "ProjectionKernelSupport.h"
#include "ProjectionKernelTraits.h"

namespace {

using namespace cltest;

// An image of a chosen kind over handles the test owns (or none), for the
// kinds the library's factories do not create.
class HandleImage : public cl::Image
{
public:
    HandleImage(eType kind, cl_mem buffer, cl_mem imageObject, int w, int h)
        : m_buffer(buffer), m_image(imageObject)
    {
        type = kind;
        width = w;
        height = h;
        format = kRGBA8;
        bytesPerPixel = 4;
        rowPitch = static_cast<std::size_t>(w) * 4;
    }
    cl_mem get_buffer() const override { return m_buffer; }
    cl_mem get_image() const override { return m_image; }

private:
    cl_mem m_buffer;
    cl_mem m_image;
};

QString programBuildOptions(const cl::Program& program, const cl::Device& device)
{
    return QString::fromStdString(
        program.program.get_build_info<std::string>(CL_PROGRAM_BUILD_OPTIONS, device.device));
}

template<typename K>
class ClProjectionKernelWrapper : public ProjectionKernelTest
{
protected:
    typedef typename K::Wrapper Wrapper;
    typedef typename Wrapper::BUFFER_TYPE BufferType;

    static QString expectedOptions(bool imageObjects, const char* bufferMacro)
    {
        return QString("-cl-single-precision-constant") + (imageObjects ? " -D USE_CL_IMAGE" : "") +
               " -D IMAGE_LOOP_OVER_X" + K::kGridProjection + K::kSourceProjection + bufferMacro;
    }
};

TYPED_TEST_SUITE(ClProjectionKernelWrapper, ProjectionKernels, ProjectionKernelNames);

// The option pieces come in a fixed order; USE_CL_IMAGE only while the
// library's default image kind is the image object, and every buffer type
// but 1 builds float frames. The constructor builds with that very string.
TYPED_TEST(ClProjectionKernelWrapper, OptionStrings)
{
    typedef typename TestFixture::Wrapper Wrapper;
    typedef typename TestFixture::BufferType BufferType;
    const struct
    {
        int bufferType;
        const char* macro;
    } types[] = {{0, " -D BUFFER_4F32"}, {1, " -D BUFFER_4U8"}, {2, " -D BUFFER_4F32"}, {-1, " -D BUFFER_4F32"}};

    for (const auto& t : types) {
        EXPECT_EQ(Wrapper::buildOptions(this->context, static_cast<BufferType>(t.bufferType)),
                  TestFixture::expectedOptions(false, t.macro))
            << "buffer type " << t.bufferType;
    }
    Wrapper forced(this->context, static_cast<BufferType>(2));
    EXPECT_EQ(programBuildOptions(*forced.program, this->device),
              TestFixture::expectedOptions(false, " -D BUFFER_4F32"));

    // Nothing forced: the default rule answers image objects for an OpenCL
    // context (and remembers it).
    resetImageImplementation();
    for (const auto& t : types) {
        EXPECT_EQ(Wrapper::buildOptions(this->context, static_cast<BufferType>(t.bufferType)),
                  TestFixture::expectedOptions(true, t.macro))
            << "buffer type " << t.bufferType;
    }
    EXPECT_EQ(cl::defaultImageImplementation(this->context), cl::Image::IMAGE_OBJECT);
    Wrapper imageObjects(this->context, Wrapper::BUFFER_4U8);
    EXPECT_EQ(programBuildOptions(*imageObjects.program, this->device),
              TestFixture::expectedOptions(true, " -D BUFFER_4U8"));

    // Any kind forced other than the image object leaves the piece out.
    cl::forceImageImplementation(cl::Image::EXTERNAL_BUFFER);
    EXPECT_EQ(Wrapper::buildOptions(this->context, Wrapper::BUFFER_4U8),
              TestFixture::expectedOptions(false, " -D BUFFER_4U8"));
}

// Every argument is bound once, from values computed before binding: the
// input's buffer for a buffer image, the sizes, the output's buffer, the
// half-float flag as given, the matrix rows rounded to float with 0 as
// fourth value, then the projection values.
TYPED_TEST(ClProjectionKernelWrapper, BindsEveryArgument)
{
    typedef typename TestFixture::Wrapper Wrapper;
    Wrapper k(this->context, Wrapper::BUFFER_4U8);
    DeviceFrame in(this->queue, 7, 5, kRGBA8, 9);
    DeviceFrame out(this->queue, 11, 3, kRGBA8, 16);

    Eigen::Matrix3d m;
    m << 0.1, -0.2, 0.3,
         1.0 / 3.0, 0.5, -0.75,
         2.0, -1e-50, 0.7;
    TypeParam::bind(k, in.image, out.image, 7, m);

    EXPECT_EQ(k.template arg<0>().value, in.image->get_buffer());
    EXPECT_EQ(k.template arg<1>().value.s[0], 7u);
    EXPECT_EQ(k.template arg<1>().value.s[1], 5u);
    EXPECT_EQ(k.template arg<1>().value.s[2], 9u);
    EXPECT_EQ(k.template arg<2>().value, out.image->get_buffer());
    EXPECT_EQ(k.template arg<3>().value.s[0], 11u);
    EXPECT_EQ(k.template arg<3>().value.s[1], 3u);
    EXPECT_EQ(k.template arg<3>().value.s[2], 16u);
    EXPECT_EQ(k.template arg<4>().value, 7);
    const cl_float4 rows[3] = {k.template arg<5>().value, k.template arg<6>().value, k.template arg<7>().value};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rows[r].s[c], static_cast<float>(m(r, c))) << "row " << r << " column " << c;
        EXPECT_EQ(rows[r].s[3], 0.0f);
    }
    // Rounded to the nearest float, not truncated and not kept in double.
    EXPECT_EQ(static_cast<double>(rows[0].s[0]), 0.10000000149011612);
    EXPECT_EQ(static_cast<double>(rows[1].s[0]), 0.3333333432674408);
    EXPECT_TRUE(std::signbit(rows[2].s[1]) && rows[2].s[1] == 0.0f);
    TypeParam::expectProjectionValues(k);

    TypeParam::bind(k, in.image, out.image, 0, Eigen::Matrix3d::Identity());
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(k.template arg<5>().value.s[c], identity[0][c]);
        EXPECT_EQ(k.template arg<6>().value.s[c], identity[1][c]);
        EXPECT_EQ(k.template arg<7>().value.s[c], identity[2][c]);
    }
}

// The input is bound by its OpenCL image object unless its kind is one of
// the buffer kinds (2 and 4); the output always by its buffer.
TYPED_TEST(ClProjectionKernelWrapper, InputMemoryObjectFollowsTheImageKind)
{
    typedef typename TestFixture::Wrapper Wrapper;
    boost::compute::buffer inBuffer(this->context.context, 8 * 4 * 4);
    boost::compute::buffer outBuffer(this->context.context, 8 * 4 * 4);
    boost::compute::image2d inImage(this->context.context, 8, 4, kRGBA8, CL_MEM_READ_ONLY);
    boost::compute::image2d outImage(this->context.context, 8, 4, kRGBA8, CL_MEM_READ_WRITE);
    const Eigen::Matrix3d identity = Eigen::Matrix3d::Identity();

    const auto frame = [&](cl::Image::eType kind, const boost::compute::buffer& buffer,
                           const boost::compute::image2d& image) {
        return QSharedPointer<cl::Image>(new HandleImage(kind, buffer.get(), image.get(), 8, 4));
    };

    // A build for image objects takes an image object as input.
    resetImageImplementation();
    Wrapper imageObjects(this->context, Wrapper::BUFFER_4U8);
    TypeParam::bind(imageObjects, frame(cl::Image::IMAGE_OBJECT, inBuffer, inImage),
                    frame(cl::Image::IMAGE_OBJECT, outBuffer, outImage), 0, identity);
    EXPECT_EQ(imageObjects.template arg<0>().value, inImage.get());
    EXPECT_EQ(imageObjects.template arg<2>().value, outBuffer.get());

    cl::forceImageImplementation(cl::Image::BUFFER);
    Wrapper buffers(this->context, Wrapper::BUFFER_4U8);
    for (const cl::Image::eType kind : {cl::Image::BUFFER, cl::Image::EXTERNAL_BUFFER}) {
        TypeParam::bind(buffers, frame(kind, inBuffer, inImage), frame(cl::Image::IMAGE_OBJECT, outBuffer, outImage), 0,
                        identity);
        EXPECT_EQ(buffers.template arg<0>().value, inBuffer.get()) << "kind " << kind;
        EXPECT_EQ(buffers.template arg<2>().value, outBuffer.get()) << "kind " << kind;
    }
}

// The launch covers the width rounded up to a multiple of 128, computed
// from the size the wrapper follows (the input's for the rotation, the
// output's for the others), in work-groups of 128 x 1. A stand-in kernel with
// the same parameters records the launch on the device.
TYPED_TEST(ClProjectionKernelWrapper, LaunchRange)
{
    typedef typename TestFixture::Wrapper Wrapper;
    Wrapper k(this->context, Wrapper::BUFFER_4U8);
    k.createKernel(this->context, builtProgram(this->context, ":/testkernels/LaunchRange.cl"), TypeParam::kLaunchProbe);

    const struct
    {
        int width, height;
        std::size_t globalWidth;
    } cases[] = {{1, 1, 128}, {128, 2, 128}, {129, 3, 256}, {1000, 2, 1024}, {1920, 1, 1920}};
    for (const auto& c : cases) {
        // The other frame has another size, so the range shows which one it
        // follows.
        DeviceFrame followed(this->queue, c.width, c.height, kRGBA8);
        DeviceFrame other(this->queue, 5, 7, kRGBA8);
        const bool followsInput = TypeParam::kSizeSlot == 1;
        DeviceFrame& in = followsInput ? followed : other;
        DeviceFrame& out = followsInput ? other : followed;
        TypeParam::bind(k, in.image, out.image, 0, Eigen::Matrix3d::Identity());
        k.run(this->queue, cl::WaitList(), false).wait();

        std::uint32_t launch[4];
        std::memcpy(launch, out.bytes().data(), sizeof launch);
        EXPECT_EQ(launch[0], c.globalWidth) << "width " << c.width;
        EXPECT_EQ(launch[1], static_cast<std::uint32_t>(c.height)) << "width " << c.width;
        EXPECT_EQ(launch[2], 128u);
        EXPECT_EQ(launch[3], 1u);

        // With sync the run hands back an event without an OpenCL event.
        EXPECT_EQ(k.run(this->queue, cl::WaitList(), true).event.get(), nullptr);
        this->queue.finish();
    }
}

// Before any setArgs the range is 0 x 0 and no argument is set: OpenCL
// refuses the launch.
TYPED_TEST(ClProjectionKernelWrapper, RunBeforeSetArgsIsRefused)
{
    typedef typename TestFixture::Wrapper Wrapper;
    Wrapper k(this->context, Wrapper::BUFFER_4F32);
    EXPECT_EQ(launchSize<TypeParam>(k).s[0], 0u);
    EXPECT_NE(openclErrorOf([&] { k.run(this->queue, cl::WaitList(), false); }), CL_SUCCESS);
}

// A CUDA context gets no program and no kernel; binding only caches, and a
// run is refused for want of an OpenCL queue. The constructor does not even
// ask for the default image kind.
TYPED_TEST(ClProjectionKernelWrapper, CudaContextBuildsNothing)
{
    typedef typename TestFixture::Wrapper Wrapper;
    resetImageImplementation();
    cl::Context cuda(cudaDevice(), false);
    cl::Queue cudaQueue(cuda, cudaDevice());
    Wrapper k(cuda, Wrapper::BUFFER_4F32);
    EXPECT_FALSE(k.program);
    EXPECT_EQ(k.kernel.get(), nullptr);
    EXPECT_EQ(cl::defaultImageImplementation(this->context), cl::Image::IMAGE_OBJECT);

    TypeParam::bind(k, QSharedPointer<cl::Image>(new HandleImage(cl::Image::BUFFER, nullptr, nullptr, 6, 4)),
                    QSharedPointer<cl::Image>(new HandleImage(cl::Image::BUFFER, nullptr, nullptr, 300, 2)), 1,
                    Eigen::Matrix3d::Identity());
    EXPECT_EQ(launchSize<TypeParam>(k).s[0], TypeParam::kSizeSlot == 1 ? 6u : 300u);
    EXPECT_EQ(k.template arg<4>().value, 1);
    EXPECT_EQ(openclErrorOf([&] { k.run(cudaQueue, cl::WaitList(), false); }), CL_INVALID_COMMAND_QUEUE);
}

class ClKernelEquiReframeCopies : public ProjectionKernelTest
{
};

// operator() binds a copy; the OpenCL kernel is shared, so running the
// wrapper itself then uses the copy's arguments over the wrapper's own
// cached output size.
TEST_F(ClKernelEquiReframeCopies, CallBindsTheSharedKernelButNotTheCachedSize)
{
    cl::KernelEquiReframe wrapper(context, cl::KernelEquiReframe::BUFFER_4U8);
    DeviceFrame in(queue, 64, 32, kRGBA8);
    in.upload(indexFrame(64, 32));
    DeviceFrame narrow(queue, 130, 2, kRGBA8);
    DeviceFrame wide(queue, 1000, 2, kRGBA8);
    const Eigen::Matrix3d identity = Eigen::Matrix3d::Identity();

    wrapper.setArgs(in.image, narrow.image, 0, identity, 1.0f, 2.0f);
    const cl::KernelEquiReframe bound = wrapper(in.image, wide.image, 0, identity, 1.0f, 2.0f);
    EXPECT_EQ(bound.kernel.get(), wrapper.kernel.get());
    EXPECT_EQ(bound.arg<3>().value.s[0], 1000u);
    EXPECT_EQ(wrapper.arg<3>().value.s[0], 130u);
    EXPECT_EQ(wrapper.arg<2>().value, narrow.image->get_buffer());

    // 130 columns round up to a range of 256: the kernel, bound to the wide
    // output, writes its first 256 columns and nothing of the narrow one.
    wrapper.run(queue, cl::WaitList(), false).wait();
    const std::vector<std::uint8_t> written = wide.pixels<std::uint8_t>();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 1000; ++x)
            ASSERT_EQ(written[(y * 1000 + x) * 4 + 3] == 255, x < 256) << "column " << x << " row " << y;
    const std::vector<std::uint8_t> untouched = narrow.pixels<std::uint8_t>();
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](std::uint8_t b) { return b == kGuardByte; }));
}

} // namespace
