#pragma once
// A plug-in bundle loaded with dlopen, as a host loads it.

#include <string>

#include "AE_EffectCB.h"

namespace testhost {

class Bundle {
public:
    // Loads the bundle and looks up EntryPointFunc; throws std::runtime_error
    // when either fails.
    explicit Bundle(const std::string& path);
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    PF_EntryPointFunc entryPoint() const { return entry_; }
    // Any other exported symbol, or null.
    void* symbol(const char* name) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    void* handle_ = nullptr;
    PF_EntryPointFunc entry_ = nullptr;
};

}  // namespace testhost
