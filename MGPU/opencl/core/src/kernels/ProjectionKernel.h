#pragma once

// What the three projection kernel wrappers share: their build options,
// their program, the argument values every one of them binds first, and
// their launch geometry. Private to the library.

#include <cstddef>

#include <Eigen/Core>

#include <QSharedPointer>
#include <QString>

#include <cl/Context.h>
#include <cl/Image.h>
#include <cl/Program.h>

namespace cl {
namespace detail {

// The option string of a projection kernel build, pieces appended in this
// order: single-precision constants, image objects (only while the default
// image kind of the context is the OpenCL image object), the horizontal wrap,
// the grid projection macro, the source projection macro, then the buffer
// macro (1 selects 8-bit frames; 0 and every other value float frames).
// Asking for the default image kind makes the library remember it.
QString projectionBuildOptions(Context& context, const char* gridProjection,
                               const char* sourceProjection, int bufferType);

// The program of a kernel source of the bundle, resolved and built.
QSharedPointer<Program> buildProjectionProgram(Context& context, const char* sourcePath,
                                               const QString& options);

// Arguments 0 to 7 of every projection kernel, all computed before anything
// is bound.
struct ProjectionArguments
{
    ProjectionArguments(const Image& input, const Image& output, const Eigen::Matrix3d& rotation);

    cl_mem inputImage;     // buffer for the buffer kinds, else the image object
    cl_uint4 inSize;
    cl_mem outputImage;    // always the buffer
    cl_uint4 outSize;
    cl_float4 rotMatRow[3];  // rows of the matrix rounded to float, fourth value 0
};

// Work-groups of 128 x 1 over a width rounded up to a multiple of 128 and
// the height, both read from a cached size argument.
struct ProjectionLaunch
{
    static constexpr std::size_t kGroupWidth = 128;

    explicit ProjectionLaunch(const cl_uint4& size);

    std::size_t global[2];
    std::size_t local[2];
};

} // namespace detail
} // namespace cl
