/*
 * Wraps the EquiRotate kernel, which rotates one equirectangular frame into another: the
 * constructor builds the bundled program and takes the kernel, setArgs binds eight arguments, and
 * run launches over the input's size. On a CUDA device no kernel is created.
 */
#include <cl/KernelEquiRotation.h>

#include <cl/Device.h>

#include "ProjectionKernel.h"

namespace cl {

namespace {

const char* const kSourcePath = ":/kernels/KernelEquiRotation.cl";
const char* const kKernelName = "EquiRotate";
// Equirectangular grid (the frame written) over an equirectangular source.
const char* const kGridProjection = " -D IN_PROJ_EQUI";
const char* const kSourceProjection = " -D OUT_PROJ_EQUI";

} // namespace

KernelEquiRotation::KernelEquiRotation(Context& context, BUFFER_TYPE type)
{
    if (isCuda(context.device))
        return;
    createKernel(context, detail::buildProjectionProgram(context, kSourcePath, buildOptions(context, type)),
                 kKernelName);
}

QString KernelEquiRotation::buildOptions(Context& context, BUFFER_TYPE type)
{
    return detail::projectionBuildOptions(context, kGridProjection, kSourceProjection, type);
}

KernelEquiRotation& KernelEquiRotation::setArgs(QSharedPointer<Image> src, QSharedPointer<Image> dst,
                                                int in16f, const Eigen::Matrix3d& rotation)
{
    const detail::ProjectionArguments a(*src, *dst, rotation);
    // Only the shared arguments are bound: slots 0 to 3 and 5 to 7 from ProjectionArguments and
    // in16f in slot 4.
    _setArgs<0>(a.inputImage, a.inSize, a.outputImage, a.outSize, in16f, a.rotMatRow[0], a.rotMatRow[1],
                a.rotMatRow[2]);
    return *this;
}

Event KernelEquiRotation::run(Queue& queue, WaitList const& waitList, bool sync)
{
    // The range follows the input (slot 1).
    const detail::ProjectionLaunch launch(arg<1>().value);
    // The size cached by setArgs is read, so setArgs must come first.
    return Kernel<KernelEquiRotationSignature>::run(launch.global, launch.local, queue, waitList, sync);
}

} // namespace cl
