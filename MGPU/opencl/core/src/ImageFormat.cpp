/*
 * Derives channel counts, bit and byte sizes and printable names of OpenCL image formats, lists
 * the 2-D formats a context supports, and picks a supported format of the same shape. Pixel sizes
 * build on the two switch tables: packed types have fixed pixel sizes, every other type gives
 * channels times bits per channel, and anything outside the tables gives 0. Supported formats come
 * from a fixed list for a CUDA context and from an OpenCL query otherwise; isSupportedImageFormat
 * and getNearestImageFormat run that query again on each call.
 */
#include <cl/ImageFormat.h>

#include <stdexcept>

#include <cl/Context.h>

namespace cl {

namespace {

cl_channel_order orderOf(boost::compute::image_format const& format)
{
    return format.get_format_ptr()->image_channel_order;
}

cl_channel_type typeOf(boost::compute::image_format const& format)
{
    return format.get_format_ptr()->image_channel_data_type;
}

// Formats listed for a CUDA context: every order with every type, in order.
const cl_channel_order kCudaOrders[] = {CL_R, CL_RGBA, CL_ARGB, CL_BGRA};
// Four orders times ten types give 40 formats: all ten types of CL_R first, then those of CL_RGBA,
// and so on.
const cl_channel_type kCudaTypes[] = {CL_SNORM_INT8,   CL_SNORM_INT16,  CL_UNORM_INT8,
                                      CL_UNORM_INT16,  CL_SIGNED_INT8,  CL_SIGNED_INT16,
                                      CL_UNSIGNED_INT8, CL_UNSIGNED_INT16, CL_HALF_FLOAT,
                                      CL_FLOAT};

const char* const kNoCompatibleFormat = "No compatible OpenCL format for the given QImage format";

} // namespace

// Orders outside the table give 0, which makes their pixel size 0 too.
int nbChannels(boost::compute::image_format const& format)
{
    switch (orderOf(format)) {
    case CL_R:
    case CL_A:
    case CL_INTENSITY:
    case CL_LUMINANCE:
    case CL_Rx:
    case CL_DEPTH:
    case CL_DEPTH_STENCIL:
        return 1;
    case CL_RG:
    case CL_RA:
    case CL_RGx:
        return 2;
    case CL_RGB:
    case CL_RGBx:
        return 3;
    case CL_RGBA:
    case CL_BGRA:
    case CL_ARGB:
        return 4;
    default:
        return 0;
    }
}

int bitsPerChannel(boost::compute::image_format const& format)
{
    switch (typeOf(format)) {
    case CL_SNORM_INT8:
    case CL_UNORM_INT8:
    case CL_SIGNED_INT8:
    case CL_UNSIGNED_INT8:
        return 8;
    case CL_SNORM_INT16:
    case CL_UNORM_INT16:
    case CL_SIGNED_INT16:
    case CL_UNSIGNED_INT16:
    case CL_HALF_FLOAT:
        return 16;
    case CL_SIGNED_INT32:
    case CL_UNSIGNED_INT32:
    case CL_FLOAT:
        return 32;
    default:
        // The packed types and everything outside the table.
        return 0;
    }
}

// Example: CL_RGBA with CL_UNORM_INT8 gives 4 x 8 = 32 bits; CL_RGB with CL_UNORM_SHORT_565 gives
// 16 whatever its channel count.
int bitsPerPixel(boost::compute::image_format const& format)
{
    switch (typeOf(format)) {
    case CL_UNORM_SHORT_565:
    case CL_UNORM_SHORT_555:
        return 16;
    case CL_UNORM_INT_101010:
        return 32;
    default:
        return bitsPerChannel(format) * nbChannels(format);
    }
}

// Integer division: 32 bits give 4 bytes, an unknown format 0.
int bytesPerPixel(boost::compute::image_format const& format)
{
    return bitsPerPixel(format) / 8;
}

// The packed types give 0 here although their pixels have a size.
int bytesPerChannel(boost::compute::image_format const& format)
{
    return bitsPerChannel(format) / 8;
}

// Unknown orders give an empty string, not null, so the QString form below still formats.
const char* name(boost::compute::image_format::channel_order order)
{
    switch (static_cast<cl_channel_order>(order)) {
    case CL_R: return "r";
    case CL_A: return "a";
    case CL_RG: return "rg";
    case CL_RA: return "ra";
    case CL_RGB: return "rgb";
    case CL_RGBA: return "rgba";
    case CL_BGRA: return "bgra";
    case CL_ARGB: return "argb";
    case CL_INTENSITY: return "intensity";
    case CL_LUMINANCE: return "luminance";
    case CL_Rx: return "Rx";
    case CL_RGx: return "rgx";
    case CL_RGBx: return "rgbx";
    case CL_DEPTH: return "depth";
    case CL_DEPTH_STENCIL: return "stencil";
    default: return "";
    }
}

const char* name(boost::compute::image_format::channel_data_type type)
{
    switch (static_cast<cl_channel_type>(type)) {
    case CL_SNORM_INT8: return "snorm_int8";
    case CL_SNORM_INT16: return "snorm_int16";
    case CL_UNORM_INT8: return "unorm_int8";
    case CL_UNORM_INT16: return "unorm_int16";
    case CL_UNORM_SHORT_565: return "unorm_short_565";
    case CL_UNORM_SHORT_555: return "unorm_short_555";
    case CL_UNORM_INT_101010: return "unorm_int_101010";
    case CL_SIGNED_INT8: return "signed_int8";
    case CL_SIGNED_INT16: return "signed_int16";
    case CL_SIGNED_INT32: return "signed_int32";
    case CL_UNSIGNED_INT8: return "unsigned_int8";
    case CL_UNSIGNED_INT16: return "unsigned_int16";
    case CL_UNSIGNED_INT32: return "unsigned_int32";
    case CL_HALF_FLOAT: return "float16";
    case CL_FLOAT: return "float32";
    default: return "";
    }
}

// Example: CL_RGBA with CL_UNORM_INT8 prints "rgba (unorm_int8)".
QString name(boost::compute::image_format const& format)
{
    const char* order = name(static_cast<boost::compute::image_format::channel_order>(orderOf(format)));
    const char* type =
        name(static_cast<boost::compute::image_format::channel_data_type>(typeOf(format)));
    return QString::fromLatin1("%1 (%2)").arg(QLatin1String(order), QLatin1String(type));
}

std::vector<boost::compute::image_format> supportedImageFormats(Context& context)
{
    std::vector<boost::compute::image_format> result;
    if (isCuda(context.device)) {
        for (const cl_channel_order order : kCudaOrders)
            for (const cl_channel_type type : kCudaTypes)
                result.emplace_back(order, type);
        return result;
    }

    // Failing queries are not reported: they give an empty list.
    const cl_mem_flags flags = CL_MEM_READ_WRITE;
    cl_uint count = 0;
    // Two calls: the first asks only for the count, the second fills a list of that size.
    if (clGetSupportedImageFormats(context.context.get(), flags, CL_MEM_OBJECT_IMAGE2D, 0, nullptr,
                                   &count) != CL_SUCCESS ||
        count == 0)
        return result;
    std::vector<cl_image_format> formats(count);
    if (clGetSupportedImageFormats(context.context.get(), flags, CL_MEM_OBJECT_IMAGE2D, count,
                                   formats.data(), nullptr) != CL_SUCCESS)
        return result;
    result.reserve(formats.size());
    for (const cl_image_format& format : formats)
        result.emplace_back(format);
    return result;
}

bool isSupportedImageFormat(boost::compute::image_format format, Context& context)
{
    // A linear scan comparing order and type, over a list queried afresh.
    for (const boost::compute::image_format& supported : supportedImageFormats(context))
        if (supported == format)
            return true;
    return false;
}

boost::compute::image_format getNearestImageFormat(boost::compute::image_format format,
                                                   Context& context)
{
    boost::compute::image_format result(static_cast<cl_channel_order>(-1),
                                        static_cast<cl_channel_type>(-1));
    const int channels = nbChannels(format);
    const int bits = bitsPerChannel(format);
    // Packed types and types outside the table have 0 bits per channel, so they throw here before
    // any query.
    if (bits != 8 && bits != 16 && bits != 32)
        throw std::runtime_error("Conversion to unaligned bytes is not supported yet");

    // Only the shape counts: the first format with as many channels of as
    // many bits, whatever its order and type.
    for (const boost::compute::image_format& supported : supportedImageFormats(context)) {
        // Example: in a CUDA context a four-channel 8-bit request returns CL_RGBA with
        // CL_SNORM_INT8, the first such entry of the fixed list, even when CL_UNORM_INT8 was asked
        // for.
        if (nbChannels(supported) == channels && bitsPerChannel(supported) == bits) {
            result = supported;
            return result;
        }
    }
    throw std::runtime_error(kNoCompatibleFormat);
}

} // namespace cl
