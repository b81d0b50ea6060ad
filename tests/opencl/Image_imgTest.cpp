// Image objects over buffers (kind 1) on the PoCL device.
//
// PoCL 3.1 creates no 2-D image over a buffer: it lacks
// cl_khr_image2d_from_buffer and clCreateImage answers CL_INVALID_OPERATION
// for every format, so the standalone-image road is the one these tests run
// for real. The shared road runs only on a device that takes images over
// buffers; its test reports a skip elsewhere. The library's decision for
// such a device, and the pitch it takes, are checked on a made-up one
// (DeviceAnswerProbe) in DeviceAnswers. PoCL reports a pitch alignment
// of 0, which the library takes as 64 pixels. Its standalone images made
// from host data report the host's row pitch as their own, so the buffer
// that replaces the aligned one is copied from the host rows in one piece;
// without host data they are packed (width x bytes per pixel).

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <cl/Image.h>
#include <cl/ImageFormat.h>
#include <cl/Image_img.h>

#include "DeviceAnswerProbe.h"
#include "OpenCLFixture.h"

namespace {

using boost::compute::image_format;
using cltest::OpenCLTest;
using cltest::bytePattern;
using cltest::kRGBA8;
using cltest::kRGBAF16;
using cltest::kRGBAF32;
using cltest::refCount;
using cltest::runtimeErrorOf;

const image_format kR8(CL_R, CL_UNORM_INT8);

const char* const kPitchAlignmentMessage =
    "Cannot create image from device buffer because buffer pitch does not meet CL_DEVICE_IMAGE_PITCH_ALIGNMENT";
const char* const kSameRowPitchMessage = "Cannot create image with same row pitch";

// `rows` rows of `rowBytes` bytes taken from a block whose rows are `pitch`
// bytes apart.
std::vector<unsigned char> rowsOf(const unsigned char* block, std::size_t pitch, std::size_t rowBytes, int rows)
{
    std::vector<unsigned char> packed;
    for (int y = 0; y < rows; ++y)
        packed.insert(packed.end(), block + y * pitch, block + y * pitch + rowBytes);
    return packed;
}

// A host block that ends where a page without access begins: reading one
// byte beyond it faults.
class GuardedBlock
{
public:
    explicit GuardedBlock(const std::vector<unsigned char>& bytes)
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t pages = (bytes.size() + page - 1) / page;
        m_size = (pages + 1) * page;
        m_base = static_cast<unsigned char*>(
            mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_base + pages * page, page, PROT_NONE);
        m_data = m_base + pages * page - bytes.size();
        std::memcpy(m_data, bytes.data(), bytes.size());
    }
    ~GuardedBlock() { munmap(m_base, m_size); }
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    unsigned char* data() { return m_data; }

private:
    unsigned char* m_base = nullptr;
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

class ClImageObject : public OpenCLTest
{
protected:
    void SetUp() override
    {
        OpenCLTest::SetUp();
        cl::forceImageImplementation(cl::Image::IMAGE_OBJECT);
        askPitchAlignment();
    }
    void TearDown() override
    {
        cl::forceImageImplementation(static_cast<cl::Image::eType>(-1));
        cltest::resetDeviceAnswers();
    }

    // The device's answer to CL_DEVICE_IMAGE_PITCH_ALIGNMENT, into
    // reportedAlignment and alignmentQueryError.
    void askPitchAlignment()
    {
        reportedAlignment = 0;
        alignmentQueryError = clGetDeviceInfo(device.device.id(), cltest::kImagePitchAlignmentQuery,
                                              sizeof reportedAlignment, &reportedAlignment, nullptr);
    }

    // The aligned pitch in bytes of a row of `width` pixels of `bytes` each.
    std::size_t alignedPitch(std::size_t width, std::size_t bytes) const
    {
        const std::size_t alignment = reportedAlignment ? reportedAlignment : 64;
        return bytes * alignment * ((width + alignment - 1) / alignment);
    }

