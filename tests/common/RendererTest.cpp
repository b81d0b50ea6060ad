// The per-pixel routines of the software renders, on hand-made remappers and
// a recording sampler.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "AE_EffectCB.h"
#include "Renderer.h"

#include <geometry/EquiRemaper.h>
#include <geometry/ProjectionEqui.h>

namespace {

struct SampleCall {
    PF_Fixed x, y;
};
std::vector<SampleCall> g_calls;
PF_Err g_samplerResult = PF_Err_NONE;

PF_Err RecordingSampler(PF_ProgPtr, PF_Fixed x, PF_Fixed y, const PF_SampPB*, PF_Pixel* out)
{
    g_calls.push_back({x, y});
    *out = PF_Pixel{255, 1, 2, 3};
    return g_samplerResult;
}

// A source projection that puts every direction at one fixed position.
class FixedSource : public Projection {
public:
    FixedSource(double x, double y) : x_(x), y_(y) {}
    void ThetaPhiToXY(double, double, double& x, double& y) const override
    {
        x = x_;
        y = y_;
    }
    void XYToThetaPhi(double, double, double& theta, double& phi) const override { theta = phi = 0; }

private:
    double x_, y_;
};

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_samplerResult = PF_Err_NONE;
        std::memset(&utils, 0, sizeof(utils));
        utils.subpixel_sample = RecordingSampler;
        std::memset(&inData, 0, sizeof(inData));
        inData.utils = &utils;
        r.inData = &inData;
        std::memset(&r.sampPB, 0, sizeof(r.sampPB));
    }

    // Sizes for the reframe routine (output) and the horizon and mapping
    // routines (input).
    void Sizes(double outW, double outH, double inW, double inH)
    {
        r.outputWidth = outW;
        r.outputHeight = outH;
        r.inputWidth = inW;
        r.inputHeight = inH;
    }

    static EquiRemaper* Identity(Projection* second)
    {
        auto* m = new EquiRemaper(new ProjectionEqui(), second);
        double zero = 0;
        m->setYPR(zero, zero, zero);
        return m;
    }

    PF_UtilCallbacks utils;
    PF_InData inData;
    Renderer r;
};

// The longer side of the output spans the whole view; the shorter one its
// share by the aspect ratio.
TEST_F(RendererTest, AspectCropKeepsTheLongerSideWhole)
{
    struct Case {
        double w, h, x, y, cw, ch;
    };
    const Case cases[] = {{100, 100, 0, 0, 1, 1}, {200, 100, 0, 0.25, 1, 0.5}, {100, 200, 0.25, 0, 0.5, 1},
                          {1920, 1080, 0, 0.21875, 1, 0.5625}};
    for (const Case& c : cases) {
        EquiRemaper m;
        Renderer::SetAspectCrop(m, c.w, c.h);
        EXPECT_DOUBLE_EQ(m.cropx, c.x) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(m.cropy, c.y);
        EXPECT_DOUBLE_EQ(m.cropWidth, c.cw);
        EXPECT_DOUBLE_EQ(m.cropHeight, c.ch);
    }
}

// What a routine does with one pixel, by where its source lands.
TEST_F(RendererTest, SourcesOutOfRangeOrUndefinedKeepThePixel)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double sourceX, sourceY;
        bool sampled;
        PF_Err memberResult;
        PF_Fixed fx, fy;  // expected sampler position when sampled
    };
    // Input 11 x 6 pixels: source (u, v) lands at (10u, 5v).
    const Case cases[] = {
        {1.0, 1.0, true, PF_Err_NONE, 10 * 65536, 5 * 65536},     // the last pixel is accepted
        {0.5, 0.25, true, PF_Err_NONE, 5 * 65536, 81920},        // 1.25 px -> 81920
        {1.1, 0.5, false, PF_Err_INVALID_INDEX, 0, 0},            // 11 px: beyond the last column
        {0.5, 1.2, false, PF_Err_INVALID_INDEX, 0, 0},            // 6 px: beyond the last row
        {nan, 0.5, false, PF_Err_NONE, 0, 0},                     // no position
        {0.5, nan, false, PF_Err_NONE, 0, 0},
        {-0.05, -0.1, true, PF_Err_NONE, -32768, -32768},        // negative: left to the sampler
    };
    using Routine = PF_Err (*)(void*, A_long, A_long, PF_Pixel*, PF_Pixel*);
    const Routine routines[] = {Renderer::cb_ApplyReframing, Renderer::cb_ApplyHorizon};
    for (const Case& c : cases) {
        for (Routine routine : routines) {
            SCOPED_TRACE(::testing::Message() << c.sourceX << ", " << c.sourceY);
            std::unique_ptr<EquiRemaper> m(Identity(new FixedSource(c.sourceX, c.sourceY)));
            r.remapper = m.get();
            Sizes(4, 3, 11, 6);
            Renderer::SetAspectCrop(*m, 4, 3);
            g_calls.clear();
            PF_Pixel out = {9, 9, 9, 9};
            EXPECT_EQ(routine(&r, 1, 1, nullptr, &out), PF_Err_NONE);
            ASSERT_EQ(g_calls.size(), c.sampled ? 1u : 0u);
            if (c.sampled) {
                EXPECT_EQ(g_calls[0].x, c.fx);
                EXPECT_EQ(g_calls[0].y, c.fy);
                EXPECT_EQ(out.blue, 3);
            } else {
                EXPECT_EQ(out.blue, 9);
            }
        }
        // The member forms tell what happened; the sampler's result comes through.
        std::unique_ptr<EquiRemaper> m(Identity(new FixedSource(c.sourceX, c.sourceY)));
        g_samplerResult = PF_Err_OUT_OF_MEMORY;
        PF_Pixel out = {9, 9, 9, 9};
        const PF_Err expected = c.sampled ? PF_Err_OUT_OF_MEMORY : c.memberResult;
        EXPECT_EQ(r.ApplyReframing(m.get(), 1, 1, nullptr, &out), expected);
        EXPECT_EQ(r.ApplyHorizon(m.get(), 1, 1, nullptr, &out), expected);
        g_samplerResult = PF_Err_NONE;
    }
}

