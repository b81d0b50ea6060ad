#include <cl/Program.h>

#include <stdexcept>
#include <string>

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QRegExp>
#include <QStringList>

#include <boost/compute/exception/opencl_error.hpp>

#include <cl/Context.h>

namespace cl {

namespace {

// Sources are read line by line through this buffer: one read returns at most
// kLineBufferSize - 1 bytes of a line (with its line feed) and a zero byte.
// Longer lines arrive as consecutive pieces, each handled on its own.
const qint64 kLineBufferSize = 1024;

// Greedy: the name runs from the first quote after the directive to the
// last quote of the piece.
const char* const kIncludePattern = "#include \"(.*)\"";
const char* const kKernelNamePattern = "kernel\\s+void\\s+([^\\s(]+)";

// Opens a device read-only for a scope and closes it only if it opened it.
class DeviceReadOnlyGuard
{
public:
    explicit DeviceReadOnlyGuard(QIODevice& device)
        : m_device(device), m_opened(device.open(QIODevice::ReadOnly))
    {
    }
    ~DeviceReadOnlyGuard()
    {
        if (m_opened)
            m_device.close();
    }
    bool opened() const { return m_opened; }

    DeviceReadOnlyGuard(const DeviceReadOnlyGuard&) = delete;
    DeviceReadOnlyGuard& operator=(const DeviceReadOnlyGuard&) = delete;

private:
    QIODevice& m_device;
    bool m_opened;
};

// Calls onPiece(text) for every piece of at most kLineBufferSize - 1 bytes,
// decoded as UTF-8 up to its first zero byte.
template<typename OnPiece>
void forEachPiece(QIODevice& device, OnPiece onPiece)
{
    char line[kLineBufferSize];
    while (device.readLine(line, kLineBufferSize) > 0)
        onPiece(QString::fromUtf8(line));
}

// "../x" becomes ":/x" and "./x" becomes ":/x"; other names stay as they are.
QString includePath(QString name)
{
    if (name.startsWith(QLatin1String("..")))
        name.replace(0, 2, QLatin1Char(':'));
    if (name.startsWith(QLatin1Char('.')))
        name.replace(0, 1, QLatin1Char(':'));
    return name;
}

// The kernel names of a raw source (includes not followed), at most one per
// piece, in line order.
QStringList getKernelNames(const QString& source)
{
    QStringList names;
    QByteArray bytes = source.toLocal8Bit();
    QBuffer buffer(&bytes);
    DeviceReadOnlyGuard guard(buffer);
    QRegExp pattern(QString::fromLatin1(kKernelNamePattern));
    forEachPiece(buffer, [&](const QString& piece) {
        if (pattern.indexIn(piece) != -1)
            names.append(pattern.cap(1));
    });
    return names;
}

} // namespace

Program::Program(const QString& source, const Context& context)
{
    if (isCuda(context.device))
        throw std::runtime_error("Cannot create program from source at runtime in a CUDA context.");
    program = boost::compute::program::create_with_source(source.toUtf8().toStdString(),
                                                          context.context);
}

Program::Program(const QByteArray&, const Context& context)
{
    if (!isCuda(context.device))
        throw std::runtime_error(
            "Creating a program from binary is not supported in current OpenCL implementation.");
}

Program::~Program() = default;

void Program::build(const QString& options)
{
    if (!program.get())
        return;
    program.build(options.toUtf8().toStdString());
}

QString Program::source() const
{
    if (!program.get())
        return QString();
    return QString::fromUtf8(program.source().c_str());
}

QString Program::build_log() const
{
    if (!program.get())
        return QString();
    return QString::fromUtf8(program.build_log().c_str());
}

QString preprocess(QIODevice& device)
{
    QString result;
    DeviceReadOnlyGuard guard(device);
    if (!guard.opened())
        return result;

    QRegExp include(QString::fromLatin1(kIncludePattern));
    forEachPiece(device, [&](const QString& piece) {
        if (include.indexIn(piece) == -1) {
            result += piece;
            return;
        }
        // The whole piece, text around the include and line feed included,
        // is replaced by the included text. There is no record of the files
        // entered: the include graph must be acyclic.
        QFile included(includePath(include.cap(1)));
        result += preprocess(included);
    });
    return result;
}

QString preprocess(const QString& source)
{
    QByteArray bytes = source.toLocal8Bit();
    QBuffer buffer(&bytes);
    return preprocess(buffer);
}

QSharedPointer<Program> createProgramFromSource(const QString& source, const Context& context)
{
    return QSharedPointer<Program>(new Program(preprocess(source), context));
}

QSharedPointer<Program> createProgramFromSourceFile(const QString& path, const Context& context)
{
    QFile file(path);
    return QSharedPointer<Program>(new Program(preprocess(file), context));
}

QSharedPointer<Program> createProgramFromBinary(const QByteArray& binary, const Context& context)
{
    return QSharedPointer<Program>(new Program(binary, context));
}

QSharedPointer<Program> createProgramFromBinaryFile(const QString& path, const Context& context)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QString::fromLatin1("Program file %1 does not exists or cannot be opened")
                                     .arg(path)
                                     .toUtf8()
                                     .toStdString());
    const QByteArray binary = file.readAll();
    file.close();
    return createProgramFromBinary(binary, context);
}

boost::compute::kernel createKernelFromSource(const QString& source, const Context& context,
                                              const QString& options)
{
    const QStringList names = getKernelNames(source);
    if (names.size() != 1)
        return boost::compute::kernel();

    QSharedPointer<Program> program = createProgramFromSource(source, context);
    if (program->program.get()) {
        try {
            program->build(options);
        } catch (const boost::compute::opencl_error&) {
            // Boost.Compute has already written the source and build log to
            // standard error.
            return boost::compute::kernel();
        }
    }
    return boost::compute::kernel(program->program, names.front().toUtf8().toStdString());
}

boost::compute::kernel createKernelFromSourceFile(const QString& path, const Context& context,
                                                  const QString& options)
{
    QFile file(path);
    QByteArray bytes;
    {
        DeviceReadOnlyGuard guard(file);
        if (!guard.opened())
            return boost::compute::kernel();
        bytes = file.readAll();
    }
    return createKernelFromSource(QString::fromUtf8(bytes.constData()), context, options);
}

} // namespace cl
