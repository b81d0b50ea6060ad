#pragma once

#include <boost/compute/buffer.hpp>

#include <cl/Image.h>

namespace cl {

// Image kind 2: the pixels live in one plain OpenCL buffer, rows `rowPitch`
// bytes apart; pixel (x, y) is element y * (rowPitch / bytesPerPixel) + x.
class Image_buffer : public Image
{
public:
    // A new buffer of height x pitch bytes (at least 1), copied from
    // `hostData` when given. Pitch 0 means width x bytes per pixel rounded up
    // to 4 bytes, as QImage aligns its rows.
    Image_buffer(Queue& queue, int width, int height,
                 boost::compute::image_format const& format, cl_mem_flags flags,
                 void* hostData, std::size_t rowPitch);
    // Wraps (and retains) the caller's buffer; the pitch is taken as given.
    Image_buffer(Queue& queue, int width, int height,
                 boost::compute::image_format const& format, void* deviceBuffer,
                 std::size_t rowPitch);
    ~Image_buffer() override;

    cl_mem get_buffer() const override;
    cl_mem get_image() const override;

    boost::compute::buffer buffer;
};

// Blocking read of the whole buffer (rowPitch x height bytes, in one piece)
// into `hostData`; `hostRowPitch` is not consulted. The event is complete.
Event toBuffer(Queue& queue, Image_buffer const& image, void* hostData,
               std::size_t hostRowPitch, WaitList const& waitList);

} // namespace cl
