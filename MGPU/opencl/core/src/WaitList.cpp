/*
 * Converts the library's events into a Boost.Compute wait list and rejects lists that hold events
 * without a handle.
 */
#include <cl/WaitList.h>

#include <boost/compute/exception/opencl_error.hpp>

namespace cl {

WaitList::WaitList() = default;

WaitList::WaitList(const Event& event) : events(1, event) {}

WaitList::~WaitList() = default;

boost::compute::wait_list WaitList::toOpenCL() const
{
    boost::compute::wait_list list;
    if (events.empty())
        return list;
    list.reserve(events.size());
    // Null events are inserted as they are; refuseEmptyEvents is the check for them.
    for (const Event& event : events)
        list.insert(event.event);
    return list;
}

void refuseEmptyEvents(const boost::compute::wait_list& events)
{
    // The first null event throws CL_INVALID_EVENT_WAIT_LIST; an empty list passes.
    for (const boost::compute::event& event : events)
        if (!event.get())
            BOOST_THROW_EXCEPTION(boost::compute::opencl_error(CL_INVALID_EVENT_WAIT_LIST));
}

} // namespace cl
