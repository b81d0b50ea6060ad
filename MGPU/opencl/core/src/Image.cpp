#include <cl/Image.h>

#include <boost/compute/exception/opencl_error.hpp>

#include <cl/Context.h>
#include <cl/ImageFormat.h>
#include <cl/Image_buffer.h>
#include <cl/Image_img.h>
#include <cl/Queue.h>

namespace cl {

namespace {

// The kind the factories create: -1 while none is chosen; the first
// application of the default rule remembers its answer here too.
int s_ForcedImplementation = -1;

const int kNoImplementation = -1;

Image::eType imageKind(const Device& device)
{
    if (s_ForcedImplementation == kNoImplementation)
        s_ForcedImplementation = isCuda(device) ? Image::CUDA : Image::IMAGE_OBJECT;
    return static_cast<Image::eType>(s_ForcedImplementation);
}

} // namespace

Image::Image()
    : type(static_cast<eType>(0)),
      device(0),
      width(0),
      height(0),
      rowPitch(0),
      bytesPerPixel(0),
      format(static_cast<cl_channel_order>(-1), static_cast<cl_channel_type>(-1))
{
}

Image::~Image() = default;

Event Image::sync_buffer(Queue&, Event const& event)
{
    return event;
}

Event Image::sync_image(Queue&, Event const& event)
{
    return event;
}

void Image::takeBufferOwnership() {}

cl_uint4 Image::size() const
{
    cl_uint4 result;
    result.s[0] = static_cast<cl_uint>(width);
    result.s[1] = static_cast<cl_uint>(height);
    // Recomputed from the format each time. A format outside the tables has
    // no pixel size; its pitch in pixels is reported as 0 rather than
    // dividing by zero.
    const int pixelBytes = cl::bytesPerPixel(format);
    result.s[2] = pixelBytes > 0 ? static_cast<cl_uint>(rowPitch / static_cast<std::size_t>(pixelBytes)) : 0;
    result.s[3] = 0;
    return result;
}

void forceImageImplementation(Image::eType type)
{
    s_ForcedImplementation = type;
}

Image::eType defaultImageImplementation(Context& context)
{
    return imageKind(context.device);
}

QSharedPointer<Image> createImage(Queue& queue, int width, int height,
                                  boost::compute::image_format format, cl_mem_flags flags,
                                  void* hostData, std::size_t rowPitch)
{
    // The library never lets OpenCL use the caller's memory in place.
    if ((flags & CL_MEM_USE_HOST_PTR) && hostData)
        return QSharedPointer<Image>();
    if (isCuda(queue.context.device))
        return QSharedPointer<Image>();
    try {
        if (imageKind(queue.context.device) == Image::BUFFER)
            return QSharedPointer<Image>(
                new Image_buffer(queue, width, height, format, flags, hostData, rowPitch));
        return QSharedPointer<Image>(new Image_img(queue, width, height, format, flags, hostData, rowPitch));
    } catch (const boost::compute::opencl_error&) {
        return QSharedPointer<Image>();
    }
}

QSharedPointer<Image> createImageFromDeviceBuffer(Queue& queue, void* deviceBuffer, int width,
                                                  int height, boost::compute::image_format format,
                                                  std::size_t rowPitch,
                                                  QMap<void*, QSharedPointer<Image> >* cache,
                                                  void* key)
{
    if (!key)
        key = deviceBuffer;
    // A cached entry is returned as it is: nothing is compared.
    if (cache) {
        const auto found = cache->constFind(key);
        if (found != cache->constEnd())
            return found.value();
    }
    if (isCuda(queue.context.device))
        return QSharedPointer<Image>();

    QSharedPointer<Image> image;
    try {
        if (imageKind(queue.context.device) == Image::BUFFER)
            image.reset(new Image_buffer(queue, width, height, format, deviceBuffer, rowPitch));
        else
            image.reset(new Image_img(queue, width, height, format, deviceBuffer, rowPitch));
        // The pitch refusals of image objects (std::runtime_error) pass on.
    } catch (const boost::compute::opencl_error&) {
        return QSharedPointer<Image>();
    }
    if (cache && image)
        cache->insert(key, image);
    return image;
}

Event toBuffer(Queue& queue, QSharedPointer<Image> image, void* hostData,
               std::size_t hostRowPitch, WaitList const& waitList)
{
    if (image->type == Image::BUFFER)
        return toBuffer(queue, static_cast<const Image_buffer&>(*image), hostData, hostRowPitch,
                        waitList);
    if (image->type == Image::IMAGE_OBJECT)
        return toBuffer(queue, static_cast<const Image_img&>(*image), hostData, hostRowPitch, waitList);
    return Event();
}

// Host pixels go into image objects only; the flag is not used.
Event fromBuffer(Queue& queue, void* hostData, std::size_t hostRowPitch, QSharedPointer<Image> image,
                 bool)
{
    if (image->type == Image::IMAGE_OBJECT)
        return fromBuffer(queue, hostData, hostRowPitch, static_cast<Image_img&>(*image));
    return Event();
}

Event fromBuffer(Queue&, void*, std::size_t, QSharedPointer<Image>, std::size_t, std::size_t,
                 std::size_t, std::size_t, bool)
{
    return Event();
}

} // namespace cl
