// Linked into the programs of a sanitizer build (EQUI_SANITIZE).

#include <dlfcn.h>

// The defaults, so that a test run by hand behaves as under CTest; the
// environment's ASAN_OPTIONS and UBSAN_OPTIONS still come on top.
// intercept_tls_get_addr=0: the OpenCL driver's threads otherwise make the
// leak checker crash at exit. verify_asan_link_order=0: a test may start a
// program with LD_PRELOAD of its own, which then comes before the runtime.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0:verify_asan_link_order=0:detect_stack_use_after_return=1:strict_init_order=1";
}

extern "C" __attribute__((visibility("default"), used)) const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

namespace {

// A bundle brings in the OpenCL loader and takes it out again when it is
// unloaded; the loader's allocations (its list of drivers) then look leaked.
// Loaded here once and never unloaded, it stays for the whole run.
const bool g_openclLoaderKept = [] {
    dlopen("libOpenCL.so.1", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    return true;
}();

}  // namespace
