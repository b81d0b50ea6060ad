/*
 * Checks how cl::Queue, cl::Event and cl::WaitList hold their OpenCL handles, reading reference
 * counts and queue properties back from OpenCL itself. The ClQueue fixture supplies a context,
 * device and queue, and marker() hands out completed events for the wait-list checks. Queues built
 * with no handle, or for a CUDA device, hold no OpenCL queue and finish at once. Event copies and
 * assignments each add or drop one reference to a shared OpenCL event. Wait lists reach OpenCL in
 * insertion order, with empty events as null entries that OpenCL rejects.
 */
#include <vector>

#include <gtest/gtest.h>

#include <cl/Event.h>
#include <cl/Queue.h>
#include <cl/WaitList.h>

#include "OpenCLFixture.h"

namespace {

using cltest::OpenCLTest;
using cltest::openclErrorOf;
using cltest::refCount;

class ClQueue : public OpenCLTest
{
protected:
    // A complete OpenCL event of the fixture's queue.
    boost::compute::event marker()
    {
        cl_event event = nullptr;
        // With no wait list the marker covers every earlier command, and the event it returns
        // carries one reference for the caller.
        EXPECT_EQ(clEnqueueMarkerWithWaitList(queue.queue.get(), 0, nullptr, &event), CL_SUCCESS);
        clWaitForEvents(1, &event);
        // Passing false takes over that reference without retaining, so the returned wrapper
        // releases it and no event leaks.
        return boost::compute::event(event, false);
    }
};

TEST_F(ClQueue, CreatedInOrderWithoutProfilingForItsContextAndDevice)
{
    const cl_command_queue handle = queue.queue.get();
    ASSERT_NE(handle, nullptr);
    cl_context owner = nullptr;
    cl_device_id target = nullptr;
    // Every bit is set first, so a query that writes nothing cannot pass the check for 0
    // (in-order, no profiling).
    cl_command_queue_properties properties = ~cl_command_queue_properties(0);
    clGetCommandQueueInfo(handle, CL_QUEUE_CONTEXT, sizeof owner, &owner, nullptr);
    clGetCommandQueueInfo(handle, CL_QUEUE_DEVICE, sizeof target, &target, nullptr);
    clGetCommandQueueInfo(handle, CL_QUEUE_PROPERTIES, sizeof properties, &properties, nullptr);
    EXPECT_EQ(owner, context.context.get());
    EXPECT_EQ(target, device.device.id());
    EXPECT_EQ(properties, 0u);
    // A count of 1 means the fixture's wrapper holds the only reference to the queue.
    EXPECT_EQ(refCount(handle), 1u);
    EXPECT_EQ(queue.context.errorHandler, context.errorHandler);
}

// The queue's copy of the context holds one OpenCL reference of its own
// (the driver may hold more for the queue itself).
TEST_F(ClQueue, QueueKeepsItsContextAlive)
{
    cl::Queue* kept = nullptr;
    cl_context handle = nullptr;
    cl_uint withQueue = 0;
    {
        const cl::Context own(device, false);
        handle = own.context.get();
        kept = new cl::Queue(own, device);
        // Counted while `own` is still alive, so both it and the queue's copy of the context are
        // included.
        withQueue = refCount(handle);
    }
    // Leaving the scope drops only `own`'s reference; the queue's copy keeps one, so the count
    // falls by exactly one.
    EXPECT_EQ(refCount(handle), withQueue - 1);
    EXPECT_GE(refCount(handle), 1u);
    EXPECT_EQ(kept->context.context.get(), handle);
    // Enqueueing and waiting on a marker shows the queue still works after the context it was made
    // from is gone.
    cl_event marker = nullptr;
    EXPECT_EQ(clEnqueueMarkerWithWaitList(kept->queue.get(), 0, nullptr, &marker), CL_SUCCESS);
    EXPECT_EQ(clWaitForEvents(1, &marker), CL_SUCCESS);
    clReleaseEvent(marker);
    kept->finish();
    delete kept;
}

TEST_F(ClQueue, WrappingHoldsOneReferenceToTheHostQueue)
{
    cl_int error = CL_SUCCESS;
    const cl_command_queue host =
        clCreateCommandQueue(context.context.get(), device.device.id(), 0, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    {
        const cl::Queue wrapped(host, context, device);
        EXPECT_EQ(wrapped.queue.get(), host);
        // The caller's reference from clCreateCommandQueue plus the wrapper's own retain give 2.
        EXPECT_EQ(refCount(host), 2u);
    }
    // Destroying the wrapper releases only its retain; the release below drops the creator's
    // reference.
    EXPECT_EQ(refCount(host), 1u);
    clReleaseCommandQueue(host);
}

TEST(ClQueueAlone, WithoutOpenCLQueueFinishesAtOnce)
{
    cl::Queue none;
    EXPECT_EQ(none.queue.get(), nullptr);
    EXPECT_NO_THROW(none.finish());

    // A queue for the CUDA device makes no OpenCL queue, so finish() has nothing to wait for.
    cl::Queue cuda(cl::Context(cltest::cudaDevice(), false), cltest::cudaDevice());
    EXPECT_EQ(cuda.queue.get(), nullptr);
    EXPECT_NO_THROW(cuda.finish());

    const cl::Queue wrappedNull(static_cast<cl_command_queue>(nullptr), cl::Context(), cl::Device());
    EXPECT_EQ(wrappedNull.queue.get(), nullptr);
}

TEST(ClQueueAlone, OfAnOpenCLDeviceWithoutHandleIsRefused)
{
    EXPECT_EQ(openclErrorOf([] { cl::Queue(cl::Context(), cl::Device()); }), CL_INVALID_DEVICE);
}

TEST(ClEvent, EmptyEventWaitsForNothing)
{
    cl::Event empty;
    EXPECT_FALSE(empty.cudaEvent);
    EXPECT_EQ(empty.event.get(), nullptr);
    EXPECT_NO_THROW(empty.wait());
}

TEST_F(ClQueue, EventOfAQueueIsEmptyWithTheQueuesCudaFlag)
{
    cl::Event::allocator allocator;
    for (const bool a : {false, true}) {
        for (cl::Event::allocator* pointer : {static_cast<cl::Event::allocator*>(nullptr), &allocator}) {
            // Whatever the two flags and whether an allocator is given, an event made on an OpenCL
            // queue holds no handle.
            const cl::Event made(queue, a, !a, pointer);
            EXPECT_EQ(made.event.get(), nullptr);
            EXPECT_FALSE(made.cudaEvent);
        }
    }
    cl::Queue cuda(cl::Context(cltest::cudaDevice(), false), cltest::cudaDevice());
    EXPECT_TRUE(cl::Event(cuda, false, false, nullptr).cudaEvent);
}

// A user event: no command holds it, so its count is the wrappers' alone.
TEST_F(ClQueue, EventCopiesShareTheOpenCLEvent)
{
    cl_int error = CL_SUCCESS;
    const cl_event handle = clCreateUserEvent(context.context.get(), &error);
    ASSERT_EQ(error, CL_SUCCESS);
    ASSERT_EQ(clSetUserEventStatus(handle, CL_COMPLETE), CL_SUCCESS);
    // Passing false takes over the creation reference, so the count starts at 1 and later counts
    // show only the wrappers' retains.
    const boost::compute::event source(handle, false);
    ASSERT_EQ(refCount(handle), 1u);
    {
        cl::Event event(source);
        EXPECT_FALSE(event.cudaEvent);
        EXPECT_EQ(refCount(handle), 2u);
        cl::Event copy(event);
        EXPECT_EQ(copy.event.get(), handle);
        EXPECT_EQ(refCount(handle), 3u);
        cl::Event assigned;
        assigned = copy;
        EXPECT_EQ(refCount(handle), 4u);
        // Assigning an empty event releases the reference `assigned` held: 4 becomes 3.
        assigned = cl::Event();
        EXPECT_EQ(refCount(handle), 3u);
        EXPECT_NO_THROW(event.wait());
    }
    EXPECT_EQ(refCount(handle), 1u);
}

TEST_F(ClQueue, WaitingOnAFailedCommandRaises)
{
    cl_int error = CL_SUCCESS;
    const cl_event user = clCreateUserEvent(context.context.get(), &error);
    ASSERT_EQ(error, CL_SUCCESS);
    // A negative status marks the user event as failed, which wait() must report as an OpenCL
    // error.
    ASSERT_EQ(clSetUserEventStatus(user, -1), CL_SUCCESS);
    cl::Event failed{boost::compute::event(user, false)};
    EXPECT_NE(openclErrorOf([&] { failed.wait(); }), CL_SUCCESS);
}

TEST(ClWaitList, EmptyListGivesNoEvents)
{
    const cl::WaitList none;
    const boost::compute::wait_list list = none.toOpenCL();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.get_event_ptr(), nullptr);
}

TEST_F(ClQueue, EventsReachOpenCLInOrderEmptyOnesAsNull)
{
    const boost::compute::event first = marker();
    const boost::compute::event second = marker();
    // The events are added second, empty, first, so the order of the result shows insertion order
    // rather than creation order.
    cl::WaitList list{cl::Event(second)};
    list.events.push_back(cl::Event());
    list.events.push_back(cl::Event(first));

    const boost::compute::wait_list converted = list.toOpenCL();
    ASSERT_EQ(converted.size(), 3u);
    const cl_event* entries = converted.get_event_ptr();
    EXPECT_EQ(entries[0], second.get());
    EXPECT_EQ(entries[1], nullptr);
    EXPECT_EQ(entries[2], first.get());

    // A list made from an empty event holds it.
    const cl::WaitList ofEmpty{cl::Event()};
    ASSERT_EQ(ofEmpty.events.size(), 1u);
    EXPECT_EQ(ofEmpty.toOpenCL().get_event_ptr()[0], nullptr);
}

// OpenCL itself refuses a list with a null entry; the enqueue then raises.
TEST_F(ClQueue, OpenCLRefusesAWaitListWithAnEmptyEvent)
{
    const boost::compute::wait_list list = cl::WaitList(cl::Event()).toOpenCL();
    const cl_int error = clEnqueueMarkerWithWaitList(queue.queue.get(), list.size(),
                                                     list.get_event_ptr(), nullptr);
    EXPECT_EQ(error, CL_INVALID_EVENT_WAIT_LIST);
}

} // namespace
