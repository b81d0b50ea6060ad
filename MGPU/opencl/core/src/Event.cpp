/*
 * Wraps an optional OpenCL event: wait() returns at once on an empty one, and an event built from
 * a queue starts empty.
 */
#include <cl/Event.h>

#include <cl/Queue.h>

namespace cl {

Event::Event() : cudaEvent(false), event() {}

Event::Event(Queue& queue, bool, bool, allocator*) : cudaEvent(isCuda(queue.context.device)), event() {}

Event::Event(const boost::compute::event& event) : cudaEvent(false), event(event) {}

Event::~Event() = default;

void Event::wait()
{
    if (!event.get())
        return;
    event.wait();
}

} // namespace cl
