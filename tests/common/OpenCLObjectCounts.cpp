// The OpenCL functions that make, retain and release contexts, queues,
// programs, kernels and memory objects, defined here so that every call in
// the process, the bundles' included, is counted on its way to the ICD
// loader's own definition.

#define CL_TARGET_OPENCL_VERSION 120
#define CL_USE_DEPRECATED_OPENCL_1_2_APIS
#include <CL/cl.h>
#include <dlfcn.h>

#include <atomic>

#include "OpenCLObjectCounts.h"

namespace {

// Atomic, because OpenCL calls may arrive from any thread. Each counter rises only after the
// loader reports success, except g_builds, which counts every build call.
std::atomic<long> g_contexts{0}, g_queues{0}, g_builds{0}, g_kernelRefs{0}, g_kernelReleases{0}, g_programRefs{0},
    g_programReleases{0}, g_memRefs{0}, g_memReleases{0}, g_images{0}, g_contextRefs{0},
    g_contextReleases{0}, g_queueRefs{0}, g_queueReleases{0};

// The loader is opened once, on the first lookup. Looking the name up through its handle rather
// than the global scope reaches the loader's definition, not the one in this file. If the library
// does not open, the result is null.
void* Real(const char* name)
{
    static void* const loader = dlopen("libOpenCL.so.1", RTLD_NOW | RTLD_LOCAL);
    return loader ? dlsym(loader, name) : nullptr;
}

// Casts the looked-up symbol to the exact type of the API function it stands for.
template <typename Fn>
Fn RealFn(const char* name)
{
    return reinterpret_cast<Fn>(Real(name));
}

}  // namespace

// C linkage gives these functions the API's unmangled names. Default visibility keeps them
// exported, so that code loaded into the process binds to them.
#define COUNTED_EXPORT extern "C" __attribute__((visibility("default")))

// A created context counts as one creation and one reference, which a later release balances. A
// null result counts nothing.
COUNTED_EXPORT cl_context clCreateContext(const cl_context_properties* p, cl_uint n, const cl_device_id* d,
                                          void(CL_CALLBACK* cb)(const char*, const void*, size_t, void*), void* u,
                                          cl_int* e)
{
    // The static local resolves the loader's function once per wrapper, on its first call.
    static const auto fn = RealFn<decltype(&clCreateContext)>("clCreateContext");
    cl_context c = fn(p, n, d, cb, u, e);
    if (c) {
        ++g_contexts;
        ++g_contextRefs;
    }
    return c;
}

// Only a successful retain adds a reference, so failed calls do not unbalance contextsHeld().
COUNTED_EXPORT cl_int clRetainContext(cl_context c)
{
    static const auto fn = RealFn<decltype(&clRetainContext)>("clRetainContext");
    const cl_int e = fn(c);
    if (e == CL_SUCCESS) ++g_contextRefs;
    return e;
}

// Counted only on CL_SUCCESS, like the retain above.
COUNTED_EXPORT cl_int clReleaseContext(cl_context c)
{
    static const auto fn = RealFn<decltype(&clReleaseContext)>("clReleaseContext");
    const cl_int e = fn(c);
    if (e == CL_SUCCESS) ++g_contextReleases;
    return e;
}

// Mirrors clCreateContext: one creation and one reference for each queue returned.
COUNTED_EXPORT cl_command_queue clCreateCommandQueue(cl_context c, cl_device_id d, cl_command_queue_properties p,
                                                     cl_int* e)
{
    static const auto fn = RealFn<decltype(&clCreateCommandQueue)>("clCreateCommandQueue");
    cl_command_queue q = fn(c, d, p, e);
    if (q) {
        ++g_queues;
        ++g_queueRefs;
    }
    return q;
}

COUNTED_EXPORT cl_int clRetainCommandQueue(cl_command_queue q)
{
    static const auto fn = RealFn<decltype(&clRetainCommandQueue)>("clRetainCommandQueue");
    const cl_int e = fn(q);
    if (e == CL_SUCCESS) ++g_queueRefs;
    return e;
}

COUNTED_EXPORT cl_int clReleaseCommandQueue(cl_command_queue q)
{
    static const auto fn = RealFn<decltype(&clReleaseCommandQueue)>("clReleaseCommandQueue");
    const cl_int e = fn(q);
    if (e == CL_SUCCESS) ++g_queueReleases;
    return e;
}

// The build is counted before the call, so failed builds are counted too.
COUNTED_EXPORT cl_int clBuildProgram(cl_program p, cl_uint n, const cl_device_id* d, const char* o,
                                     void(CL_CALLBACK* cb)(cl_program, void*), void* u)
{
    static const auto fn = RealFn<decltype(&clBuildProgram)>("clBuildProgram");
    ++g_builds;
    return fn(p, n, d, o, cb, u);
}