    // Whether the device creates a 2-D image of this format over a buffer.
    bool takesImagesOverBuffers(const image_format& format, int width, std::size_t bytes)
    {
        return imageOverBufferError(format, width, bytes) == CL_SUCCESS;
    }

    // The device's answer to a 2-D image of this format over a buffer at the
    // aligned pitch; a refusal must come without an image.
    cl_int imageOverBufferError(const image_format& format, int width, std::size_t bytes)
    {
        const std::size_t pitch = alignedPitch(static_cast<std::size_t>(width), bytes);
        boost::compute::buffer buffer(context.context, pitch * 2);
        cl_image_desc desc = {};
        desc.image_type = CL_MEM_OBJECT_IMAGE2D;
        desc.image_width = static_cast<std::size_t>(width);
        desc.image_height = 2;
        desc.image_row_pitch = pitch;
        desc.buffer = buffer.get();
        cl_int error = CL_SUCCESS;
        const cl_mem image =
            clCreateImage(context.context.get(), CL_MEM_READ_WRITE, format.get_format_ptr(), &desc, nullptr, &error);
        if (image)
            clReleaseMemObject(image);
        EXPECT_EQ(error == CL_SUCCESS, image != nullptr) << "error " << error;
        return error;
    }

    std::vector<unsigned char> bufferBytes(const cl::Image& image)
    {
        queue.queue.finish();
        std::vector<unsigned char> bytes(image.rowPitch * static_cast<std::size_t>(image.height));
        EXPECT_EQ(clEnqueueReadBuffer(queue.queue.get(), image.get_buffer(), CL_TRUE, 0, bytes.size(), bytes.data(),
                                      0, nullptr, nullptr),
                  CL_SUCCESS);
        return bytes;
    }

    // The image object's pixels, packed, read by the library's transfer.
    std::vector<unsigned char> imagePixels(const QSharedPointer<cl::Image>& image)
    {
        queue.queue.finish();
        std::vector<unsigned char> bytes(image->bytesPerPixel * image->width * image->height);
        cl::toBuffer(queue, image, bytes.data(), 0, cl::WaitList()).wait();
        return bytes;
    }

