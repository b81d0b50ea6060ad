#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <cl/Image.h>
#include <cl/Image_buffer.h>

#include "OpenCLFixture.h"

namespace {

using boost::compute::image_format;
using cltest::OpenCLTest;
using cltest::bytePattern;
using cltest::kRGBA8;
using cltest::kRGBAF16;
using cltest::kRGBAF32;
using cltest::openclErrorOf;
using cltest::refCount;

const image_format kRGB8(CL_RGB, CL_UNORM_INT8);

// No kind chosen: the state of a freshly loaded library.
void resetImageImplementation()
{
    cl::forceImageImplementation(static_cast<cl::Image::eType>(-1));
}

template<typename T>
T memInfo(cl_mem handle, cl_mem_info info)
{
    T value{};
    clGetMemObjectInfo(handle, info, sizeof value, &value, nullptr);
    return value;
}

// An image kind without a class: transfers have nothing to dispatch to.
class ForeignImage : public cl::Image
{
public:
    ForeignImage() { type = EXTERNAL_BUFFER; }
    cl_mem get_buffer() const override { return nullptr; }
    cl_mem get_image() const override { return nullptr; }
};

class ClImage : public OpenCLTest
{
protected:
    void SetUp() override
    {
        OpenCLTest::SetUp();
        cl::forceImageImplementation(cl::Image::BUFFER);
    }
    void TearDown() override { resetImageImplementation(); }

    std::vector<unsigned char> readBack(const QSharedPointer<cl::Image>& image, std::size_t hostRowPitch = 0)
    {
        std::vector<unsigned char> bytes(image->rowPitch * static_cast<std::size_t>(image->height));
        cl::toBuffer(queue, image, bytes.data(), hostRowPitch, cl::WaitList()).wait();
        return bytes;
    }
};

TEST_F(ClImage, SizeGivesTheRowPitchInPixels)
{
    struct Case
    {
        int width, height;
        image_format format;
        std::size_t pitch;
        cl_uint pitchInPixels;
    };
    const Case cases[] = {
        {100, 50, kRGBAF32, 1664, 104},
        {100, 50, kRGBAF16, 1000, 125},
        {5, 2, kRGB8, 16, 5},   // rounded down
        {7, 1, kRGBA8, 30, 7},
        // A format outside the tables has no pixel size: 0, not a division by zero.
        {3, 1, image_format(0x1234, CL_FLOAT), 64, 0},
    };
    const cl_mem buffer = rawBuffer(100 * 1664);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        const QSharedPointer<cl::Image> image = cl::createImageFromDeviceBuffer(
            queue, buffer, c.width, c.height, c.format, c.pitch, nullptr, nullptr);
        ASSERT_TRUE(image);
        const cl_uint4 size = image->size();
        EXPECT_EQ(size.s[0], cl_uint(c.width));
        EXPECT_EQ(size.s[1], cl_uint(c.height));
        EXPECT_EQ(size.s[2], c.pitchInPixels);
        EXPECT_EQ(size.s[3], 0u);
    }
    clReleaseMemObject(buffer);
}