// A program from source adds a reference but no creation count. programsBuilt counts
// clBuildProgram calls instead.
COUNTED_EXPORT cl_program clCreateProgramWithSource(cl_context c, cl_uint n, const char** s, const size_t* l,
                                                    cl_int* e)
{
    static const auto fn = RealFn<decltype(&clCreateProgramWithSource)>("clCreateProgramWithSource");
    cl_program p = fn(c, n, s, l, e);
    if (p) ++g_programRefs;
    return p;
}

COUNTED_EXPORT cl_int clRetainProgram(cl_program p)
{
    static const auto fn = RealFn<decltype(&clRetainProgram)>("clRetainProgram");
    const cl_int e = fn(p);
    if (e == CL_SUCCESS) ++g_programRefs;
    return e;
}

COUNTED_EXPORT cl_int clReleaseProgram(cl_program p)
{
    static const auto fn = RealFn<decltype(&clReleaseProgram)>("clReleaseProgram");
    const cl_int e = fn(p);
    if (e == CL_SUCCESS) ++g_programReleases;
    return e;
}

// A new kernel counts as one reference, balanced by clReleaseKernel.
COUNTED_EXPORT cl_kernel clCreateKernel(cl_program p, const char* name, cl_int* e)
{
    static const auto fn = RealFn<decltype(&clCreateKernel)>("clCreateKernel");
    cl_kernel k = fn(p, name, e);
    if (k) ++g_kernelRefs;
    return k;
}

COUNTED_EXPORT cl_int clRetainKernel(cl_kernel k)
{
    static const auto fn = RealFn<decltype(&clRetainKernel)>("clRetainKernel");
    const cl_int e = fn(k);
    if (e == CL_SUCCESS) ++g_kernelRefs;
    return e;
}

COUNTED_EXPORT cl_int clReleaseKernel(cl_kernel k)
{
    static const auto fn = RealFn<decltype(&clReleaseKernel)>("clReleaseKernel");
    const cl_int e = fn(k);
    if (e == CL_SUCCESS) ++g_kernelReleases;
    return e;
}

// Buffers share memRefs with images, so memHeld() covers both.
COUNTED_EXPORT cl_mem clCreateBuffer(cl_context c, cl_mem_flags f, size_t s, void* h, cl_int* e)
{
    static const auto fn = RealFn<decltype(&clCreateBuffer)>("clCreateBuffer");
    cl_mem m = fn(c, f, s, h, e);
    if (m) ++g_memRefs;
    return m;
}

// An image adds to both the shared memory references and the image count.
COUNTED_EXPORT cl_mem clCreateImage(cl_context c, cl_mem_flags f, const cl_image_format* fmt, const cl_image_desc* d,
                                    void* h, cl_int* e)
{
    static const auto fn = RealFn<decltype(&clCreateImage)>("clCreateImage");
    cl_mem m = fn(c, f, fmt, d, h, e);
    if (m) {
        ++g_memRefs;
        ++g_images;
    }
    return m;
}

// Retains of buffers and images both land in memRefs.
COUNTED_EXPORT cl_int clRetainMemObject(cl_mem m)
{
    static const auto fn = RealFn<decltype(&clRetainMemObject)>("clRetainMemObject");
    const cl_int e = fn(m);
    if (e == CL_SUCCESS) ++g_memRefs;
    return e;
}

COUNTED_EXPORT cl_int clReleaseMemObject(cl_mem m)
{
    static const auto fn = RealFn<decltype(&clReleaseMemObject)>("clReleaseMemObject");
    const cl_int e = fn(m);
    if (e == CL_SUCCESS) ++g_memReleases;
    return e;
}

// Each counter is read separately, so calls made on other threads meanwhile can leave the
// snapshot's fields out of step with one another.
OpenCLObjectCounts CurrentOpenCLObjectCounts()
{
    OpenCLObjectCounts c;
    c.contextsCreated = g_contexts;
    c.queuesCreated = g_queues;
    c.programsBuilt = g_builds;
    c.kernelRefs = g_kernelRefs;
    c.kernelReleases = g_kernelReleases;
    c.programRefs = g_programRefs;
    c.programReleases = g_programReleases;
    c.memRefs = g_memRefs;
    c.memReleases = g_memReleases;
    c.imagesCreated = g_images;
    c.contextRefs = g_contextRefs;
    c.contextReleases = g_contextReleases;
    c.queueRefs = g_queueRefs;
    c.queueReleases = g_queueReleases;
    return c;
}
