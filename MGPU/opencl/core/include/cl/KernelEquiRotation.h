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

// Parameters of the OpenCL kernel EquiRotate, in order: input frame, its
// size (width, height, row pitch in pixels), output buffer, its size,
// half-float flag, the three rows of the rotation matrix.
typedef void KernelEquiRotationSignature(cl_mem, cl_uint4, cl_mem, cl_uint4, int, cl_float4, cl_float4,
                                         cl_float4);

// "EquiRotate" of ":/kernels/KernelEquiRotation.cl": an equirectangular
// frame turned by a rotation, written as an equirectangular frame of the
// same size. The program is built once, at construction; then, per frame,
// setArgs and run on one thread.
//
// The launch covers the INPUT's size: the output must be at least as large
// (the kernel writes nothing beyond a smaller one, but leaves its lower and
// right parts unwritten).
class KernelEquiRotation : public Kernel<KernelEquiRotationSignature>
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
    KernelEquiRotation(Context& context, BUFFER_TYPE type);

    // The option string the constructor builds with. Asks the context's
    // default image kind, which the library then remembers.
    static QString buildOptions(Context& context, BUFFER_TYPE type);

    // Binds every argument: the input (buffer for the buffer kinds, image
    // object otherwise), the sizes, the output's buffer, the half-float
    // flag (nonzero: both frames hold half floats) and the matrix rows,
    // each element rounded to float, with 0 as fourth value. Only the OpenCL
    // handles are kept: the caller keeps the images alive while a launch
    // that uses them may run.
    KernelEquiRotation& setArgs(QSharedPointer<Image> src, QSharedPointer<Image> dst, int in16f,
                                const Eigen::Matrix3d& rotation);

    // One launch over the input size cached by the last setArgs; returns
    // without waiting. With sync the returned event carries no OpenCL event.
    Event run(Queue& queue, WaitList const& waitList, bool sync);
};

} // namespace cl