TEST_F(ClImage, HostFormPitchAndBufferSize)
{
    struct Case
    {
        int width, height;
        image_format format;
        std::size_t pitchGiven, bytesPerPixel, rowPitch, bufferSize;
    };
    const Case cases[] = {
        {5, 2, kRGB8, 0, 3, 16, 32},  // 15 bytes rounded up to 4
        {100, 1, kRGBA8, 0, 4, 400, 400},
        {3, 2, kRGBA8, 7, 4, 7, 14},  // a given pitch is neither tested nor aligned
        {4, 0, kRGBA8, 0, 4, 16, 1},  // an empty image still gets one byte
        {0, 3, kRGBA8, 0, 4, 0, 1},
        {100, 50, kRGBAF32, 1664, 16, 1664, 83200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pitch " << c.pitchGiven);
        const QSharedPointer<cl::Image> image =
            cl::createImage(queue, c.width, c.height, c.format, 0, nullptr, c.pitchGiven);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->type, cl::Image::BUFFER);
        EXPECT_EQ(image->rowPitch, c.rowPitch);
        EXPECT_EQ(image->bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(memInfo<std::size_t>(image->get_buffer(), CL_MEM_SIZE), c.bufferSize);
        EXPECT_EQ(image->get_image(), nullptr);
        EXPECT_EQ(image->device.device.id(), device.device.id());
    }
}

// Only CL_MEM_COPY_HOST_PTR is added, and only with host data.
TEST_F(ClImage, HostFormFlags)
{
    std::vector<unsigned char> pixels = bytePattern(16);
    const QSharedPointer<cl::Image> copied = cl::createImage(queue, 2, 2, kRGBA8, 0, pixels.data(), 0);
    ASSERT_TRUE(copied);
    EXPECT_EQ(memInfo<cl_mem_flags>(copied->get_buffer(), CL_MEM_FLAGS), cl_mem_flags(CL_MEM_COPY_HOST_PTR));

    const QSharedPointer<cl::Image> readOnly =
        cl::createImage(queue, 2, 2, kRGBA8, CL_MEM_READ_ONLY, pixels.data(), 0);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(memInfo<cl_mem_flags>(readOnly->get_buffer(), CL_MEM_FLAGS),
              cl_mem_flags(CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR));

    const QSharedPointer<cl::Image> empty = cl::createImage(queue, 2, 2, kRGBA8, 0, nullptr, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(memInfo<cl_mem_flags>(empty->get_buffer(), CL_MEM_FLAGS) & CL_MEM_COPY_HOST_PTR, 0u);
}

// The buffer never aliases host memory: CL_MEM_USE_HOST_PTR with host data
// is refused by the factory, without host data by OpenCL.
TEST_F(ClImage, UseHostPointerIsNeverHonoured)
{
    std::vector<unsigned char> pixels = bytePattern(16);
    EXPECT_FALSE(cl::createImage(queue, 2, 2, kRGBA8, CL_MEM_USE_HOST_PTR, pixels.data(), 0));
    EXPECT_FALSE(cl::createImage(queue, 2, 2, kRGBA8, CL_MEM_USE_HOST_PTR, nullptr, 0));
}

// Host rows padded beyond the pixels come back byte for byte, padding
// included, whatever host row pitch the read is given.
TEST_F(ClImage, HostDataRoundTripsWithPaddedRows)
{
    struct Case
    {
        int width, height;
        image_format format;
        std::size_t pitch, hostRowPitch;
    };
    const Case cases[] = {
        {5, 3, kRGBA8, 32, 0},
        {5, 3, kRGBA8, 32, 20},
        {100, 2, kRGBAF32, 1664, 1600},
        {5, 2, kRGB8, 0, 15},
        {1, 4, kRGBAF16, 24, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pitch " << c.pitch);
        const std::size_t rowPitch = c.pitch ? c.pitch : 16;
        std::vector<unsigned char> pixels = bytePattern(rowPitch * c.height);
        const QSharedPointer<cl::Image> image =
            cl::createImage(queue, c.width, c.height, c.format, 0, pixels.data(), c.pitch);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->rowPitch, rowPitch);
        EXPECT_EQ(readBack(image, c.hostRowPitch), pixels);
        // The caller's block was copied, not used in place.
        std::fill(pixels.begin(), pixels.end(), 0);
        EXPECT_NE(readBack(image), pixels);
    }
}

TEST_F(ClImage, DeviceBufferIsWrappedAndRetained)
{
    const std::vector<unsigned char> pixels = bytePattern(3 * 48);
    const cl_mem buffer = rawBuffer(pixels.size(), pixels.data());
    // Counted before any command uses the buffer: the driver may hold
    // references of its own while a command is being retired.
    ASSERT_EQ(refCount(buffer), 1u);
    {
        const QSharedPointer<cl::Image> image =
            cl::createImageFromDeviceBuffer(queue, buffer, 10, 3, kRGBA8, 48, nullptr, nullptr);
        ASSERT_TRUE(image);
        EXPECT_EQ(refCount(buffer), 2u);
    }
    EXPECT_EQ(refCount(buffer), 1u);

    const QSharedPointer<cl::Image> image =
        cl::createImageFromDeviceBuffer(queue, buffer, 10, 3, kRGBA8, 48, nullptr, nullptr);
    clReleaseMemObject(buffer);  // the image keeps it alive
    ASSERT_TRUE(image);
    EXPECT_EQ(image->type, cl::Image::BUFFER);
    EXPECT_EQ(image->get_buffer(), buffer);
    EXPECT_EQ(image->rowPitch, 48u);
    EXPECT_EQ(image->bytesPerPixel, 4u);
    EXPECT_EQ(image->size().s[2], 12u);
    EXPECT_EQ(readBack(image), pixels);
}

TEST_F(ClImage, DeviceBufferCache)
{
    const cl_mem a = rawBuffer(4096);
    const cl_mem b = rawBuffer(4096);
    QMap<void*, QSharedPointer<cl::Image> > cache;

    const QSharedPointer<cl::Image> first =
        cl::createImageFromDeviceBuffer(queue, a, 8, 8, kRGBA8, 32, &cache, nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.value(a), first);

    // A hit returns the cached image whatever the other arguments say.
    EXPECT_EQ(cl::createImageFromDeviceBuffer(queue, a, 2, 3, kRGBAF32, 64, &cache, nullptr), first);
    EXPECT_EQ(first->width, 8);

    // An explicit key names the entry; the buffer is not compared.
    int key = 0;
    const QSharedPointer<cl::Image> keyed =
        cl::createImageFromDeviceBuffer(queue, b, 4, 4, kRGBA8, 16, &cache, &key);
    EXPECT_EQ(cache.value(&key), keyed);
    EXPECT_EQ(cl::createImageFromDeviceBuffer(queue, a, 4, 4, kRGBA8, 16, &cache, &key), keyed);
    EXPECT_EQ(cache.size(), 2);

    // Without a cache every call makes a new image.
    const QSharedPointer<cl::Image> one = cl::createImageFromDeviceBuffer(queue, a, 8, 8, kRGBA8, 32, nullptr, nullptr);
    const QSharedPointer<cl::Image> two = cl::createImageFromDeviceBuffer(queue, a, 8, 8, kRGBA8, 32, nullptr, nullptr);
    EXPECT_NE(one, two);

    // The cache is consulted before the CUDA test; a miss on a CUDA queue
    // leaves it untouched.
    cl::Queue cuda(cl::Context(cltest::cudaDevice(), false), cltest::cudaDevice());
    EXPECT_EQ(cl::createImageFromDeviceBuffer(cuda, a, 8, 8, kRGBA8, 32, &cache, nullptr), first);
    EXPECT_FALSE(cl::createImageFromDeviceBuffer(cuda, b, 8, 8, kRGBA8, 32, &cache, nullptr));
    EXPECT_EQ(cache.size(), 2);

    cache.clear();
    clReleaseMemObject(a);
    clReleaseMemObject(b);
}

TEST_F(ClImage, CudaQueueGetsNoImage)
{
    cl::Queue cuda(cl::Context(cltest::cudaDevice(), false), cltest::cudaDevice());
    std::vector<unsigned char> pixels = bytePattern(16);
    EXPECT_FALSE(cl::createImage(cuda, 2, 2, kRGBA8, 0, pixels.data(), 0));
    EXPECT_FALSE(cl::createImage(cuda, 2, 2, kRGBA8, 0, nullptr, 0));
}

TEST_F(ClImage, OpenCLFailureGivesANullImage)
{
    // A queue without an OpenCL context cannot hold a buffer, of either kind.
    cl::Queue none;
    EXPECT_FALSE(cl::createImage(none, 2, 2, kRGBA8, 0, nullptr, 0));
    cl::forceImageImplementation(cl::Image::IMAGE_OBJECT);
    EXPECT_FALSE(cl::createImage(none, 2, 2, kRGBA8, 0, nullptr, 0));
    // An image object too large for the device.
    EXPECT_FALSE(cl::createImage(queue, 1 << 20, 1 << 20, kRGBA8, 0, nullptr, 0));
}

// Without a forced kind the default rule answers 1 (image objects) for an
// OpenCL context and remembers it; the factories then make image objects.
// Forced kinds without a class (3, 4) make image objects too.
TEST_F(ClImage, DefaultKindIsRememberedAndMakesImageObjects)
{
    resetImageImplementation();
    EXPECT_EQ(cl::defaultImageImplementation(context), cl::Image::IMAGE_OBJECT);
    cl::Context cuda(cltest::cudaDevice(), false);
    EXPECT_EQ(cl::defaultImageImplementation(cuda), cl::Image::IMAGE_OBJECT);

    resetImageImplementation();
    const QSharedPointer<cl::Image> first = cl::createImage(queue, 4, 4, kRGBA8, 0, nullptr, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, cl::Image::IMAGE_OBJECT);
    EXPECT_EQ(cl::defaultImageImplementation(cuda), cl::Image::IMAGE_OBJECT);

    resetImageImplementation();
    EXPECT_EQ(cl::defaultImageImplementation(cuda), cl::Image::CUDA);
    EXPECT_EQ(cl::defaultImageImplementation(context), cl::Image::CUDA);

    for (const cl::Image::eType kind : {cl::Image::IMAGE_OBJECT, cl::Image::CUDA, cl::Image::EXTERNAL_BUFFER}) {
        SCOPED_TRACE(kind);
        cl::forceImageImplementation(kind);
        EXPECT_EQ(cl::defaultImageImplementation(context), kind);
        const QSharedPointer<cl::Image> image = cl::createImage(queue, 4, 4, kRGBA8, 0, nullptr, 0);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->type, cl::Image::IMAGE_OBJECT);
        EXPECT_NE(image->get_image(), nullptr);
        // 4 pixels of RGBA8 at 64 pixels of alignment (PoCL reports none).
        const cl_mem buffer = rawBuffer(256 * 4);
        const QSharedPointer<cl::Image> wrapped =
            cl::createImageFromDeviceBuffer(queue, buffer, 64, 4, kRGBA8, 256, nullptr, nullptr);
        ASSERT_TRUE(wrapped);
        EXPECT_EQ(wrapped->type, cl::Image::IMAGE_OBJECT);
        EXPECT_EQ(wrapped->get_buffer(), buffer);
        clReleaseMemObject(buffer);
    }

    cl::forceImageImplementation(cl::Image::BUFFER);
    EXPECT_EQ(cl::defaultImageImplementation(cuda), cl::Image::BUFFER);
    const QSharedPointer<cl::Image> plain = cl::createImage(queue, 4, 4, kRGBA8, 0, nullptr, 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->type, cl::Image::BUFFER);
}

TEST_F(ClImage, TransferWaitsForItsWaitList)
{
    std::vector<unsigned char> pixels = bytePattern(64);
    const QSharedPointer<cl::Image> image = cl::createImage(queue, 4, 4, kRGBA8, 0, pixels.data(), 0);
    ASSERT_TRUE(image);
    std::vector<unsigned char> out(64, 0);

    // An empty event in the list makes OpenCL refuse the read.
    EXPECT_EQ(openclErrorOf([&] { cl::toBuffer(queue, image, out.data(), 0, cl::WaitList(cl::Event())); }),
              CL_INVALID_EVENT_WAIT_LIST);

    cl_event marker = nullptr;
    ASSERT_EQ(clEnqueueMarkerWithWaitList(queue.queue.get(), 0, nullptr, &marker), CL_SUCCESS);
    const cl::Event done = cl::toBuffer(queue, image, out.data(), 0,
                                        cl::WaitList(cl::Event(boost::compute::event(marker, false))));
    ASSERT_NE(done.event.get(), nullptr);
    cl_int status = CL_QUEUED;
    clGetEventInfo(done.event.get(), CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof status, &status, nullptr);
    EXPECT_EQ(status, CL_COMPLETE);
    EXPECT_EQ(out, pixels);
}

// Boost.Compute would assert on a queue of another context; OpenCL refuses.
TEST_F(ClImage, TransferOnAForeignQueueIsRefused)
{
    const QSharedPointer<cl::Image> image = cl::createImage(queue, 4, 4, kRGBA8, 0, nullptr, 0);
    ASSERT_TRUE(image);
    const cl::Context other(device, false);
    cl::Queue foreign(other, device);
    std::vector<unsigned char> out(64);
    EXPECT_EQ(openclErrorOf([&] { cl::toBuffer(foreign, image, out.data(), 0, cl::WaitList()); }),
              CL_INVALID_CONTEXT);
}

// Host pixels go only into image objects: fromBuffer leaves a buffer image
// as it was, whatever its fresh buffer happened to hold (here even the very
// bytes offered), and both forms give an empty event.
TEST_F(ClImage, TransfersOfOtherKindsCopyNothing)
{
    const QSharedPointer<cl::Image> foreign(new ForeignImage);
    std::vector<unsigned char> out(64, 0xAB);
    const cl::Event event = cl::toBuffer(queue, foreign, out.data(), 16, cl::WaitList());
    EXPECT_EQ(event.event.get(), nullptr);
    EXPECT_EQ(out, std::vector<unsigned char>(64, 0xAB));

    std::vector<unsigned char> pixels = bytePattern(64);
    std::vector<unsigned char> inverse(pixels.size());
    std::transform(pixels.begin(), pixels.end(), inverse.begin(), [](unsigned char b) { return b ^ 0xFF; });
    const QSharedPointer<cl::Image> fresh = cl::createImage(queue, 4, 4, kRGBA8, 0, nullptr, 0);
    const QSharedPointer<cl::Image> filled = cl::createImage(queue, 4, 4, kRGBA8, 0, inverse.data(), 0);
    const QSharedPointer<cl::Image> same = cl::createImage(queue, 4, 4, kRGBA8, 0, pixels.data(), 0);
    for (const QSharedPointer<cl::Image>& image : {fresh, filled, same}) {
        ASSERT_TRUE(image);
        const std::vector<unsigned char> before = readBack(image);
        EXPECT_EQ(cl::fromBuffer(queue, pixels.data(), 16, image, true).event.get(), nullptr);
        EXPECT_EQ(cl::fromBuffer(queue, inverse.data(), 16, image, 0, 0, 4, 4, false).event.get(), nullptr);
        EXPECT_EQ(readBack(image), before);
    }
    EXPECT_EQ(readBack(filled), inverse);
}

TEST_F(ClImage, BufferImageSyncHandsTheEventBack)
{
    const QSharedPointer<cl::Image> image = cl::createImage(queue, 4, 4, kRGBA8, 0, nullptr, 0);
    ASSERT_TRUE(image);
    cl_event marker = nullptr;
    ASSERT_EQ(clEnqueueMarkerWithWaitList(queue.queue.get(), 0, nullptr, &marker), CL_SUCCESS);
    const cl::Event given{boost::compute::event(marker, false)};
    EXPECT_EQ(image->sync_image(queue, given).event.get(), marker);
    EXPECT_EQ(image->sync_buffer(queue, given).event.get(), marker);
    EXPECT_EQ(image->sync_image(queue, cl::Event()).event.get(), nullptr);
    EXPECT_NO_THROW(image->takeBufferOwnership());
}

} // namespace
