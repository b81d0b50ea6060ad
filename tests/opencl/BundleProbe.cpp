// A module that links the OpenCL library and references nothing in it, as a
// plug-in bundle that has not built a kernel yet. Loading it must register
// the kernel bundle all the same.
extern "C" __attribute__((visibility("default"))) int opencl_bundle_probe()
{
    return 1;
}
