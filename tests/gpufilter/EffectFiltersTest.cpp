// The GPU filters of the three Premiere Pro effects through the test host's
// GPU door on PoCL, each against its own software path on the same frame at
// the same time, with keyframes from the host's sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "OpenCLObjectCounts.h"
#include "PrSDKGPUFilter.h"
#include "testhost/GpuHost.h"
#include "testhost/Host.h"
#include "testhost/PremiereSequence.h"
#include "testhost/World.h"

namespace {

struct Effect {
    const char* name;
    const char* bundle;
    bool flatInput;  // the mapping places a flat layer; the others take an equirectangular frame
};

const Effect kHorizon{"horizon", EQUI_HORIZON_BUNDLE, false};
const Effect kMapping{"mapping2d", EQUI_MAPPING2D_BUNDLE, true};
const Effect kReframe{"reframe", EQUI_REFRAME_BUNDLE, false};

// Colours that change slowly over the sphere (each channel follows one axis
// of the pixel's direction), so that two samplers that differ by a fraction
// of a pixel give nearly the same value anywhere, seam and poles included.
testhost::World SmoothSphere(int width, int height)
{
    testhost::World w(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double lon = (x + 0.5) / width * 2 * M_PI - M_PI, lat = M_PI / 2 - (y + 0.5) / height * M_PI;
            auto level = [](double v) { return A_u_char(std::lround(127.5 + 127.5 * v)); };
            w.at(x, y) = PF_Pixel{255, level(std::cos(lat) * std::cos(lon)), level(std::cos(lat) * std::sin(lon)),
                                  level(std::sin(lat))};
        }
    return w;
}

// An opaque flat layer with slow gradients.
testhost::World SmoothCard(int width, int height)
{
    testhost::World w(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            w.at(x, y) = PF_Pixel{255, A_u_char(40 + 160 * x / width), A_u_char(200 - 150 * y / height), 90};
    return w;
}

struct Difference {
    int worst = 0, x = -1, y = -1;
    PF_Pixel a{}, b{};
    long over = 0;       // pixels with any channel differing by more than the tolerance
    long edgePixels = 0;  // pixels on the edge of b's opaque area that are opaque in one picture only
};

bool Opaque(const testhost::World& w, int x, int y) { return w.at(x, y).alpha > 0; }

// A pixel whose 8 neighbours are not all opaque, or not all transparent.
bool OnCoverageEdge(const testhost::World& w, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < w.width() && ny < w.height() && Opaque(w, nx, ny) != Opaque(w, x, y))
                return true;
        }
    return false;
}

// The worst channel difference of a against b. With edgeMayDiffer, a pixel
// on the edge of b's opaque area may be opaque in one picture only (the two
// paths decide the rim of a placed layer in different precisions): such
// pixels are counted apart and their colours not compared.
Difference Compare(const testhost::World& a, const testhost::World& b, int tolerance, bool edgeMayDiffer = false)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const PF_Pixel& p = a.at(x, y);
            const PF_Pixel& q = b.at(x, y);
            if (edgeMayDiffer && Opaque(a, x, y) != Opaque(b, x, y) && OnCoverageEdge(b, x, y)) {
                ++d.edgePixels;
                continue;
            }
            const int diff = std::max({std::abs(p.alpha - q.alpha), std::abs(p.red - q.red),
                                       std::abs(p.green - q.green), std::abs(p.blue - q.blue)});
            if (diff > tolerance) ++d.over;
            if (diff > d.worst) {
                d.worst = diff;
                d.x = x;
                d.y = y;
                d.a = p;
                d.b = q;
            }
        }
    return d;
}

std::string Describe(const Difference& d)
{
    auto px = [](const PF_Pixel& p) {
        return "(a " + std::to_string(p.alpha) + ", r " + std::to_string(p.red) + ", g " + std::to_string(p.green) +
               ", b " + std::to_string(p.blue) + ")";
    };
    return "worst difference " + std::to_string(d.worst) + " at (" + std::to_string(d.x) + ", " +
           std::to_string(d.y) + "): GPU " + px(d.a) + ", software " + px(d.b) + "; " + std::to_string(d.over) +
           " pixels over the tolerance, " + std::to_string(d.edgePixels) + " rim pixels opaque in one only";
}

