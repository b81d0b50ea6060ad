#pragma once
// Scoped access to one host suite: acquired from the basic suite when the
// scoper is built, released when it goes out of scope.
//
// When the host cannot supply the suite, the scoper tells the user why (the
// display-error flag and a message in out_data, when out_data is given) and
// throws kAEFX_MissingSuiteError as a PF_Err, which the entry point answers.
// A host whose basic suite cannot both acquire and release (or that has no
// basic suite) lacks a callback rather than a suite: the scoper acquires
// nothing through it and throws PF_Err_BAD_CALLBACK_PARAM.

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "HostFunctions.h"
#include "SPBasic.h"

enum { kAEFX_MissingSuiteError = 13 };

#define kAEFX_MissingSuiteText "Not able to acquire AEFX Suite."

template <typename SuiteType>
class AEFX_SuiteScoper {
public:
    AEFX_SuiteScoper(const PF_InData* in_data, const char* name, A_long version, PF_OutData* out_data = nullptr,
                     const char* errorText = kAEFX_MissingSuiteText)
        : basic_(in_data ? in_data->pica_basicP : nullptr), name_(name), version_(version), suite_(nullptr)
    {
        RequireHost(SPBasicLendsSuites(basic_));
        const void* suite = nullptr;
        const SPErr err = basic_->AcquireSuite(name, version, &suite);
        if (err == kSPNoError && suite) {
            suite_ = static_cast<const SuiteType*>(suite);
            return;
        }
        // A host may report success with no suite: give the acquisition back.
        if (err == kSPNoError) basic_->ReleaseSuite(name, version);
        if (out_data) {
            out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
            if (in_data->utils && in_data->utils->ansi.sprintf)
                in_data->utils->ansi.sprintf(out_data->return_msg, "%s", errorText);
        }
        throw PF_Err(kAEFX_MissingSuiteError);
    }

    ~AEFX_SuiteScoper()
    {
        if (suite_) basic_->ReleaseSuite(name_, version_);
    }

    AEFX_SuiteScoper(const AEFX_SuiteScoper&) = delete;
    AEFX_SuiteScoper& operator=(const AEFX_SuiteScoper&) = delete;

    const SuiteType* get() const { return suite_; }
    const SuiteType* operator->() const { return suite_; }

private:
    const SPBasicSuite* basic_;
    const char* name_;
    A_long version_;
    const SuiteType* suite_;
};