    cl_uint reportedAlignment = 0;
    cl_int alignmentQueryError = CL_SUCCESS;
};

TEST_F(ClImageObject, FactoriesMakeImageObjects)
{
    const QSharedPointer<cl::Image> image = cl::createImage(queue, 100, 3, kRGBA8, 0, nullptr, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->type, cl::Image::IMAGE_OBJECT);
    ASSERT_NE(dynamic_cast<cl::Image_img*>(image.data()), nullptr);
    EXPECT_NE(image->get_image(), nullptr);
    EXPECT_NE(image->get_buffer(), nullptr);
    EXPECT_EQ(image->bytesPerPixel, 4u);
    EXPECT_EQ(image->device.device.id(), nullptr);  // left as the base sets it
}

// What the device answers about images over buffers, per format, and its
// pitch alignment: the answers agree with each other (a device that takes
// an image over a buffer offers the feature and reports a power-of-two
// alignment, so the 64 taken for a reported 0 only ever sizes the rows of
// a standalone image), and the library's images follow them. The driver's
// answers go on record in the test log. PoCL takes no image over a buffer,
// so the same checks run on a made-up device as well: PoCL offering
// cl_khr_image2d_from_buffer, reporting 16 pixels of alignment (100 pixels
// take 112 then, where the 64 of a reported 0 would give 128) and taking
// RGBA8 images over buffers, the other formats left to the driver.
TEST_F(ClImageObject, DeviceAnswers)
{
    for (const bool madeUp : {false, true}) {
        SCOPED_TRACE(madeUp ? "made-up device" : "the driver's answers");
        if (madeUp) {
            cltest::answerExtension(device.device.id(), "cl_khr_image2d_from_buffer");
            cltest::answerPitchAlignment(device.device.id(), 16);
            cltest::answerImagesOverBuffers(context.context.get(), *kRGBA8.get_format_ptr());
            askPitchAlignment();
        }
        // Core in OpenCL 2.x; an extension before and an option after.
        const bool offered = device.device.supports_extension("cl_khr_image2d_from_buffer") ||
                             (device.device.check_version(2, 0) && !device.device.check_version(3, 0));
        const bool alignmentIsPowerOfTwo =
            reportedAlignment != 0 && (reportedAlignment & (reportedAlignment - 1)) == 0;
        if (offered)
            EXPECT_EQ(alignmentQueryError, CL_SUCCESS);
        std::string formats;
        const std::pair<image_format, const char*> named[] = {
            {kRGBA8, "RGBA8"}, {kRGBAF32, "RGBAF32"}, {kRGBAF16, "RGBAF16"}, {kR8, "R8"}};
        for (const auto& format : named) {
            const image_format& f = format.first;
            const std::size_t bytes = static_cast<std::size_t>(cl::bitsPerPixel(f) / 8);
            SCOPED_TRACE(format.second);
            const bool takes = takesImagesOverBuffers(f, 100, bytes);
            formats += takes ? "1" : "0";
            if (takes) {
                EXPECT_TRUE(offered) << "an image over a buffer from a device that does not offer it";
                EXPECT_EQ(alignmentQueryError, CL_SUCCESS);
                EXPECT_TRUE(alignmentIsPowerOfTwo) << "alignment " << reportedAlignment;
            }
            const QSharedPointer<cl::Image> image = cl::createImage(queue, 100, 2, f, CL_MEM_READ_WRITE, nullptr, 0);
            ASSERT_TRUE(image);
            const cl::Image_img& img = static_cast<const cl::Image_img&>(*image);
            EXPECT_EQ(img.imageSharesBuffer, takes);
            if (takes)
                EXPECT_EQ(image->rowPitch, alignedPitch(100, bytes));
            else
                EXPECT_EQ(image->rowPitch, img.image.get_info<std::size_t>(CL_IMAGE_ROW_PITCH));
        }
        if (madeUp) {
            // The made-up answers reached the test, and so the checks above
            // ran; the other formats are the driver's to take or refuse.
            EXPECT_TRUE(offered);
            EXPECT_EQ(reportedAlignment, 16u);
            EXPECT_EQ(formats[0], '1') << formats;
            continue;
        }
        std::printf("[ measured ] pitch alignment reported %u (query %d); images over buffers (RGBA8, RGBAF32, "
                    "RGBAF16, R8): %s\n",
                    reportedAlignment, alignmentQueryError, formats.c_str());
        RecordProperty("pitch_alignment", std::to_string(reportedAlignment));
        RecordProperty("image2d_over_buffer", formats);
    }
}

// The device-buffer form takes only the aligned pitch: the width rounded up
// to the alignment (64 pixels when the device reports 0). A refusal leaves
// the caller's buffer as it was and leaves the factory unhandled.
TEST_F(ClImageObject, DeviceBufferFormChecksThePitch)
{
    struct Case
    {
        int width;
        image_format format;
        std::size_t bytes, pitch;
        bool aligned;
    };
    const Case cases[] = {
        {100, kRGBA8, 4, 400, false},
        {100, kRGBA8, 4, 512, true},
        {100, kRGBAF32, 16, 1600, false},  // a host frame's row bytes
        {100, kRGBAF32, 16, 2048, true},
        {1, kRGBA8, 4, 4, false},  // an alignment of 0 is not taken as 1
        {64, kRGBA8, 4, 256, true},
    };
    const cl_mem buffer = rawBuffer(2048 * 4);
    QMap<void*, QSharedPointer<cl::Image> > cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " pixels, pitch " << c.pitch);
        ASSERT_EQ(c.aligned, c.pitch == alignedPitch(c.width, c.bytes));
        QSharedPointer<cl::Image> image;
        const std::string error = runtimeErrorOf([&] {
            image = cl::createImageFromDeviceBuffer(queue, buffer, c.width, 4, c.format, c.pitch, &cache, nullptr);
        });
        if (!c.aligned) {
            EXPECT_EQ(error, kPitchAlignmentMessage);
        } else if (takesImagesOverBuffers(c.format, c.width, c.bytes)) {
            ASSERT_TRUE(image);
            EXPECT_TRUE(static_cast<cl::Image_img&>(*image).imageSharesBuffer);
        } else if (error != "<no std::runtime_error>") {
            // A standalone image with another pitch than the buffer's.
            EXPECT_EQ(error, kSameRowPitchMessage);
        } else {
            ASSERT_TRUE(image);
            EXPECT_FALSE(static_cast<cl::Image_img&>(*image).imageSharesBuffer);
            EXPECT_EQ(image->rowPitch, c.pitch);
            EXPECT_EQ(image->get_buffer(), buffer);
        }
        if (!error.empty() && error != "<no std::runtime_error>") {
            EXPECT_FALSE(image);
            EXPECT_TRUE(cache.isEmpty());
            EXPECT_EQ(refCount(buffer), 1u);  // the retain went with the refusal
        }
        cache.clear();
        image.reset();
    }
    clReleaseMemObject(buffer);
}