// One effect loaded in a host acting as Premiere Pro, with its GPU door
// started on the same host: the software and the GPU path see the same
// parameters, keyframes and time.
class EffectFilter : public ::testing::Test {
protected:
    void Load(const Effect& effect)
    {
        Unload();
        host = std::make_unique<testhost::Host>(effect.bundle);
        host->setApplication(testhost::kApplPremierePro);
        ASSERT_EQ(host->globalSetup(), PF_Err_NONE);
        ASSERT_EQ(host->paramsSetup(), PF_Err_NONE);
        gpu = std::make_unique<testhost::GpuHost>(*host);
        ASSERT_EQ(gpu->startup(), suiteError_NoError);
        instance = gpu->instanceRecord();
        ASSERT_NE(instance.inNodeID, 0);
        ASSERT_EQ(gpu->createInstance(instance), suiteError_NoError);
    }
    void Unload()
    {
        if (gpu && instance.ioPrivatePluginData) EXPECT_EQ(gpu->disposeInstance(instance), suiteError_NoError);
        if (gpu) EXPECT_EQ(gpu->shutdown(), suiteError_NoError);
        gpu.reset();
        host.reset();
        instance = PrGPUFilterInstance{};
    }
    void TearDown() override { Unload(); }

    testhost::World Software(testhost::World& input, int width, int height)
    {
        testhost::World out(width, height);
        EXPECT_EQ(host->render(input, out), PF_Err_NONE);
        return out;
    }
    testhost::World Gpu(const testhost::World& input, PrPixelFormat format, PrTime clipTime = 0)
    {
        testhost::World out(1, 1);
        EXPECT_EQ(gpu->renderWorld(instance, input, format, clipTime, out), suiteError_NoError);
        return out;
    }

    std::unique_ptr<testhost::Host> host;
    std::unique_ptr<testhost::GpuHost> gpu;
    PrGPUFilterInstance instance{};
};

const PrPixelFormat kFormats[] = {PrPixelFormat_GPU_BGRA_4444_32f, PrPixelFormat_GPU_BGRA_4444_16f};
const char* FormatName(PrPixelFormat f) { return f == PrPixelFormat_GPU_BGRA_4444_32f ? "float" : "half"; }

// Every filter, float and half, against its software path: same frame, same
// parameters, same time. The software path samples 8-bit pixels bilinearly
// through the host, the kernels sample float pixels; on these slowly
// changing pictures they may differ by a few levels per channel.
struct SameFrameCase {
    const Effect* effect;
    double fov, yaw, pitch, roll;
    int tolerance;
};

TEST_F(EffectFilter, EveryFilterMatchesItsSoftwarePathInFloatAndHalf)
{
    const SameFrameCase cases[] = {
        {&kHorizon, -1, 0, 0, 0, 3},   {&kHorizon, -1, 30, -20, 10, 3}, {&kReframe, 50, 0, 0, 0, 3},
        {&kReframe, 80, 40, 25, -15, 3}, {&kMapping, 80, 0, 0, 0, 3},   {&kMapping, 120, 20, 15, 5, 3},
    };
    for (const SameFrameCase& c : cases) {
        Load(*c.effect);
        if (c.fov >= 0) host->setParam("FOV", c.fov);
        host->setParam("Yaw", c.yaw);
        host->setParam("Pitch", c.pitch);
        host->setParam("Roll", c.roll);
        // The software path writes a frame of the layer's size, so the flat
        // layer of the mapping has the size of the equirectangular frame.
        testhost::World input = c.effect->flatInput ? SmoothCard(320, 160) : SmoothSphere(320, 160);
        const testhost::World software = Software(input, 320, 160);
        for (PrPixelFormat format : kFormats) {
            SCOPED_TRACE(::testing::Message() << c.effect->name << " " << FormatName(format) << ", FOV " << c.fov
                                              << ", angles " << c.yaw << " " << c.pitch << " " << c.roll);
            const testhost::World got = Gpu(input, format);
            ASSERT_EQ(got.width(), 320);
            ASSERT_EQ(got.height(), 160);
            const Difference d = Compare(got, software, c.tolerance, c.effect->flatInput);
            std::printf("%s %s: %s\n", c.effect->name, FormatName(format), Describe(d).c_str());
            EXPECT_LE(d.worst, c.tolerance) << Describe(d);
            EXPECT_LT(d.edgePixels, 200) << Describe(d);
        }
    }
}

}  // namespace
