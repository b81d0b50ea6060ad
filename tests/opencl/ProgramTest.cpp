#include <chrono>
#include <string>
#include <thread>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cl/Program.h>

#include "OpenCLFixture.h"

namespace {

using cltest::OpenCLTest;
using cltest::openclErrorOf;
using cltest::readResource;
using cltest::runtimeErrorOf;

const QString kLeaf = QStringLiteral("leaf line\n");

QString resolveFile(const QString& path)
{
    QFile file(path);
    return cl::preprocess(file);
}

// ---------------------------------------------------------------------------
// The include resolver

TEST(ClPreprocess, IncludeLinesAreReplacedByTheirFiles)
{
    struct Case
    {
        const char* what;
        QString source;
        QString resolved;
    };
    const QString x(QStringLiteral("x"));
    const Case cases[] = {
        {"no include", "a\nb\n", "a\nb\n"},
        {"two dots become a colon", "#include \"../testkernels/Leaf.cl\"\n", kLeaf},
        {"one dot becomes a colon, the slash stays", "#include \"./testkernels/Leaf.cl\"\n", kLeaf},
        {"a resource path is kept", "#include \":/testkernels/Leaf.cl\"\n", kLeaf},
        {"text around the include goes", "x #include \"../testkernels/Leaf.cl\" y\nz\n", kLeaf + "z\n"},
        {"behind a line comment", "// #include \"../testkernels/Leaf.cl\"\n", kLeaf},
        {"conditionals are ignored", "#ifdef NEVER\n#include \"../testkernels/Leaf.cl\"\n#endif\n",
         "#ifdef NEVER\n" + kLeaf + "#endif\n"},
        {"each include is inlined again", "#include \"../testkernels/Leaf.cl\"\n#include \"../testkernels/Leaf.cl\"\n",
         kLeaf + kLeaf},
        {"angle brackets do not match", "#include <../testkernels/Leaf.cl>\n", "#include <../testkernels/Leaf.cl>\n"},
        {"two blanks do not match", "#include  \"../testkernels/Leaf.cl\"\n", "#include  \"../testkernels/Leaf.cl\"\n"},
        {"a missing include vanishes", "a\n#include \"../testkernels/Missing.cl\"\nb\n", "a\nb\n"},
        {"a name without a dot is a file path", "#include \"math_functions.h\"\nb\n", "b\n"},
        // Greedy capture: the name runs to the comment's last quote, names no
        // file, and the declaration before the include is lost with the line.
        {"greedy name capture",
         "int a; #include \"../testkernels/Leaf.cl\" // see \"Leaf\"\nb\n", "b\n"},
        {"a last line without line feed", "a\n#include \"../testkernels/Leaf.cl\"", "a\n" + kLeaf},
        {"nested includes", "#include \"../testkernels/Top.cl\"\n",
         "top line\n" + kLeaf + "middle line\n" + kLeaf + "end line\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cl::preprocess(c.source), c.resolved);
    }
}

TEST(ClPreprocess, ReadsAbsoluteFilePaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Plain.cl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("from disk\n");
    file.close();
    EXPECT_EQ(cl::preprocess("#include \"" + path + "\"\n"), QStringLiteral("from disk\n"));
}

// Lines are read in pieces of at most 1023 bytes; each piece is tested on
// its own and the pieces are joined without a separator.
TEST(ClPreprocess, LongLinesAreHandledInPiecesOf1023Bytes)
{
    const QString include = QStringLiteral("#include \"../testkernels/Leaf.cl\"");
    const QString longLine = QString(2500, QLatin1Char('x')) + "\n";
    EXPECT_EQ(cl::preprocess(longLine), longLine);

    const QString exact = QString(1023, QLatin1Char('x')) + "\nnext\n";
    EXPECT_EQ(cl::preprocess(exact), exact);

    // The include lies wholly in the second piece: only that piece goes.
    const QString secondPiece = QString(1030, QLatin1Char('x')) + include + "\n";
    EXPECT_EQ(cl::preprocess(secondPiece), QString(1023, QLatin1Char('x')) + kLeaf);

    // The include straddles the cut: neither piece matches, the text stays.
    const QString straddling = QString(1015, QLatin1Char('x')) + include + "\n";
    EXPECT_EQ(cl::preprocess(straddling), straddling);

    // The include in the first piece takes that piece; the rest of the line
    // follows as its own piece.
    const QString firstPiece = include + QString(1500, QLatin1Char('y')) + "\n";
    EXPECT_EQ(cl::preprocess(firstPiece),
              kLeaf + QString(firstPiece.size() - 1023 - 1, QLatin1Char('y')) + "\n");
}

TEST(ClPreprocess, APieceEndsAtItsFirstZeroByte)
{
    QByteArray bytes("ab\0cd\nef\n", 9);
    QBuffer buffer(&bytes);
    EXPECT_EQ(cl::preprocess(buffer), QStringLiteral("abef\n"));
    EXPECT_FALSE(buffer.isOpen());
}

TEST(ClPreprocess, DeviceThatCannotBeOpenedGivesNothing)
{
    QFile missing(QStringLiteral(":/testkernels/Missing.cl"));
    EXPECT_TRUE(cl::preprocess(missing).isEmpty());

    // An already open device refuses the second open and is left open.
    QFile open(QStringLiteral(":/testkernels/Leaf.cl"));
    ASSERT_TRUE(open.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cl::preprocess(open).isEmpty());
    EXPECT_TRUE(open.isOpen());
}

// "Image.cl" arrives once through the kernel's own include and once through
// "KernelProjections.cl"; each copy carries every access layer, since
// conditionals are not looked at.
TEST(ClPreprocessBundle, KernelSourcesInlineImageLayerTwice)
{
    const QString image = resolveFile(QStringLiteral(":/kernels/Image.cl"));
    ASSERT_FALSE(image.isEmpty());
    for (const char* layer : {":/kernels/Image_buffer.cl", ":/kernels/Image_image.cl"})
        EXPECT_TRUE(image.contains(resolveFile(QString::fromLatin1(layer)))) << layer;
    EXPECT_TRUE(image.contains(readResource(QStringLiteral(":/kernels/Image_buffer.cl"))));

    for (const char* kernel : {":/kernels/KernelEquiRotation.cl", ":/kernels/KernelEquiReframe.cl",
                               ":/kernels/KernelEqui2DMapping.cl"}) {
        SCOPED_TRACE(kernel);
        const QString resolved = resolveFile(QString::fromLatin1(kernel));
        EXPECT_EQ(resolved.count(image), 2);
        EXPECT_FALSE(resolved.contains(QStringLiteral("#include \"../kernels/")));
    }
}

TEST(ClPreprocessBundle, IncludeOfAMissingHeaderVanishes)
{
    const QString cuda = readResource(QStringLiteral(":/kernels/Image_cuda.cl"));
    ASSERT_TRUE(cuda.contains(QStringLiteral("#include \"math_functions.h\"")));
    const QString resolved = resolveFile(QStringLiteral(":/kernels/Image_cuda.cl"));
    EXPECT_FALSE(resolved.contains(QStringLiteral("math_functions.h\"")));
    EXPECT_FALSE(resolved.isEmpty());
}

// ---------------------------------------------------------------------------
// Programs

class ClProgram : public OpenCLTest
{
protected:
    // Builds `source` and runs its one-int kernel `name` once, returning the
    // value it wrote.
    int runIntKernel(const boost::compute::kernel& kernel)
    {
        int result = -1;
        boost::compute::buffer out(context.context, sizeof(int));
        boost::compute::kernel k = kernel;
        k.set_arg(0, out);
        queue.queue.enqueue_task(k);
        queue.queue.enqueue_read_buffer(out, 0, sizeof result, &result);
        return result;
    }

    // Waits (a bounded while) until the test's own reference is the only one
    // left on the program, so that no kernel of a finished launch is still
    // attached to it when it is built again (see the fixture's quirks).
    void waitForKernelsReleased(const cl::Program& program)
    {
        for (int i = 0; i < 2000; ++i) {
            if (program.program.get_info<cl_uint>(CL_PROGRAM_REFERENCE_COUNT) == 1)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(ClProgram, SourceProgramIsCreatedUnbuiltAndBuiltWithOptions)
{
    const QString source = readResource(QStringLiteral(":/testkernels/Value.cl"));
    QSharedPointer<cl::Program> program = cl::createProgramFromSource(source, context);
    ASSERT_NE(program->program.get(), nullptr);
    EXPECT_EQ(program->source(), source);
    program->build(QStringLiteral("-D VALUE=7"));
    EXPECT_EQ(runIntKernel(boost::compute::kernel(program->program, "Value")), 7);
    // Building again replaces the first build.
    waitForKernelsReleased(*program);
    program->build(QStringLiteral("-D VALUE=9"));
    EXPECT_EQ(runIntKernel(boost::compute::kernel(program->program, "Value")), 9);
}

TEST_F(ClProgram, SourceFileProgramHasItsIncludesResolved)
{
    QSharedPointer<cl::Program> program =
        cl::createProgramFromSourceFile(QStringLiteral(":/testkernels/Top.cl"), context);
    EXPECT_EQ(program->source(), "top line\n" + kLeaf + "middle line\n" + kLeaf + "end line\n");
}

// The guards of the image layer make two inlined copies compile as one.
TEST_F(ClProgram, DoubleInclusionOfTheImageLayerBuilds)
{
    const QString source = QStringLiteral(
        "#include \"../kernels/Image.cl\"\n"
        "#include \"../kernels/KernelProjections.cl\"\n"
        "kernel void Twice(global int* out) { out[0] = 3; }\n");
    const boost::compute::kernel kernel = cl::createKernelFromSource(
        source, context,
        QStringLiteral("-cl-single-precision-constant -D IMAGE_LOOP_OVER_X -D BUFFER_4F32"));
    ASSERT_NE(kernel.get(), nullptr);
    EXPECT_EQ(runIntKernel(kernel), 3);
}

TEST_F(ClProgram, MissingSourceFileFailsInOpenCL)
{
    EXPECT_NE(openclErrorOf([&] {
                  QSharedPointer<cl::Program> program =
                      cl::createProgramFromSourceFile(QStringLiteral(":/kernels/Missing.cl"), context);
                  program->build(QString());
                  boost::compute::kernel(program->program, "Missing");
              }),
              CL_SUCCESS);
}

TEST_F(ClProgram, BuildFailureRaisesAndReportsSourceAndLog)
{
    QSharedPointer<cl::Program> program = cl::createProgramFromSource(
        QStringLiteral("kernel void Broken(global int* out) { out[0] = undefined_name; }\n"), context);
    testing::internal::CaptureStderr();
    const cl_int error = openclErrorOf([&] { program->build(QString()); });
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, CL_BUILD_PROGRAM_FAILURE);
    EXPECT_NE(report.find("undefined_name"), std::string::npos);
    EXPECT_NE(report.find("build log"), std::string::npos);
    EXPECT_FALSE(program->build_log().isEmpty());
}

TEST(ClProgramAlone, RefusalsInCudaAndOpenCLContexts)
{
    const cl::Context cuda(cltest::cudaDevice(), false);
    const cl::Context opencl(cl::cpuDevices().front(), false);
    const std::string sourceRefusal = "Cannot create program from source at runtime in a CUDA context.";
    const std::string binaryRefusal =
        "Creating a program from binary is not supported in current OpenCL implementation.";

    EXPECT_EQ(runtimeErrorOf([&] { cl::Program(QStringLiteral("kernel void A(){}"), cuda); }), sourceRefusal);
    EXPECT_EQ(runtimeErrorOf([&] { cl::createProgramFromSource(QStringLiteral("x"), cuda); }), sourceRefusal);
    EXPECT_EQ(runtimeErrorOf([&] { cl::createProgramFromSourceFile(QStringLiteral(":/testkernels/Leaf.cl"), cuda); }),
              sourceRefusal);
    EXPECT_EQ(runtimeErrorOf([&] { cl::createProgramFromBinary(QByteArray(), opencl); }), binaryRefusal);
    EXPECT_EQ(runtimeErrorOf([&] { cl::createProgramFromBinary(QByteArray("\x7f" "ELF"), opencl); }), binaryRefusal);
    EXPECT_EQ(runtimeErrorOf([&] { cl::createProgramFromBinaryFile(QStringLiteral(":/testkernels/Leaf.cl"), opencl); }),
              binaryRefusal);
    EXPECT_EQ(runtimeErrorOf([&] { cl::createProgramFromBinaryFile(QStringLiteral("/no/such/program.bin"), opencl); }),
              "Program file /no/such/program.bin does not exists or cannot be opened");
}

// A binary program in a CUDA context stays null for its whole life.
TEST(ClProgramAlone, NullProgramAnswersWithoutOpenCL)
{
    const cl::Context cuda(cltest::cudaDevice(), false);
    QSharedPointer<cl::Program> program =
        cl::createProgramFromBinaryFile(QStringLiteral(":/testkernels/Leaf.cl"), cuda);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->program.get(), nullptr);
    EXPECT_NO_THROW(program->build(QStringLiteral("-D X")));
    EXPECT_TRUE(program->source().isEmpty());
    EXPECT_TRUE(program->build_log().isEmpty());
    EXPECT_EQ(cl::createProgramFromBinary(QByteArray("x"), cuda)->program.get(), nullptr);
}

// ---------------------------------------------------------------------------
// Kernels straight from a source: the kernel-name pattern

TEST_F(ClProgram, KernelNamePatternFindsOneKernelPerSource)
{
    struct Case
    {
        const char* source;
        const char* name;  // null: no kernel expected
    };
    const Case cases[] = {
        {"kernel void Alpha(global int* out) { out[0] = 1; }\n", "Alpha"},
        {"__kernel void Beta (global int* out) { out[0] = 1; }\n", "Beta"},
        {"kernel\tvoid\tGamma(global int* out)\n{ out[0] = 1; }\n", "Gamma"},
        {"kernel void\nDelta(global int* out) { out[0] = 1; }\n", nullptr},
        {"void helper(void) {}\n", nullptr},
        {"kernel void A(global int* o) { o[0] = 1; }\nkernel void B(global int* o) { o[0] = 2; }\n", nullptr},
        // One name per line: the second kernel of a line is not seen.
        {"kernel void First(global int* o) { o[0] = 1; } kernel void Second(global int* o) { o[0] = 2; }\n",
         "First"},
        // Only the raw source is searched, not what it includes.
        {"#include \"../testkernels/Extra.cl\"\nkernel void Main(global int* out) { out[0] = 1; }\n", "Main"},
        {"kernel void Broken(global int* out) { out[0] = undefined_name; }\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        testing::internal::CaptureStderr();
        const boost::compute::kernel kernel =
            cl::createKernelFromSource(QString::fromLatin1(c.source), context, QString());
        testing::internal::GetCapturedStderr();
        if (!c.name) {
            EXPECT_EQ(kernel.get(), nullptr);
            continue;
        }
        ASSERT_NE(kernel.get(), nullptr);
        EXPECT_EQ(kernel.name(), c.name);
    }
}

// Sources not declaring exactly one kernel make no program at all: in a CUDA
// context, where making one is refused, they give a null kernel quietly.
TEST(ClKernelFromSource, NoProgramUnlessExactlyOneKernel)
{
    const cl::Context cuda(cltest::cudaDevice(), false);
    EXPECT_EQ(cl::createKernelFromSource(QStringLiteral("int x;\n"), cuda, QString()).get(), nullptr);
    EXPECT_EQ(cl::createKernelFromSource(QStringLiteral("kernel void A() {}\nkernel void B() {}\n"), cuda,
                                         QString())
                  .get(),
              nullptr);
    EXPECT_THROW(cl::createKernelFromSource(QStringLiteral("kernel void A() {}\n"), cuda, QString()),
                 std::runtime_error);
}

// A kernel declared through a macro is looked up by the macro's name.
TEST_F(ClProgram, KernelDeclaredThroughAMacroIsLookedUpLiterally)
{
    const QString source = QStringLiteral("kernel void KERNEL_NAME(global int* out) { out[0] = 1; }\n");
    EXPECT_EQ(openclErrorOf([&] {
                  cl::createKernelFromSource(source, context, QStringLiteral("-D KERNEL_NAME=Renamed"));
              }),
              CL_INVALID_KERNEL_NAME);
}

TEST_F(ClProgram, KernelFromSourceFile)
{
    const boost::compute::kernel kernel =
        cl::createKernelFromSourceFile(QStringLiteral(":/testkernels/Value.cl"), context,
                                       QStringLiteral("-D VALUE=5"));
    ASSERT_NE(kernel.get(), nullptr);
    EXPECT_EQ(runIntKernel(kernel), 5);
    EXPECT_EQ(cl::createKernelFromSourceFile(QStringLiteral(":/testkernels/Missing.cl"), context, QString())
                  .get(),
              nullptr);
}

} // namespace
