#pragma once

#include <Eigen/Core>

#include <QSharedPointer>
#include <QString>

#include <cl/Context.h>
#include <cl/Event.h>
#include <cl/Image.h>
#include <cl/Kernel.h>
#include <cl/Queue.h>
#include <cl/WaitList.h>

namespace cl {

// Parameters of the OpenCL kernel EquiReframe: those of EquiRotate, then the
// general-perspective distance and scale.
typedef void KernelEquiReframeSignature(cl_mem, cl_uint4, cl_mem, cl_uint4, int, cl_float4, cl_float4,
                                        cl_float4, float, float);

// "EquiReframe" of ":/kernels/KernelEquiReframe.cl": a flat general-
// perspective view cut out of an equirectangular frame. The program is
// built once, at construction; then, per frame, setArgs (or operator()) and
// run on one thread. Copies share the OpenCL kernel and so its bound
// arguments; only the cached values (and so the launch range) are per copy.
class KernelEquiReframe : public Kernel<KernelEquiReframeSignature>
{
public:
    // Pixel format of both frames.
    enum BUFFER_TYPE
    {
        BUFFER_4F32 = 0,  // four floats, or four half floats with the half-float flag
        BUFFER_4U8 = 1    // four 8-bit channels; any other value builds as BUFFER_4F32
    };

    // Builds the program with buildOptions and creates the kernel; in a
    // CUDA context nothing is built. Build and kernel-creation failures
    // raise boost::compute::opencl_error.
    KernelEquiReframe(Context& context, BUFFER_TYPE type);
    KernelEquiReframe(const KernelEquiReframe&) = default;

    // The option string the constructor builds with. Asks the context's
    // default image kind, which the library then remembers.
    static QString buildOptions(Context& context, BUFFER_TYPE type);

    // Binds every argument: as KernelEquiRotation::setArgs, then the
    // projection's distance and scale.
    KernelEquiReframe& setArgs(QSharedPointer<Image> src, QSharedPointer<Image> dst, int in16f,
                               const Eigen::Matrix3d& rotation, float distance, float scale);

    // A copy bound with setArgs. The OpenCL kernel is shared, so this
    // wrapper is bound too on the OpenCL side, while its own cached values
    // (and so its launch range) stay as they were.
    KernelEquiReframe operator()(QSharedPointer<Image> src, QSharedPointer<Image> dst, int in16f,
                                 const Eigen::Matrix3d& rotation, float distance, float scale) const;

    // One launch over the output size cached by the last setArgs; returns
    // without waiting. With sync the returned event carries no OpenCL event.
    Event run(Queue& queue, WaitList const& waitList, bool sync);
};

} // namespace cl
