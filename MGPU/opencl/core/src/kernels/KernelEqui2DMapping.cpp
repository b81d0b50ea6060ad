/*
 * Wraps the Equi2DMapping kernel: the constructor builds the bundled source with the shared
 * projection options and takes the kernel from it, setArgs binds its eleven arguments, and run
 * launches over the output's size. On a CUDA device no kernel is created.
 */
#include <cl/KernelEqui2DMapping.h>

#include <cl/Device.h>

#include "ProjectionKernel.h"

namespace cl {

namespace {

const char* const kSourcePath = ":/kernels/KernelEqui2DMapping.cl";
const char* const kKernelName = "Equi2DMapping";
// Equirectangular grid (the frame written) over a rectilinear source (the
// flat picture).
const char* const kGridProjection = " -D IN_PROJ_EQUI";
const char* const kSourceProjection = " -D OUT_PROJ_PLANAR";

} // namespace

KernelEqui2DMapping::KernelEqui2DMapping(Context& context, BUFFER_TYPE type)
{
    if (isCuda(context.device))
        return;
    createKernel(context, detail::buildProjectionProgram(context, kSourcePath, buildOptions(context, type)),
                 kKernelName);
}

QString KernelEqui2DMapping::buildOptions(Context& context, BUFFER_TYPE type)
{
    return detail::projectionBuildOptions(context, kGridProjection, kSourceProjection, type);
}

KernelEqui2DMapping& KernelEqui2DMapping::setArgs(QSharedPointer<Image> src, QSharedPointer<Image> dst,
                                                  int in16f, const Eigen::Matrix3d& rotation, float distance,
                                                  float scale, float fov)
{
    const detail::ProjectionArguments a(*src, *dst, rotation);
    // Slots 0 to 3 and 5 to 7 come from ProjectionArguments, in16f takes slot 4, and distance,
    // scale and fov take slots 8 to 10.
    _setArgs<0>(a.inputImage, a.inSize, a.outputImage, a.outSize, in16f, a.rotMatRow[0], a.rotMatRow[1],
                a.rotMatRow[2], distance, scale, fov);
    return *this;
}

Event KernelEqui2DMapping::run(Queue& queue, WaitList const& waitList, bool sync)
{
    // The range follows the output (slot 3).
    const detail::ProjectionLaunch launch(arg<3>().value);
    // The size is the value setArgs cached, so setArgs must run before run.
    return Kernel<KernelEqui2DMappingSignature>::run(launch.global, launch.local, queue, waitList, sync);
}

} // namespace cl
