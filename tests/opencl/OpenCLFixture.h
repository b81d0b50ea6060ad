#pragma once

// The one fixture of the OpenCL tests: the PoCL CPU device, a context made for
// it and an in-order queue, fresh for every test. Plus small readers of the
// OpenCL reference counts that the ownership tests check.
//
// Driver quirks met on PoCL 3.1 (named here rather than loosening a test):
// - clEnqueueNDRangeKernel accepts a null entry in its event wait list, where
//   OpenCL requires CL_INVALID_EVENT_WAIT_LIST (reads and markers do refuse
//   it). The library refuses such lists itself before enqueueing.
// - A command queue holds a reference to its context of its own, so context
//   reference counts are compared before and after, not to fixed values,
//   where a queue exists.
// - clCreateCommandQueue accepts a device that is not in the context (a
//   sibling sub-device), so that refusal is not tested.
// - A launch keeps its kernel (and so the program) referenced for a moment
//   after it completes, and clBuildProgram refuses a program that still has
//   a kernel attached (CL_INVALID_OPERATION). A test that builds a program
//   again after running one of its kernels first waits for the program's
//   reference count to come back.
// - Compiling a kernel that chooses between two image-object reads with
//   different samplers (one ternary) crashes PoCL's LLVM passes; the reader
//   probes have one kernel per reader.

#include <string>
#include <vector>

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <boost/compute/exception/opencl_error.hpp>
#include <boost/compute/image/image_format.hpp>

#include <cl/Context.h>
#include <cl/Device.h>
#include <cl/Queue.h>

namespace cltest {

const boost::compute::image_format kRGBA8(CL_RGBA, CL_UNORM_INT8);
const boost::compute::image_format kRGBAF32(CL_RGBA, CL_FLOAT);
const boost::compute::image_format kRGBAF16(CL_RGBA, CL_HALF_FLOAT);

// Bytes that differ from their neighbours; `seed` gives another sequence.
inline std::vector<unsigned char> bytePattern(std::size_t size, unsigned seed = 0)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3 + seed * 31);
    return bytes;
}

namespace detail {

template<typename Handle, typename Info>
cl_uint referenceCount(cl_int(CL_API_CALL* query)(Handle, Info, size_t, void*, size_t*), Handle handle,
                       cl_uint info)
{
    cl_uint count = 0;
    query(handle, info, sizeof count, &count, nullptr);
    return count;
}

} // namespace detail

inline cl_uint refCount(cl_device_id h) { return detail::referenceCount(clGetDeviceInfo, h, CL_DEVICE_REFERENCE_COUNT); }
inline cl_uint refCount(cl_context h) { return detail::referenceCount(clGetContextInfo, h, CL_CONTEXT_REFERENCE_COUNT); }
inline cl_uint refCount(cl_command_queue h) { return detail::referenceCount(clGetCommandQueueInfo, h, CL_QUEUE_REFERENCE_COUNT); }
inline cl_uint refCount(cl_mem h) { return detail::referenceCount(clGetMemObjectInfo, h, CL_MEM_REFERENCE_COUNT); }
inline cl_uint refCount(cl_kernel h) { return detail::referenceCount(clGetKernelInfo, h, CL_KERNEL_REFERENCE_COUNT); }
inline cl_uint refCount(cl_event h) { return detail::referenceCount(clGetEventInfo, h, CL_EVENT_REFERENCE_COUNT); }

// The devices of a context, in the order it lists them.
inline std::vector<cl_device_id> contextDevices(cl_context context)
{
    cl_uint count = 0;
    clGetContextInfo(context, CL_CONTEXT_NUM_DEVICES, sizeof count, &count, nullptr);
    std::vector<cl_device_id> ids(count);
    if (count)
        clGetContextInfo(context, CL_CONTEXT_DEVICES, count * sizeof(cl_device_id), ids.data(), nullptr);
    return ids;
}

// The OpenCL error code of a call expected to raise opencl_error, or
// CL_SUCCESS when it raised nothing.
template<typename Call>
cl_int openclErrorOf(Call call)
{
    try {
        call();
    } catch (const boost::compute::opencl_error& error) {
        return error.error_code();
    }
    return CL_SUCCESS;
}

// The message of a call expected to raise std::runtime_error.
template<typename Call>
std::string runtimeErrorOf(Call call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<no std::runtime_error>";
}

inline QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// A device that names no OpenCL device but a CUDA one (index 0): the library
// makes no OpenCL call for it.
inline cl::Device cudaDevice()
{
    return cl::Device(0);
}

class OpenCLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::vector<cl::Device> cpus = cl::cpuDevices();
        ASSERT_FALSE(cpus.empty()) << "no OpenCL CPU device (PoCL) found";
        device = cpus.front();
        context = cl::Context(device, false);
        queue = cl::Queue(context, device);
    }

    // A plain buffer of the test's context, copied from `data` when given;
    // the caller releases it.
    cl_mem rawBuffer(std::size_t size, const void* data = nullptr)
    {
        cl_int error = CL_SUCCESS;
        const cl_mem_flags flags = data ? CL_MEM_COPY_HOST_PTR : CL_MEM_READ_WRITE;
        const cl_mem buffer =
            clCreateBuffer(context.context.get(), flags, size, const_cast<void*>(data), &error);
        EXPECT_EQ(error, CL_SUCCESS);
        return buffer;
    }

    cl::Device device;
    cl::Context context;
    cl::Queue queue;
};

} // namespace cltest
