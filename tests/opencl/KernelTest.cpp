/*
 * Tests the cl::Kernel wrapper through a four-parameter fill kernel, checking argument slots that
 * cache each value and bind it to the OpenCL kernel, the references the object and its slots hold,
 * launch geometry, misuse reported as OpenCL errors, wait lists, and the chained synchronisation
 * of registered outputs. The ClKernel fixture supplies sentinel-filled float4 buffers, blocking
 * read-backs and raw marker events. Judging by the assertions, Fill adds x to colour component 0,
 * y to component 1 and the tag to component 2. Arguments are set before run; an asynchronous run
 * returns the launch event, and a synchronised one returns the last output's event.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cl/Kernel.h>

#include "FillKernel.h"
#include "OpenCLFixture.h"

namespace {

using cltest::builtProgram;
using cltest::FillKernel;
using cltest::float4;
using cltest::OpenCLTest;
using cltest::openclErrorOf;
using cltest::refCount;
using cltest::uint4;

// Every buffer starts with this value in each component, so any component still holding it after a
// run was never written; all values the tests expect to be written are non-negative, so none can
// equal it.
const float kSentinel = -7.0f;

class ClKernel : public OpenCLTest
{
protected:
    // A grid of float4 pixels, every component the sentinel.
    boost::compute::buffer grid(std::size_t pixels)
    {
        // CL_MEM_COPY_HOST_PTR copies the vector when the buffer is created, so the local vector
        // may go out of scope.
        std::vector<float> values(pixels * 4, kSentinel);
        return boost::compute::buffer(context.context, values.size() * sizeof(float),
                                      CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, values.data());
    }

    std::vector<float> read(const boost::compute::buffer& buffer)
    {
        // Element count is the buffer's byte size over sizeof(float).
        std::vector<float> values(buffer.size() / sizeof(float));
        // Boost.Compute's read is blocking, and on the fixture's in-order queue it follows earlier
        // kernel runs, so callers may read straight after run without waiting on its event.
        queue.queue.enqueue_read_buffer(buffer, 0, buffer.size(), values.data());
        return values;
    }

    cl_event marker()
    {
        cl_event event = nullptr;
        // A marker with no wait list completes once all earlier commands on the queue have; the
        // caller owns the returned reference.
        EXPECT_EQ(clEnqueueMarkerWithWaitList(queue.queue.get(), 0, nullptr, &event), CL_SUCCESS);
        return event;
    }
};

// A default-constructed kernel has no context: every cached value and size is zero, and no kernel,
// program or output is held.
TEST(ClKernelSlots, StartEmpty)
{
    const FillKernel kernel;
    EXPECT_EQ(kernel.arg<0>().value, nullptr);
    EXPECT_EQ(kernel.arg<1>().value.s[0], 0u);
    EXPECT_EQ(kernel.arg<2>().value.s[3], 0.0f);
    EXPECT_EQ(kernel.arg<3>().value, 0);
    EXPECT_EQ(kernel.arg<0>().size, 0);
    EXPECT_EQ(kernel.arg<3>().size, 0);
    EXPECT_EQ(kernel.arg<0>().kernel.get(), nullptr);
    EXPECT_EQ(kernel.kernel.get(), nullptr);
    EXPECT_FALSE(kernel.program);
    EXPECT_TRUE(kernel.imageOutputs.isEmpty());
    EXPECT_TRUE(kernel.bufferOutputs.isEmpty());
    EXPECT_EQ(FillKernel::arity, 4);
}

TEST(ClKernelSlots, BindingWithoutKernelOnlyCaches)
{
    FillKernel kernel;
    int anything = 0;
    // The pointer to a local int is only cached; with no kernel it is never handed to OpenCL.
    kernel.setArgs(reinterpret_cast<cl_mem>(&anything), uint4(1, 2, 3), float4(1, 2, 3, 4), 9);
    EXPECT_EQ(kernel.arg<0>().value, reinterpret_cast<cl_mem>(&anything));
    EXPECT_EQ(kernel.arg<1>().value.s[2], 3u);
    EXPECT_EQ(kernel.arg<2>().value.s[3], 4.0f);
    EXPECT_EQ(kernel.arg<3>().value, 9);
    // The slot sizes are those of the parameter types.
    EXPECT_EQ(kernel.arg<0>().size, 8);
    // A cl_uint4 is four 4-byte components, 16 bytes.
    EXPECT_EQ(kernel.arg<1>().size, 16);
    EXPECT_EQ(kernel.arg<2>().size, 16);
    EXPECT_EQ(kernel.arg<3>().size, 4);
}

// The object and each slot hold the kernel: N + 1 references per object.
TEST_F(ClKernel, EverySlotHoldsTheKernel)
{
    // Allocated on the heap so the original can be deleted while the copy lives.
    FillKernel* kernel = new FillKernel(context, "Fill");
    const cl_kernel handle = kernel->kernel.get();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(kernel->arg<0>().kernel.get(), handle);
    EXPECT_EQ(kernel->arg<3>().kernel.get(), handle);
    // Four slots plus the object itself: 5 references.
    EXPECT_EQ(refCount(handle), cl_uint(FillKernel::arity + 1));
    EXPECT_EQ(kernel->kernel.name(), "Fill");

    FillKernel copy(*kernel);
    // The copy adds its own 5, giving 10.
    EXPECT_EQ(refCount(handle), cl_uint(2 * (FillKernel::arity + 1)));
    EXPECT_EQ(copy.program, kernel->program);
    delete kernel;
    EXPECT_EQ(refCount(handle), cl_uint(FillKernel::arity + 1));

    // The copy still runs.
    boost::compute::buffer out = grid(4);
    // The copy's slots still hold the kernel, so binding and running through it works after the
    // original is gone.
    copy.setArgs(out.get(), uint4(4, 1, 4), float4(1, 1, 1, 1), 0);
    copy.run(queue, cl::WaitList(), false).wait();
    EXPECT_EQ(read(out)[0], 1.0f);
}

// Work items beyond the grid (the range is rounded up to 128) and the row
// padding stay untouched; rows follow the pitch in slot 1.
TEST_F(ClKernel, LaunchFillsExactlyTheGrid)
{
    FillKernel kernel(context, "Fill");
    // Width 130 rounds the range up to 256 work items, leaving 126 surplus items per row; pitch
    // 140 leaves 10 padding pixels per row.
    const cl_uint width = 130, height = 3, pitch = 140;
    boost::compute::buffer out = grid(pitch * height);
    const cl::Event event = kernel.setArgs(out.get(), uint4(width, height, pitch), float4(0.5f, 0, 0, 1), 7)
                                .run(queue, cl::WaitList(), false);
    // An asynchronous run hands back the launch event, never an empty one.
    ASSERT_NE(event.event.get(), nullptr);
    const std::vector<float> values = read(out);
    for (cl_uint y = 0; y < height; ++y) {
        for (cl_uint x = 0; x < pitch; ++x) {
            const float* p = &values[(y * pitch + x) * 4];
            if (x < width) {
                // Component 0 is the colour plus the column, e.g. 129.5 at x = 129.
                ASSERT_EQ(p[0], 0.5f + x) << x << "," << y;
                ASSERT_EQ(p[1], float(y));
                // The tag, 7, lands in component 2.
                ASSERT_EQ(p[2], 7.0f);
                ASSERT_EQ(p[3], 1.0f);
            } else {
                ASSERT_EQ(p[0], kSentinel) << x << "," << y;
            }
        }
    }
}

TEST_F(ClKernel, LaunchIsTwoDimensionalAtTheOrigin)
{
    // A one-parameter signature around a test kernel that reports its launch geometry into the
    // buffer.
    cl::Kernel<void(cl_mem)> info;
    info.createKernel(context, builtProgram(context, ":/testkernels/LaunchInfo.cl"), "LaunchInfo");
    boost::compute::buffer out(context.context, 7 * sizeof(cl_uint));
    // Bound once; every run below reuses the binding.
    info._setArgs<0>(out.get());

    struct Case
    {
        std::size_t global[2], local[2];
    };
    // 1920 is 15 groups of 128, so each case's global size divides evenly by its local size.
    const Case cases[] = {{{256, 3}, {128, 1}}, {{128, 1}, {128, 1}}, {{1920, 1080}, {128, 1}}};
    for (const Case& c : cases) {
        info.run(c.global, c.local, queue, cl::WaitList(), false);
        std::vector<cl_uint> values(7);
        queue.queue.enqueue_read_buffer(out, 0, values.size() * sizeof(cl_uint), values.data());
        // Expected: two dimensions, the given global and local sizes, and zero offsets in both
        // dimensions.
        EXPECT_EQ(values, (std::vector<cl_uint>{2, cl_uint(c.global[0]), cl_uint(c.global[1]),
                                                cl_uint(c.local[0]), cl_uint(c.local[1]), 0, 0}));
    }
}

// A signature with more parameters than the OpenCL kernel: the extra slot is
// refused as an exception (never an assertion), after caching its value.
TEST_F(ClKernel, ArgumentIndexBeyondTheKernelIsRefused)
{
    // Five slots against Fill's four parameters, so slot 4 has no OpenCL counterpart.
    cl::Kernel<void(cl_mem, cl_uint4, cl_float4, int, float)> tooLong;
    tooLong.createKernel(context, builtProgram(context, ":/testkernels/Fill.cl"), "Fill");

    EXPECT_EQ(openclErrorOf([&] { tooLong.arg<4>().bind(2.5f); }), CL_INVALID_ARG_INDEX);
    // The refused value is still cached, with the size of a float.
    EXPECT_EQ(tooLong.arg<4>().value, 2.5f);
    EXPECT_EQ(tooLong.arg<4>().size, 4);

    // The chain stops at the refused argument with the earlier ones bound.
    boost::compute::buffer out = grid(2);
    EXPECT_EQ(openclErrorOf([&] {
                  // Slots are bound in order from 0, so slots 0 to 3 are bound before slot 4
                  // throws.
                  tooLong._setArgs<0>(out.get(), uint4(2, 1, 2), float4(3, 0, 0, 0), 0, 1.0f);
              }),
              CL_INVALID_ARG_INDEX);
    const std::size_t global[2] = {2, 1}, local[2] = {1, 1};
    tooLong.run(global, local, queue, cl::WaitList(), false);
    // Index 4 is pixel 1, component 0: colour 3 plus column 1 gives 4, proving the first four
    // arguments reached the kernel.
    EXPECT_EQ(read(out)[4], 4.0f);
}

// Misuses Boost.Compute would assert on are reported as OpenCL errors, and
// nothing is enqueued.
TEST_F(ClKernel, RunMisusesAreRefused)
{
    FillKernel kernel(context, "Fill");
    boost::compute::buffer out = grid(4);
    kernel.setArgs(out.get(), uint4(4, 1, 4), float4(1, 1, 1, 1), 0);

    // A default-constructed queue wraps no OpenCL queue.
    cl::Queue none;
    EXPECT_EQ(openclErrorOf([&] { kernel.run(none, cl::WaitList(), false); }), CL_INVALID_COMMAND_QUEUE);

    // A second context on the same device; the kernel belongs to the fixture's context.
    const cl::Context other(device, false);
    cl::Queue foreign(other, device);
    EXPECT_EQ(openclErrorOf([&] { kernel.run(foreign, cl::WaitList(), false); }), CL_INVALID_CONTEXT);

    FillKernel neverCreated;
    EXPECT_EQ(openclErrorOf([&] { neverCreated.run(queue, cl::WaitList(), false); }), CL_INVALID_KERNEL);

    queue.finish();
    // After finish, the sentinel shows none of the three refused runs was enqueued.
    EXPECT_EQ(read(out)[0], kSentinel);
}

TEST_F(ClKernel, RunHonoursItsWaitList)
{
    FillKernel kernel(context, "Fill");
    boost::compute::buffer out = grid(4);
    kernel.setArgs(out.get(), uint4(4, 1, 4), float4(2, 2, 2, 2), 0);

    // A wait list holding an empty event is refused, not skipped.
    EXPECT_EQ(openclErrorOf([&] { kernel.run(queue, cl::WaitList(cl::Event()), false); }),
              CL_INVALID_EVENT_WAIT_LIST);

    // The false flag hands the marker's reference to the wrapper instead of retaining it again.
    cl::WaitList list{cl::Event(boost::compute::event(marker(), false))};
    list.events.push_back(cl::Event(boost::compute::event(marker(), false)));
    cl::Event done = kernel.run(queue, list, false);
    done.wait();
    EXPECT_EQ(read(out)[0], 2.0f);
}

// A synchronised run hands back the (empty) event of the registered outputs;
// the results are read back on the same in-order queue.
TEST_F(ClKernel, SyncRunReturnsAnEmptyEvent)
{
    FillKernel kernel(context, "Fill");
    boost::compute::buffer out = grid(4);
    cl::Event event = kernel.setArgs(out.get(), uint4(4, 1, 4), float4(3, 3, 3, 3), 0).run(queue, cl::WaitList(), true);
    // With no registered outputs there is nothing to synchronise, so the event is empty, and
    // waiting on it does not throw.
    EXPECT_EQ(event.event.get(), nullptr);
    EXPECT_NO_THROW(event.wait());
    EXPECT_EQ(read(out)[0], 3.0f);
}

// Copies share the OpenCL kernel: binding through a copy rebinds the
// original on the OpenCL side while its cached values stay its own.
TEST_F(ClKernel, CopiesShareBoundArguments)
{
    FillKernel original(context, "Fill");
    boost::compute::buffer first = grid(4);
    boost::compute::buffer second = grid(4);
    original.setArgs(first.get(), uint4(4, 1, 4), float4(1, 1, 1, 1), 1);

    FillKernel copy(original);
    // Rebinds the shared OpenCL kernel to the second buffer, colour 5 and tag 2; only the copy's
    // cache changes.
    copy.setArgs(second.get(), uint4(4, 1, 4), float4(5, 5, 5, 5), 2);
    EXPECT_EQ(original.arg<0>().value, first.get());
    EXPECT_EQ(original.arg<3>().value, 1);

    original.run(queue, cl::WaitList(), false).wait();
    // Running the original uses the copy's binding, so the first buffer stays untouched and the
    // second receives 5 + 2 in component 2.
    EXPECT_EQ(read(first)[0], kSentinel);
    EXPECT_EQ(read(second)[2], 7.0f);  // 5 + tag 2
}

TEST_F(ClKernel, UnknownKernelNameLeavesTheSlotsEmpty)
{
    FillKernel kernel;
    const QSharedPointer<cl::Program> program = builtProgram(context, ":/testkernels/Fill.cl");
    EXPECT_EQ(openclErrorOf([&] { kernel.createKernel(context, program, "Missing"); }), CL_INVALID_KERNEL_NAME);
    // The program is kept even though kernel creation failed.
    EXPECT_EQ(kernel.program, program);
    EXPECT_EQ(kernel.kernel.get(), nullptr);
    EXPECT_EQ(kernel.arg<2>().kernel.get(), nullptr);
    // With no kernel, setArgs only caches, as on a default-constructed object.
    EXPECT_NO_THROW(kernel.setArgs(nullptr, uint4(1, 1, 1), float4(0, 0, 0, 0), 3));
    EXPECT_EQ(kernel.arg<3>().value, 3);

    EXPECT_EQ(openclErrorOf([&] { kernel.createKernel(context, QSharedPointer<cl::Program>(), "Fill"); }),
              CL_INVALID_PROGRAM);
}

TEST(ClKernelInCudaContext, CreatesNothingAndCannotRun)
{
    cl::Context cuda(cltest::cudaDevice(), false);
    cl::Queue queue(cuda, cltest::cudaDevice());
    FillKernel kernel;
    // A program made from an empty binary in a CUDA context.
    const QSharedPointer<cl::Program> program = cl::createProgramFromBinary(QByteArray(), cuda);
    // Kernel creation yields no kernel here and does not throw.
    kernel.createKernel(cuda, program, "Fill");
    EXPECT_EQ(kernel.program, program);
    EXPECT_EQ(kernel.kernel.get(), nullptr);
    EXPECT_NO_THROW(kernel.setArgs(nullptr, uint4(8, 8, 8), float4(0, 0, 0, 0), 1));
    EXPECT_EQ(kernel.arg<1>().value.s[0], 8u);
    EXPECT_EQ(openclErrorOf([&] { kernel.run(queue, cl::WaitList(), false); }), CL_INVALID_COMMAND_QUEUE);
}

TEST_F(ClKernel, RunnerRunsABoundCopyAtOnce)
{
    FillKernel kernel(context, "Fill");
    boost::compute::buffer out = grid(4);
    kernel.setArgs(out.get(), uint4(4, 1, 4), float4(6, 6, 6, 6), 0);
    {
        // The runner keeps a copy sharing the kernel handle and a pointer to the queue.
        const cl::KernelRunner<FillKernel> runner(kernel, queue);
        EXPECT_EQ(runner.event.event.get(), nullptr);
        EXPECT_EQ(runner.queue, &queue);
        EXPECT_EQ(runner.kernel.kernel.get(), kernel.kernel.get());
    }
    // The blocking read after the runner's scope sees the fill.
    EXPECT_EQ(read(out)[0], 6.0f);
}

// An image that records the synchronisations asked of it.
class RecordingImage : public cl::Image
{
public:
    // The log is held by reference and must outlive the image.
    RecordingImage(std::vector<std::pair<std::string, cl_event> >& log, std::string name,
                   cl_command_queue queue)
        : m_log(log), m_name(std::move(name)), m_queue(queue)
    {
        // type is set to BUFFER; the get_* overrides return null handles.
        type = BUFFER;
    }
    cl_mem get_buffer() const override { return nullptr; }
    cl_mem get_image() const override { return nullptr; }
    cl::Event sync_image(cl::Queue&, cl::Event const& event) override { return record("image " + m_name, event); }
    cl::Event sync_buffer(cl::Queue&, cl::Event const& event) override { return record("buffer " + m_name, event); }

private:
    // Logs the name with the event it was given, then returns a fresh marker so the next
    // synchronisation's input can be matched against it.
    cl::Event record(const std::string& what, const cl::Event& given)
    {
        m_log.emplace_back(what, given.event.get());
        cl_event next = nullptr;
        clEnqueueMarkerWithWaitList(m_queue, 0, nullptr, &next);
        // Raw handles kept only for comparison; the returned Event owns the reference.
        m_returned.push_back(next);
        return cl::Event(boost::compute::event(next, false));
    }

public:
    std::vector<std::pair<std::string, cl_event> >& m_log;
    std::string m_name;
    cl_command_queue m_queue;
    std::vector<cl_event> m_returned;
};

// Each re-synchronisation is handed the event of the one before: image
// objects first, then buffers, in list order.
TEST_F(ClKernel, RegisteredOutputsAreSynchronisedInOrder)
{
    FillKernel kernel(context, "Fill");
    std::vector<std::pair<std::string, cl_event> > log;
    QSharedPointer<RecordingImage> a(new RecordingImage(log, "a", queue.queue.get()));
    QSharedPointer<RecordingImage> b(new RecordingImage(log, "b", queue.queue.get()));
    QSharedPointer<RecordingImage> c(new RecordingImage(log, "c", queue.queue.get()));
    // Two image-object outputs and one buffer output, so the expected order is a, b, then c.
    kernel.imageOutputs << a << b;
    kernel.bufferOutputs << c;
    boost::compute::buffer out = grid(4);
    const cl::Event last = kernel.setArgs(out.get(), uint4(4, 1, 4), float4(0, 0, 0, 0), 0).run(queue, cl::WaitList(), true);

    ASSERT_EQ(log.size(), 3u);
    // The first synchronisation is handed an empty event.
    EXPECT_EQ(log[0], std::make_pair(std::string("image a"), cl_event(nullptr)));
    EXPECT_EQ(log[1], std::make_pair(std::string("image b"), a->m_returned.at(0)));
    EXPECT_EQ(log[2], std::make_pair(std::string("buffer c"), b->m_returned.at(0)));
    // The run returns the last synchronisation's event.
    EXPECT_EQ(last.event.get(), c->m_returned.at(0));
    // Lets the markers finish before the images and log go away.
    queue.finish();
}

} // namespace
