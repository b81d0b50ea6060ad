/*
 * Checks the mapping between OpenCL image formats and QImage formats in both directions, then
 * moves pixels between QImages and device images. The format tests walk tables of cases, and each
 * case is named in the trace. The fixture forces buffer-backed images in SetUp and clears the
 * forced kind in TearDown, so each device test starts from buffer images unless it forces another
 * kind. testImage colours each pixel by its position, so a pixel that lands in the wrong row or
 * column fails the comparison.
 */
#include <cstring>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cl/ImageFormat.h>
#include <cl/ImageQImage.h>
#include <cl/Image_buffer.h>

#include "OpenCLFixture.h"

namespace {

using boost::compute::image_format;
using cltest::OpenCLTest;
using cltest::runtimeErrorOf;

// The channel type matters only as 8-bit (signed or unsigned alike); 16-bit, float and packed 565
// types give Format_Invalid. Several single-channel orders share Grayscale8, and two-channel
// orders have no counterpart.
TEST(ClImageFormatQImage, OpenCLToQImage)
{
    struct Case
    {
        cl_channel_order order;
        cl_channel_type type;
        QImage::Format expected;
    };
    const Case cases[] = {
        {CL_RGBA, CL_UNORM_INT8, QImage::Format_RGBA8888},
        {CL_RGBA, CL_SIGNED_INT8, QImage::Format_RGBA8888},
        {CL_RGBA, CL_FLOAT, QImage::Format_Invalid},
        {CL_RGBA, CL_UNORM_INT16, QImage::Format_Invalid},
        {CL_LUMINANCE, CL_UNSIGNED_INT8, QImage::Format_Grayscale8},
        {CL_R, CL_SNORM_INT8, QImage::Format_Grayscale8},
        {CL_INTENSITY, CL_UNORM_INT8, QImage::Format_Grayscale8},
        {CL_Rx, CL_UNORM_INT8, QImage::Format_Grayscale8},
        {CL_DEPTH, CL_UNORM_INT8, QImage::Format_Grayscale8},
        {CL_DEPTH_STENCIL, CL_UNORM_INT8, QImage::Format_Grayscale8},
        {CL_A, CL_UNORM_INT8, QImage::Format_Alpha8},
        {CL_RGB, CL_UNORM_INT8, QImage::Format_RGB888},
        {CL_RGBx, CL_UNORM_INT8, QImage::Format_RGB888},
        {CL_BGRA, CL_UNORM_INT8, QImage::Format_ARGB32},
        {CL_ARGB, CL_UNORM_INT8, QImage::Format_ARGB32},
        {CL_RG, CL_UNORM_INT8, QImage::Format_Invalid},
        {CL_RA, CL_UNORM_INT8, QImage::Format_Invalid},
        {CL_RGx, CL_UNORM_INT8, QImage::Format_Invalid},
        {CL_RGB, CL_UNORM_SHORT_565, QImage::Format_Invalid},
    };
    for (const Case& c : cases) {
        const image_format format(c.order, c.type);
        // The trace names the format, so a failing row of the table is identified.
        SCOPED_TRACE(cl::name(format).toStdString());
        EXPECT_EQ(cl::convertImageFormat(format), c.expected);
    }
}

TEST(ClImageFormatQImage, QImageToOpenCL)
{
    struct Case
    {
        QImage::Format format;
        cl_channel_order order;
        cl_channel_type type;
    };
    const Case cases[] = {
        {QImage::Format_RGB32, CL_BGRA, CL_UNORM_INT8},
        {QImage::Format_ARGB32, CL_ARGB, CL_UNORM_INT8},
        {QImage::Format_RGB16, CL_RGB, CL_UNORM_SHORT_565},
        {QImage::Format_RGB555, CL_RGB, CL_UNORM_SHORT_555},
        {QImage::Format_RGB888, CL_RGB, CL_UNORM_INT8},
        {QImage::Format_RGBX8888, CL_RGBA, CL_UNORM_INT8},
        {QImage::Format_RGBA8888, CL_RGBA, CL_UNORM_INT8},
        {QImage::Format_RGB30, CL_RGB, CL_UNORM_INT_101010},
        {QImage::Format_Alpha8, CL_A, CL_UNORM_INT8},
        {QImage::Format_Grayscale8, CL_R, CL_UNORM_INT8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(cl::convertImageFormat(c.format), image_format(c.order, c.type));
    }
    // These formats have no mapping and throw instead of falling back to a default format.
    for (const QImage::Format format : {QImage::Format_Indexed8, QImage::Format_Invalid,
                                        QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA64}) {
        EXPECT_EQ(runtimeErrorOf([&] { cl::convertImageFormat(format); }),
                  "No compatible OpenCL format for the given QImage format");
    }
    // Not inverse: RGB32 goes to BGRA and comes back as ARGB32.
    EXPECT_EQ(cl::convertImageFormat(cl::convertImageFormat(QImage::Format_RGB32)), QImage::Format_ARGB32);
}

class ClImageQImage : public OpenCLTest
{
protected:
    void SetUp() override
    {
        OpenCLTest::SetUp();
        cl::forceImageImplementation(cl::Image::BUFFER);
    }
    // Casting -1 leaves no kind forced, so a later test does not inherit the BUFFER kind forced in
    // SetUp.
    void TearDown() override { cl::forceImageImplementation(static_cast<cl::Image::eType>(-1)); }

    static QImage testImage(int width, int height, QImage::Format format)
    {
        QImage image(width, height, format);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelColor(x, y, QColor(x * 40 % 256, y * 60 % 256, (x + y) * 15 % 256, 255));
        return image;
    }
};

TEST_F(ClImageQImage, PixelsRoundTripThroughADeviceImage)
{
    const QImage source = testImage(5, 3, QImage::Format_RGBA8888);
    const image_format rgba(CL_RGBA, CL_UNORM_INT8);
    const QSharedPointer<cl::Image> image = cl::createImageFromQImage(queue, source, rgba, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 5);
    // The device rows take the QImage's bytes per line, which is 20 for 5 RGBA pixels.
    EXPECT_EQ(image->rowPitch, std::size_t(source.bytesPerLine()));
    EXPECT_EQ(cl::toQImage(queue, image, QImage::Format_RGBA8888, cl::WaitList()), source);
    // Converted on the way out when another format is wanted.
    const QImage asArgb = cl::toQImage(queue, image, QImage::Format_ARGB32, cl::WaitList());
    EXPECT_EQ(asArgb.format(), QImage::Format_ARGB32);
    // The outgoing conversion must match the one Qt makes itself.
    EXPECT_EQ(asArgb, source.convertToFormat(QImage::Format_ARGB32));
}

// The QImage is converted to the format's own QImage format first.
TEST_F(ClImageQImage, SourceInAnotherFormatIsConverted)
{
    const QImage source = testImage(7, 2, QImage::Format_RGB32);
    const QSharedPointer<cl::Image> image =
        cl::createImageFromQImage(queue, source, image_format(CL_RGBA, CL_UNORM_INT8), 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(cl::toQImage(queue, image, QImage::Format_RGBA8888, cl::WaitList()),
              source.convertToFormat(QImage::Format_RGBA8888));
}

TEST_F(ClImageQImage, Refusals)
{
    const QImage source = testImage(2, 2, QImage::Format_RGBA8888);
    // PoCL does not list (RG, UNORM_INT8); (RGBA, FLOAT) is listed but has no
    // QImage counterpart.
    EXPECT_EQ(runtimeErrorOf([&] {
                  // The device's format list is checked before the QImage lookup, so this format
                  // fails with the first message.
                  cl::createImageFromQImage(queue, source, image_format(CL_RG, CL_UNORM_INT8), 0);
              }),
              "Requesting an unsupported image format!");
    EXPECT_EQ(runtimeErrorOf([&] {
                  // The device accepts this format, so the refusal comes from the QImage side.
                  cl::createImageFromQImage(queue, source, image_format(CL_RGBA, CL_FLOAT), 0);
              }),
              "The requested OpenCL format has no equivalent in QImage world!");
}

TEST_F(ClImageQImage, BufferFormReplacesTheTarget)
{
    const QImage source = testImage(3, 2, QImage::Format_Grayscale8);
    const QSharedPointer<cl::Image> image =
        cl::createImageFromQImage(queue, source, image_format(CL_R, CL_UNORM_INT8), 0);
    ASSERT_TRUE(image);
    // The target starts at another size and format, so the checks below show it was replaced and
    // not filled in place.
    QImage target(10, 10, QImage::Format_ARGB32);
    // This cast holds only because SetUp forced the BUFFER kind.
    cl::toQImage(queue, static_cast<const cl::Image_buffer&>(*image), target, cl::WaitList());
    EXPECT_EQ(target.size(), QSize(3, 2));
    EXPECT_EQ(target.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(target, source);
}

// A buffer whose rows are padded beyond the QImage's bytes per line (4 x 64
// RGBA pixels, pitch 64: 4096 bytes for a QImage of 1024) is read row by
// row: each QImage row gets the pixels of its own buffer row, and nothing is
// written past the QImage.
TEST_F(ClImageQImage, BufferFormReadsPaddedRowsOneByOne)
{
    // 4 RGBA8 pixels make 16 bytes of each 64-byte row, leaving 48 bytes of padding per row.
    const int width = 4, height = 64;
    const std::size_t pitch = 64;
    std::vector<unsigned char> bytes(pitch * height);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 13 + i / pitch);
    cl_int error = CL_SUCCESS;
    const cl_mem buffer =
        clCreateBuffer(context.context.get(), CL_MEM_COPY_HOST_PTR, bytes.size(), bytes.data(), &error);
    ASSERT_EQ(error, CL_SUCCESS);
    const QSharedPointer<cl::Image> image = cl::createImageFromDeviceBuffer(
        queue, buffer, width, height, image_format(CL_RGBA, CL_UNORM_INT8), pitch, nullptr, nullptr);
    // The image holds its own reference to the buffer, so the test's reference can be released at
    // once.
    clReleaseMemObject(buffer);
    ASSERT_TRUE(image);

    const QImage result = cl::toQImage(queue, image, QImage::Format_RGBA8888, cl::WaitList());
    ASSERT_EQ(result.size(), QSize(width, height));
    // 16 is 4 pixels of 4 bytes: the QImage itself carries no padding.
    ASSERT_EQ(result.bytesPerLine(), 16);
    for (int y = 0; y < height; ++y)
        ASSERT_EQ(0, std::memcmp(result.constScanLine(y), bytes.data() + y * pitch, 16)) << "row " << y;
}

// Image objects (the default kind) go to and from QImages through the
// image object: rows at the QImage's bytes per line, whatever pitch the
// buffer has.
TEST_F(ClImageQImage, ImageObjectsRoundTrip)
{
    // This overrides the fixture's BUFFER kind for this test only; TearDown clears it again.
    cl::forceImageImplementation(cl::Image::IMAGE_OBJECT);
    for (const QImage& source : {testImage(5, 3, QImage::Format_RGBA8888), testImage(7, 2, QImage::Format_Grayscale8),
                                 testImage(100, 4, QImage::Format_ARGB32)}) {
        SCOPED_TRACE(source.width());
        // The OpenCL format follows the source format, for example ARGB32 gives (CL_ARGB,
        // CL_UNORM_INT8).
        const image_format format = cl::convertImageFormat(source.format());
        const QSharedPointer<cl::Image> image = cl::createImageFromQImage(queue, source, format, 0);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->type, cl::Image::IMAGE_OBJECT);
        const QImage back = cl::toQImage(queue, image, source.format(), cl::WaitList());
        EXPECT_EQ(back, source);

        // A 1x1 Mono target matches none of the sources, so the size and format checks show it was
        // replaced.
        QImage target(1, 1, QImage::Format_Mono);
        cl::toQImage(queue, static_cast<const cl::Image_img&>(*image), target, cl::WaitList());
        EXPECT_EQ(target.size(), source.size());
        // Converting the OpenCL format back must give the format the target now has, closing the
        // loop between the two mappings.
        EXPECT_EQ(target.format(), cl::convertImageFormat(format));
    }
}

} // namespace
