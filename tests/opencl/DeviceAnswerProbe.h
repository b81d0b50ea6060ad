#pragma once

// Linked into a test program, DeviceAnswerProbe.cpp defines clGetDeviceInfo
// and clCreateImage for the whole process, the library's calls included, so
// that a test can make up the answers of a device that PoCL is not:
// - it notes every device asked for CL_DEVICE_IMAGE_PITCH_ALIGNMENT and may
//   answer that query with a value set for the device;
// - it may add extensions set for a device to the driver's CL_DEVICE_EXTENSIONS;
// - it may take a 2-D image over a buffer in a format set for the context,
//   which PoCL refuses in every format (see answerImagesOverBuffers).
// Every other call, and every call before an answer is set, goes to the
// driver untouched.

#include <string>
#include <vector>

#include <CL/cl.h>

namespace cltest {

// CL_DEVICE_IMAGE_PITCH_ALIGNMENT, beyond the OpenCL 1.2 headers.
const cl_device_info kImagePitchAlignmentQuery = 0x104A;

// The devices asked for the pitch alignment since the last reset, in the
// order asked.
std::vector<cl_device_id> pitchAlignmentQueries();

// Forgets the queries noted and every answer set.
void resetDeviceAnswers();

// From now on the pitch alignment query of `device` succeeds with
// `alignment`, whatever the driver would say.
void answerPitchAlignment(cl_device_id device, cl_uint alignment);

// From now on `device` lists `extension` after the driver's extensions.
void answerExtension(cl_device_id device, const std::string& extension);

// From now on clCreateImage on `context` succeeds for a 2-D image of
// `format` over a buffer, at whatever row pitch it is given. The image it
// hands out is a standalone one of the same size and format that the driver
// makes: it shares no memory with the buffer, so a test may check what the
// library decides with it and the pitch it takes, not pixels going through
// the buffer.
void answerImagesOverBuffers(cl_context context, const cl_image_format& format);

} // namespace cltest