TEST_F(RendererTest, PixelsBeyondTheFrameAreNotMapped)
{
    std::unique_ptr<EquiRemaper> m(Identity(new ProjectionEqui()));
    r.remapper = m.get();
    Sizes(4, 3, 11, 6);
    PF_Pixel out = {9, 9, 9, 9};
    EXPECT_EQ(r.ApplyReframing(m.get(), 4, 0, nullptr, &out), PF_Err_INVALID_INDEX);
    EXPECT_EQ(r.ApplyReframing(m.get(), 0, 3, nullptr, &out), PF_Err_INVALID_INDEX);
    EXPECT_EQ(r.ApplyHorizon(m.get(), 11, 0, nullptr, &out), PF_Err_INVALID_INDEX);
    EXPECT_EQ(r.ApplyHorizon(m.get(), 0, 6, nullptr, &out), PF_Err_INVALID_INDEX);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(RendererTest, MemberReframingSetsTheCropItself)
{
    std::unique_ptr<EquiRemaper> m(Identity(new ProjectionEqui()));
    Sizes(200, 100, 11, 6);
    PF_Pixel out;
    r.ApplyReframing(m.get(), 0, 0, nullptr, &out);
    EXPECT_DOUBLE_EQ(m->cropy, 0.25);
    EXPECT_DOUBLE_EQ(m->cropHeight, 0.5);
}

// Without a turn the horizon routine samples each pixel at its own position.
TEST_F(RendererTest, HorizonWithoutATurnSamplesEachPixelInPlace)
{
    std::unique_ptr<EquiRemaper> m(Identity(new ProjectionEqui()));
    r.remapper = m.get();
    Sizes(0, 0, 64, 32);
    for (int y = 1; y < 31; y += 5) {
        for (int x = 1; x < 63; x += 7) {
            g_calls.clear();
            PF_Pixel out;
            Renderer::cb_ApplyHorizon(&r, x, y, nullptr, &out);
            ASSERT_EQ(g_calls.size(), 1u);
            EXPECT_NEAR(g_calls[0].x, x * 65536, 1);
            EXPECT_NEAR(g_calls[0].y, y * 65536, 1);
        }
    }
}

// A flat layer of 100 x 50 pixels keeps its aspect in the unit square:
// v becomes 2v - 0.5, so the upper and lower quarters clamp onto its border
// rows and come out transparent, as does its outermost ring of pixels.
TEST_F(RendererTest, MappingKeepsTheLayerAspectAndClearsItsBorder)
{
    std::vector<uint32_t> pixels(100 * 50, 0x55555555u);
    PF_LayerDef output;
    std::memset(&output, 0, sizeof(output));
    output.width = 100;
    output.height = 50;
    output.rowbytes = 400;
    output.data = reinterpret_cast<PF_Pixel*>(pixels.data());
    r.output = &output;
    std::unique_ptr<EquiRemaper> m(Identity(new ProjectionEqui()));
    r.remapper = m.get();
    Sizes(0, 0, 100, 50);

    struct Case {
        int x, y;
        bool transparent;
        double sy;  // expected source row when sampled
    };
    const Case cases[] = {
        {50, 5, true, 0},     // upper quarter
        {50, 12, true, 0},    // v = 0.245: still above the layer
        {50, 25, false, 25.5},  // v = 0.5102 -> 0.5204 -> 25.5 rows
        {50, 44, true, 0},    // lower quarter
        {0, 25, true, 0},     // first column: the ring
        {99, 25, true, 0},    // last column: the ring
        {96, 25, false, 25.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        g_calls.clear();
        PF_Pixel* out = reinterpret_cast<PF_Pixel*>(&pixels[c.y * 100 + c.x]);
        EXPECT_EQ(Renderer::cb_Apply2DMapping(&r, c.x, c.y, nullptr, out), PF_Err_NONE);
        if (c.transparent) {
            EXPECT_TRUE(g_calls.empty());
            EXPECT_EQ(pixels[c.y * 100 + c.x], 0u);
        } else {
            ASSERT_EQ(g_calls.size(), 1u);
            EXPECT_NEAR(g_calls[0].y / 65536.0, c.sy, 1e-3);
        }
    }
    // The member form answers 0 after writing transparent black.
    EXPECT_EQ(r.Apply2DMapping(m.get(), 50, 5, nullptr, reinterpret_cast<PF_Pixel*>(&pixels[5 * 100 + 50])),
              PF_Err_NONE);

    // A layer without a field of view gives no position: transparent too.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double sx : {nan, 0.5}) {
        std::unique_ptr<EquiRemaper> undefined(Identity(new FixedSource(sx, sx == sx ? nan : 0.5)));
        r.remapper = undefined.get();
        pixels[25 * 100 + 50] = 0x55555555u;
        g_calls.clear();
        EXPECT_EQ(Renderer::cb_Apply2DMapping(&r, 50, 25, nullptr, reinterpret_cast<PF_Pixel*>(&pixels[25 * 100 + 50])),
                  PF_Err_NONE);
        EXPECT_TRUE(g_calls.empty());
        EXPECT_EQ(pixels[25 * 100 + 50], 0u);
        EXPECT_EQ(r.Apply2DMapping(undefined.get(), 50, 25, nullptr, reinterpret_cast<PF_Pixel*>(&pixels[25 * 100 + 50])),
                  PF_Err_NONE);
    }
}

}  // namespace
