#pragma once

// Linked into a test program, PitchAlignmentProbe.cpp defines
// clGetDeviceInfo for the whole process, the library's calls included: it
// notes every device asked for CL_DEVICE_IMAGE_PITCH_ALIGNMENT and may
// answer that query with a value set for the device, in place of the
// driver's. Every other query goes to the driver untouched.

#include <vector>

#include <CL/cl.h>

namespace cltest {

// CL_DEVICE_IMAGE_PITCH_ALIGNMENT, beyond the OpenCL 1.2 headers.
const cl_device_info kImagePitchAlignmentQuery = 0x104A;

// The devices asked for the pitch alignment since the last reset, in the
// order asked.
std::vector<cl_device_id> pitchAlignmentQueries();

// Forgets the queries noted and every answer set.
void resetPitchAlignmentProbe();

// From now on the pitch alignment query of `device` succeeds with
// `alignment`, whatever the driver would say.
void answerPitchAlignment(cl_device_id device, cl_uint alignment);

} // namespace cltest
