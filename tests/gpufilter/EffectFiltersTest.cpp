// The GPU filters of the three Premiere Pro effects through the test host's
// GPU door on PoCL, each against its own software path on the same frame at
// the same time, with keyframes from the host's sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>
#include <memory>
#include <string>

#include "GpuEntryTable.h"
#include "PackedRecord.h"
#include "OpenCLObjectCounts.h"
#include "PrSDKGPUFilter.h"
#include "testhost/GpuHost.h"
#include "testhost/Host.h"
#include "testhost/PremiereSequence.h"
#include "testhost/World.h"

namespace {

// What a filter answers to a device not driven through OpenCL.
constexpr prSuiteError kNotOpenCL = suiteError_NotImplemented;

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

long OpaquePixels(const testhost::World& w)
{
    long n = 0;
    for (int y = 0; y < w.height(); ++y)
        for (int x = 0; x < w.width(); ++x) n += Opaque(w, x, y);
    return n;
}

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

std::string Describe(const Difference& d, const char* aName = "GPU", const char* bName = "software")
{
    auto px = [](const PF_Pixel& p) {
        return "(a " + std::to_string(p.alpha) + ", r " + std::to_string(p.red) + ", g " + std::to_string(p.green) +
               ", b " + std::to_string(p.blue) + ")";
    };
    return "worst difference " + std::to_string(d.worst) + " at (" + std::to_string(d.x) + ", " +
           std::to_string(d.y) + "): " + aName + " " + px(d.a) + ", " + bName + " " + px(d.b) + "; " +
           std::to_string(d.over) + " pixels over the tolerance, " + std::to_string(d.edgePixels) +
           " rim pixels opaque in one only";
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
        ASSERT_NE(Unpacked(instance.inNodeID), 0);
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
    int width = 320, height = 160;
};

TEST_F(EffectFilter, EveryFilterMatchesItsSoftwarePathInFloatAndHalf)
{
    const SameFrameCase cases[] = {
        {&kHorizon, -1, 0, 0, 0, 3},   {&kHorizon, -1, 30, -20, 10, 3}, {&kReframe, 50, 0, 0, 0, 3},
        {&kReframe, 80, 40, 25, -15, 3}, {&kMapping, 80, 0, 0, 0, 3},   {&kMapping, 120, 20, 15, 5, 3},
        // The held ends of "FOV" (5 and 95 percent, 0 degrees) and a wide
        // mapping. Near 178.2 degrees one output pixel spans tens of layer
        // pixels at the rim, so the two samplers' grids part by more than
        // a few levels there; the held end itself is tested on the GPU
        // alone (below).
        {&kReframe, 0, 10, 0, 0, 3},     {&kReframe, 100, -30, 10, 0, 3}, {&kMapping, 0, 0, 0, 0, 3},
        {&kMapping, 150, 30, -10, 0, 3},
        // The poles turned to the centre, on a frame of odd size.
        {&kHorizon, -1, 0, 90, 0, 3, 1001, 501},  {&kHorizon, -1, 20, -90, 0, 3, 1001, 501},
        {&kReframe, 50, 0, 90, 0, 3, 1001, 501},  {&kReframe, 50, -40, -90, 10, 3, 1001, 501},
        {&kMapping, 80, 0, 90, 0, 3, 1001, 501},  {&kMapping, 80, 60, -90, 0, 3, 1001, 501},
    };
    for (const SameFrameCase& c : cases) {
        Load(*c.effect);
        if (c.fov >= 0) host->setParam("FOV", c.fov);
        host->setParam("Yaw", c.yaw);
        host->setParam("Pitch", c.pitch);
        host->setParam("Roll", c.roll);
        // The software path writes a frame of the layer's size, so the flat
        // layer of the mapping has the size of the equirectangular frame.
        testhost::World input =
            c.effect->flatInput ? SmoothCard(c.width, c.height) : SmoothSphere(c.width, c.height);
        const testhost::World software = Software(input, c.width, c.height);
        for (PrPixelFormat format : kFormats) {
            SCOPED_TRACE(::testing::Message() << c.effect->name << " " << FormatName(format) << ", FOV " << c.fov
                                              << ", angles " << c.yaw << " " << c.pitch << " " << c.roll << ", "
                                              << c.width << "x" << c.height);
            const testhost::World got = Gpu(input, format);
            ASSERT_EQ(got.width(), c.width);
            ASSERT_EQ(got.height(), c.height);
            const Difference d = Compare(got, software, c.tolerance, c.effect->flatInput);
            std::printf("%s %s: %s\n", c.effect->name, FormatName(format), Describe(d).c_str());
            EXPECT_LE(d.worst, c.tolerance) << Describe(d);
            EXPECT_LT(d.edgePixels, got.width() * got.height() / 100) << Describe(d);  // a rim, not an area
        }
    }
}

// "FOV" beyond its held ends renders the held end: the reframe view at 5
// and 95 percent, the mapping at 0 and 178.2 degrees (0.99 in single
// precision); just inside them it renders something else.
TEST_F(EffectFilter, FovIsHeldAtItsEnds)
{
    struct Case {
        const Effect* effect;
        double end, beyond, inside;
    };
    const Case cases[] = {{&kReframe, 5, 0, 6},     {&kReframe, 95, 100, 94},   {&kReframe, 95, 250, 94},
                          {&kMapping, 178.2, 180, 176}, {&kMapping, 178.2, 400, 176}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.effect->name << " FOV " << c.beyond << " held at " << c.end);
        Load(*c.effect);
        host->setParam("Yaw", 20);
        const testhost::World input = c.effect->flatInput ? SmoothCard(160, 80) : SmoothSphere(160, 80);
        host->setParam("FOV", c.end);
        const testhost::World atEnd = Gpu(input, PrPixelFormat_GPU_BGRA_4444_32f);
        host->setParam("FOV", c.beyond);
        EXPECT_EQ(Compare(Gpu(input, PrPixelFormat_GPU_BGRA_4444_32f), atEnd, 0).worst, 0);
        host->setParam("FOV", c.inside);
        EXPECT_GT(Compare(Gpu(input, PrPixelFormat_GPU_BGRA_4444_32f), atEnd, 0).worst, 0);
    }
}

