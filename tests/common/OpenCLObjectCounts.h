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
    // References the process took and gave back through the OpenCL API
    // (creation or retain, release). The driver's own references, such as
    // those of commands it has not yet cleaned up, are not among them.
    long contextRefs = 0, contextReleases = 0;
    long queueRefs = 0, queueReleases = 0;

    long contextsHeld() const { return contextRefs - contextReleases; }
    long queuesHeld() const { return queueRefs - queueReleases; }
    long kernelsHeld() const { return kernelRefs - kernelReleases; }
    long programsHeld() const { return programRefs - programReleases; }
    long memHeld() const { return memRefs - memReleases; }
};

OpenCLObjectCounts CurrentOpenCLObjectCounts();
