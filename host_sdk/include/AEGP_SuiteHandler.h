#pragma once
// Per-command access to host suites: a suite is acquired from the basic
// suite on first use and released when the handler goes out of scope, at the
// end of the command. A missing suite, or a basic suite that cannot both
// acquire and release (none at all included), throws
// PF_Err_BAD_CALLBACK_PARAM as a PF_Err, which the entry point returns.

#include "AE_EffectSuites.h"
#include "SPBasic.h"

class AEGP_SuiteHandler {
public:
    explicit AEGP_SuiteHandler(const SPBasicSuite* pica_basicP);
    ~AEGP_SuiteHandler();
    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    const PF_ANSICallbacksSuite1* ANSICallbacksSuite1() const;
    const PF_HandleSuite2* HandleSuite2() const;
    const PF_Iterate8Suite1* Iterate8Suite1() const;

    // Acquires any suite by name and version; the handler releases it.
    const void* AcquireSuite(const char* name, A_long version) const;

private:
    struct Slot {
        const char* name;
        A_long version;
        const void* suite;
    };
    enum { kMaxSlots = 16 };

    const void* Get(const char* name, A_long version) const;

    const SPBasicSuite* basic_;
    mutable Slot slots_[kMaxSlots];
    mutable int count_;
};
