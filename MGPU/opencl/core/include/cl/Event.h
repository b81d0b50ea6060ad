#pragma once

#include <boost/compute/event.hpp>

namespace cl {

class Queue;

// The completion of one enqueued command. An empty event (no OpenCL event)
// means "nothing to wait for" to wait(), but inside a WaitList it makes OpenCL
// refuse the enqueue (CL_INVALID_EVENT_WAIT_LIST).
class Event
{
public:
    // Only the type of an ignored constructor argument.
    struct allocator {};

    Event();
    // Empty event; the flags and the allocator are ignored.
    Event(Queue& queue, bool, bool, allocator*);
    Event(const boost::compute::event& event);
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    ~Event();

    // Blocks until the command completes; an empty event returns at once.
    void wait();

    // True when made for a queue of a CUDA device; carried, never read.
    bool cudaEvent;
    boost::compute::event event;
};

} // namespace cl
