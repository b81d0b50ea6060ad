// The command door of equi_reframe beyond the shared one: its parameters
// and its click and drag, driven through the real bundle.

#include <gtest/gtest.h>

#include <cstring>

#include "EffectTestSupport.h"
#include "testhost/Host.h"

namespace {

// The bundle under test; each drag below is repeated on the bundle named by EQUI_REFRAME_AE_BUNDLE
// and the resulting angles are compared.
const char* const kBundle = EQUI_REFRAME_BUNDLE;

TEST(ReframeDoor, DeclaresItsParametersExactly)
{
    testhost::Host host(kBundle);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    // Six counts the five rows listed at indices 1 to 5 plus index 0, which the host keeps for the
    // input layer.
    EXPECT_EQ(host.outData().num_params, 6);
    effect_test::ExpectParamTable(host.declaredParams(),
                                  {{"FOV", PF_Param_FIX_SLIDER, 1, 0, 100, 0, 100, 50, 1},
                                   {"Yaw", PF_Param_ANGLE, 2},
                                   {"Pitch", PF_Param_ANGLE, 3},
                                   {"Roll", PF_Param_ANGLE, 4},
                                   {"Smooth transition", PF_Param_FLOAT_SLIDER, 5, 0, 100, 0, 100, 0, 1}});
    effect_test::ExpectDragUi(host);
}

TEST(ReframeDoor, RefusedDeclarationStopsParamsSetup) { effect_test::ExpectRefusalsStopParamsSetup(kBundle, 5); }

TEST(ReframeDoor, RefusedCustomUiIsAnsweredAfterTheParameterCount)
{
    testhost::Host host(kBundle);
    // Only the custom UI registration fails; num_params must still read 6, so the count is written
    // before that registration is tried.
    host.faults().registerUiError = PF_Err_INTERNAL_STRUCT_DAMAGED;
    EXPECT_EQ(host.paramsSetup(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.outData().num_params, 6);
}

// The same drag turns the view exactly as in equi_reframe_ae, writing Yaw,
// Pitch and Roll at indices 2 to 4 and leaving "Smooth transition" alone;
// a drag that starts off the layer changes nothing.
TEST(ReframeDoor, DraggingTurnsTheViewAsTheAfterEffectsFormDoes)
{
    struct Drag {
        PF_WindowType window;
        PF_Point from, to;
        bool turns;
    };
    const Drag drags[] = {{PF_Window_LAYER, {200, 100}, {150, 80}, true},
                          {PF_Window_COMP, {150, 90}, {260, 140}, true},
                          {PF_Window_COMP, {20, 20}, {200, 100}, false}};  // starts off the layer
    for (const Drag& d : drags) {
        // Row b holds yaw, pitch and roll after the drag: row 0 for this bundle, row 1 for the
        // After Effects form.
        double angles[2][3];
        const char* const bundles[2] = {kBundle, EQUI_REFRAME_AE_BUNDLE};
        for (int b = 0; b < 2; ++b) {
            testhost::Host host(bundles[b]);
            ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
            ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
            host.setLayerSize(400, 200);
            host.setWindowView(PF_Window_COMP, testhost::WindowView{100, 50, 1});
            host.setWindowView(PF_Window_LAYER, testhost::WindowView{0, 0, 1});
            host.setParam("Yaw", 10);
            host.setParam("Pitch", 5);
            // Only this bundle is given a "Smooth transition" value, and it must survive the drag
            // unchanged.
            if (b == 0) host.setParam("Smooth transition", 37.25);
            ASSERT_EQ(host.drag(d.window, d.from, d.to, 6).err, PF_Err_NONE);
            angles[b][0] = host.param("Yaw");
            angles[b][1] = host.param("Pitch");
            angles[b][2] = host.param("Roll");
            if (b == 0) EXPECT_EQ(host.param("Smooth transition"), 37.25);
            EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
        }
        // Starting angles are 10, 5 and 0, so a turning drag must move at least one of them.
        const bool unchanged = angles[0][0] == 10 && angles[0][1] == 5 && angles[0][2] == 0;
        EXPECT_NE(unchanged, d.turns);
        // A bitwise compare: the two bundles must write identical doubles, not merely close ones.
        EXPECT_EQ(std::memcmp(angles[0], angles[1], sizeof(angles[0])), 0)
            << angles[0][0] << " " << angles[0][1] << " " << angles[0][2] << " against " << angles[1][0] << " "
            << angles[1][1] << " " << angles[1][2];
    }
}

}  // namespace
