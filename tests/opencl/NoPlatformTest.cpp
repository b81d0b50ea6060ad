// Run with the ICD loader pointed at an empty vendor directory: no OpenCL
// platform exists, and every enumeration is empty without an error.

#include <gtest/gtest.h>

#include <boost/compute/exception/no_device_found.hpp>

#include <cl/Device.h>

namespace {

TEST(ClNoPlatform, EveryDeviceListIsEmpty)
{
    EXPECT_TRUE(cl::devices().empty());
    for (const cl_device_type type : {cl_device_type(CL_DEVICE_TYPE_CPU), cl_device_type(CL_DEVICE_TYPE_GPU),
                                      cl_device_type(CL_DEVICE_TYPE_ALL)})
        EXPECT_TRUE(cl::devices(type).empty());
    EXPECT_TRUE(cl::cpuDevices().empty());
    EXPECT_TRUE(cl::gpuDevices().empty());
    EXPECT_NO_THROW(cl::listDevices());
    EXPECT_NO_THROW(cl::listDevices(CL_DEVICE_TYPE_GPU));
    EXPECT_FALSE(cl::isCudaPlatform());
}

TEST(ClNoPlatform, DefaultDeviceFailureReachesTheCaller)
{
    EXPECT_THROW(cl::defaultDevice(), boost::compute::no_device_found);
}

} // namespace
