#include <cl/Image_buffer.h>

#include <cstdint>

#include <boost/compute/exception/opencl_error.hpp>

#include <cl/ImageFormat.h>
#include <cl/Queue.h>

namespace cl {

namespace {

// The default pitch: whole pixels rounded up to 4 bytes, as QImage aligns
// its rows; computed in 64 bits.
std::size_t defaultRowPitch(int width, std::size_t bytesPerPixel)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * bytesPerPixel;
    return static_cast<std::size_t>((bytes + 3) & ~std::uint64_t(3));
}

} // namespace

Image_buffer::Image_buffer(Queue& queue, int width, int height,
                           boost::compute::image_format const& format, cl_mem_flags flags,
                           void* hostData, std::size_t rowPitch)
{
    this->width = width;
    this->height = height;
    this->format = format;
    device = queue.device;
    bytesPerPixel = static_cast<std::size_t>(cl::bytesPerPixel(format));
    this->rowPitch = rowPitch != 0 ? rowPitch : defaultRowPitch(width, bytesPerPixel);

    const std::size_t size = static_cast<std::size_t>(height) * this->rowPitch;
    if (hostData)
        flags |= CL_MEM_COPY_HOST_PTR;
    // Boost.Compute creates at least one byte, so an empty image still has a
    // buffer.
    buffer = boost::compute::buffer(queue.context.context, size, flags, hostData);
    type = BUFFER;
}

Image_buffer::Image_buffer(Queue& queue, int width, int height,
                           boost::compute::image_format const& format, void* deviceBuffer,
                           std::size_t rowPitch)
{
    this->width = width;
    this->height = height;
    this->format = format;
    device = queue.device;
    bytesPerPixel = static_cast<std::size_t>(cl::bytesPerPixel(format));
    this->rowPitch = rowPitch;
    buffer = boost::compute::buffer(static_cast<cl_mem>(deviceBuffer), true);
    type = BUFFER;
}

Image_buffer::~Image_buffer() = default;

cl_mem Image_buffer::get_buffer() const
{
    return buffer.get();
}

cl_mem Image_buffer::get_image() const
{
    return nullptr;
}

Event toBuffer(Queue& queue, Image_buffer const& image, void* hostData, std::size_t,
               WaitList const& waitList)
{
    // Called on OpenCL directly: a foreign queue or a short buffer is then
    // refused by OpenCL instead of tripping Boost.Compute's assertions.
    const boost::compute::wait_list events = waitList.toOpenCL();
    refuseEmptyEvents(events);
    cl_event read = nullptr;
    const cl_int error = clEnqueueReadBuffer(
        queue.queue.get(), image.buffer.get(), CL_TRUE, 0,
        image.rowPitch * static_cast<std::size_t>(image.height), hostData, events.size(),
        events.get_event_ptr(), &read);
    if (error != CL_SUCCESS)
        BOOST_THROW_EXCEPTION(boost::compute::opencl_error(error));
    return Event(boost::compute::event(read, false));
}

} // namespace cl