// On a device that refuses images over buffers, a buffer at the standalone
// image's pitch is taken, and the image receives its pixels at once.
TEST_F(ClImageObject, DeviceBufferFormFallbackCopiesTheBufferIntoTheImage)
{
    const int width = 64, height = 3;
    const std::size_t pitch = alignedPitch(width, 4);
    if (takesImagesOverBuffers(kRGBA8, width, 4))
        GTEST_SKIP() << "the device creates images over buffers";
    const std::vector<unsigned char> pixels = bytePattern(pitch * height);
    const cl_mem buffer = rawBuffer(pixels.size(), pixels.data());
    {
        QSharedPointer<cl::Image> image;
        const std::string error = runtimeErrorOf([&] {
            image = cl::createImageFromDeviceBuffer(queue, buffer, width, height, kRGBA8, pitch, nullptr, nullptr);
        });
        if (error == kSameRowPitchMessage)
            GTEST_SKIP() << "the device's standalone images have another pitch than " << pitch;
        ASSERT_TRUE(image);
        EXPECT_EQ(image->get_buffer(), buffer);
        EXPECT_EQ(imagePixels(image), rowsOf(pixels.data(), pitch, width * 4, height));
    }
    clReleaseMemObject(buffer);
}

// Host form: with or without host data, at the packed pitch, at the aligned
// pitch (padding that must not reach the pixels) or at another pitch. The
// image object holds the host pixels; so does the buffer, at the image's
// row pitch, except when a kept buffer waits for sync_buffer. Every host
// block ends at a page without access, so a read beyond it would fault.
TEST_F(ClImageObject, HostFormFillsImageAndBuffer)
{
    struct Case
    {
        int width, height;
        image_format format;
        std::size_t bytes, hostPitch;  // 0: packed, given as 0
    };
    const Case cases[] = {
        {100, 3, kRGBA8, 4, 0},
        {100, 3, kRGBA8, 4, 400},
        {100, 3, kRGBA8, 4, 512},  // the aligned pitch
        {100, 3, kRGBA8, 4, 460},
        {64, 3, kRGBA8, 4, 256},   // aligned and packed at once
        {64, 3, kRGBA8, 4, 300},
        {10, 2, kRGBAF32, 16, 0},
        {10, 2, kRGBAF16, 8, 96},
        {7, 5, kR8, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " host pitch " << c.hostPitch);
        const std::size_t rowBytes = c.bytes * c.width;
        const std::size_t hostPitch = c.hostPitch ? c.hostPitch : rowBytes;
        const std::vector<unsigned char> host = bytePattern(hostPitch * c.height, c.width);
        GuardedBlock block(host);
        const std::vector<unsigned char> expected = rowsOf(host.data(), hostPitch, rowBytes, c.height);

        const QSharedPointer<cl::Image> image =
            cl::createImage(queue, c.width, c.height, c.format, 0, block.data(), c.hostPitch);
        ASSERT_TRUE(image);
        cl::Image_img& img = static_cast<cl::Image_img&>(*image);
        const std::size_t aligned = alignedPitch(c.width, c.bytes);
        EXPECT_EQ(img.imageSharesBuffer, takesImagesOverBuffers(c.format, c.width, c.bytes));
        if (img.imageSharesBuffer)
            EXPECT_EQ(image->rowPitch, aligned);
        else
            EXPECT_EQ(image->rowPitch, img.image.get_info<std::size_t>(CL_IMAGE_ROW_PITCH));
        EXPECT_EQ(imagePixels(image), expected);

        // The buffer is kept (and left for sync_buffer) only when the
        // standalone image has the aligned pitch and the host rows another.
        const bool waitsForSync = !img.imageSharesBuffer && image->rowPitch == aligned && hostPitch != aligned;
        if (waitsForSync)
            img.sync_buffer(queue, cl::Event()).wait();
        const std::vector<unsigned char> buffer = bufferBytes(*image);
        EXPECT_EQ(rowsOf(buffer.data(), image->rowPitch, rowBytes, c.height), expected);
    }
}

