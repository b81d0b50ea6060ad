/*
 * Stands in for clGetDeviceInfo across the whole process and forwards every query to the ICD
 * loader's own function. The one exception is the pitch alignment query, which is first recorded
 * for its device and then answered from the map whenever a value has been set. The query list and
 * the answer map share one mutex, so the test helpers and concurrent driver calls see them
 * consistently.
 */
#include "PitchAlignmentProbe.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
std::vector<cl_device_id> g_queries;
std::map<cl_device_id, cl_uint> g_answers;

using GetDeviceInfoFn = cl_int (*)(cl_device_id, cl_device_info, size_t, void*, size_t*);

// The ICD loader's own definition.
GetDeviceInfoFn realGetDeviceInfo()
{
    // The loader is opened once. The symbol is looked up in the loader's own handle, not the
    // default scope, so it cannot resolve back to this file's definition.
    static void* const loader = dlopen("libOpenCL.so.1", RTLD_NOW | RTLD_LOCAL);
    static const auto fn = reinterpret_cast<GetDeviceInfoFn>(loader ? dlsym(loader, "clGetDeviceInfo") : nullptr);
    return fn;
}

} // namespace

namespace cltest {

std::vector<cl_device_id> pitchAlignmentQueries()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_queries;
}

void resetPitchAlignmentProbe()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_queries.clear();
    g_answers.clear();
}

void answerPitchAlignment(cl_device_id device, cl_uint alignment)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_answers[device] = alignment;
}

} // namespace cltest

extern "C" __attribute__((visibility("default"))) cl_int clGetDeviceInfo(cl_device_id device,
                                                                         cl_device_info name, size_t size,
                                                                         void* value, size_t* sizeReturned)
{
    const GetDeviceInfoFn real = realGetDeviceInfo();
    // Without the loader, every query fails with CL_INVALID_DEVICE.
    if (!real)
        return CL_INVALID_DEVICE;
    if (name != cltest::kImagePitchAlignmentQuery)
        return real(device, name, size, value, sizeReturned);

    std::unique_lock<std::mutex> lock(g_mutex);
    g_queries.push_back(device);
    const auto answer = g_answers.find(device);
    if (answer == g_answers.end()) {
        // The query is already recorded, and the lock is released before the driver is called.
        lock.unlock();
        return real(device, name, size, value, sizeReturned);
    }
    // A null value with sizeReturned only reports the size, sizeof(cl_uint).
    if (value && size < sizeof(cl_uint))
        return CL_INVALID_VALUE;
    if (value)
        *static_cast<cl_uint*>(value) = answer->second;
    if (sizeReturned)
        *sizeReturned = sizeof(cl_uint);
    return CL_SUCCESS;
}
