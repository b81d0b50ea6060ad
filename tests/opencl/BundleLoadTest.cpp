// Loads a module linking the OpenCL library into a process that does not link
// the library itself: the kernel bundle arrives and leaves with the module.

#include <dlfcn.h>

#include <QFile>

#include <gtest/gtest.h>

namespace {

bool bundleRegistered()
{
    return QFile::exists(QStringLiteral(":/kernels/Utils.cl"));
}

TEST(ClKernelBundleLoad, RegisteredWhileTheModuleIsLoaded)
{
    ASSERT_FALSE(bundleRegistered());
    void* module = dlopen(BUNDLE_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_TRUE(bundleRegistered());
    ASSERT_EQ(dlclose(module), 0);
    EXPECT_FALSE(bundleRegistered());
}

} // namespace
