/*
 * Wraps either an OpenCL device held by Boost.Compute or a CUDA device known only by its index
 * (cudaIndex >= 0), and enumerates OpenCL devices across all platforms. CUDA devices answer name
 * and type without a query, while the version and extension queries return empty for any device
 * without an OpenCL handle. Every list function goes through devices(), so they share its mask
 * check and its exceptions and rebuild the list on each call; isCudaPlatform keeps its first
 * answer.
 */
#include <cl/Device.h>

#include "DeviceExtensions.h"

#include <string>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/compute/platform.hpp>
#include <boost/compute/system.hpp>

namespace cl {

// Shared by every call: devices() tests only the lowest bit and returns an empty list when it is
// clear; 7 has it set.
int Device::s_deviceMask = 7;

namespace {

// The byte count is passed, so the whole string is converted rather than stopping at a NUL.
QString toQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// A CUDA device's type: only CUDA GPUs exist.
const cl_device_type kCudaDeviceType = CL_DEVICE_TYPE_GPU;

// Keeps the devices for which test is true, in enumeration order; a failing enumeration throws out
// of here.
template<typename Test>
std::vector<Device> filterDevices(Test test)
{
    std::vector<Device> result;
    const std::vector<Device> all = devices();
    for (const Device& device : all)
        if (test(device))
            result.push_back(device);
    return result;
}

} // namespace

// boost::compute::device applies the sub-device rule in its own constructor,
// copy and destructor, so the members simply copy it.
Device::Device() : device(), cudaIndex(-1) {}

Device::Device(const Device& other) : device(other.device), cudaIndex(other.cudaIndex) {}

Device::Device(const boost::compute::device& device) : device(device), cudaIndex(-1) {}

Device::Device(cl_device_id device) : device(device, true), cudaIndex(-1) {}

// A CUDA device: no OpenCL handle, so name() is empty, type() is GPU and the version and extension
// queries give empty results.
Device::Device(int index) : device(), cudaIndex(index) {}

Device::~Device() = default;

Device& Device::operator=(const Device& other)
{
    device = other.device;
    cudaIndex = other.cudaIndex;
    return *this;
}

QString Device::name() const
{
    if (cudaIndex >= 0)
        return QString();
    return toQString(device.get_info<std::string>(CL_DEVICE_NAME));
}

cl_device_type Device::type() const
{
    if (cudaIndex >= 0)
        return kCudaDeviceType;
    return device.get_info<cl_device_type>(CL_DEVICE_TYPE);
}

QString Device::apiVersion() const
{
    if (!device.id())
        return QString();
    const boost::compute::platform platform(device.get_info<cl_platform_id>(CL_DEVICE_PLATFORM));
    const std::string version = platform.version();
    const std::string profile = device.profile();
    return toQString(version) + QLatin1Char(' ') + toQString(profile);
}

QString Device::driverVersion() const
{
    if (!device.id())
        return QString();
    return toQString(device.driver_version());
}

QStringList Device::extensions() const
{
    if (!device.id())
        return QStringList();
    return detail::splitExtensions(device.get_info<std::string>(CL_DEVICE_EXTENSIONS));
}

namespace detail {

// Example: "a  b " splits into "a", "b" and a trailing empty item, the double space counting once.
QStringList splitExtensions(const std::string& extensions)
{
    std::vector<std::string> items;
    boost::algorithm::split(items, extensions, boost::algorithm::is_any_of("\t "),
                            boost::algorithm::token_compress_on);
    QStringList result;
    for (const std::string& item : items)
        result.append(toQString(item));
    return result;
}

} // namespace detail

bool isCuda(const Device& device)
{
    return device.cudaIndex >= 0;
}

bool isCm(const Device&)
{
    return false;
}

bool isCudaPlatform()
{
    // -1 until the first call, then 0 or 1.
    static int s_isCudaPlatform = -1;
    if (s_isCudaPlatform == 0 || s_isCudaPlatform == 1)
        return s_isCudaPlatform == 1;
    // Set before enumerating: a failing enumeration leaves "no" behind.
    s_isCudaPlatform = 0;
    const std::vector<Device> all = devices();
    for (const Device& device : all) {
        if (isCuda(device)) {
            s_isCudaPlatform = 1;
            break;
        }
    }
    return s_isCudaPlatform == 1;
}

std::vector<Device> devices()
{
    std::vector<Device> result;
    if (!(Device::s_deviceMask & 1))
        return result;

    std::vector<boost::compute::device> all;
    // Platforms in the order the system reports them, each platform's devices appended after the
    // previous ones.
    for (const boost::compute::platform& platform : boost::compute::system::platforms()) {
        // CL_DEVICE_NOT_FOUND gives an empty list; other failures throw.
        const std::vector<boost::compute::device> found = platform.devices(CL_DEVICE_TYPE_ALL);
        all.insert(all.end(), found.begin(), found.end());
    }
    result.reserve(all.size());
    for (const boost::compute::device& device : all)
        result.push_back(Device(device));
    return result;
}

std::vector<Device> devices(cl_device_type type)
{
    // Exact equality: a device whose type has further bits set besides type is not listed.
    return filterDevices([type](const Device& device) { return device.type() == type; });
}

std::vector<Device> cpuDevices()
{
    return filterDevices([](const Device& device) {
        return !isCuda(device) && device.type() == CL_DEVICE_TYPE_CPU;
    });
}

std::vector<Device> gpuDevices()
{
    return filterDevices([](const Device& device) {
        // CUDA devices count as GPUs without a query; OpenCL devices need exactly
        // CL_DEVICE_TYPE_GPU.
        return isCuda(device) || device.type() == CL_DEVICE_TYPE_GPU;
    });
}

void listDevices()
{
    // Runs the enumeration only and discards the list; its exceptions still pass out.
    devices();
}

void listDevices(cl_device_type type)
{
    devices(type);
}

Device defaultDevice()
{
    // Wrapped as an OpenCL device; s_deviceMask is not consulted here.
    return Device(boost::compute::system::default_device());
}

} // namespace cl
