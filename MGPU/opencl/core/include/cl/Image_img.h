#pragma once

#include <boost/compute/buffer.hpp>
#include <boost/compute/image/image2d.hpp>

#include <cl/Image.h>

namespace cl {

// Image kind 1: the pixels live in a buffer whose rows are aligned as the
// device wants them for images, and an OpenCL 2-D image object gives kernels
// sampled access. Where the device creates an image over a buffer, both are
// views of one memory; where it refuses, the image is a standalone copy that
// sync_image and sync_buffer keep in step with the buffer.
class Image_img : public Image
{
public:
    // A new buffer of height rows at the aligned pitch and an image over it,
    // filled from `hostData` (rows `hostRowPitch` bytes apart, 0 for width x
    // bytes per pixel) when given. The caller's flags are used only for a
    // standalone image.
    Image_img(Queue& queue, int width, int height, boost::compute::image_format const& format,
              cl_mem_flags flags, void* hostData, std::size_t hostRowPitch);
    // An image over the caller's buffer (which it retains), whose row pitch
    // must be the aligned pitch: std::runtime_error otherwise, and when the
    // standalone image of a refusing device would have another pitch.
    Image_img(Queue& queue, int width, int height, boost::compute::image_format const& format,
              void* deviceBuffer, std::size_t rowPitch);
    ~Image_img() override;

    cl_mem get_buffer() const override;
    cl_mem get_image() const override;
    // Copies image to buffer (buffer to image) after the event unless the
    // two share memory; then the event is handed back and nothing enqueued.
    Event sync_buffer(Queue& queue, Event const& event) override;
    Event sync_image(Queue& queue, Event const& event) override;

    boost::compute::buffer buffer;
    boost::compute::image2d image;
    bool imageSharesBuffer;
};

// Blocking read of the image object into `hostData`, rows `hostRowPitch`
// bytes apart (0 for width x bytes per pixel). The event is complete.
Event toBuffer(Queue& queue, Image_img const& image, void* hostData, std::size_t hostRowPitch,
               WaitList const& waitList);

// Asynchronous write of height x hostRowPitch bytes from `hostData` into the
// buffer; the image object sees them only after sync_image unless it shares
// the buffer. The host block must stay unchanged until the event completes.
Event fromBuffer(Queue& queue, void* hostData, std::size_t hostRowPitch, Image_img& image);

} // namespace cl
