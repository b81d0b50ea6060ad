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

// Parameters of the OpenCL kernel Equi2DMapping: those of EquiRotate, then
// distance and scale (passed on, not read by its projections) and fov, the
// rectilinear half-angle as a fraction of pi/2.
typedef void KernelEqui2DMappingSignature(cl_mem, cl_uint4, cl_mem, cl_uint4, int, cl_float4, cl_float4,
                                          cl_float4, float, float, float);

// "Equi2DMapping" of ":/kernels/KernelEqui2DMapping.cl": a flat picture (the
// input) placed into an equirectangular frame (the output) through a
// rectilinear view; the rest of the frame is transparent. The program is
// built once, at construction; then, per frame, setArgs and run on one
// thread.
class KernelEqui2DMapping : public Kernel<KernelEqui2DMappingSignature>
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
    KernelEqui2DMapping(Context& context, BUFFER_TYPE type);

    // The option string the constructor builds with. Asks the context's
    // default image kind, which the library then remembers.
    static QString buildOptions(Context& context, BUFFER_TYPE type);

    // Binds every argument: as KernelEquiRotation::setArgs, then distance,
    // scale and fov.
    KernelEqui2DMapping& setArgs(QSharedPointer<Image> src, QSharedPointer<Image> dst, int in16f,
                                 const Eigen::Matrix3d& rotation, float distance, float scale, float fov);

    // One launch over the output size cached by the last setArgs; returns
    // without waiting. With sync the returned event carries no OpenCL event.
    Event run(Queue& queue, WaitList const& waitList, bool sync);
};

} // namespace cl
