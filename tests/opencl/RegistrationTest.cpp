// The kernel bundle in a process of its own: registered at load, before any
// context exists, and registered once more by the first context only.

#include <QDir>
#include <QFile>
#include <QResource>

#include <gtest/gtest.h>

#include <cl/Context.h>

int qInitResources_mgpu_core_kernels();
int qCleanupResources_mgpu_core_kernels();

namespace {

const char* const kProbe = ":/kernels/Utils.cl";

bool probeOpens()
{
    QFile file(QString::fromLatin1(kProbe));
    return file.open(QIODevice::ReadOnly);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Constructs no context: only the load-time registration is at work.
TEST(ClKernelBundle, HoldsEverySourceOfTheKernelFolderAtLoad)
{
    const QDir sources(QStringLiteral(MOPENCL_KERNELS_DIR));
    const QStringList files = sources.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(QDir(QStringLiteral(":/kernels")).entryList(QDir::Files, QDir::Name), files);

    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QStringLiteral(":/kernels/") + name;
        // Compressed or not, the text reads back exactly.
        EXPECT_EQ(readAll(path), readAll(sources.filePath(name)));
        const QResource resource(path);
        EXPECT_TRUE(resource.isValid());
        if (resource.compressionAlgorithm() != QResource::NoCompression) {
            EXPECT_EQ(resource.compressionAlgorithm(), QResource::ZlibCompression);
        }
    }
    // Registering again keeps every path.
    EXPECT_EQ(qInitResources_mgpu_core_kernels(), 1);
    EXPECT_TRUE(probeOpens());
}

TEST(ClKernelBundle, FirstContextRegistersItOnceMore)
{
    ASSERT_TRUE(probeOpens());
    EXPECT_EQ(qCleanupResources_mgpu_core_kernels(), 1);
    ASSERT_FALSE(probeOpens());

    {
        // The first context of the process; a CUDA one makes no OpenCL call.
        const cl::Context first(cl::Device(0), false);
        EXPECT_TRUE(probeOpens());
    }
    EXPECT_TRUE(probeOpens());

    qCleanupResources_mgpu_core_kernels();
    {
        const cl::Context second;
        const cl::Context third(cl::Device(0), false);
        const cl::Context copy(second);
        EXPECT_FALSE(probeOpens());
    }
    EXPECT_EQ(qInitResources_mgpu_core_kernels(), 1);
    EXPECT_TRUE(probeOpens());
}

} // namespace
