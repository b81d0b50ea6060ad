// Preloaded (LD_PRELOAD) into the tests that run equi_reframe_ae's own GPU
// road: every OpenCL CPU device presents itself as a GPU, so that the
// bundle's global setup, which looks for GPU devices only, picks PoCL's
// device and its render takes the GPU road. The device lists and the device
// type query are answered from the real OpenCL functions of the ICD loader
// (libOpenCL.so.1), with CL_DEVICE_TYPE_CPU turned into CL_DEVICE_TYPE_GPU.
//
// equiPresentCpuAsGpu(0) turns the disguise off for the rest of the process
// (or until turned on again), so that one test process can also render the
// CPU road of the same bundle; it is on when the library is loaded.

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <dlfcn.h>

#include <atomic>
#include <vector>

#define PRESENT_AS_GPU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<bool> g_presentAsGpu{true};

using GetDeviceIDsFn = cl_int (*)(cl_platform_id, cl_device_type, cl_uint, cl_device_id*, cl_uint*);
using GetDeviceInfoFn = cl_int (*)(cl_device_id, cl_device_info, size_t, void*, size_t*);

// The ICD loader's own definition: looked up in the loader itself, as the
// next definition in the process's search order may be missing when nothing
// loaded before the bundle links the loader.
void* RealFunction(const char* name)
{
    static void* const loader = dlopen("libOpenCL.so.1", RTLD_NOW | RTLD_LOCAL);
    return loader ? dlsym(loader, name) : nullptr;
}

GetDeviceIDsFn RealGetDeviceIDs()
{
    static const auto fn = reinterpret_cast<GetDeviceIDsFn>(RealFunction("clGetDeviceIDs"));
    return fn;
}

GetDeviceInfoFn RealGetDeviceInfo()
{
    static const auto fn = reinterpret_cast<GetDeviceInfoFn>(RealFunction("clGetDeviceInfo"));
    return fn;
}

cl_device_type Presented(cl_device_type type)
{
    if (!g_presentAsGpu.load() || !(type & CL_DEVICE_TYPE_CPU)) return type;
    return (type & ~cl_device_type(CL_DEVICE_TYPE_CPU)) | CL_DEVICE_TYPE_GPU;
}

}  // namespace

PRESENT_AS_GPU_EXPORT void equiPresentCpuAsGpu(int on) { g_presentAsGpu = on != 0; }

// The devices of the platform whose presented type matches `type`, in the
// platform's own order.
PRESENT_AS_GPU_EXPORT cl_int clGetDeviceIDs(cl_platform_id platform, cl_device_type type, cl_uint num_entries,
                                            cl_device_id* devices, cl_uint* num_devices)
{
    const GetDeviceIDsFn real = RealGetDeviceIDs();
    const GetDeviceInfoFn info = RealGetDeviceInfo();
    if (!real || !info) return CL_INVALID_PLATFORM;
    // The default device is the platform's own choice.
    if (!g_presentAsGpu.load() || type == CL_DEVICE_TYPE_DEFAULT)
        return real(platform, type, num_entries, devices, num_devices);
    if ((devices && num_entries == 0) || (!devices && !num_devices)) return CL_INVALID_VALUE;

    cl_uint count = 0;
    cl_int err = real(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &count);
    if (err != CL_SUCCESS) return err;
    std::vector<cl_device_id> all(count);
    err = real(platform, CL_DEVICE_TYPE_ALL, count, all.data(), nullptr);
    if (err != CL_SUCCESS) return err;

    std::vector<cl_device_id> matching;
    for (cl_device_id d : all) {
        cl_device_type t = 0;
        err = info(d, CL_DEVICE_TYPE, sizeof(t), &t, nullptr);
        if (err != CL_SUCCESS) return err;
        if (type == CL_DEVICE_TYPE_ALL || (Presented(t) & type)) matching.push_back(d);
    }
    if (matching.empty()) return CL_DEVICE_NOT_FOUND;
    if (num_devices) *num_devices = cl_uint(matching.size());
    if (devices)
        for (cl_uint i = 0; i < num_entries && i < matching.size(); ++i) devices[i] = matching[i];
    return CL_SUCCESS;
}

PRESENT_AS_GPU_EXPORT cl_int clGetDeviceInfo(cl_device_id device, cl_device_info param_name,
                                             size_t param_value_size, void* param_value,
                                             size_t* param_value_size_ret)
{
    const GetDeviceInfoFn real = RealGetDeviceInfo();
    if (!real) return CL_INVALID_DEVICE;
    const cl_int err = real(device, param_name, param_value_size, param_value, param_value_size_ret);
    if (err == CL_SUCCESS && param_name == CL_DEVICE_TYPE && param_value &&
        param_value_size >= sizeof(cl_device_type)) {
        cl_device_type* type = static_cast<cl_device_type*>(param_value);
        *type = Presented(*type);
    }
    return err;
}
