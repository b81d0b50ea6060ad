// Whatever a command throws, the entry point answers with an error code.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "EntryGuard.h"

namespace {

TEST(EntryGuard, ThrownValuesBecomeHostErrorCodes)
{
    EXPECT_EQ(RunGuarded([]() -> PF_Err { return PF_Err_NONE; }), PF_Err_NONE);
    EXPECT_EQ(RunGuarded([]() -> PF_Err { return PF_Err_INVALID_INDEX; }), PF_Err_INVALID_INDEX);
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw PF_Err(PF_Err_BAD_CALLBACK_PARAM); }), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw std::bad_alloc(); }), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw std::runtime_error("OpenCL failed"); }),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    struct Odd {};
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw Odd(); }), PF_Err_INTERNAL_STRUCT_DAMAGED);
}

}  // namespace
