// The command door of equi_horizon beyond the shared one: its parameters
// and its click and drag, driven through the real bundle.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "EffectTestSupport.h"
#include "testhost/Host.h"

namespace {

const char* const kBundle = EQUI_HORIZON_BUNDLE;

TEST(HorizonDoor, DeclaresItsParametersExactly)
{
    testhost::Host host(kBundle);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    EXPECT_EQ(host.outData().num_params, 5);
    effect_test::ExpectParamTable(host.declaredParams(),
                                  {{"Yaw", PF_Param_ANGLE, 1},
                                   {"Pitch", PF_Param_ANGLE, 2},
                                   {"Roll", PF_Param_ANGLE, 3},
                                   {"Smooth transition", PF_Param_FLOAT_SLIDER, 4, 0, 100, 0, 100, 0, 1}});
    effect_test::ExpectDragUi(host);
}

// Refusing "Smooth transition" (the fourth) stops params setup like any other.
TEST(HorizonDoor, RefusedDeclarationStopsParamsSetup) { effect_test::ExpectRefusalsStopParamsSetup(kBundle, 4); }

TEST(HorizonDoor, RefusedCustomUiIsAnsweredAfterTheParameterCount)
{
    testhost::Host host(kBundle);
    host.faults().registerUiError = PF_Err_INTERNAL_STRUCT_DAMAGED;
    EXPECT_EQ(host.paramsSetup(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.outData().num_params, 5);
}

// A drag on the layer turns Yaw, Pitch and Roll, at indices 1 to 3, and
// leaves "Smooth transition" (index 4) alone.
TEST(HorizonDoor, DraggingWritesTheAnglesOnly)
{
    testhost::Host host(kBundle);
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    host.setLayerSize(400, 200);
    host.setWindowView(PF_Window_LAYER, testhost::WindowView{0, 0, 1});
    host.setParam("Yaw", 10);
    host.setParam("Pitch", 5);
    host.setParam("Smooth transition", 37.25);
    const PF_ParamDef smoothBefore = host.paramRecord(4);

    const testhost::GestureResult g = host.drag(PF_Window_LAYER, PF_Point{200, 100}, PF_Point{150, 80}, 6);
    ASSERT_EQ(g.err, PF_Err_NONE);
    EXPECT_TRUE(g.dragStarted);
    EXPECT_GT(std::fabs(host.param("Yaw") - 10) + std::fabs(host.param("Pitch") - 5) + std::fabs(host.param("Roll")),
              5.0);
    EXPECT_EQ(host.paramRecord(4).u.fs_d.value, 37.25);
    EXPECT_EQ(std::memcmp(&host.paramRecord(4).u, &smoothBefore.u, sizeof(smoothBefore.u)), 0);
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
}

}  // namespace
