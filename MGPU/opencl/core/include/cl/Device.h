#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include <boost/compute/device.hpp>

namespace cl {

// One compute device. An OpenCL device is named by its handle (cudaIndex < 0);
// a CUDA device only by its index (handle null). The system never produces a
// CUDA device: the index exists so that callers can skip OpenCL work for one.
//
// The handle follows Boost.Compute's device rule: a sub-device is retained on
// every copy and released on every drop, a root device is never counted.
class Device
{
public:
    Device();
    Device(const Device& other);
    Device(const boost::compute::device& device);
    explicit Device(cl_device_id device);
    explicit Device(int index);
    ~Device();

    Device& operator=(const Device& other);

    // name() and type() decide by the CUDA index alone; on an OpenCL device
    // with a null handle they raise boost::compute::opencl_error.
    QString name() const;
    cl_device_type type() const;

    // These decide by the handle alone: a null handle gives an empty answer
    // without any OpenCL call.
    QString apiVersion() const;      // platform version, one space, device profile
    QString driverVersion() const;
    QStringList extensions() const;  // split at tabs and spaces

    // Bit 0 enables OpenCL enumeration in cl::devices(); bits 1 and 2 are unused.
    static int s_deviceMask;

    boost::compute::device device;
    int cudaIndex;
};

bool isCuda(const Device& device);
bool isCm(const Device& device);
bool isCudaPlatform();

std::vector<Device> devices();
// Exact equality of the whole type value, not a mask test: a device of type
// GPU|DEFAULT (5) is not in devices(4).
std::vector<Device> devices(cl_device_type type);
std::vector<Device> cpuDevices();
std::vector<Device> gpuDevices();
void listDevices();
void listDevices(cl_device_type type);

// Boost.Compute's default device, chosen once per process on first use.
Device defaultDevice();

} // namespace cl
