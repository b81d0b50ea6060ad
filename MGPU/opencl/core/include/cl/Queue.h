#pragma once

#include <boost/compute/command_queue.hpp>

#include <cl/Context.h>
#include <cl/Device.h>

namespace cl {

// An OpenCL command queue with the context and device it serves. The queue
// handle is null for a default-constructed queue or one of a CUDA device.
class Queue
{
public:
    Queue();
    // Creates a new in-order queue without profiling for an OpenCL device.
    Queue(const Context& context, const Device& device);
    // Wraps the host's queue; it gains one OpenCL reference for the wrapper's
    // lifetime.
    Queue(cl_command_queue queue, const Context& context, const Device& device);
    Queue(const Queue&) = default;
    Queue& operator=(const Queue&) = default;
    ~Queue();

    // clFinish when there is a queue; failures are not reported.
    void finish();

    Context context;
    Device device;
    boost::compute::command_queue queue;
};

} // namespace cl
