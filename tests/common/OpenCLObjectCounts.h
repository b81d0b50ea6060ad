#pragma once
// Counts of OpenCL objects made and given back in this process, from the
// OpenCL functions that the test executable defines in place of the ICD
// loader's (an executable that links this file exports them, with CMake's
// ENABLE_EXPORTS, so the bundles it loads call them too). Each
// counter is a count of references: creations plus retains, and releases.

struct OpenCLObjectCounts {
    long contextsCreated = 0, queuesCreated = 0, programsBuilt = 0;
    long kernelRefs = 0, kernelReleases = 0;     // created or retained, released
    long programRefs = 0, programReleases = 0;
    long memRefs = 0, memReleases = 0;           // buffers and images
    long imagesCreated = 0;                      // OpenCL image objects
};

OpenCLObjectCounts CurrentOpenCLObjectCounts();
