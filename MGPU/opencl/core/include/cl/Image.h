#pragma once

#include <cstddef>
#include <cstdint>

#include <QMap>
#include <QSharedPointer>

#include <boost/compute/image/image_format.hpp>

#include <cl/Device.h>
#include <cl/Event.h>
#include <cl/WaitList.h>

namespace cl {

class Context;
class Queue;

// A 2-D picture on a device as the kernels see it: a buffer of `height` rows,
// `rowPitch` bytes apart, with an OpenCL image format and, for one kind, an
// OpenCL image object too.
class Image
{
public:
    // The kind of an image.
    enum eType : std::int32_t
    {
        IMAGE_OBJECT = 1,    // OpenCL image object over a buffer
        BUFFER = 2,          // plain buffer (cl::Image_buffer)
        CUDA = 3,            // default answer for a CUDA context; no class
        EXTERNAL_BUFFER = 4  // no class; bound by its buffer like BUFFER
    };

    Image();
    virtual ~Image();

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    virtual cl_mem get_buffer() const = 0;
    virtual cl_mem get_image() const = 0;
    // Bring the buffer (image object) in step with the image object (buffer)
    // after the given event. The base enqueues nothing and hands it back.
    virtual Event sync_buffer(Queue& queue, Event const& event);
    virtual Event sync_image(Queue& queue, Event const& event);
    virtual void takeBufferOwnership();

    // Width, height and the row pitch in pixels (rowPitch / bytes per pixel of
    // `format`, rounded down) for the kernels; w is 0 and read by no kernel.
    cl_uint4 size() const;

    eType type;
    Device device;
    std::int32_t width;
    std::int32_t height;
    std::size_t rowPitch;
    std::size_t bytesPerPixel;
    boost::compute::image_format format;
};

// Chooses the kind the factories create from now on (no check of the value).
void forceImageImplementation(Image::eType type);
// The forced or remembered kind; else 1 for an OpenCL context and 3 for a
// CUDA context, which is then remembered.
Image::eType defaultImageImplementation(Context& context);

// A new image of the chosen kind (a plain buffer for kind 2, an image object
// for any other), filled from `hostData` when given. `rowPitch` 0 takes the
// default; a buffer image takes the pitch as its own, an image object as the
// host data's. Null when refused (CL_MEM_USE_HOST_PTR with host data, a CUDA
// queue) or when OpenCL fails.
QSharedPointer<Image> createImage(Queue& queue, int width, int height,
                                  boost::compute::image_format format, cl_mem_flags flags,
                                  void* hostData, std::size_t rowPitch);

// An image over the caller's device buffer (which it retains). With a cache,
// an entry under `key` (the buffer itself when `key` is null) is returned as
// it is, whatever the other arguments; a new image is added to the cache.
// Null when OpenCL fails; an image object whose pitch the device cannot take
// raises std::runtime_error.
QSharedPointer<Image> createImageFromDeviceBuffer(Queue& queue, void* deviceBuffer, int width,
                                                  int height, boost::compute::image_format format,
                                                  std::size_t rowPitch,
                                                  QMap<void*, QSharedPointer<Image> >* cache,
                                                  void* key);

// Copies the image's pixels into `hostData`. A buffer image copies its whole
// buffer, rowPitch x height bytes, whatever `hostRowPitch` says; an image
// object reads its image object into rows `hostRowPitch` bytes apart. Other
// kinds copy nothing and give an empty event.
Event toBuffer(Queue& queue, QSharedPointer<Image> image, void* hostData,
               std::size_t hostRowPitch, WaitList const& waitList);

// Copies host pixels into an image. Only image objects take host pixels this
// way (height x hostRowPitch bytes into the buffer, asynchronously; the
// image object follows after sync_image unless it shares the buffer). Other
// kinds, and the form with a region, copy nothing and give an empty event.
Event fromBuffer(Queue& queue, void* hostData, std::size_t hostRowPitch,
                 QSharedPointer<Image> image, bool flag);
Event fromBuffer(Queue& queue, void* hostData, std::size_t hostRowPitch,
                 QSharedPointer<Image> image, std::size_t x, std::size_t y,
                 std::size_t width, std::size_t height, bool flag);

} // namespace cl
