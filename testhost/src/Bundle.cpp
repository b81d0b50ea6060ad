/*
 * Opens an effect bundle as a shared library, binding all its symbols at load, and requires an
 * EntryPointFunc; the library stays open until the Bundle is destroyed.
 */
#include "testhost/Bundle.h"

#include <dlfcn.h>

#include <stdexcept>

namespace testhost {

Bundle::Bundle(const std::string& path) : path_(path)
{
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(std::string("cannot load bundle: ") + dlerror());
    entry_ = reinterpret_cast<PF_EntryPointFunc>(dlsym(handle_, "EntryPointFunc"));
    if (!entry_) {
        // A throwing constructor runs no destructor, so the handle must be closed here.
        dlclose(handle_);
        throw std::runtime_error("bundle has no EntryPointFunc: " + path);
    }
}

Bundle::~Bundle()
{
    if (handle_) dlclose(handle_);
}

void* Bundle::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace testhost