// Keyframed frames on the six roads (three effects, software and GPU door),
// each compared with a render of the same road at a fixed yaw without keys,
// so no expectation comes from the smoothing code itself. The software path
// runs at one tick a frame, so its frame T is the GPU's clip time T.
class KeyedRoads : public EffectFilter {
protected:
    void LoadRoad(const Effect& effect)
    {
        Load(effect);
        if (&effect == &kReframe) host->setParam("FOV", 60);
        if (&effect == &kMapping) host->setParam("FOV", 80);
        host->premiere().setTicksPerFrame(1);
        input = effect.flatInput ? SmoothCard(256, 128) : SmoothSphere(256, 128);
    }
    void KeyYaw(const std::vector<std::pair<PrTime, double>>& keys)
    {
        host->premiere().clearKeyframes();
        for (const auto& k : keys) host->premiere().setKeyframe("Yaw", k.first, k.second);
    }
    testhost::World RenderAt(bool onGpu, PrTime T)
    {
        host->setTime(A_long(T), 1, 30);
        return onGpu ? Gpu(input, PrPixelFormat_GPU_BGRA_4444_32f, T) : Software(input, 256, 128);
    }
    testhost::World RenderFixed(bool onGpu, double yaw)
    {
        host->premiere().clearKeyframes();
        host->setParam("Yaw", yaw);
        return RenderAt(onGpu, 0);
    }

    testhost::World input{1, 1};
};

struct RoadCase {
    const Effect* effect;
    bool gpu;
    double firstSpanYaw;  // keys yaw 0 at 1000 and 90 at 2000 ticks, "Smooth transition" 0, at 1500
};

std::string Describe(const RoadCase& r) { return std::string(r.effect->name) + (r.gpu ? " GPU" : " software"); }

// Only equi_reframe's software render keeps time 0 among the key times: its
// span 1000..2000 is then the last but not the first, eased out only (t = 0.5
// becomes 0.75, yaw 67.5). Every other road drops time 0, whose angles equal
// those at 1000, and eases the one span in and out (0.4375, yaw 39.375).
const RoadCase kRoads[] = {{&kHorizon, false, 39.375}, {&kHorizon, true, 39.375},
                           {&kMapping, false, 39.375}, {&kMapping, true, 39.375},
                           {&kReframe, false, 67.5},   {&kReframe, true, 39.375}};

