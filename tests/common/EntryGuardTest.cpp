// Whatever a command throws, the entry point answers with an error code.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "EffectTestSupport.h"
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

// Every bundle exports its entry point and nothing else.
class BundleExports : public ::testing::TestWithParam<const char*> {};

TEST_P(BundleExports, OnlyTheEntryPoint)
{
    const std::string cmd = std::string("nm -D --defined-only ") + GetParam();
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string symbols;
    char line[512];
    while (fgets(line, sizeof(line), pipe.get())) {
        const char* name = std::strrchr(line, ' ');
        symbols += std::string(name ? name + 1 : line);
    }
    EXPECT_EQ(symbols, "EntryPointFunc\n");
}

INSTANTIATE_TEST_SUITE_P(Bundles, BundleExports,
                         ::testing::Values(EQUI_REFRAME_AE_BUNDLE, EQUI_HORIZON_BUNDLE, EQUI_MAPPING2D_BUNDLE,
                                           EQUI_REFRAME_BUNDLE),
                         effect_test::BundleName);

}  // namespace
