#pragma once
// A test host acting as Premiere Pro, with the parameters of the Premiere
// reframe effect's layout declared (FOV 1, Yaw 2, Pitch 3, Roll 4, "Smooth
// transition" 5) and the four Premiere suites acquired from it, so that
// tests can call the effect layer's node and keyframe code directly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <Eigen/Geometry>

#include "AE_Effect.h"
#include "PF_UtilitySuite.h"
#include "PrSDKMemoryManagerSuite.h"
#include "PrSDKSequenceInfoSuite.h"
#include "PrSDKVideoSegmentSuite.h"
#include "testhost/Host.h"
#include "testhost/PremiereSequence.h"

class PremiereHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.setApplication(testhost::kApplPremierePro);
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        PF_ParamDef smooth;
        std::memset(&smooth, 0, sizeof(smooth));
        smooth.param_type = PF_Param_FLOAT_SLIDER;
        std::strcpy(smooth.name, "Smooth transition");
        smooth.uu.id = 5;
        ASSERT_EQ(host.addParam(-1, &smooth), PF_Err_NONE);
        ASSERT_EQ(host.paramIndex("Yaw"), 2);
        ASSERT_EQ(host.paramIndex("Smooth transition"), 5);
        videoSegments = Acquire<PrSDKVideoSegmentSuite>(kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion);
        memoryManager = Acquire<PrSDKMemoryManagerSuite>(kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion);
        sequenceInfo = Acquire<PrSDKSequenceInfoSuite>(kPrSDKSequenceInfoSuite, kPrSDKSequenceInfoSuiteVersion);
        utility = Acquire<PF_UtilitySuite3>(kPFUtilitySuite, kPFUtilitySuiteVersion3);
        effectRef = host.inData().effect_ref;
    }

    template <typename Suite>
    Suite* Acquire(const char* name, A_long version)
    {
        const void* suite = nullptr;
        EXPECT_EQ(host.acquireSuite(name, version, &suite), kSPNoError) << name;
        return static_cast<Suite*>(const_cast<void*>(suite));
    }

    testhost::PremiereSequence& seq() { return host.premiere(); }

    testhost::Host host{EQUI_REFRAME_AE_BUNDLE};
    PrSDKVideoSegmentSuite* videoSegments = nullptr;
    PrSDKMemoryManagerSuite* memoryManager = nullptr;
    PrSDKSequenceInfoSuite* sequenceInfo = nullptr;
    PF_UtilitySuite3* utility = nullptr;
    PF_ProgPtr effectRef = nullptr;
    const std::vector<int> angleIds{2, 3, 4};  // Yaw, Pitch, Roll
};

// The rotation of yaw, pitch and roll in degrees, built independently of the
// effect layer: Rz(roll)·Ry(pitch)·Rx(yaw).
inline Eigen::Matrix3d ExpectedRotation(double yaw, double pitch, double roll)
{
    const double k = M_PI / 180.0;
    return (Eigen::AngleAxisd(roll * k, Eigen::Vector3d::UnitZ()) *
            Eigen::AngleAxisd(pitch * k, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(yaw * k, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// The angle in degrees of the rotation between two rotation matrices.
inline double AngleBetween(const Eigen::Matrix3d& a, const Eigen::Matrix3d& b)
{
    return Eigen::AngleAxisd(a.transpose() * b).angle() * 180.0 / M_PI;
}
