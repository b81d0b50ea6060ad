/*
 * Holds a Boost.Compute command queue with the context and device it serves; on a CUDA device, or
 * when default-constructed, the queue stays null and finish does nothing.
 */
#include <cl/Queue.h>

#include <boost/compute/exception/opencl_error.hpp>

namespace cl {

Queue::Queue() : context(), device(), queue() {}

Queue::Queue(const Context& context, const Device& device)
    : context(context), device(device), queue()
{
    if (isCuda(device))
        return;
    // Boost.Compute asserts on a null device; OpenCL's own answer is used.
    if (!device.device.id())
        BOOST_THROW_EXCEPTION(boost::compute::opencl_error(CL_INVALID_DEVICE));
    queue = boost::compute::command_queue(context.context, device.device, 0);
}

// With retain set, the wrapper takes its own reference to the handle, so the caller still releases
// its own.
Queue::Queue(cl_command_queue queue, const Context& context, const Device& device)
    : context(context), device(device), queue(queue, true)
{
}

Queue::~Queue() = default;

void Queue::finish()
{
    if (queue.get())
        clFinish(queue.get());
}

} // namespace cl