TEST_F(KeyedRoads, EachRoadEasesTheFirstKeyedSpanAsItsChoiceOfTimeZeroSays)
{
    for (const RoadCase& road : kRoads) {
        SCOPED_TRACE(Describe(road));
        LoadRoad(*road.effect);
        host->setParam("Smooth transition", 0);
        const double otherChoice = road.firstSpanYaw == 67.5 ? 39.375 : 67.5;
        const testhost::World expected = RenderFixed(road.gpu, road.firstSpanYaw);
        const testhost::World other = RenderFixed(road.gpu, otherChoice);
        KeyYaw({{1000, 0}, {2000, 90}});
        const testhost::World keyed = RenderAt(road.gpu, 1500);
        const Difference same = Compare(keyed, expected, 0);
        EXPECT_LE(same.worst, 1) << "keyed against yaw " << road.firstSpanYaw << ": "
                                 << Describe(same, "keyed", "fixed");
        EXPECT_GT(Compare(keyed, other, 0).worst, 40) << "the road must not show yaw " << otherChoice;
    }
}

// "Smooth transition" 100 on a span with a key on each side: keys of yaw 0,
// 120, 130 and 130 at 1000 to 4000 ticks, at 2500. The span is neither
// eased nor cut, and on rotations about one axis the squad is a curve on the
// angle: control angles 120 - ((130 - 120) + (0 - 120)) / 4 = 147.5 and
// 130 - ((130 - 130) + (120 - 130)) / 4 = 132.5, and at t = 0.5 the angle is
// (120 + 130) / 4 + (147.5 + 132.5) / 4 = 132.5; the slerp (0) gives 125.
TEST_F(KeyedRoads, SmoothTransition100FollowsTheSquadOnEveryRoad)
{
    for (const RoadCase& road : kRoads) {
        SCOPED_TRACE(Describe(road));
        LoadRoad(*road.effect);
        host->setParam("Smooth transition", 100);
        const testhost::World squad = RenderFixed(road.gpu, 132.5);
        const testhost::World slerp = RenderFixed(road.gpu, 125);
        KeyYaw({{1000, 0}, {2000, 120}, {3000, 130}, {4000, 130}});
        const testhost::World keyed = RenderAt(road.gpu, 2500);
        const Difference same = Compare(keyed, squad, 0);
        EXPECT_LE(same.worst, 1) << "keyed against yaw 132.5: " << Describe(same, "keyed", "fixed");
        EXPECT_GT(Compare(keyed, slerp, 0).worst, 8) << "the road must not show the slerp's yaw 125";
    }
}

// A "Smooth transition" the host hands outside its range, or not a number at
// all (a keyed value, a damaged project): a value that is not finite counts
// as 0, a finite one is held to 0..100, on every road. Each frame equals the
// frame rendered at the value it counts as.
TEST_F(KeyedRoads, SmoothTransitionOutsideItsRangeRendersAsItsHeldValue)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double given, countsAs;
    } values[] = {{std::numeric_limits<double>::quiet_NaN(), 0}, {inf, 0}, {-inf, 0}, {-5, 0}, {200, 100}};
    for (const RoadCase& road : kRoads) {
        SCOPED_TRACE(Describe(road));
        LoadRoad(*road.effect);
        KeyYaw({{1000, 0}, {2000, 120}, {3000, 130}, {4000, 130}});
        host->setParam("Smooth transition", 0);
        const testhost::World at0 = RenderAt(road.gpu, 2500);
        host->setParam("Smooth transition", 100);
        const testhost::World at100 = RenderAt(road.gpu, 2500);
        ASSERT_GT(Compare(at0, at100, 0).worst, 8);  // the value is read here
        for (const auto& v : values) {
            SCOPED_TRACE(v.given);
            host->setParam("Smooth transition", v.given);
            const testhost::World got = RenderAt(road.gpu, 2500);
            const Difference d = Compare(got, v.countsAs == 0 ? at0 : at100, 0);
            EXPECT_EQ(d.worst, 0) << Describe(d, "given", "held");
        }
    }
}

