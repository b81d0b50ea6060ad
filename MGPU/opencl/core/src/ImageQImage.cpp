/*
 * Moves pixels between QImage and the library's images. The two convertImageFormat overloads map
 * formats each way; createImageFromQImage checks the format, converts the QImage's pixels when
 * needed and hands them to createImage. Reading back dispatches on the image type: a buffer image
 * is read row by row into a QImage, an image object through toBuffer, and the result is then
 * converted to the format asked for. Every read blocks until the pixels are in the QImage.
 */
#include <cl/ImageQImage.h>

#include <algorithm>
#include <stdexcept>

#include <boost/compute/exception/opencl_error.hpp>

#include <cl/Context.h>
#include <cl/ImageFormat.h>
#include <cl/Queue.h>

namespace cl {

QImage::Format convertImageFormat(boost::compute::image_format const& format)
{
    // Only 8-bit channel types have a QImage equivalent; for example CL_RGBA with CL_UNORM_INT16
    // gives Format_Invalid.
    switch (format.get_format_ptr()->image_channel_data_type) {
    case CL_SNORM_INT8:
    case CL_UNORM_INT8:
    case CL_SIGNED_INT8:
    case CL_UNSIGNED_INT8:
        break;
    default:
        return QImage::Format_Invalid;
    }
    switch (format.get_format_ptr()->image_channel_order) {
    case CL_R:
    case CL_INTENSITY:
    case CL_LUMINANCE:
    case CL_Rx:
    case CL_DEPTH:
    case CL_DEPTH_STENCIL:
        return QImage::Format_Grayscale8;
    case CL_A:
        return QImage::Format_Alpha8;
    case CL_RGB:
    case CL_RGBx:
        return QImage::Format_RGB888;
    case CL_RGBA:
        return QImage::Format_RGBA8888;
    case CL_BGRA:
    case CL_ARGB:
        return QImage::Format_ARGB32;
    default:
        return QImage::Format_Invalid;
    }
}

boost::compute::image_format convertImageFormat(QImage::Format const& format)
{
    // Not the inverse of the mapping above: Format_RGB32 gives CL_BGRA, which maps back to
    // Format_ARGB32, and Format_RGBX8888 and Format_RGBA8888 share one format.
    switch (format) {
    case QImage::Format_RGB32: return boost::compute::image_format(CL_BGRA, CL_UNORM_INT8);
    case QImage::Format_ARGB32: return boost::compute::image_format(CL_ARGB, CL_UNORM_INT8);
    case QImage::Format_RGB16: return boost::compute::image_format(CL_RGB, CL_UNORM_SHORT_565);
    case QImage::Format_RGB555: return boost::compute::image_format(CL_RGB, CL_UNORM_SHORT_555);
    case QImage::Format_RGB888: return boost::compute::image_format(CL_RGB, CL_UNORM_INT8);
    case QImage::Format_RGBX8888: return boost::compute::image_format(CL_RGBA, CL_UNORM_INT8);
    case QImage::Format_RGBA8888: return boost::compute::image_format(CL_RGBA, CL_UNORM_INT8);
    case QImage::Format_RGB30: return boost::compute::image_format(CL_RGB, CL_UNORM_INT_101010);
    case QImage::Format_Alpha8: return boost::compute::image_format(CL_A, CL_UNORM_INT8);
    case QImage::Format_Grayscale8: return boost::compute::image_format(CL_R, CL_UNORM_INT8);
    default:
        throw std::runtime_error("No compatible OpenCL format for the given QImage format");
    }
}

QSharedPointer<Image> createImageFromQImage(Queue& queue, QImage const& image,
                                            boost::compute::image_format const& format,
                                            cl_mem_flags flags)
{
    // Both checks throw std::runtime_error, whereas a failure inside createImage comes back as a
    // null pointer.
    if (!isSupportedImageFormat(format, queue.context))
        throw std::runtime_error("Requesting an unsupported image format!");
    const QImage::Format qtFormat = convertImageFormat(format);
    if (qtFormat == QImage::Format_Invalid)
        throw std::runtime_error("The requested OpenCL format has no equivalent in QImage world!");

    // createImage copies the pixels before it returns (it never lets OpenCL
    // use host memory in place), so a converted temporary may go right after.
    const QImage source = image.format() == qtFormat ? image : image.convertToFormat(qtFormat);
    // Flags holding CL_MEM_USE_HOST_PTR make createImage return null, since pixels are always
    // passed.
    return createImage(queue, source.width(), source.height(), format, flags,
                       const_cast<uchar*>(source.constBits()),
                       static_cast<std::size_t>(source.bytesPerLine()));
}

QImage toQImage(Queue& queue, QSharedPointer<Image> image, QImage::Format format,
                WaitList const& waitList)
{
    // An image of any other type leaves result a null QImage, which the conversion keeps null.
    QImage result;
    if (image->type == Image::BUFFER)
        toQImage(queue, static_cast<const Image_buffer&>(*image), result, waitList);
    else if (image->type == Image::IMAGE_OBJECT)
        toQImage(queue, static_cast<const Image_img&>(*image), result, waitList);
    if (result.format() != format)
        result = result.convertToFormat(format);
    return result;
}

void toQImage(Queue& queue, Image_buffer const& image, QImage& target, WaitList const& waitList)
{
    // An OpenCL format without a QImage equivalent makes target a null QImage, which is returned
    // as it is.
    target = QImage(image.width, image.height, convertImageFormat(image.format));
    // Row by row: the buffer's rows are rowPitch bytes apart, the QImage's
    // bytesPerLine, and either may be the longer. Each row gets the bytes
    // both have room for.
    const std::size_t lineBytes = static_cast<std::size_t>(target.bytesPerLine());
    // Example: width 3 in CL_RGBA 8-bit makes bytesPerLine 12; rowPitch 16 copies 12 bytes a row,
    // while rowPitch 8 copies 8 and leaves the last 4 zeroed by the fill.
    const std::size_t rowBytes = std::min(image.rowPitch, lineBytes);
    if (target.isNull() || rowBytes == 0)
        return;
    if (rowBytes < lineBytes)
        target.fill(0);
    const boost::compute::wait_list events = waitList.toOpenCL();
    refuseEmptyEvents(events);
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {rowBytes, static_cast<std::size_t>(image.height), 1};
    // Blocking (CL_TRUE), so target holds the pixels on return; the two pitches may differ and the
    // region's width is in bytes.
    const cl_int error = clEnqueueReadBufferRect(queue.queue.get(), image.buffer.get(), CL_TRUE, origin, origin,
                                                 region, image.rowPitch, 0, lineBytes, 0, target.bits(),
                                                 events.size(), events.get_event_ptr(), nullptr);
    if (error != CL_SUCCESS)
        BOOST_THROW_EXCEPTION(boost::compute::opencl_error(error));
}

void toQImage(Queue& queue, Image_img const& image, QImage& target, WaitList const& waitList)
{
    target = QImage(image.width, image.height, convertImageFormat(image.format));
    if (target.isNull())
        return;
    // The read inside toBuffer already blocks, so the wait only confirms completion; an image
    // without a handle gives an empty event and an untouched target.
    toBuffer(queue, image, target.bits(), static_cast<std::size_t>(target.bytesPerLine()), waitList).wait();
}

} // namespace cl
