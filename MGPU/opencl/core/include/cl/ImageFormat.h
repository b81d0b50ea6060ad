#pragma once

#include <vector>

#include <QString>

#include <boost/compute/image/image_format.hpp>

namespace cl {

class Context;

// Sizes of an OpenCL image format. Orders and types outside OpenCL's tables
// count 0. The packed types (565, 555, 101010) have no bits per channel and a
// fixed pixel size whatever the order.
int nbChannels(boost::compute::image_format const& format);
int bitsPerPixel(boost::compute::image_format const& format);
int bytesPerPixel(boost::compute::image_format const& format);
int bitsPerChannel(boost::compute::image_format const& format);
int bytesPerChannel(boost::compute::image_format const& format);

// Readable names ("rgba", "float32", "rgba (float32)"); empty when unknown.
const char* name(boost::compute::image_format::channel_order order);
const char* name(boost::compute::image_format::channel_data_type type);
QString name(boost::compute::image_format const& format);

// The 2-D read-write formats of the context, in the driver's order.
std::vector<boost::compute::image_format> supportedImageFormats(Context& context);
bool isSupportedImageFormat(boost::compute::image_format format, Context& context);
// The first supported format with the same number of channels and bits per
// channel (order and type may differ).
boost::compute::image_format getNearestImageFormat(boost::compute::image_format format,
                                                   Context& context);

} // namespace cl