// After the first render nothing OpenCL is built again: no context, queue,
// program or kernel, and the host's context and queue are held no more
// often (counted at the OpenCL API: the driver's own references to a queue
// come and go with the commands it cleans up). The kept projection follows "FOV" on every render.
TEST_F(EffectFilter, LaterRendersBuildNothing)
{
    for (const Effect* effect : {&kHorizon, &kMapping, &kReframe}) {
        SCOPED_TRACE(effect->name);
        Load(*effect);
        const testhost::World input = effect->flatInput ? SmoothCard(64, 32) : SmoothSphere(64, 32);
        if (effect != &kHorizon) host->setParam("FOV", 50);
        const testhost::World first = Gpu(input, PrPixelFormat_GPU_BGRA_4444_32f);
        const OpenCLObjectCounts before = CurrentOpenCLObjectCounts();
        for (int i = 0; i < 9; ++i) {
            if (effect != &kHorizon) host->setParam("FOV", i % 2 ? 50 : 90);
            const testhost::World again = Gpu(input, i % 2 ? PrPixelFormat_GPU_BGRA_4444_32f : PrPixelFormat_GPU_BGRA_4444_16f);
            if (i % 2) EXPECT_EQ(Compare(again, first, 0).worst, 0) << "render " << i + 2;
        }
        const OpenCLObjectCounts after = CurrentOpenCLObjectCounts();
        EXPECT_EQ(after.contextsCreated, before.contextsCreated);
        EXPECT_EQ(after.queuesCreated, before.queuesCreated);
        EXPECT_EQ(after.programsBuilt, before.programsBuilt);
        EXPECT_EQ(after.kernelsHeld(), before.kernelsHeld());
        EXPECT_EQ(after.programRefs, before.programRefs);
        EXPECT_EQ(after.contextsHeld(), before.contextsHeld());
        EXPECT_EQ(after.queuesHeld(), before.queuesHeld());
    }
}

// Instances created, rendered with and disposed of many times give back
// every OpenCL object and reference they took.
TEST_F(EffectFilter, InstancesCreatedAndDisposedManyTimesLeaveNoOpenCLObjectBehind)
{
    for (const Effect* effect : {&kHorizon, &kMapping, &kReframe}) {
        SCOPED_TRACE(effect->name);
        Load(*effect);
        ASSERT_EQ(gpu->disposeInstance(instance), suiteError_NoError);
        const testhost::World input = effect->flatInput ? SmoothCard(32, 16) : SmoothSphere(32, 16);
        const OpenCLObjectCounts before = CurrentOpenCLObjectCounts();
        for (int i = 0; i < 12; ++i) {
            instance = gpu->instanceRecord();
            ASSERT_EQ(gpu->createInstance(instance), suiteError_NoError);
            Gpu(input, i % 2 ? PrPixelFormat_GPU_BGRA_4444_16f : PrPixelFormat_GPU_BGRA_4444_32f);
            ASSERT_EQ(gpu->disposeInstance(instance), suiteError_NoError);
        }
        const OpenCLObjectCounts after = CurrentOpenCLObjectCounts();
        EXPECT_GT(after.kernelRefs, before.kernelRefs);  // each instance built its kernel
        EXPECT_EQ(after.kernelsHeld(), before.kernelsHeld());
        EXPECT_EQ(after.programsHeld(), before.programsHeld());
        EXPECT_EQ(after.memHeld(), before.memHeld());
        EXPECT_EQ(after.contextsHeld(), before.contextsHeld());
        EXPECT_EQ(after.queuesHeld(), before.queuesHeld());
        EXPECT_EQ(gpu->stats().liveFrames, 0);
        EXPECT_EQ(host->stats().suitesAcquired, host->stats().suitesReleased);
    }
}

// The mapping's output frame takes the render size; the horizon and reframe
// outputs keep the input's size.
TEST_F(EffectFilter, TheMappingsOutputTakesTheRenderSize)
{
    Load(kMapping);
    gpu->setRenderSize(1920, 960);
    const testhost::World out = Gpu(SmoothCard(1280, 720), PrPixelFormat_GPU_BGRA_4444_16f);
    EXPECT_EQ(out.width(), 1920);
    EXPECT_EQ(out.height(), 960);
    EXPECT_EQ(gpu->stats().framesCreatedByFilter, 1);
}

