#pragma once

// Conversions between device images and QImage. They live in their own
// library (MOpenCLQImage) so that the plug-ins, which never call them, do not
// depend on QtGui.

#include <QImage>
#include <QSharedPointer>

#include <boost/compute/image/image_format.hpp>

#include <cl/Image.h>
#include <cl/Image_buffer.h>
#include <cl/Image_img.h>
#include <cl/WaitList.h>

namespace cl {

class Queue;

// The QImage format of an OpenCL format, or QImage::Format_Invalid. Only the
// 8-bit channel types have one.
QImage::Format convertImageFormat(boost::compute::image_format const& format);
// The OpenCL format of a QImage format; std::runtime_error when none exists.
// Not the inverse of the above: Format_RGB32 gives (BGRA, UNORM_INT8), which
// comes back as Format_ARGB32.
boost::compute::image_format convertImageFormat(QImage::Format const& format);

// An image of `format` holding the pixels of `image` (converted to the
// matching QImage format first when needed). std::runtime_error when the
// context does not support the format or it has no QImage equivalent.
QSharedPointer<Image> createImageFromQImage(Queue& queue, QImage const& image,
                                            boost::compute::image_format const& format,
                                            cl_mem_flags flags);

// The image's pixels as a QImage of the wanted format; a null QImage for a
// kind other than 1 and 2.
QImage toQImage(Queue& queue, QSharedPointer<Image> image, QImage::Format format,
                WaitList const& waitList);

// Replaces `target` by a QImage of the image's size and matching format and
// reads the buffer into it row by row, so a pitch other than the QImage's
// bytes per line neither overflows it nor shifts its rows. A format without
// a QImage equivalent leaves the target null and reads nothing.
void toQImage(Queue& queue, Image_buffer const& image, QImage& target, WaitList const& waitList);

// Replaces `target` by a QImage of the image's size and matching format and
// reads the image object into it (not the buffer, which may lag behind a
// standalone image object).
void toQImage(Queue& queue, Image_img const& image, QImage& target, WaitList const& waitList);

} // namespace cl
