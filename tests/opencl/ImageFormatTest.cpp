/*
 * Checks the image-format helpers: channel counts, sizes and names from fixed tables, then the
 * supported lists and nearest-format choice for a PoCL context and a CUDA context. The size and
 * name tests need no OpenCL and run each table row through the helpers. The context tests compare
 * the library's lists with clGetSupportedImageFormats for read-write 2-D images, and rebuild the
 * nearest-format choice by hand from that list. The refusal test pins the exact exception texts
 * for both contexts.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cl/ImageFormat.h>

#include "OpenCLFixture.h"

namespace {

using boost::compute::image_format;
using cltest::OpenCLTest;
using cltest::runtimeErrorOf;

// In the cases below these act as an order and a type the library has no entry for: empty names
// and zero counts.
const cl_channel_order kUnknownOrder = 0x10CF;
const cl_channel_type kUnknownType = 0x10CF;

TEST(ClImageFormat, Sizes)
{
    struct Case
    {
        cl_channel_order order;
        cl_channel_type type;
        int channels, bitsPerPixel, bytesPerPixel, bitsPerChannel, bytesPerChannel;
    };
    // For plain types, pixel bits are channels times channel bits: RGBA HALF_FLOAT is 4 x 16 = 64
    // bits, 8 bytes. RGx and RGBx count only their named channels. An unknown order gives 0
    // channels and so 0 pixel bits even with FLOAT.
    const Case cases[] = {
        {CL_RGBA, CL_UNORM_INT8, 4, 32, 4, 8, 1},
        {CL_RGBA, CL_HALF_FLOAT, 4, 64, 8, 16, 2},
        {CL_RGBA, CL_FLOAT, 4, 128, 16, 32, 4},
        {CL_RGB, CL_UNORM_INT8, 3, 24, 3, 8, 1},
        {CL_BGRA, CL_SIGNED_INT16, 4, 64, 8, 16, 2},
        {CL_RG, CL_UNSIGNED_INT32, 2, 64, 8, 32, 4},
        {CL_RGx, CL_SNORM_INT8, 2, 16, 2, 8, 1},
        {CL_RGBx, CL_UNORM_INT16, 3, 48, 6, 16, 2},
        {CL_DEPTH_STENCIL, CL_FLOAT, 1, 32, 4, 32, 4},
        {CL_A, CL_SIGNED_INT32, 1, 32, 4, 32, 4},
        // Packed types: no bits per channel, a fixed pixel size whatever the order.
        {CL_RGB, CL_UNORM_SHORT_565, 3, 16, 2, 0, 0},
        {CL_RGB, CL_UNORM_SHORT_555, 3, 16, 2, 0, 0},
        {CL_RGB, CL_UNORM_INT_101010, 3, 32, 4, 0, 0},
        {kUnknownOrder, CL_UNORM_SHORT_555, 0, 16, 2, 0, 0},
        {kUnknownOrder, CL_FLOAT, 0, 0, 0, 32, 4},
        {CL_RGBA, CL_UNORM_INT24, 4, 0, 0, 0, 0},
        {CL_R, kUnknownType, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const image_format format(c.order, c.type);
        // Each failure is labelled with the format's name.
        SCOPED_TRACE(cl::name(format).toStdString());
        EXPECT_EQ(cl::nbChannels(format), c.channels);
        EXPECT_EQ(cl::bitsPerPixel(format), c.bitsPerPixel);
        EXPECT_EQ(cl::bytesPerPixel(format), c.bytesPerPixel);
        EXPECT_EQ(cl::bitsPerChannel(format), c.bitsPerChannel);
        EXPECT_EQ(cl::bytesPerChannel(format), c.bytesPerChannel);
    }
}

TEST(ClImageFormat, ChannelOrderNamesAndCounts)
{
    struct Case
    {
        cl_channel_order order;
        int channels;
        const char* name;
    };
    // CL_DEPTH_STENCIL is expected as "stencil" and CL_Rx as "Rx"; the unknown order has an empty
    // name and no channels.
    const Case cases[] = {
        {CL_R, 1, "r"},           {CL_A, 1, "a"},
        {CL_RG, 2, "rg"},         {CL_RA, 2, "ra"},
        {CL_RGB, 3, "rgb"},       {CL_RGBA, 4, "rgba"},
        {CL_BGRA, 4, "bgra"},     {CL_ARGB, 4, "argb"},
        {CL_INTENSITY, 1, "intensity"}, {CL_LUMINANCE, 1, "luminance"},
        {CL_Rx, 1, "Rx"},         {CL_RGx, 2, "rgx"},
        {CL_RGBx, 3, "rgbx"},     {CL_DEPTH, 1, "depth"},
        {CL_DEPTH_STENCIL, 1, "stencil"}, {kUnknownOrder, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cast picks the overload that names a channel order alone.
        EXPECT_STREQ(cl::name(static_cast<image_format::channel_order>(c.order)), c.name);
        EXPECT_EQ(cl::nbChannels(image_format(c.order, CL_FLOAT)), c.channels);
    }
}

TEST(ClImageFormat, ChannelTypeNames)
{
    struct Case
    {
        cl_channel_type type;
        const char* name;
    };
    // CL_HALF_FLOAT is named "float16", and CL_UNORM_INT24 has no name.
    const Case cases[] = {
        {CL_SNORM_INT8, "snorm_int8"},         {CL_SNORM_INT16, "snorm_int16"},
        {CL_UNORM_INT8, "unorm_int8"},         {CL_UNORM_INT16, "unorm_int16"},
        {CL_UNORM_SHORT_565, "unorm_short_565"}, {CL_UNORM_SHORT_555, "unorm_short_555"},
        {CL_UNORM_INT_101010, "unorm_int_101010"}, {CL_SIGNED_INT8, "signed_int8"},
        {CL_SIGNED_INT16, "signed_int16"},     {CL_SIGNED_INT32, "signed_int32"},
        {CL_UNSIGNED_INT8, "unsigned_int8"},   {CL_UNSIGNED_INT16, "unsigned_int16"},
        {CL_UNSIGNED_INT32, "unsigned_int32"}, {CL_HALF_FLOAT, "float16"},
        {CL_FLOAT, "float32"},                 {CL_UNORM_INT24, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(cl::name(static_cast<image_format::channel_data_type>(c.type)), c.name);
}

TEST(ClImageFormat, FormatNames)
{
    EXPECT_EQ(cl::name(image_format(CL_RGBA, CL_FLOAT)), QStringLiteral("rgba (float32)"));
    EXPECT_EQ(cl::name(image_format(CL_DEPTH_STENCIL, CL_HALF_FLOAT)), QStringLiteral("stencil (float16)"));
    // Both names empty still give the "order (type)" pattern.
    EXPECT_EQ(cl::name(image_format(kUnknownOrder, kUnknownType)), QStringLiteral(" ()"));
}

class ClImageFormatOfContext : public OpenCLTest
{
protected:
    std::vector<image_format> rawSupported()
    {
        cl_uint count = 0;
        // Size query first, then the list itself.
        clGetSupportedImageFormats(context.context.get(), CL_MEM_READ_WRITE, CL_MEM_OBJECT_IMAGE2D, 0,
                                   nullptr, &count);
        std::vector<cl_image_format> formats(count);
        clGetSupportedImageFormats(context.context.get(), CL_MEM_READ_WRITE, CL_MEM_OBJECT_IMAGE2D, count,
                                   formats.data(), nullptr);
        return std::vector<image_format>(formats.begin(), formats.end());
    }
};

TEST_F(ClImageFormatOfContext, SupportedFormatsAreTheDriversReadWrite2DList)
{
    const std::vector<image_format> supported = cl::supportedImageFormats(context);
    ASSERT_FALSE(supported.empty());
    // Same formats in the same order as the driver's read-write 2-D list.
    EXPECT_EQ(supported, rawSupported());
    for (const image_format& format : supported)
        EXPECT_TRUE(cl::isSupportedImageFormat(format, context)) << cl::name(format).toStdString();
    // PoCL lists no two- or three-channel formats.
    EXPECT_FALSE(cl::isSupportedImageFormat(image_format(CL_RGB, CL_UNORM_INT8), context));
    EXPECT_FALSE(cl::isSupportedImageFormat(image_format(CL_RG, CL_UNORM_INT8), context));

    cl::Context none;
    // A context without a handle supports nothing.
    EXPECT_TRUE(cl::supportedImageFormats(none).empty());
    EXPECT_FALSE(cl::isSupportedImageFormat(image_format(CL_RGBA, CL_UNORM_INT8), none));
}

TEST(ClImageFormat, CudaContextListsFortyFormats)
{
    cl::Context cuda(cltest::cudaDevice(), false);
    const std::vector<image_format> supported = cl::supportedImageFormats(cuda);
    // Length and a few entries are checked by position, so any change to the list's order breaks
    // this.
    ASSERT_EQ(supported.size(), 40u);
    EXPECT_EQ(supported[0], image_format(CL_R, CL_SNORM_INT8));
    EXPECT_EQ(supported[9], image_format(CL_R, CL_FLOAT));
    EXPECT_EQ(supported[10], image_format(CL_RGBA, CL_SNORM_INT8));
    EXPECT_EQ(supported[28], image_format(CL_ARGB, CL_HALF_FLOAT));
    EXPECT_EQ(supported[39], image_format(CL_BGRA, CL_FLOAT));
    EXPECT_TRUE(cl::isSupportedImageFormat(image_format(CL_BGRA, CL_UNSIGNED_INT16), cuda));
    // Packed formats are not in this list.
    EXPECT_FALSE(cl::isSupportedImageFormat(image_format(CL_RGB, CL_UNORM_SHORT_565), cuda));
}

// Only the shape counts: the first supported format with as many channels of
// as many bits, whatever its order and type.
TEST_F(ClImageFormatOfContext, NearestFormatHasTheSameShape)
{
    const std::vector<image_format> supported = cl::supportedImageFormats(context);
    for (const image_format& wanted :
         {image_format(CL_BGRA, CL_UNORM_INT8), image_format(CL_RGBA, CL_FLOAT),
          image_format(CL_LUMINANCE, CL_UNSIGNED_INT16), image_format(CL_RGBA, CL_HALF_FLOAT)}) {
        SCOPED_TRACE(cl::name(wanted).toStdString());
        // -1 in both fields matches no real format, so if the search below found nothing the
        // comparison fails.
        image_format expected(static_cast<cl_channel_order>(-1), static_cast<cl_channel_type>(-1));
        for (const image_format& format : supported) {
            // Only channel count and bits per channel are compared. Example: BGRA UNORM_INT8 is 4
            // channels of 8 bits, and the first listed format of that shape is taken.
            if (cl::nbChannels(format) == cl::nbChannels(wanted) &&
                cl::bitsPerChannel(format) == cl::bitsPerChannel(wanted)) {
                expected = format;
                break;
            }
        }
        EXPECT_EQ(cl::getNearestImageFormat(wanted, context), expected);
    }
    // PoCL lists (RGBA, SNORM_INT8) before (BGRA, UNORM_INT8).
    EXPECT_EQ(cl::getNearestImageFormat(image_format(CL_BGRA, CL_UNORM_INT8), context),
              image_format(CL_RGBA, CL_SNORM_INT8));
}

TEST_F(ClImageFormatOfContext, NearestFormatRefusals)
{
    const std::string unaligned = "Conversion to unaligned bytes is not supported yet";
    const std::string none = "No compatible OpenCL format for the given QImage format";
    // The refusals are the same for the PoCL context and the CUDA one.
    cl::Context cuda(cltest::cudaDevice(), false);
    for (cl::Context* ctx : {&context, &cuda}) {
        // Packed and 24-bit types have 0 bits per channel, which gives the "unaligned" refusal;
        // RGB UNORM_INT8 has a width but no 3-channel format to match.
        EXPECT_EQ(runtimeErrorOf([&] { cl::getNearestImageFormat(image_format(CL_RGB, CL_UNORM_SHORT_565), *ctx); }),
                  unaligned);
        EXPECT_EQ(runtimeErrorOf([&] { cl::getNearestImageFormat(image_format(CL_RGBA, CL_UNORM_INT24), *ctx); }),
                  unaligned);
        EXPECT_EQ(runtimeErrorOf([&] { cl::getNearestImageFormat(image_format(CL_RGB, CL_UNORM_INT8), *ctx); }),
                  none);
    }
}

} // namespace