// The picture at a render size other than the layer's: the software path
// draws a frame of the layer's size, so it is given the same card at the
// render size (same aspect, same picture) and must show what the GPU filter
// draws from the card at its own size.
TEST_F(EffectFilter, TheMappingAtAnotherRenderSizeShowsTheSoftwarePicture)
{
    struct Case {
        int layerW, layerH, renderW, renderH;
    };
    for (const Case c : {Case{320, 180, 640, 360}, Case{640, 320, 240, 120}}) {
        SCOPED_TRACE(::testing::Message() << c.layerW << "x" << c.layerH << " rendered at " << c.renderW << "x"
                                          << c.renderH);
        Load(kMapping);
        host->setParam("FOV", 100);
        host->setParam("Yaw", 25);
        host->setParam("Pitch", -10);
        testhost::World atRenderSize = SmoothCard(c.renderW, c.renderH);
        const testhost::World software = Software(atRenderSize, c.renderW, c.renderH);
        ASSERT_GT(OpaquePixels(software), c.renderW * c.renderH / 20);  // the card is in view
        gpu->setRenderSize(c.renderW, c.renderH);
        for (PrPixelFormat format : kFormats) {
            SCOPED_TRACE(FormatName(format));
            const testhost::World got = Gpu(SmoothCard(c.layerW, c.layerH), format);
            ASSERT_EQ(got.width(), c.renderW);
            ASSERT_EQ(got.height(), c.renderH);
            const Difference d = Compare(got, software, 3, true);
            EXPECT_LE(d.worst, 3) << Describe(d);
            EXPECT_LT(d.edgePixels, got.width() * got.height() / 100) << Describe(d);
        }
    }
}

// Render sizes other than the input's for the filters whose frame has the
// input's size: the destination is held within the created frame, so a
// larger render size writes nothing past it (the row padding stays zero)
// and gives the picture of a render at the input's size; a smaller one
// writes its part of the frame only.
TEST_F(EffectFilter, RenderSizesOtherThanTheInputsStayWithinTheFrame)
{
    for (const Effect* effect : {&kHorizon, &kReframe}) {
        SCOPED_TRACE(effect->name);
        Load(*effect);
        host->setParam("Yaw", 25);
        gpu->setRowPadding(6);
        const testhost::World input = SmoothSphere(96, 48);
        const testhost::World plain = Gpu(input, PrPixelFormat_GPU_BGRA_4444_32f);
        for (const int grow : {6, 40, -20}) {
            SCOPED_TRACE(grow);
            gpu->setRenderSize(96 + grow, 48 + grow);
            PPixHand in = gpu->upload(input, PrPixelFormat_GPU_BGRA_4444_32f);
            PPixHand out = nullptr;
            ASSERT_EQ(gpu->render(instance, in, 0, &out), suiteError_NoError);
            ASSERT_NE(out, nullptr);
            const testhost::World got = gpu->download(out);
            ASSERT_EQ(got.width(), 96);
            ASSERT_EQ(got.height(), 48);
            const std::vector<unsigned char> bytes = gpu->downloadBytes(out);
            int paddingWritten = 0;
            for (int y = 0; y < 48; ++y)
                for (int b = 96 * 16; b < 102 * 16; ++b) paddingWritten += bytes[size_t(y) * 102 * 16 + b] != 0;
            EXPECT_EQ(paddingWritten, 0);
            if (grow > 0) {
                EXPECT_EQ(Compare(got, plain, 0).worst, 0);
            } else {
                EXPECT_EQ(got.at(95, 47).alpha, 0);  // beyond the smaller render size: unwritten
                EXPECT_EQ(got.at(10, 10).alpha, 255);
            }
            gpu->disposeFrame(out);
            gpu->disposeFrame(in);
        }
        gpu->setRenderSize(0, 0);
        gpu->setRowPadding(0);
    }
}

