#pragma once

#include <list>

#include <boost/compute/utility/wait_list.hpp>

#include <cl/Event.h>

namespace cl {

// Events an enqueue waits for, in the order they were added.
class WaitList
{
public:
    WaitList();
    // Holds a copy of the event, also when it is empty.
    WaitList(const Event& event);
    ~WaitList();

    // The OpenCL event list of an enqueue: every event in order, empty ones as
    // null entries (which OpenCL refuses); no events gives count 0 and no list.
    boost::compute::wait_list toOpenCL() const;

    std::list<Event> events;
};

// Raises boost::compute::opencl_error(CL_INVALID_EVENT_WAIT_LIST) when the
// list holds a null entry. OpenCL specifies that refusal for every enqueue,
// but not every driver makes it (PoCL 3.1 accepts a null entry for a kernel
// launch), so the library's enqueues check before they call OpenCL.
void refuseEmptyEvents(const boost::compute::wait_list& events);

} // namespace cl
