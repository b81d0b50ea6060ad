// The command door of equi_mapping2d beyond the shared one: its parameters,
// and no event handling at all, driven through the real bundle.

#include <gtest/gtest.h>

#include <cstring>

#include "EffectTestSupport.h"
#include "testhost/Host.h"

namespace {

const char* const kBundle = EQUI_MAPPING2D_BUNDLE;

TEST(Mapping2DDoor, DeclaresItsParametersExactlyAndNoCustomUi)
{
    testhost::Host host(kBundle);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    EXPECT_EQ(host.outData().num_params, 6);
    effect_test::ExpectParamTable(host.declaredParams(),
                                  {{"FOV", PF_Param_FIX_SLIDER, 1, 0, 180, 0, 180, 80, 1},
                                   {"Yaw", PF_Param_ANGLE, 2},
                                   {"Pitch", PF_Param_ANGLE, 3},
                                   {"Roll", PF_Param_ANGLE, 4},
                                   {"Smooth transition", PF_Param_FLOAT_SLIDER, 5, 0, 100, 0, 100, 0, 1}});
    EXPECT_EQ(host.registeredUi(), nullptr);
}

TEST(Mapping2DDoor, RefusedDeclarationStopsParamsSetup) { effect_test::ExpectRefusalsStopParamsSetup(kBundle, 5); }

// The event command answers 0 and does nothing: a click and drag on the
// layer opens no drag, and neither the angles nor the global record change.
TEST(Mapping2DDoor, EventsDoNothing)
{
    testhost::Host host(kBundle);
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    host.setLayerSize(400, 200);
    host.setWindowView(PF_Window_COMP, testhost::WindowView{0, 0, 1});
    host.setParam("Yaw", 10);
    for (PF_WindowType window : {PF_Window_COMP, PF_Window_LAYER}) {
        const testhost::GestureResult g = host.drag(window, PF_Point{200, 100}, PF_Point{120, 60}, 5);
        EXPECT_EQ(g.err, PF_Err_NONE);
        EXPECT_FALSE(g.dragStarted);
    }
    EXPECT_EQ(host.param("Yaw"), 10);
    EXPECT_EQ(host.param("Pitch"), 0);
    EXPECT_EQ(host.param("Roll"), 0);
    const auto* record = static_cast<const unsigned char*>(host.globalRecord());
    ASSERT_NE(record, nullptr);
    for (int i = 0; i < 208; ++i) ASSERT_EQ(record[i], 0) << "byte " << i;

    // Not even a record in hand is touched.
    PF_EventExtra event = host.makeEvent(PF_Window_LAYER, PF_Event_DO_CLICK, 200, 100);
    const PF_EventExtra copy = event;
    EXPECT_EQ(host.sendEvent(&event), PF_Err_NONE);
    EXPECT_EQ(std::memcmp(&event, &copy, sizeof(event)), 0);
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
}

}  // namespace
