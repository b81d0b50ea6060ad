// The library on an OpenCL context of two devices. CTest runs this program
// with POCL_DEVICES="pthread pthread", so PoCL offers two CPU devices; the
// rest of the suite keeps the one it offers by default.
//
// The image objects' pitch alignment comes from the first device of the
// context. DeviceAnswerProbe notes which devices the library asks and can
// give each device an alignment of its own: PoCL answers 0 on every device,
// which alone would not show which one was asked (0 is taken as 64).

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cl/Device.h>
#include <cl/Image.h>

#include "OpenCLFixture.h"
#include "DeviceAnswerProbe.h"
#include "ProjectionKernelSupport.h"
#include "ProjectionKernelTraits.h"

namespace {

using namespace cltest;

const char* const kPitchAlignmentMessage =
    "Cannot create image from device buffer because buffer pitch does not meet CL_DEVICE_IMAGE_PITCH_ALIGNMENT";

// A context of its own over `devices`, in that order, and a queue on one of
// them.
struct SharedContext
{
    SharedContext(const std::vector<cl_device_id>& devices, cl_device_id queueDevice)
    {
        cl_int error = CL_SUCCESS;
        const cl_context made = clCreateContext(nullptr, static_cast<cl_uint>(devices.size()), devices.data(),
                                                nullptr, nullptr, &error);
        EXPECT_EQ(error, CL_SUCCESS);
        // The wrapper takes a reference of its own.
        context = cl::Context(queueDevice, made);
        clReleaseContext(made);
        queue = cl::Queue(context, cl::Device(queueDevice));
    }

    cl::Context context;
    cl::Queue queue;
};

class TwoDeviceContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetDeviceAnswers();
        for (const cl::Device& cpu : cl::cpuDevices())
            cpus.push_back(cpu.device.id());
        ASSERT_EQ(cpus.size(), 2u) << "PoCL offers two devices under POCL_DEVICES=\"pthread pthread\"";
    }
    void TearDown() override
    {
        resetDeviceAnswers();
        resetImageImplementation();
    }

    // Both orders of the two devices.
    std::vector<std::vector<cl_device_id> > orders() const
    {
        return {{cpus[0], cpus[1]}, {cpus[1], cpus[0]}};
    }

    std::vector<cl_device_id> cpus;
};

// Both constructor forms ask the first device that the context lists, once,
// and no other, wherever the queue is.
TEST_F(TwoDeviceContext, PitchAlignmentIsAskedOfTheContextsFirstDevice)
{
    cl::forceImageImplementation(cl::Image::IMAGE_OBJECT);
    for (const std::vector<cl_device_id>& order : orders()) {
        for (const cl_device_id queueDevice : order) {
            SharedContext shared(order, queueDevice);
            const std::vector<cl_device_id> listed = contextDevices(shared.context.context.get());
            ASSERT_EQ(listed.size(), 2u);
            SCOPED_TRACE(testing::Message() << "context's first device " << listed[0] << ", queue on "
                                            << queueDevice);

            resetDeviceAnswers();
            EXPECT_TRUE(cl::createImage(shared.queue, 64, 2, kRGBA8, 0, nullptr, 0));
            EXPECT_EQ(pitchAlignmentQueries(), std::vector<cl_device_id>{listed[0]}) << "host form";

            resetDeviceAnswers();
            const std::vector<unsigned char> pixels = bytePattern(256 * 2);
            boost::compute::buffer buffer(shared.context.context, pixels.size(),
                                          CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                          const_cast<unsigned char*>(pixels.data()));
            EXPECT_TRUE(cl::createImageFromDeviceBuffer(shared.queue, buffer.get(), 64, 2, kRGBA8, 256, nullptr,
                                                        nullptr));
            EXPECT_EQ(pitchAlignmentQueries(), std::vector<cl_device_id>{listed[0]}) << "device-buffer form";
        }
    }
}

// With 16 pixels of alignment on the first device and 128 on the second, a
// 48-pixel RGBA row must be 192 bytes: the pitches that 64 (the alignment
// taken when nothing is learnt) and 128 would ask for are refused.
TEST_F(TwoDeviceContext, FirstDevicesAnswerSetsTheAlignedPitch)
{
    cl::forceImageImplementation(cl::Image::IMAGE_OBJECT);
    const int width = 48, height = 2;
    struct Case
    {
        std::size_t pitch;
        bool accepted;
    };
    const Case cases[] = {{192, true}, {256, false}, {512, false}};
    for (const std::vector<cl_device_id>& order : orders()) {
        for (const cl_device_id queueDevice : order) {
            SharedContext shared(order, queueDevice);
            const std::vector<cl_device_id> listed = contextDevices(shared.context.context.get());
            ASSERT_EQ(listed.size(), 2u);
            answerPitchAlignment(listed[0], 16);
            answerPitchAlignment(listed[1], 128);
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << "context's first device " << listed[0] << ", queue on "
                                                << queueDevice << ", pitch " << c.pitch);
                const std::vector<unsigned char> pixels = bytePattern(c.pitch * height);
                boost::compute::buffer buffer(shared.context.context, pixels.size(),
                                              CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                              const_cast<unsigned char*>(pixels.data()));
                QSharedPointer<cl::Image> image;
                const std::string error = runtimeErrorOf([&] {
                    image = cl::createImageFromDeviceBuffer(shared.queue, buffer.get(), width, height, kRGBA8,
                                                            c.pitch, nullptr, nullptr);
                });
                if (!c.accepted) {
                    EXPECT_EQ(error, kPitchAlignmentMessage);
                    continue;
                }
                // PoCL takes no image over a buffer; its standalone image is
                // packed, as the 192-byte rows are, and receives the pixels.
                ASSERT_TRUE(image) << error;
                EXPECT_EQ(image->rowPitch, c.pitch);
                std::vector<unsigned char> read(pixels.size());
                cl::toBuffer(shared.queue, image, read.data(), 0, cl::WaitList()).wait();
                EXPECT_EQ(read, pixels);
            }
        }
    }
}

