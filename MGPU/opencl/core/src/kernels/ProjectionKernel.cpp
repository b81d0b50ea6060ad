/*
 * Builds what the projection kernel wrappers share: the option string, the compiled program, the
 * argument values and the 2D launch range. Each wrapper uses these from its constructor, setArgs
 * and run respectively.
 */
#include "ProjectionKernel.h"

#include <cstdint>

namespace cl {
namespace detail {

namespace {

cl_float4 matrixRow(const Eigen::Matrix3d& m, int row)
{
    // cl_float4 has four lanes for the matrix's three columns; the fourth is set to 0 so none is
    // left unset.
    cl_float4 v;
    v.s[0] = static_cast<float>(m(row, 0));
    v.s[1] = static_cast<float>(m(row, 1));
    v.s[2] = static_cast<float>(m(row, 2));
    v.s[3] = 0.0f;
    return v;
}

} // namespace

QString projectionBuildOptions(Context& context, const char* gridProjection,
                               const char* sourceProjection, int bufferType)
{
    // Every later piece begins with a space, so they are appended with no separator.
    QString options = QStringLiteral("-cl-single-precision-constant");
    if (defaultImageImplementation(context) == Image::IMAGE_OBJECT)
        options += QStringLiteral(" -D USE_CL_IMAGE");
    options += QStringLiteral(" -D IMAGE_LOOP_OVER_X");
    options += QLatin1String(gridProjection);
    options += QLatin1String(sourceProjection);
    options += bufferType == 1 ? QStringLiteral(" -D BUFFER_4U8") : QStringLiteral(" -D BUFFER_4F32");
    return options;
}

QSharedPointer<Program> buildProjectionProgram(Context& context, const char* sourcePath,
                                               const QString& options)
{
    QSharedPointer<Program> program =
        createProgramFromSourceFile(QString::fromLatin1(sourcePath), context);
    // A build error leaves here as Boost.Compute's exception; nothing is caught, unlike in
    // createKernelFromSource.
    program->build(options);
    return program;
}

ProjectionArguments::ProjectionArguments(const Image& input, const Image& output,
                                         const Eigen::Matrix3d& rotation)
    : inputImage(nullptr), inSize(), outputImage(nullptr), outSize()
{
    // In this order: the rows, the input's size, the output's buffer and
    // size, the input's memory object.
    for (int row = 0; row < 3; ++row)
        rotMatRow[row] = matrixRow(rotation, row);
    inSize = input.size();
    outputImage = output.get_buffer();
    outSize = output.size();
    const bool bufferKind = input.type == Image::BUFFER || input.type == Image::EXTERNAL_BUFFER;
    inputImage = bufferKind ? input.get_buffer() : input.get_image();
}

ProjectionLaunch::ProjectionLaunch(const cl_uint4& size)
{
    // Rounded in 64 bits, so a width near 2^32 does not wrap to a small range.
    const std::uint64_t width = size.s[0];
    // A width of 1000 gives (1000 + 127) / 128 * 128 = 1024, so 24 work-items lie past the image;
    // 1920 stays 1920.
    global[0] = static_cast<std::size_t>((width + kGroupWidth - 1) / kGroupWidth * kGroupWidth);
    // The height needs no rounding because the local height of 1 divides any value.
    global[1] = size.s[1];
    local[0] = kGroupWidth;
    local[1] = 1;
}

} // namespace detail
} // namespace cl
