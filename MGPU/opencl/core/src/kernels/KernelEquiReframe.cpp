/*
 * Wraps the EquiReframe kernel, which writes a flat view out of an equirectangular frame: the
 * constructor builds the bundled program and takes the kernel, setArgs binds ten arguments,
 * operator() binds them on a copy, and run launches over the output's size. On a CUDA device no
 * kernel is created.
 */
#include <cl/KernelEquiReframe.h>

#include <cl/Device.h>

#include "ProjectionKernel.h"

namespace cl {

namespace {

const char* const kSourcePath = ":/kernels/KernelEquiReframe.cl";
const char* const kKernelName = "EquiReframe";
// General-perspective grid (the flat view written) over an equirectangular
// source.
const char* const kGridProjection = " -D IN_PROJ_NIVRA";
const char* const kSourceProjection = " -D OUT_PROJ_EQUI";

} // namespace

KernelEquiReframe::KernelEquiReframe(Context& context, BUFFER_TYPE type)
{
    if (isCuda(context.device))
        return;
    createKernel(context, detail::buildProjectionProgram(context, kSourcePath, buildOptions(context, type)),
                 kKernelName);
}

QString KernelEquiReframe::buildOptions(Context& context, BUFFER_TYPE type)
{
    return detail::projectionBuildOptions(context, kGridProjection, kSourceProjection, type);
}

KernelEquiReframe& KernelEquiReframe::setArgs(QSharedPointer<Image> src, QSharedPointer<Image> dst,
                                              int in16f, const Eigen::Matrix3d& rotation, float distance,
                                              float scale)
{
    const detail::ProjectionArguments a(*src, *dst, rotation);
    // Same slots as the other projection kernels up to 7; distance and scale take 8 and 9, and
    // there is no field-of-view argument.
    _setArgs<0>(a.inputImage, a.inSize, a.outputImage, a.outSize, in16f, a.rotMatRow[0], a.rotMatRow[1],
                a.rotMatRow[2], distance, scale);
    return *this;
}

KernelEquiReframe KernelEquiReframe::operator()(QSharedPointer<Image> src, QSharedPointer<Image> dst,
                                                int in16f, const Eigen::Matrix3d& rotation, float distance,
                                                float scale) const
{
    // setArgs runs on this copy, not on the const object the call is made on; the bound copy is
    // returned by value.
    KernelEquiReframe bound(*this);
    bound.setArgs(src, dst, in16f, rotation, distance, scale);
    return bound;
}

Event KernelEquiReframe::run(Queue& queue, WaitList const& waitList, bool sync)
{
    // The range follows the output (slot 3).
    const detail::ProjectionLaunch launch(arg<3>().value);
    return Kernel<KernelEquiReframeSignature>::run(launch.global, launch.local, queue, waitList, sync);
}

} // namespace cl
