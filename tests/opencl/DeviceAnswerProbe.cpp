/*
 * Makes up chosen device answers by exporting clGetDeviceInfo and clCreateImage in the test
 * program itself, so the process's calls land here first. Each entry point fetches the loader's
 * real function through a handle of its own on libOpenCL.so.1. It then answers the pitch alignment
 * or extension query from the tables when an answer is set for that device, or hands the call to
 * the driver. The cltest setters fill four tables guarded by one mutex. The entry points read
 * those tables under the same mutex, and resetDeviceAnswers empties all four.
 */
#include "DeviceAnswerProbe.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Guards every table below; it is never held across a call into the driver.
std::mutex g_mutex;
// Each device asked for the pitch alignment, duplicates kept, in the order asked.
std::vector<cl_device_id> g_queries;
std::map<cl_device_id, cl_uint> g_alignments;
std::map<cl_device_id, std::string> g_extensions;
// Per context, the formats whose 2-D images over a buffer are taken; matched on channel order and
// data type only.
std::map<cl_context, std::vector<cl_image_format> > g_imagesOverBuffers;

using GetDeviceInfoFn = cl_int (*)(cl_device_id, cl_device_info, size_t, void*, size_t*);
using CreateImageFn = cl_mem (*)(cl_context, cl_mem_flags, const cl_image_format*, const cl_image_desc*, void*,
                                 cl_int*);

// The ICD loader's own definition of `name`.
template<typename Fn>
Fn loaderFunction(const char* name)
{
    // Opened once per instantiation of this template; dlsym on this handle finds the loader's
    // definitions instead of the exported ones in this file, so the real function never resolves
    // back here and recurses.
    static void* const loader = dlopen("libOpenCL.so.1", RTLD_NOW | RTLD_LOCAL);
    return reinterpret_cast<Fn>(loader ? dlsym(loader, name) : nullptr);
}

GetDeviceInfoFn realGetDeviceInfo()
{
    static const auto fn = loaderFunction<GetDeviceInfoFn>("clGetDeviceInfo");
    return fn;
}

CreateImageFn realCreateImage()
{
    static const auto fn = loaderFunction<CreateImageFn>("clCreateImage");
    return fn;
}

// A made-up answer of `bytes` bytes, written as the driver writes its own.
cl_int answer(const void* bytes, size_t count, size_t size, void* value, size_t* sizeReturned)
{
    // Like the driver, a buffer too small fails without writing anything and without setting the
    // size; a null buffer is a size query. Example: a cl_uint answer of 4 bytes into 8 bytes
    // copies 4 and reports 4.
    if (value && size < count)
        return CL_INVALID_VALUE;
    if (value)
        std::memcpy(value, bytes, count);
    if (sizeReturned)
        *sizeReturned = count;
    return CL_SUCCESS;
}

// The driver's pitch alignment answer, or the one set for the device.
cl_int pitchAlignment(GetDeviceInfoFn real, cl_device_id device, size_t size, void* value, size_t* sizeReturned)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    // The query is noted even when the driver ends up answering it.
    g_queries.push_back(device);
    const auto set = g_alignments.find(device);
    if (set == g_alignments.end()) {
        lock.unlock();
        return real(device, cltest::kImagePitchAlignmentQuery, size, value, sizeReturned);
    }
    // Copied while locked, since a reset after unlocking could erase the map entry.
    const cl_uint alignment = set->second;
    lock.unlock();
    return answer(&alignment, sizeof alignment, size, value, sizeReturned);
}

// The driver's extension list, followed by the extensions set for the device.
cl_int extensions(GetDeviceInfoFn real, cl_device_id device, size_t size, void* value, size_t* sizeReturned)
{
    std::string added;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        const auto set = g_extensions.find(device);
        if (set == g_extensions.end())
            return real(device, CL_DEVICE_EXTENSIONS, size, value, sizeReturned);
        // Copied out so the driver calls below run unlocked.
        added = set->second;
    }
    size_t length = 0;
    // First call asks only the size; the second fills a buffer of that size.
    cl_int error = real(device, CL_DEVICE_EXTENSIONS, 0, nullptr, &length);
    if (error != CL_SUCCESS)
        return error;
    std::string list(length, '\0');
    error = real(device, CL_DEVICE_EXTENSIONS, length, &list[0], nullptr);
    if (error != CL_SUCCESS)
        return error;
    // The driver's length counts the terminator; trimming at the first NUL leaves only the text.
    list.resize(std::strlen(list.c_str()));
    // A blank goes between the lists unless the driver's list is empty or already ends in one:
    // "cl_a cl_b" plus "x y" gives "cl_a cl_b x y".
    if (!list.empty() && list.back() != ' ')
        list += ' ';
    list += added;
    // The size answered counts the terminator, as the driver's does.
    return answer(list.c_str(), list.size() + 1, size, value, sizeReturned);
}