// Either image kind on the two-device context: pixels given at creation
// or written into the buffer through a queue on one device are read through
// a queue on the other, from the image object after sync_image.
TEST_F(TwoDeviceContext, ImagesCarryPixelsBetweenTheDevices)
{
    const int width = 20, height = 3;
    const std::size_t rowBytes = width * 4;
    const std::vector<unsigned char> first = bytePattern(rowBytes * height, 1);
    const std::vector<unsigned char> second = bytePattern(rowBytes * height, 2);
    for (const cl::Image::eType kind : {cl::Image::IMAGE_OBJECT, cl::Image::BUFFER}) {
        cl::forceImageImplementation(kind);
        SharedContext writer(cpus, cpus[0]);
        cl::Queue reader(writer.context, cl::Device(cpus[1]));
        SCOPED_TRACE(testing::Message() << "image kind " << kind);

        const QSharedPointer<cl::Image> image =
            cl::createImage(writer.queue, width, height, kRGBA8, 0, const_cast<unsigned char*>(first.data()), 0);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->type, kind);
        std::vector<unsigned char> read(first.size());
        cl::toBuffer(reader, image, read.data(), 0, cl::WaitList()).wait();
        EXPECT_EQ(read, first);

        ASSERT_EQ(image->rowPitch, rowBytes);
        ASSERT_EQ(clEnqueueWriteBuffer(writer.queue.queue.get(), image->get_buffer(), CL_TRUE, 0, second.size(),
                                       second.data(), 0, nullptr, nullptr),
                  CL_SUCCESS);
        image->sync_image(reader, cl::Event()).wait();
        cl::toBuffer(reader, image, read.data(), 0, cl::WaitList()).wait();
        EXPECT_EQ(read, second);
    }
}

template<typename K>
class TwoDeviceContextKernel : public TwoDeviceContext
{
protected:
    typedef typename K::Wrapper Wrapper;

    // The output of one wrapper built on `context`, run on each queue in
    // turn over the same input; the outputs packed, one per queue.
    std::vector<std::vector<unsigned char> > run(cl::Context& context, std::vector<cl::Queue>& queues,
                                                 const std::vector<unsigned char>& pixels)
    {
        const int W = K::kSourceWidth, H = K::kSourceHeight;
        const std::size_t rowBytes = static_cast<std::size_t>(W) * 4;
        Wrapper k(context, Wrapper::BUFFER_4U8);
        std::vector<std::vector<unsigned char> > outputs;
        for (cl::Queue& queue : queues) {
            const QSharedPointer<cl::Image> in = cl::createImage(queue, W, H, kRGBA8, 0,
                                                                 const_cast<unsigned char*>(pixels.data()), 0);
            const QSharedPointer<cl::Image> out = cl::createImage(queue, W, H, kRGBA8, 0, nullptr, 0);
            EXPECT_TRUE(in && out);
            if (!in || !out)
                return {};
            K::bind(k, in, out, 0, rotationDegrees(30, 20, 10));
            k.run(queue, cl::WaitList(), false).wait();
            out->sync_image(queue, cl::Event()).wait();
            std::vector<unsigned char> result(rowBytes * H);
            cl::toBuffer(queue, out, result.data(), rowBytes, cl::WaitList()).wait();
            outputs.push_back(result);
        }
        return outputs;
    }
};

TYPED_TEST_SUITE(TwoDeviceContextKernel, ProjectionKernels, ProjectionKernelNames);

// A kernel built on the two-device context runs on either device and draws
// what it draws on a context of one device, in both image kinds.
TYPED_TEST(TwoDeviceContextKernel, RunsOnEitherDeviceAsOnOne)
{
    const std::size_t size = static_cast<std::size_t>(TypeParam::kSourceWidth) * TypeParam::kSourceHeight * 4;
    const std::vector<unsigned char> pixels = bytePattern(size, 3);
    for (const cl::Image::eType kind : {cl::Image::IMAGE_OBJECT, cl::Image::BUFFER}) {
        SCOPED_TRACE(testing::Message() << "image kind " << kind);
        cl::forceImageImplementation(kind);

        cl::Context alone(cl::Device(this->cpus[0]), false);
        std::vector<cl::Queue> aloneQueue{cl::Queue(alone, cl::Device(this->cpus[0]))};
        const std::vector<std::vector<unsigned char> > reference = this->run(alone, aloneQueue, pixels);
        ASSERT_EQ(reference.size(), 1u);
        ASSERT_NE(std::count(reference[0].begin(), reference[0].end(), 0), static_cast<long>(size))
            << "nothing drawn";

        SharedContext shared(this->cpus, this->cpus[0]);
        std::vector<cl::Queue> queues{shared.queue, cl::Queue(shared.context, cl::Device(this->cpus[1]))};
        const std::vector<std::vector<unsigned char> > outputs = this->run(shared.context, queues, pixels);
        ASSERT_EQ(outputs.size(), 2u);
        EXPECT_EQ(outputs[0], reference[0]) << "queue on the first device";
        EXPECT_EQ(outputs[1], reference[0]) << "queue on the second device";
    }
}

} // namespace
