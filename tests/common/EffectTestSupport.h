#pragma once
// Helpers shared by the tests that drive the effect bundles through the test
// host: the declared parameter table against an expected one, and image
// comparison.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testhost/Host.h"
#include "testhost/World.h"

namespace effect_test {

// One row of an effect's parameter table. Sliders use the ranges, default
// and precision; angles only the default.
struct ExpectedParam {
    const char* name;
    PF_ParamType type;
    A_long id;
    double validMin = 0, validMax = 0, sliderMin = 0, sliderMax = 0, dflt = 0;
    A_short precision = 0;
};

// Test names from bundle paths: ".../equi_horizon.so" gives "equi_horizon".
inline std::string BundleName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    name = name.substr(name.rfind('/') + 1);
    return name.substr(0, name.find('.'));
}

inline uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Every declared record equals its row, with everything the row does not
// name cleared.
inline void ExpectParamTable(const std::vector<testhost::DeclaredParam>& declared,
                             const std::vector<ExpectedParam>& expected)
{
    ASSERT_EQ(declared.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ExpectedParam& e = expected[i];
        SCOPED_TRACE(e.name);
        const PF_ParamDef& d = declared[i].def;
        EXPECT_EQ(declared[i].name, e.name);
        EXPECT_EQ(d.param_type, e.type);
        EXPECT_EQ(d.uu.id, e.id);
        EXPECT_EQ(d.flags, 0);
        EXPECT_EQ(d.ui_flags, 0);
        EXPECT_EQ(d.ui_width, 0);
        EXPECT_EQ(d.ui_height, 0);
        const auto fixed = [](double v) { return static_cast<PF_Fixed>(v * 65536.0); };
        switch (e.type) {
        case PF_Param_ANGLE:
            EXPECT_EQ(d.u.ad.value, fixed(e.dflt));
            EXPECT_EQ(d.u.ad.dephault, fixed(e.dflt));
            break;
        case PF_Param_FIX_SLIDER: {
            const PF_FixedSliderDef& f = d.u.fd;
            EXPECT_EQ(f.valid_min, fixed(e.validMin));
            EXPECT_EQ(f.valid_max, fixed(e.validMax));
            EXPECT_EQ(f.slider_min, fixed(e.sliderMin));
            EXPECT_EQ(f.slider_max, fixed(e.sliderMax));
            EXPECT_EQ(f.value, fixed(e.dflt));
            EXPECT_EQ(f.dephault, fixed(e.dflt));
            EXPECT_EQ(f.precision, e.precision);
            EXPECT_EQ(f.display_flags, 0);
            EXPECT_STREQ(f.value_str, "");
            EXPECT_STREQ(f.value_desc, "");
            break;
        }
        case PF_Param_FLOAT_SLIDER: {
            const PF_FloatSliderDef& f = d.u.fs_d;
            EXPECT_EQ(f.valid_min, static_cast<float>(e.validMin));
            EXPECT_EQ(f.valid_max, static_cast<float>(e.validMax));
            EXPECT_EQ(f.slider_min, static_cast<float>(e.sliderMin));
            EXPECT_EQ(f.slider_max, static_cast<float>(e.sliderMax));
            EXPECT_EQ(f.dephault, static_cast<float>(e.dflt));
            EXPECT_EQ(f.value, e.dflt);
            EXPECT_EQ(f.phase, 0.0);
            EXPECT_EQ(f.precision, e.precision);
            EXPECT_EQ(f.display_flags, 0);
            EXPECT_EQ(f.fs_flags, 0u);
            EXPECT_EQ(FloatBits(f.curve_tolerance), 0x3D4CCCCDu);  // 0.05 in single precision
            EXPECT_EQ(f.useExponent, 0);
            EXPECT_EQ(f.exponent, 0.0f);
            EXPECT_STREQ(f.value_desc, "");
            break;
        }
        default: ADD_FAILURE() << "unexpected parameter type " << e.type;
        }
    }
}

// The custom UI registration that asks for clicks and drags in the
// composition and layer windows, and nothing else.
inline void ExpectDragUi(const testhost::Host& host)
{
    const PF_CustomUIInfo* ui = host.registeredUi();
    ASSERT_NE(ui, nullptr);
    PF_CustomUIInfo expected;
    std::memset(&expected, 0, sizeof(expected));
    expected.events = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER;
    EXPECT_EQ(std::memcmp(ui, &expected, sizeof(expected)), 0);
}

// A host refusing the n-th declaration (each of `count` in turn) stops
// params setup with its error: the earlier parameters stay declared, no
// custom UI is registered and the parameter count is not set.
inline void ExpectRefusalsStopParamsSetup(const char* bundle, int count)
{
    for (int refused = 0; refused < count; ++refused) {
        SCOPED_TRACE(::testing::Message() << "refused declaration " << refused);
        testhost::Host host(bundle);
        host.faults().refuseParamAt = refused;
        host.faults().refuseParamError = PF_Err_OUT_OF_MEMORY;
        EXPECT_EQ(host.paramsSetup(), PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(host.declaredParams().size(), size_t(refused));
        EXPECT_EQ(host.outData().num_params, 0);
        EXPECT_EQ(host.registeredUi(), nullptr);
    }
}

inline bool SamePixel(const PF_Pixel& a, const PF_Pixel& b) { return std::memcmp(&a, &b, sizeof(PF_Pixel)) == 0; }

// Same size and the same pixels, row padding aside.
inline bool SameImage(const testhost::World& a, const testhost::World& b)
{
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(&a.at(0, y), &b.at(0, y), 4 * size_t(a.width())) != 0) return false;
    return true;
}

// Pixels of `w` that still hold `sentinel`.
inline int CountPixels(const testhost::World& w, const PF_Pixel& sentinel)
{
    int n = 0;
    for (int y = 0; y < w.height(); ++y)
        for (int x = 0; x < w.width(); ++x) n += SamePixel(w.at(x, y), sentinel);
    return n;
}

}  // namespace effect_test