// Without host data nothing is written; the buffer holds height rows.
TEST_F(ClImageObject, HostFormWithoutData)
{
    const QSharedPointer<cl::Image> image = cl::createImage(queue, 100, 3, kRGBA8, 0, nullptr, 0);
    ASSERT_TRUE(image);
    std::size_t size = 0;
    clGetMemObjectInfo(image->get_buffer(), CL_MEM_SIZE, sizeof size, &size, nullptr);
    EXPECT_EQ(size, image->rowPitch * 3);
    cl_mem_flags flags = 0;
    clGetMemObjectInfo(image->get_buffer(), CL_MEM_FLAGS, sizeof flags, &flags, nullptr);
    EXPECT_EQ(flags, cl_mem_flags(CL_MEM_READ_WRITE));
    // On the shared road the rows are the aligned ones: 512 bytes for 100
    // pixels with 64 pixels of alignment.
    if (static_cast<cl::Image_img&>(*image).imageSharesBuffer)
        EXPECT_EQ(image->rowPitch, alignedPitch(100, 4));
}

// A standalone image and its buffer differ until a sync: fromBuffer writes
// the buffer, toBuffer reads the image, sync_image and sync_buffer copy
// after the event they are given.
TEST_F(ClImageObject, StandaloneImageFollowsTheBufferOnlyAfterASync)
{
    const int width = 16, height = 4;
    const std::size_t rowBytes = width * 4;
    const std::vector<unsigned char> first = bytePattern(rowBytes * height, 1);
    const std::vector<unsigned char> second = bytePattern(rowBytes * height, 2);
    const QSharedPointer<cl::Image> image =
        cl::createImage(queue, width, height, kRGBA8, 0, const_cast<unsigned char*>(first.data()), 0);
    ASSERT_TRUE(image);
    cl::Image_img& img = static_cast<cl::Image_img&>(*image);
    if (img.imageSharesBuffer)
        GTEST_SKIP() << "the device creates images over buffers";
    ASSERT_EQ(image->rowPitch, rowBytes) << "the copies take the buffer as packed rows";

    // fromBuffer writes height x host pitch bytes into the buffer only.
    cl::Event written = cl::fromBuffer(queue, const_cast<unsigned char*>(second.data()), rowBytes, image, true);
    ASSERT_NE(written.event.get(), nullptr);
    written.wait();
    EXPECT_EQ(bufferBytes(*image), second);
    EXPECT_EQ(imagePixels(image), first);  // toBuffer reads the image object

    // sync_image waits for the event it is given.
    cl_event gate = clCreateUserEvent(context.context.get(), nullptr);
    const cl::Event given{boost::compute::event(gate, false)};
    cl::Event copied = image->sync_image(queue, given);
    ASSERT_NE(copied.event.get(), nullptr);
    EXPECT_NE(copied.event.get(), gate);
    cl_int status = CL_COMPLETE;
    clGetEventInfo(copied.event.get(), CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof status, &status, nullptr);
    EXPECT_NE(status, CL_COMPLETE);
    clSetUserEventStatus(gate, CL_COMPLETE);
    copied.wait();
    EXPECT_EQ(imagePixels(image), second);

    // The other way: the image is written, the buffer follows after sync_buffer.
    const std::size_t origin[3] = {0, 0, 0}, region[3] = {width, height, 1};
    ASSERT_EQ(clEnqueueWriteImage(queue.queue.get(), image->get_image(), CL_TRUE, origin, region, 0, 0, first.data(),
                                  0, nullptr, nullptr),
              CL_SUCCESS);
    EXPECT_EQ(bufferBytes(*image), second);
    image->sync_buffer(queue, cl::Event()).wait();
    EXPECT_EQ(bufferBytes(*image), first);
}