bool takesImageOverBuffer(cl_context context, const cl_image_format* format, const cl_image_desc* desc)
{
    // Only 2-D images made over a buffer can be taken; null format or descriptor goes to the
    // driver.
    if (!format || !desc || !desc->buffer || desc->image_type != CL_MEM_OBJECT_IMAGE2D)
        return false;
    const std::lock_guard<std::mutex> lock(g_mutex);
    const auto set = g_imagesOverBuffers.find(context);
    return set != g_imagesOverBuffers.end() &&
           std::any_of(set->second.begin(), set->second.end(), [format](const cl_image_format& f) {
               return f.image_channel_order == format->image_channel_order &&
                      f.image_channel_data_type == format->image_channel_data_type;
           });
}

} // namespace

namespace cltest {

std::vector<cl_device_id> pitchAlignmentQueries()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    // Returns a copy taken under the lock.
    return g_queries;
}

void resetDeviceAnswers()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_queries.clear();
    g_alignments.clear();
    g_extensions.clear();
    g_imagesOverBuffers.clear();
}

void answerPitchAlignment(cl_device_id device, cl_uint alignment)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    // A later call for the same device replaces the earlier value.
    g_alignments[device] = alignment;
}

void answerExtension(cl_device_id device, const std::string& extension)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    std::string& list = g_extensions[device];
    // Extensions are joined with single blanks; the same name added twice is listed twice.
    list += list.empty() ? extension : " " + extension;
}

void answerImagesOverBuffers(cl_context context, const cl_image_format& format)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_imagesOverBuffers[context].push_back(format);
}

} // namespace cltest

// Default visibility lets this definition take the place of the loader's for the whole process.
extern "C" __attribute__((visibility("default"))) cl_int clGetDeviceInfo(cl_device_id device,
                                                                         cl_device_info name, size_t size,
                                                                         void* value, size_t* sizeReturned)
{
    const GetDeviceInfoFn real = realGetDeviceInfo();
    // Without a loader symbol every query fails with CL_INVALID_DEVICE.
    if (!real)
        return CL_INVALID_DEVICE;
    if (name == cltest::kImagePitchAlignmentQuery)
        return pitchAlignment(real, device, size, value, sizeReturned);
    if (name == CL_DEVICE_EXTENSIONS)
        return extensions(real, device, size, value, sizeReturned);
    return real(device, name, size, value, sizeReturned);
}

extern "C" __attribute__((visibility("default"))) cl_mem clCreateImage(cl_context context, cl_mem_flags flags,
                                                                       const cl_image_format* format,
                                                                       const cl_image_desc* desc, void* hostData,
                                                                       cl_int* error)
{
    const CreateImageFn real = realCreateImage();
    if (!real) {
        if (error)
            *error = CL_INVALID_CONTEXT;
        return nullptr;
    }
    if (!takesImageOverBuffer(context, format, desc))
        return real(context, flags, format, desc, hostData, error);
    // The stand-in: the same image on memory of its own.
    cl_image_desc standalone = *desc;
    // With no buffer and no host pointer, the row pitch given for the buffer has to go back to 0
    // for the driver to accept the descriptor.
    standalone.buffer = nullptr;
    standalone.image_row_pitch = 0;
    // Host-pointer flags are dropped because the call passes no host pointer.
    return real(context, flags & ~(CL_MEM_USE_HOST_PTR | CL_MEM_COPY_HOST_PTR | CL_MEM_ALLOC_HOST_PTR), format,
                &standalone, nullptr, error);
}
