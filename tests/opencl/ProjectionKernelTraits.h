#pragma once

// The three projection kernel wrappers side by side, for the tests that
// hold for each of them: what sets them apart (kernel, projections, launch
// slot, the values bound after the rotation) and one way to bind them.

#include <string>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <cl/Image.h>
#include <cl/KernelEqui2DMapping.h>
#include <cl/KernelEquiReframe.h>
#include <cl/KernelEquiRotation.h>

namespace cltest {

struct RotationKernel
{
    typedef cl::KernelEquiRotation Wrapper;
    static constexpr const char* kGridProjection = " -D IN_PROJ_EQUI";
    static constexpr const char* kSourceProjection = " -D OUT_PROJ_EQUI";
    // The launch follows the input's size.
    static constexpr int kSizeSlot = 1;
    static constexpr const char* kLaunchProbe = "RotationLaunch";
    // Equirectangular source of the input's size.
    static constexpr int kSourceWidth = 64;
    static constexpr int kSourceHeight = 32;

    static void bind(Wrapper& k, QSharedPointer<cl::Image> in, QSharedPointer<cl::Image> out, int in16f,
                     const Eigen::Matrix3d& rotation)
    {
        k.setArgs(in, out, in16f, rotation);
    }
    static void expectProjectionValues(const Wrapper&) {}
};

struct ReframeKernel
{
    typedef cl::KernelEquiReframe Wrapper;
    static constexpr const char* kGridProjection = " -D IN_PROJ_NIVRA";
    static constexpr const char* kSourceProjection = " -D OUT_PROJ_EQUI";
    static constexpr int kSizeSlot = 3;
    static constexpr const char* kLaunchProbe = "ReframeLaunch";
    static constexpr int kSourceWidth = 64;
    static constexpr int kSourceHeight = 32;
    // A stereographic view, close to the plug-ins' default FOV.
    static constexpr float kDistance = 1.0f;
    static constexpr float kScale = 1.75f;

    static void bind(Wrapper& k, QSharedPointer<cl::Image> in, QSharedPointer<cl::Image> out, int in16f,
                     const Eigen::Matrix3d& rotation)
    {
        k.setArgs(in, out, in16f, rotation, kDistance, kScale);
    }
    static void expectProjectionValues(const Wrapper& k)
    {
        EXPECT_EQ(k.arg<8>().value, kDistance);
        EXPECT_EQ(k.arg<9>().value, kScale);
    }
};

struct MappingKernel
{
    typedef cl::KernelEqui2DMapping Wrapper;
    static constexpr const char* kGridProjection = " -D IN_PROJ_EQUI";
    static constexpr const char* kSourceProjection = " -D OUT_PROJ_PLANAR";
    static constexpr int kSizeSlot = 3;
    static constexpr const char* kLaunchProbe = "MappingLaunch";
    // A flat picture.
    static constexpr int kSourceWidth = 40;
    static constexpr int kSourceHeight = 24;
    static constexpr float kDistance = 0.25f;
    static constexpr float kScale = 3.0f;
    static constexpr float kFov = 0.5f;

    static void bind(Wrapper& k, QSharedPointer<cl::Image> in, QSharedPointer<cl::Image> out, int in16f,
                     const Eigen::Matrix3d& rotation)
    {
        k.setArgs(in, out, in16f, rotation, kDistance, kScale, kFov);
    }
    static void expectProjectionValues(const Wrapper& k)
    {
        EXPECT_EQ(k.arg<8>().value, kDistance);
        EXPECT_EQ(k.arg<9>().value, kScale);
        EXPECT_EQ(k.arg<10>().value, kFov);
    }
};

typedef ::testing::Types<RotationKernel, ReframeKernel, MappingKernel> ProjectionKernels;

struct ProjectionKernelNames
{
    template<typename T>
    static std::string GetName(int)
    {
        if (std::is_same<T, RotationKernel>::value)
            return "EquiRotate";
        if (std::is_same<T, ReframeKernel>::value)
            return "EquiReframe";
        return "Equi2DMapping";
    }
};

// The OpenCL size argument that a wrapper's launch follows.
template<typename K>
const cl_uint4& launchSize(const typename K::Wrapper& k)
{
    return k.template arg<K::kSizeSlot>().value;
}

} // namespace cltest