// Shared memory needs no copies: both syncs hand the given event back and
// enqueue nothing, and a write to the buffer shows in the image at once.
TEST_F(ClImageObject, SharedImageSyncsEnqueueNothing)
{
    const QSharedPointer<cl::Image> image = cl::createImage(queue, 100, 2, kRGBA8, 0, nullptr, 0);
    ASSERT_TRUE(image);
    if (!static_cast<cl::Image_img&>(*image).imageSharesBuffer)
        GTEST_SKIP() << "the device creates no image over a buffer (PoCL 3.1 has no cl_khr_image2d_from_buffer)";
    cl_event marker = nullptr;
    ASSERT_EQ(clEnqueueMarkerWithWaitList(queue.queue.get(), 0, nullptr, &marker), CL_SUCCESS);
    const cl::Event given{boost::compute::event(marker, false)};
    EXPECT_EQ(image->sync_image(queue, given).event.get(), marker);
    EXPECT_EQ(image->sync_buffer(queue, given).event.get(), marker);
    EXPECT_EQ(image->sync_image(queue, cl::Event()).event.get(), nullptr);

    std::vector<unsigned char> rows = bytePattern(image->rowPitch * 2);
    cl::fromBuffer(queue, rows.data(), image->rowPitch, image, false).wait();
    EXPECT_EQ(imagePixels(image), rowsOf(rows.data(), image->rowPitch, 400, 2));
}

// toBuffer writes rows at the host pitch it is given and leaves the bytes
// between them alone.
TEST_F(ClImageObject, ToBufferWritesRowsAtTheHostPitch)
{
    const std::vector<unsigned char> pixels = bytePattern(5 * 4 * 3);
    const QSharedPointer<cl::Image> image =
        cl::createImage(queue, 5, 3, kRGBA8, 0, const_cast<unsigned char*>(pixels.data()), 0);
    ASSERT_TRUE(image);
    std::vector<unsigned char> out(32 * 3, 0xEE);
    const cl::Event read = cl::toBuffer(queue, image, out.data(), 32, cl::WaitList());
    ASSERT_NE(read.event.get(), nullptr);
    EXPECT_EQ(rowsOf(out.data(), 32, 20, 3), pixels);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::vector<unsigned char>(out.begin() + y * 32 + 20, out.begin() + y * 32 + 32),
                  std::vector<unsigned char>(12, 0xEE));
}

// The CL_MEM_USE_HOST_PTR refusal holds for image objects too; without host
// data the flags go to a standalone image only, where OpenCL refuses them.
TEST_F(ClImageObject, UseHostPointerIsNeverHonoured)
{
    std::vector<unsigned char> pixels = bytePattern(64);
    EXPECT_FALSE(cl::createImage(queue, 4, 4, kRGBA8, CL_MEM_USE_HOST_PTR, pixels.data(), 0));
    const QSharedPointer<cl::Image> empty = cl::createImage(queue, 4, 4, kRGBA8, CL_MEM_USE_HOST_PTR, nullptr, 0);
    if (empty)
        EXPECT_TRUE(static_cast<cl::Image_img&>(*empty).imageSharesBuffer);
}

} // namespace
