#pragma once

#include <QSharedPointer>

#include <boost/compute/context.hpp>

#include <cl/Device.h>
#include <cl/ErrorHandler.h>

namespace cl {

// The device a context was made for, its OpenCL context (null for a default
// or CUDA context) and an error handler shared between copies.
//
// Every constructor but the copy registers the kernel resource bundle on the
// first construction in the process and installs a fresh default handler.
class Context
{
public:
    Context();
    // The bool is accepted for interface compatibility and ignored.
    Context(const Device& device, bool);
    // Wraps the host's handles; the context gains one OpenCL reference for
    // the wrapper's lifetime.
    Context(cl_device_id device, cl_context context);
    Context(const Context&) = default;
    Context& operator=(const Context&) = default;
    ~Context();

    void setCurrentDevice();
    void initializeDefaultErrorHandler();

    Device device;
    boost::compute::context context;
    QSharedPointer<ErrorHandler> errorHandler;
};

} // namespace cl
