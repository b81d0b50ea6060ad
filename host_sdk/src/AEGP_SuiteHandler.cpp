#include "AEGP_SuiteHandler.h"

#include <cstring>

#include "HostFunctions.h"

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* pica_basicP) : basic_(pica_basicP), slots_(), count_(0) {}

AEGP_SuiteHandler::~AEGP_SuiteHandler()
{
    // Release in reverse order of acquisition; a suite is only ever acquired
    // through a basic suite that can release it.
    for (int i = count_ - 1; i >= 0; --i) basic_->ReleaseSuite(slots_[i].name, slots_[i].version);
}

const void* AEGP_SuiteHandler::Get(const char* name, A_long version) const
{
    for (int i = 0; i < count_; ++i) {
        if (slots_[i].version == version && std::strcmp(slots_[i].name, name) == 0) return slots_[i].suite;
    }
    RequireHost(SPBasicLendsSuites(basic_));
    if (count_ == kMaxSlots) throw PF_Err(PF_Err_INTERNAL_STRUCT_DAMAGED);
    const void* suite = nullptr;
    const SPErr err = basic_->AcquireSuite(name, version, &suite);
    if (err != kSPNoError || !suite) {
        // A host may report failure after all: give back whatever it handed out.
        if (err == kSPNoError) basic_->ReleaseSuite(name, version);
        throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    }
    slots_[count_++] = Slot{name, version, suite};
    return suite;
}

const void* AEGP_SuiteHandler::AcquireSuite(const char* name, A_long version) const { return Get(name, version); }

const PF_ANSICallbacksSuite1* AEGP_SuiteHandler::ANSICallbacksSuite1() const
{
    return static_cast<const PF_ANSICallbacksSuite1*>(Get(kPFANSISuite, kPFANSISuiteVersion1));
}

const PF_HandleSuite2* AEGP_SuiteHandler::HandleSuite2() const
{
    return static_cast<const PF_HandleSuite2*>(Get(kPFHandleSuite, kPFHandleSuiteVersion2));
}

const PF_Iterate8Suite1* AEGP_SuiteHandler::Iterate8Suite1() const
{
    return static_cast<const PF_Iterate8Suite1*>(Get(kPFIterate8Suite, kPFIterate8SuiteVersion1));
}
