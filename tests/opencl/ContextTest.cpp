/*
 * Exercises cl::Context against the device and context that the OpenCLTest fixture provides. A
 * context can be made from a device, made from a CUDA or default device, or wrap a host's existing
 * device and context handles. The tests check which OpenCL context results, how many references it
 * holds through refCount, and how the error handler is shared among copies. Construction failures
 * are read through openclErrorOf as OpenCL error codes.
 */
#include <vector>

#include <gtest/gtest.h>

#include <cl/Context.h>
#include <cl/ErrorHandler.h>

#include "OpenCLFixture.h"

namespace {

using cltest::OpenCLTest;
using cltest::contextDevices;
using cltest::openclErrorOf;
using cltest::refCount;

// The empty subclass gives the fixture tests their own suite name.
class ClContext : public OpenCLTest
{
};

// The bool argument is ignored: both forms make a one-device context.
TEST_F(ClContext, MadeForExactlyItsDevice)
{
    for (const bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        const cl::Context made(device, flag);
        ASSERT_NE(made.context.get(), nullptr);
        EXPECT_EQ(contextDevices(made.context.get()), std::vector<cl_device_id>{device.device.id()});
        EXPECT_EQ(made.device.device.id(), device.device.id());
        // The new context object holds the only reference to the context it made.
        EXPECT_EQ(refCount(made.context.get()), 1u);
        ASSERT_TRUE(made.errorHandler);
        EXPECT_NE(dynamic_cast<cl::qDebugErrorHandler*>(made.errorHandler.data()), nullptr);
    }
}

TEST(ClContextAlone, OfACudaDeviceHasNoOpenCLContext)
{
    // A CUDA device yields no OpenCL context but still gets an error handler.
    const cl::Context cuda(cltest::cudaDevice(), false);
    EXPECT_EQ(cuda.context.get(), nullptr);
    EXPECT_TRUE(cl::isCuda(cuda.device));
    EXPECT_TRUE(cuda.errorHandler);
}

TEST(ClContextAlone, DefaultHasNeitherDeviceNorContext)
{
    const cl::Context none;
    EXPECT_EQ(none.context.get(), nullptr);
    EXPECT_EQ(none.device.device.id(), nullptr);
    EXPECT_FALSE(cl::isCuda(none.device));
    EXPECT_TRUE(none.errorHandler);
}

// Boost.Compute would assert on a device without a handle; the library
// reports OpenCL's own answer instead.
TEST(ClContextAlone, OfAnOpenCLDeviceWithoutHandleIsRefused)
{
    // openclErrorOf runs the lambda and returns the OpenCL error it raised; a default Device has
    // no handle.
    EXPECT_EQ(openclErrorOf([] { cl::Context(cl::Device(), false); }), CL_INVALID_DEVICE);
}

TEST_F(ClContext, WrappingHoldsOneReferenceToTheHostContext)
{
    cl_int error = CL_SUCCESS;
    const cl_device_id id = device.device.id();
    const cl_context host = clCreateContext(nullptr, 1, &id, nullptr, nullptr, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    ASSERT_EQ(refCount(host), 1u);
    {
        // Wrapping takes a reference: 1 becomes 2, a copy makes it 3, and each destruction gives
        // one back.
        const cl::Context wrapped(id, host);
        EXPECT_EQ(wrapped.context.get(), host);
        EXPECT_EQ(wrapped.device.device.id(), id);
        EXPECT_EQ(refCount(host), 2u);
        {
            const cl::Context copy(wrapped);
            EXPECT_EQ(refCount(host), 3u);
        }
        EXPECT_EQ(refCount(host), 2u);
    }
    EXPECT_EQ(refCount(host), 1u);
    // The test releases the reference it created, the last one.
    clReleaseContext(host);
}

TEST(ClContextAlone, WrappingNullHandlesRaisesNothing)
{
    const cl::Context wrapped(static_cast<cl_device_id>(nullptr), static_cast<cl_context>(nullptr));
    EXPECT_EQ(wrapped.context.get(), nullptr);
    EXPECT_TRUE(wrapped.errorHandler);
}

TEST_F(ClContext, CopiesShareTheHandlerUntilOneIsReset)
{
    // A copy shares the same handler object and the same context handle.
    cl::Context copy(context);
    EXPECT_EQ(copy.errorHandler, context.errorHandler);
    EXPECT_EQ(copy.context.get(), context.context.get());

    const QSharedPointer<cl::ErrorHandler> before = context.errorHandler;
    // Resetting replaces only the copy's handler; the original keeps the one it had.
    copy.initializeDefaultErrorHandler();
    EXPECT_NE(copy.errorHandler, context.errorHandler);
    EXPECT_EQ(context.errorHandler, before);
    EXPECT_NE(dynamic_cast<cl::qDebugErrorHandler*>(copy.errorHandler.data()), nullptr);

    // Every construction but a copy gets a handler of its own.
    const cl::Context other(device, false);
    EXPECT_NE(other.errorHandler, context.errorHandler);
}

TEST_F(ClContext, DefaultHandlerAndSetCurrentDeviceDoNothing)
{
    const cl_context before = context.context.get();
    // The call leaves both the context handle and the device unchanged.
    context.setCurrentDevice();
    EXPECT_EQ(context.context.get(), before);
    EXPECT_EQ(context.device.device.id(), device.device.id());
    // The default handler must take an error without throwing.
    EXPECT_NO_THROW(context.errorHandler->handleError(context, QStringLiteral("message"),
                                                      QStringLiteral("details")));
}

} // namespace
