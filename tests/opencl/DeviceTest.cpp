/*
 * Checks cl::Device and the device lists against what plain OpenCL calls report on the same
 * machine. The helpers enumerate devices, types and strings straight from the OpenCL API so that
 * each library answer has a raw one to compare with. The fixture's device is the one queried,
 * copied and partitioned; the mask test changes the static cl::Device::s_deviceMask and puts it
 * back before it returns. The two reference-count tests check that root devices are never retained
 * while sub-devices gain one reference per wrapper.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <QRegExp>
#include <QStringList>

#include <gtest/gtest.h>

#include <boost/compute/platform.hpp>

#include <cl/Device.h>

#include "DeviceExtensions.h"
#include "OpenCLFixture.h"

namespace {

using cltest::OpenCLTest;
using cltest::openclErrorOf;
using cltest::refCount;

// Keeps the order of `devices`, so comparisons also check enumeration order.
std::vector<cl_device_id> handles(const std::vector<cl::Device>& devices)
{
    std::vector<cl_device_id> result;
    for (const cl::Device& device : devices)
        result.push_back(device.device.id());
    return result;
}

// The devices of every platform straight from OpenCL, in reported order:
// all of them, or those whose type equals `type` exactly.
std::vector<cl_device_id> rawDevices(cl_device_type type, bool all = false)
{
    std::vector<cl_device_id> result;
    cl_uint platformCount = 0;
    // No platform count means an empty list, not a failure.
    if (clGetPlatformIDs(0, nullptr, &platformCount) != CL_SUCCESS)
        return result;
    std::vector<cl_platform_id> platforms(platformCount);
    clGetPlatformIDs(platformCount, platforms.data(), nullptr);
    for (cl_platform_id platform : platforms) {
        cl_uint count = 0;
        // A platform whose device query fails adds nothing.
        if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &count) != CL_SUCCESS)
            continue;
        std::vector<cl_device_id> ids(count);
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, count, ids.data(), nullptr);
        for (cl_device_id id : ids) {
            cl_device_type deviceType = 0;
            clGetDeviceInfo(id, CL_DEVICE_TYPE, sizeof deviceType, &deviceType, nullptr);
            // With `all` the type is ignored, so rawDevices(0, true) lists every device.
            if (all || deviceType == type)
                result.push_back(id);
        }
    }
    return result;
}

std::string rawDeviceString(cl_device_id id, cl_device_info info)
{
    size_t size = 0;
    clGetDeviceInfo(id, info, 0, nullptr, &size);
    std::string value(size, '\0');
    clGetDeviceInfo(id, info, size, &value[0], nullptr);
    // Cut at the first NUL: the reported size counts the terminator, which would otherwise stay in
    // the string and break comparisons.
    return value.c_str();
}

class ClDevice : public OpenCLTest
{
};

TEST_F(ClDevice, EnumerationFollowsTheOrderOpenCLReports)
{
    EXPECT_EQ(handles(cl::devices()), rawDevices(0, true));
    // Devices found through OpenCL carry no CUDA index.
    for (const cl::Device& device : cl::devices())
        EXPECT_EQ(device.cudaIndex, -1);
}

// The filters compare the whole type value: CL_DEVICE_TYPE_ALL or a mask of
// several bits matches no device, though every device shares a bit with it.
TEST_F(ClDevice, TypeFiltersUseExactEquality)
{
    // Example: for a CPU device, CPU | DEFAULT differs from CPU as a whole value, so that filter
    // finds nothing.
    const cl_device_type ownType = device.type();
    struct Case
    {
        cl_device_type type;
        bool matchesOwnDevice;
    };
    const Case cases[] = {
        {ownType, true},
        {ownType | CL_DEVICE_TYPE_DEFAULT, false},
        {CL_DEVICE_TYPE_ALL, false},
        {CL_DEVICE_TYPE_ACCELERATOR, false},
        {CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_CPU, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::vector<cl_device_id> found = handles(cl::devices(c.type));
        EXPECT_EQ(found, rawDevices(c.type));
        bool hasOwn = false;
        for (cl_device_id id : found)
            hasOwn = hasOwn || id == device.device.id();
        // Checks that the fixture's device is in the filtered list exactly when its own type is
        // the filter.
        EXPECT_EQ(hasOwn, c.matchesOwnDevice);
    }
}

TEST_F(ClDevice, CpuAndGpuListsMatchTheirTypeFilters)
{
    EXPECT_EQ(handles(cl::cpuDevices()), handles(cl::devices(CL_DEVICE_TYPE_CPU)));
    EXPECT_EQ(handles(cl::gpuDevices()), handles(cl::devices(CL_DEVICE_TYPE_GPU)));
    EXPECT_FALSE(cl::cpuDevices().empty());
    // PoCL is the only driver here and has no GPU.
    EXPECT_EQ(cl::gpuDevices().size(), rawDevices(CL_DEVICE_TYPE_GPU).size());
    EXPECT_NO_THROW(cl::listDevices());
    EXPECT_NO_THROW(cl::listDevices(CL_DEVICE_TYPE_GPU));
}

TEST_F(ClDevice, ClearingMaskBitZeroEmptiesEveryList)
{
    struct MaskGuard
    {
        // Puts the mask back at the end of the test even when an expectation fails, so later tests
        // see 7.
        ~MaskGuard() { cl::Device::s_deviceMask = 7; }
    } guard;
    EXPECT_EQ(cl::Device::s_deviceMask, 7);

    // 6 keeps bits 1 and 2 but clears bit 0, which empties every list.
    cl::Device::s_deviceMask = 6;
    EXPECT_TRUE(cl::devices().empty());
    EXPECT_TRUE(cl::devices(CL_DEVICE_TYPE_CPU).empty());
    EXPECT_TRUE(cl::cpuDevices().empty());
    EXPECT_TRUE(cl::gpuDevices().empty());
    EXPECT_NO_THROW(cl::listDevices());

    // Only bit 0 is read.
    cl::Device::s_deviceMask = 1;
    // With only bit 0 set the full list comes back.
    EXPECT_EQ(handles(cl::devices()), rawDevices(0, true));
}

TEST_F(ClDevice, QueriesOfAnOpenCLDevice)
{
    const cl_device_id id = device.device.id();
    EXPECT_EQ(device.name().toStdString(), rawDeviceString(id, CL_DEVICE_NAME));
    cl_device_type type = 0;
    clGetDeviceInfo(id, CL_DEVICE_TYPE, sizeof type, &type, nullptr);
    EXPECT_EQ(device.type(), type);
    EXPECT_EQ(device.driverVersion().toStdString(), rawDeviceString(id, CL_DRIVER_VERSION));

    cl_platform_id platform = nullptr;
    clGetDeviceInfo(id, CL_DEVICE_PLATFORM, sizeof platform, &platform, nullptr);
    // The API version is the platform version, a blank, then the device profile.
    EXPECT_EQ(device.apiVersion().toStdString(),
              boost::compute::platform(platform).version() + " " +
                  rawDeviceString(id, CL_DEVICE_PROFILE));
}

// PoCL's own list holds runs of three blanks between some names.
TEST_F(ClDevice, ExtensionsOfTheDriverSplitAtRunsOfBlanks)
{
    const QString raw = QString::fromStdString(rawDeviceString(device.device.id(), CL_DEVICE_EXTENSIONS));
    // A trailing blank leaves an empty last item, as the split cases below show.
    QStringList expected = raw.split(QRegExp(QStringLiteral("[\t ]+")));
    EXPECT_EQ(device.extensions(), expected);
    for (const QString& item : device.extensions())
        EXPECT_FALSE(item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char('\t')));
}

TEST(ClDeviceExtensions, RunsOfTabsAndBlanksSeparate)
{
    struct Case
    {
        const char* text;
        QStringList items;
    };
    // A leading separator gives an empty first item, and an empty text gives one empty item.
    const Case cases[] = {
        {"cl_a  cl_b ", {"cl_a", "cl_b", ""}},
        {"cl_a\tcl_b", {"cl_a", "cl_b"}},
        {"cl_a \t \tcl_b", {"cl_a", "cl_b"}},
        {" cl_a", {"", "cl_a"}},
        {"", {""}},
        {"cl_a", {"cl_a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cl::detail::splitExtensions(c.text), c.items);
    }
}

TEST(ClDeviceWithoutHandle, AnswersWithoutOpenCLOrRaises)
{
    const cl::Device none;
    EXPECT_EQ(none.cudaIndex, -1);
    EXPECT_FALSE(cl::isCuda(none));
    // Without a handle, name and type raise CL_INVALID_DEVICE while the string queries come back
    // empty.
    EXPECT_EQ(openclErrorOf([&] { none.name(); }), CL_INVALID_DEVICE);
    EXPECT_EQ(openclErrorOf([&] { none.type(); }), CL_INVALID_DEVICE);
    EXPECT_TRUE(none.apiVersion().isEmpty());
    EXPECT_TRUE(none.driverVersion().isEmpty());
    EXPECT_TRUE(none.extensions().isEmpty());
}

TEST(ClCudaDevice, IsDataOnly)
{
    // Built from a CUDA index: no OpenCL handle, type GPU, empty strings.
    const cl::Device cuda(3);
    EXPECT_TRUE(cl::isCuda(cuda));
    EXPECT_FALSE(cl::isCm(cuda));
    EXPECT_EQ(cuda.device.id(), nullptr);
    EXPECT_TRUE(cuda.name().isEmpty());
    EXPECT_EQ(cuda.type(), cl_device_type(CL_DEVICE_TYPE_GPU));
    EXPECT_TRUE(cuda.apiVersion().isEmpty());
    EXPECT_TRUE(cuda.driverVersion().isEmpty());
    EXPECT_TRUE(cuda.extensions().isEmpty());
}

TEST_F(ClDevice, NoCudaOrCmAnywhere)
{
    for (const cl::Device& d : cl::devices())
        EXPECT_FALSE(cl::isCm(d) || cl::isCuda(d));
    EXPECT_FALSE(cl::isCudaPlatform());
    EXPECT_FALSE(cl::isCudaPlatform());
}

TEST_F(ClDevice, DefaultDeviceIsAnEnumeratedOpenCLDevice)
{
    const cl::Device chosen = cl::defaultDevice();
    EXPECT_EQ(chosen.cudaIndex, -1);
    const std::vector<cl_device_id> all = rawDevices(0, true);
    EXPECT_NE(std::find(all.begin(), all.end(), chosen.device.id()), all.end());
}

TEST_F(ClDevice, RootDevicesAreNotCounted)
{
    const cl_device_id id = device.device.id();
    // Root devices are never retained, so wrapping, copying and assigning leave this count
    // unchanged.
    const cl_uint before = refCount(id);
    {
        cl::Device wrapped(id);
        cl::Device copy(wrapped);
        cl::Device assigned;
        assigned = copy;
        EXPECT_EQ(refCount(id), before);
    }
    EXPECT_EQ(refCount(id), before);
}

// PoCL partitions its CPU device, so the sub-device rule is shown for real.
TEST_F(ClDevice, SubDevicesAreRetainedPerCopy)
{
    // One compute unit per sub-device; the first call asks only how many there will be.
    const cl_device_partition_property equally[] = {CL_DEVICE_PARTITION_EQUALLY, 1, 0};
    cl_uint count = 0;
    ASSERT_EQ(clCreateSubDevices(device.device.id(), equally, 0, nullptr, &count), CL_SUCCESS);
    ASSERT_GT(count, 0u);
    std::vector<cl_device_id> subs(count);
    ASSERT_EQ(clCreateSubDevices(device.device.id(), equally, count, subs.data(), nullptr), CL_SUCCESS);
    const cl_device_id sub = subs.front();
    // A fresh sub-device holds the single reference clCreateSubDevices gave it.
    ASSERT_EQ(refCount(sub), 1u);
    {
        cl::Device wrapped(sub);
        EXPECT_EQ(refCount(sub), 2u);
        {
            cl::Device copy(wrapped);
            EXPECT_EQ(refCount(sub), 3u);
            cl::Device assigned(device);
            assigned = wrapped;
            // Assigning the sub-device over a root one retains it: 4.
            EXPECT_EQ(refCount(sub), 4u);
            // Assigning a root device over it gives the reference back.
            assigned = device;
            EXPECT_EQ(refCount(sub), 3u);
        }
        EXPECT_EQ(refCount(sub), 2u);
        EXPECT_EQ(wrapped.type(), device.type());
    }
    EXPECT_EQ(refCount(sub), 1u);
    // Each sub-device still holds the reference creation gave it.
    for (cl_device_id id : subs)
        clReleaseDevice(id);
}

} // namespace