// Bad frames from a host get an error code and no output frame.
TEST_F(EffectFilter, BadFramesAreRefusedWithoutAFrame)
{
    for (const Effect* effect : {&kHorizon, &kMapping, &kReframe}) {
        SCOPED_TRACE(effect->name);
        Load(*effect);
        PPixHand in = gpu->upload(SmoothSphere(16, 8), PrPixelFormat_GPU_BGRA_4444_32f);
        PrGPUFilterRenderParams params{};
        params.inRenderWidth = 16;
        params.inRenderHeight = 8;
        PPixHand slot = nullptr;
        const PPixHand inputs[1] = {in};
        const PPixHand noInput[1] = {nullptr};
        const PrGPUFilter& filter = gpu->filter();
        EXPECT_EQ(filter.Render(&instance, nullptr, inputs, 1, &slot), suiteError_InvalidParms);
        EXPECT_EQ(filter.Render(&instance, &params, nullptr, 1, &slot), suiteError_InvalidParms);
        EXPECT_EQ(filter.Render(&instance, &params, noInput, 1, &slot), suiteError_InvalidParms);
        EXPECT_EQ(filter.Render(&instance, &params, inputs, 1, nullptr), suiteError_InvalidParms);
        // A render size of zero.
        gpu->setRenderSize(0, 0);
        params.inRenderWidth = 0;
        EXPECT_EQ(filter.Render(&instance, &params, inputs, 1, &slot), suiteError_InvalidParms);
        EXPECT_EQ(slot, nullptr);
        // The input's bounds unknown: empty frame.
        gpu->faults().failingQueries = {"GetBounds"};
        PPixHand out = nullptr;
        EXPECT_EQ(gpu->render(instance, in, 0, &out), suiteError_InvalidParms);
        EXPECT_EQ(out, nullptr);
        gpu->faults() = testhost::GpuFaults();
        gpu->disposeFrame(in);
        EXPECT_EQ(gpu->stats().framesCreatedByFilter, 0);
    }
}

// The door of each real bundle: the entry's table, an instance without a
// filter object, and refused instances.
class EffectDoor : public ::testing::TestWithParam<const Effect*> {};

TEST_P(EffectDoor, EntryTableAndRefusals)
{
    testhost::Host host(GetParam()->bundle);
    testhost::GpuHost gpu(host);
    ExpectGpuEntryTable(gpu);

    ASSERT_EQ(gpu.startup(), suiteError_NoError);
    // Disposing of an instance without a filter object.
    PrGPUFilterInstance empty = gpu.instanceRecord();
    EXPECT_EQ(gpu.disposeInstance(empty), suiteError_NoError);
    EXPECT_EQ(Unpacked(empty.ioPrivatePluginData), nullptr);

    // Devices not driven through OpenCL, and a device the host cannot
    // describe: refused, the private data left as the host gave it.
    const OpenCLObjectCounts before = CurrentOpenCLObjectCounts();
    for (PrGPUDeviceFramework framework : {PrGPUDeviceFramework_CUDA, PrGPUDeviceFramework(2)}) {
        SCOPED_TRACE(framework);
        gpu.faults().deviceFramework = framework;
        int hostsOwn = 0;
        PrGPUFilterInstance instance = gpu.instanceRecord();
        instance.ioPrivatePluginData = &hostsOwn;
        EXPECT_EQ(gpu.createInstance(instance), kNotOpenCL);
        EXPECT_EQ(Unpacked(instance.ioPrivatePluginData), &hostsOwn);
    }
    gpu.faults() = testhost::GpuFaults();
    gpu.faults().failingQueries = {"GetDeviceInfo"};
    PrGPUFilterInstance undescribed = gpu.instanceRecord();
    EXPECT_EQ(gpu.createInstance(undescribed), suiteError_Fail);
    EXPECT_EQ(Unpacked(undescribed.ioPrivatePluginData), nullptr);
    const OpenCLObjectCounts after = CurrentOpenCLObjectCounts();
    EXPECT_EQ(after.contextsHeld(), before.contextsHeld());
    EXPECT_EQ(after.queuesHeld(), before.queuesHeld());
    EXPECT_EQ(after.kernelRefs, before.kernelRefs);
    EXPECT_EQ(host.stats().suitesAcquired, host.stats().suitesReleased);
    EXPECT_EQ(gpu.shutdown(), suiteError_NoError);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectDoor, ::testing::Values(&kHorizon, &kMapping, &kReframe),
                         [](const ::testing::TestParamInfo<const Effect*>& info) {
                             return std::string(info.param->name);
                         });

}  // namespace
