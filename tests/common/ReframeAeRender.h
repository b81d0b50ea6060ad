#pragma once
// One render of a view through equi_reframe_ae's own door, from global setup
// to global setdown, with whatever road its global setup chooses.

#include <gtest/gtest.h>

#include "testhost/Host.h"
#include "testhost/World.h"

struct ReframeView {
    double fov, yaw, pitch, roll;
    int width, height;
};

// The rendered view; *iterateCalls (when given) counts the host's 8-bit
// iterations, which only the CPU road asks for.
inline testhost::World RenderThroughBundle(const char* bundle, const ReframeView& v, const testhost::World& input,
                                           int* iterateCalls = nullptr)
{
    testhost::Host host(bundle);
    testhost::World output(v.width, v.height);
    EXPECT_EQ(host.globalSetup(), PF_Err_NONE);
    EXPECT_EQ(host.paramsSetup(), PF_Err_NONE);
    host.setParam("FOV", v.fov);
    host.setParam("Yaw", v.yaw);
    host.setParam("Pitch", v.pitch);
    host.setParam("Roll", v.roll);
    testhost::World in = input;
    EXPECT_EQ(host.render(in, output), PF_Err_NONE);
    if (iterateCalls) *iterateCalls = host.stats().iterateCalls;
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
    return output;
}
