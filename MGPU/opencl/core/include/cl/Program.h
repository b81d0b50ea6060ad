#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QString>

#include <boost/compute/kernel.hpp>
#include <boost/compute/program.hpp>

class QIODevice;

namespace cl {

class Context;

// One OpenCL program object (null when none exists). Programs are handed out
// as QSharedPointer<Program>.
class Program
{
public:
    // Creates, without building, the program of the source text; refused with
    // std::runtime_error in a CUDA context.
    Program(const QString& source, const Context& context);
    // Refused with std::runtime_error in an OpenCL context; a CUDA context
    // gets a null program. The bytes are never used.
    Program(const QByteArray& binary, const Context& context);
    ~Program();

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Builds for every device of the context; a null program does nothing.
    // A failed build writes the source and the build log to standard error
    // and raises boost::compute::opencl_error.
    void build(const QString& options);

    // Empty for a null program, without any OpenCL call.
    QString source() const;
    QString build_log() const;

    boost::compute::program program;
};

// Resolves the include lines (#include "name") of a kernel source into one
// self-contained text. Names beginning with ".." or "." are taken as
// resource paths (":" replaces the dots), so "../kernels/Image.cl" reads
// ":/kernels/Image.cl". A device that cannot be opened gives an empty text.
QString preprocess(QIODevice& device);
QString preprocess(const QString& source);

QSharedPointer<Program> createProgramFromSource(const QString& source, const Context& context);
QSharedPointer<Program> createProgramFromSourceFile(const QString& path, const Context& context);
QSharedPointer<Program> createProgramFromBinary(const QByteArray& binary, const Context& context);
QSharedPointer<Program> createProgramFromBinaryFile(const QString& path, const Context& context);

// Builds the one kernel of a source. A source declaring no kernel or several,
// a failed build, or (for the file form) a file that cannot be opened gives a
// null kernel.
boost::compute::kernel createKernelFromSource(const QString& source, const Context& context,
                                              const QString& options);
boost::compute::kernel createKernelFromSourceFile(const QString& path, const Context& context,
                                                  const QString& options);

} // namespace cl
