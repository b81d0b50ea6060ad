#include <cl/Image_img.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <boost/compute/exception/opencl_error.hpp>

#include <cl/ImageFormat.h>
#include <cl/Queue.h>

namespace cl {

namespace {

// One-time flags of the two constructor forms, cleared the first time each
// falls back to a standalone image. No message is written.
bool s_PrintDebugMessageHostForm = true;
bool s_PrintDebugMessageDeviceBufferForm = true;

// CL_DEVICE_IMAGE_PITCH_ALIGNMENT, an OpenCL 2.0 query (and of the
// cl_khr_image2d_from_buffer extension) beyond the 1.2 headers in use.
const cl_device_info kDeviceImagePitchAlignment = 0x104A;

// Pixels of alignment taken when the device reports none.
const cl_uint kDefaultPitchAlignment = 64;

// Boost.Compute's image2d has no constructor from a handle: this one takes
// over a handle that is already ours (no retain).
class AdoptedImage2d : public boost::compute::image2d
{
public:
    explicit AdoptedImage2d(cl_mem handle) { m_mem = handle; }
};

void throwOnError(cl_int error)
{
    if (error != CL_SUCCESS)
        BOOST_THROW_EXCEPTION(boost::compute::opencl_error(error));
}

// The first device of the context, null when its device list cannot be
// read. The list is read whole, its size asked first: a context of several
// devices refuses a read with room for one.
cl_device_id firstDevice(cl_context context)
{
    std::size_t size = 0;
    if (!context || clGetContextInfo(context, CL_CONTEXT_DEVICES, 0, nullptr, &size) != CL_SUCCESS ||
        size < sizeof(cl_device_id))
        return nullptr;
    std::vector<cl_device_id> devices(size / sizeof(cl_device_id));
    if (clGetContextInfo(context, CL_CONTEXT_DEVICES, devices.size() * sizeof(cl_device_id), devices.data(),
                         nullptr) != CL_SUCCESS)
        return nullptr;
    return devices.front();
}

// CL_DEVICE_IMAGE_PITCH_ALIGNMENT of the first device of the queue's context,
// in pixels; a failed query leaves 0, which is taken as 64 like a reported 0.
cl_uint pitchAlignment(const Queue& queue)
{
    cl_uint alignment = 0;
    if (const cl_device_id first = firstDevice(queue.context.context.get()))
        clGetDeviceInfo(first, kDeviceImagePitchAlignment, sizeof alignment, &alignment, nullptr);
    return alignment != 0 ? alignment : kDefaultPitchAlignment;
}

// The width rounded up to a multiple of the alignment, in bytes. The count of
// aligned blocks and its product with the alignment are 32-bit unsigned.
std::size_t alignedRowPitch(const Queue& queue, int width, std::size_t bytesPerPixel)
{
    const cl_uint alignment = pitchAlignment(queue);
    const cl_uint blocks = (static_cast<cl_uint>(width) - 1u) / alignment + 1u;
    const cl_uint pixels = alignment * blocks;
    return bytesPerPixel * pixels;
}

// A 2-D image over `buffer` with rows `rowPitch` bytes apart; null when the
// device refuses it.
cl_mem imageOverBuffer(const Queue& queue, const boost::compute::buffer& buffer, int width, int height,
                       const boost::compute::image_format& format, std::size_t rowPitch)
{
    cl_image_desc desc = {};
    desc.image_type = CL_MEM_OBJECT_IMAGE2D;
    desc.image_width = static_cast<std::size_t>(width);
    desc.image_height = static_cast<std::size_t>(height);
    desc.image_depth = 0;
    desc.image_array_size = 0;
    desc.image_row_pitch = rowPitch;
    desc.image_slice_pitch = 0;
    desc.num_mip_levels = 0;
    desc.num_samples = 0;
    desc.buffer = buffer.get();
    cl_int error = CL_SUCCESS;
    const cl_mem image = clCreateImage(queue.context.context.get(), CL_MEM_READ_WRITE, format.get_format_ptr(),
                                       &desc, nullptr, &error);
    if (error == CL_SUCCESS)
        return image;
    if (image)
        clReleaseMemObject(image);
    return nullptr;
}

// The given event as an OpenCL wait list: none when it is empty.
std::vector<cl_event> eventsOf(const Event& event)
{
    std::vector<cl_event> events;
    if (event.event.get())
        events.push_back(event.event.get());
    return events;
}

const std::size_t kOrigin[3] = {0, 0, 0};

} // namespace

Image_img::Image_img(Queue& queue, int width, int height, boost::compute::image_format const& format,
                     cl_mem_flags flags, void* hostData, std::size_t hostRowPitch)
    : imageSharesBuffer(false)
{
    this->width = width;
    this->height = height;
    this->format = format;
    bytesPerPixel = static_cast<std::size_t>(bitsPerPixel(format) / 8);
    const std::size_t alignedPitch = alignedRowPitch(queue, width, bytesPerPixel);
    rowPitch = alignedPitch;

    const boost::compute::context& context = queue.context.context;
    const std::size_t rows = static_cast<std::size_t>(height);
    const std::size_t hostPitch = hostRowPitch != 0 ? hostRowPitch : bytesPerPixel * static_cast<std::size_t>(width);
    // Host rows already at the aligned pitch go into the buffer as it is
    // created; other pitches are written through the image below.
    const bool copiedAtCreation = hostData && hostPitch == alignedPitch;
    buffer = copiedAtCreation
                 ? boost::compute::buffer(context, rows * alignedPitch, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                          hostData)
                 : boost::compute::buffer(context, rows * alignedPitch, CL_MEM_READ_WRITE);

    const std::size_t region[3] = {static_cast<std::size_t>(width), rows, 1};
    if (const cl_mem shared = imageOverBuffer(queue, buffer, width, height, format, alignedPitch)) {
        image = AdoptedImage2d(shared);
        imageSharesBuffer = true;
        if (hostData && !copiedAtCreation) {
            throwOnError(clEnqueueWriteImage(queue.queue.get(), image.get(), CL_TRUE, kOrigin, region, hostPitch,
                                             0, hostData, 0, nullptr, nullptr));
        }
    } else {
        s_PrintDebugMessageHostForm = false;
        image = boost::compute::image2d(context, static_cast<std::size_t>(width), rows, format,
                                        hostData ? flags | CL_MEM_COPY_HOST_PTR : flags, hostData,
                                        hostData ? hostPitch : 0);
        const std::size_t imagePitch = image.get_info<std::size_t>(CL_IMAGE_ROW_PITCH);
        if (imagePitch != alignedPitch) {
            // The buffer takes the standalone image's pitch. Host rows at that
            // same pitch are copied in one piece; rows at another pitch are
            // written one by one, so the buffer holds the pixels at its own
            // pitch and a host block of height x hostPitch bytes is never read
            // beyond its end.
            rowPitch = imagePitch;
            const std::size_t size = rows * imagePitch;
            if (hostData && hostPitch == imagePitch) {
                buffer = boost::compute::buffer(context, size, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, hostData);
            } else {
                buffer = boost::compute::buffer(context, size, CL_MEM_READ_WRITE);
                const std::size_t rowBytes = bytesPerPixel * static_cast<std::size_t>(width);
                if (hostData && rowBytes != 0 && rows != 0) {
                    const std::size_t rect[3] = {rowBytes, rows, 1};
                    throwOnError(clEnqueueWriteBufferRect(queue.queue.get(), buffer.get(), CL_TRUE, kOrigin,
                                                          kOrigin, rect, imagePitch, 0, hostPitch, 0, hostData, 0,
                                                          nullptr, nullptr));
                }
            }
        }
        imageSharesBuffer = false;
    }
    type = IMAGE_OBJECT;
}

Image_img::Image_img(Queue& queue, int width, int height, boost::compute::image_format const& format,
                     void* deviceBuffer, std::size_t rowPitch)
    : imageSharesBuffer(false)
{
    this->width = width;
    this->height = height;
    this->format = format;
    bytesPerPixel = static_cast<std::size_t>(bitsPerPixel(format) / 8);
    this->rowPitch = rowPitch;
    if (rowPitch != alignedRowPitch(queue, width, bytesPerPixel))
        throw std::runtime_error(
            "Cannot create image from device buffer because buffer pitch does not meet "
            "CL_DEVICE_IMAGE_PITCH_ALIGNMENT");

    buffer = boost::compute::buffer(static_cast<cl_mem>(deviceBuffer), true);
    if (const cl_mem shared = imageOverBuffer(queue, buffer, width, height, format, rowPitch)) {
        image = AdoptedImage2d(shared);
        imageSharesBuffer = true;
    } else {
        s_PrintDebugMessageDeviceBufferForm = false;
        image = boost::compute::image2d(queue.context.context, static_cast<std::size_t>(width),
                                        static_cast<std::size_t>(height), format, CL_MEM_READ_WRITE, nullptr, 0);
        if (image.get_info<std::size_t>(CL_IMAGE_ROW_PITCH) != rowPitch)
            throw std::runtime_error("Cannot create image with same row pitch");
        imageSharesBuffer = false;
        sync_image(queue, Event());
    }
    type = IMAGE_OBJECT;
}

// Members go in reverse order: the image (perhaps a view of the buffer)
// before the buffer.
Image_img::~Image_img() = default;

cl_mem Image_img::get_buffer() const
{
    return buffer.get();
}

cl_mem Image_img::get_image() const
{
    return image.get();
}

Event Image_img::sync_image(Queue& queue, Event const& event)
{
    if (imageSharesBuffer)
        return event;
    const std::vector<cl_event> events = eventsOf(event);
    const std::size_t region[3] = {static_cast<std::size_t>(width), static_cast<std::size_t>(height), 1};
    cl_event copy = nullptr;
    throwOnError(clEnqueueCopyBufferToImage(queue.queue.get(), buffer.get(), image.get(), 0, kOrigin, region,
                                            static_cast<cl_uint>(events.size()), events.empty() ? nullptr : events.data(),
                                            &copy));
    return Event(boost::compute::event(copy, false));
}

Event Image_img::sync_buffer(Queue& queue, Event const& event)
{
    if (imageSharesBuffer)
        return event;
    const std::vector<cl_event> events = eventsOf(event);
    const std::size_t region[3] = {static_cast<std::size_t>(width), static_cast<std::size_t>(height), 1};
    cl_event copy = nullptr;
    throwOnError(clEnqueueCopyImageToBuffer(queue.queue.get(), image.get(), buffer.get(), kOrigin, region, 0,
                                            static_cast<cl_uint>(events.size()), events.empty() ? nullptr : events.data(),
                                            &copy));
    return Event(boost::compute::event(copy, false));
}

Event toBuffer(Queue& queue, Image_img const& image, void* hostData, std::size_t hostRowPitch,
               WaitList const& waitList)
{
    if (!image.get_image())
        return Event();
    const boost::compute::wait_list events = waitList.toOpenCL();
    refuseEmptyEvents(events);
    const std::size_t region[3] = {static_cast<std::size_t>(image.width), static_cast<std::size_t>(image.height), 1};
    cl_event read = nullptr;
    throwOnError(clEnqueueReadImage(queue.queue.get(), image.get_image(), CL_TRUE, kOrigin, region, hostRowPitch, 0,
                                    hostData, events.size(), events.get_event_ptr(), &read));
    return Event(boost::compute::event(read, false));
}

Event fromBuffer(Queue& queue, void* hostData, std::size_t hostRowPitch, Image_img& image)
{
    if (!image.get_image())
        return Event();
    cl_event write = nullptr;
    throwOnError(clEnqueueWriteBuffer(queue.queue.get(), image.get_buffer(), CL_FALSE, 0,
                                      static_cast<std::size_t>(image.height) * hostRowPitch, hostData, 0, nullptr,
                                      &write));
    return Event(boost::compute::event(write, false));
}

} // namespace cl
