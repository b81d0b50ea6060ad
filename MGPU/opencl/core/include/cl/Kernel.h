#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include <QList>
#include <QSharedPointer>

#include <boost/compute/exception/opencl_error.hpp>
#include <boost/compute/kernel.hpp>
#include <boost/function_types/function_arity.hpp>
#include <boost/function_types/parameter_types.hpp>
#include <boost/mpl/at.hpp>
#include <boost/mpl/placeholders.hpp>
#include <boost/type_traits/add_reference.hpp>

#include <cl/Context.h>
#include <cl/Event.h>
#include <cl/Image.h>
#include <cl/Program.h>
#include <cl/Queue.h>
#include <cl/WaitList.h>

namespace cl {

// The slot of kernel argument I: the value last bound to it and the slot's
// own (retained) handle of the OpenCL kernel.
template<typename T, int I>
class Arg
{
public:
    Arg() : value(), size(0) {}

    // Caches the value, then sends it to OpenCL when the slot has a kernel.
    // An index beyond the kernel's parameters is refused with
    // CL_INVALID_ARG_INDEX before Boost.Compute could assert on it.
    void bind(const T& v)
    {
        value = v;
        size = static_cast<std::int32_t>(sizeof(T));
        if (!kernel.get())
            return;
        if (static_cast<cl_uint>(I) >= kernel.arity())
            BOOST_THROW_EXCEPTION(boost::compute::opencl_error(CL_INVALID_ARG_INDEX));
        kernel.set_arg(I, sizeof(T), &value);
    }

    T value;
    std::int32_t size;
    boost::compute::kernel kernel;
};

// Slots I .. I + N - 1 of the parameter-type sequence S (types by reference).
// Slot I is the first base, the rest follow, so the slots are destroyed from
// the highest index down.
template<typename S, int I, int N>
class Arguments
    : public Arg<typename std::remove_reference<typename boost::mpl::at_c<S, I>::type>::type, I>,
      public Arguments<S, I + 1, N - 1>
{
protected:
    typedef Arg<typename std::remove_reference<typename boost::mpl::at_c<S, I>::type>::type, I> Slot;

    // Hands the kernel to the slots in index order (releasing their old one).
    void setSlotKernels(const boost::compute::kernel& k)
    {
        Slot::kernel = k;
        Arguments<S, I + 1, N - 1>::setSlotKernels(k);
    }
};

template<typename S, int I>
class Arguments<S, I, 0>
{
protected:
    void setSlotKernels(const boost::compute::kernel&) {}
};

namespace detail {

template<typename Sig>
struct KernelSignature
{
    typedef typename boost::function_types::parameter_types<
        Sig, boost::add_reference<boost::mpl::_1> >::type parameters;
    static constexpr int arity = boost::function_types::function_arity<Sig>::value;
};

// Every launch starts at the origin of the range.
inline constexpr std::size_t kGlobalOffset[2] = {0, 0};

} // namespace detail

// An OpenCL kernel of the signature Sig = void(P0, P1, ...), with one typed
// slot per parameter caching the last bound value. Copies share the OpenCL
// kernel, and so its bound arguments; only the cached values are per copy.
template<typename Sig>
class Kernel
    : public Arguments<typename detail::KernelSignature<Sig>::parameters, 0,
                       detail::KernelSignature<Sig>::arity>
{
    typedef Arguments<typename detail::KernelSignature<Sig>::parameters, 0,
                      detail::KernelSignature<Sig>::arity>
        Slots;

public:
    typedef typename detail::KernelSignature<Sig>::parameters parameter_types;
    static constexpr int arity = detail::KernelSignature<Sig>::arity;

    template<int I>
    struct slot
    {
        static_assert(I >= 0 && I < arity, "no such kernel argument");
        typedef typename std::remove_reference<
            typename boost::mpl::at_c<parameter_types, I>::type>::type value_type;
        typedef Arg<value_type, I> type;
    };

    Kernel() {}
    Kernel(const Kernel&) = default;
    Kernel& operator=(const Kernel&) = default;
    virtual ~Kernel() {}

    // Keeps the program and creates the named kernel from it (nothing is
    // created in a CUDA context). On failure the previous kernel stays.
    template<typename Name>
    void createKernel(Context& context, QSharedPointer<Program> prog, Name name)
    {
        program = prog;
        if (isCuda(context.device))
            return;
        if (!prog)
            BOOST_THROW_EXCEPTION(boost::compute::opencl_error(CL_INVALID_PROGRAM));
        boost::compute::kernel created(prog->program, std::string(name));
        kernel = created;
        Slots::setSlotKernels(created);
    }

    template<int I>
    typename slot<I>::type& arg()
    {
        return *this;
    }

    template<int I>
    const typename slot<I>::type& arg() const
    {
        return *this;
    }

    // Binds argument I, then I + 1 from the next value, and so on. A failure
    // stops the chain with the earlier arguments bound.
    template<int I>
    void _setArgs()
    {
    }

    template<int I, typename T0, typename... Ts>
    void _setArgs(const T0& v0, const Ts&... rest)
    {
        static_assert(I + 1 + static_cast<int>(sizeof...(Ts)) <= arity, "too many kernel arguments");
        arg<I>().bind(v0);
        _setArgs<I + 1>(rest...);
    }

    // Enqueues one 2-D launch at offset (0, 0) without waiting for it. Misuses
    // that Boost.Compute would assert on (no command queue, kernel and queue of
    // different contexts) are refused as opencl_error before the enqueue.
    // With sync the launch event is dropped and the event of the registered
    // outputs' re-synchronisation is returned.
    Event run(const std::size_t globalSize[2], const std::size_t localSize[2], Queue& queue,
              WaitList const& waitList, bool sync)
    {
        const boost::compute::wait_list events = waitList.toOpenCL();
        if (!queue.queue.get())
            BOOST_THROW_EXCEPTION(boost::compute::opencl_error(CL_INVALID_COMMAND_QUEUE));
        const cl_context kernelContext = kernel.template get_info<cl_context>(CL_KERNEL_CONTEXT);
        const cl_context queueContext = queue.queue.template get_info<cl_context>(CL_QUEUE_CONTEXT);
        if (kernelContext != queueContext)
            BOOST_THROW_EXCEPTION(boost::compute::opencl_error(CL_INVALID_CONTEXT));
        refuseEmptyEvents(events);

        Event launched(queue.queue.enqueue_nd_range_kernel(kernel, 2, detail::kGlobalOffset,
                                                            globalSize, localSize, events));
        if (!sync)
            return launched;
        launched = Event();
        return syncRegisteredOuputs(queue);
    }

    // Chains sync_image over imageOutputs, then sync_buffer over
    // bufferOutputs, each given the event of the one before.
    Event syncRegisteredOuputs(Queue& queue)
    {
        Event event;
        for (const QSharedPointer<Image>& image : qAsConst(imageOutputs))
            event = image->sync_image(queue, event);
        for (const QSharedPointer<Image>& image : qAsConst(bufferOutputs))
            event = image->sync_buffer(queue, event);
        return event;
    }

    QSharedPointer<Program> program;
    boost::compute::kernel kernel;
    QList<QSharedPointer<Image> > imageOutputs;
    QList<QSharedPointer<Image> > bufferOutputs;
};

// Runs a bound copy of a kernel wrapper on construction, synchronised, with
// an empty wait list, and keeps the event.
template<typename T>
class KernelRunner
{
public:
    KernelRunner(const T& k, Queue& q) : event(), kernel(k), queue(&q)
    {
        event = kernel.run(q, WaitList(), true);
    }

    Event event;
    T kernel;
    Queue* queue;
};

} // namespace cl
