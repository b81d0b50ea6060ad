#include "Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <geometry/EquiRemaper.h>

#include "CommonCommands.h"

namespace {

// What became of one output pixel.
enum class PixelOutcome {
    Sampled,         // the sampler was called; its result is in `err`
    OutOfRange,      // the pixel or its source lies outside the frame
    NotANumber,      // the geometry gave no source position
    WroteTransparent  // the 2D mapping's border
};

struct PixelResult {
    PixelOutcome outcome;
    PF_Err err;
};

// The callbacks answer 0 whatever happened; the member forms tell.
PF_Err MemberResult(const PixelResult& r)
{
    switch (r.outcome) {
    case PixelOutcome::Sampled: return r.err;
    case PixelOutcome::OutOfRange: return PF_Err_INVALID_INDEX;
    default: return PF_Err_NONE;
    }
}

// Samples the input at the source pixel position (sx, sy), given in input
// pixels, through the host's sub-pixel sampler at 16.16 precision.
PixelResult Sample(Renderer& r, double sx, double sy, PF_Pixel* out)
{
    const PF_Fixed fx = RoundToFixed(sx);
    const PF_Fixed fy = RoundToFixed(sy);
    const PF_Err err = r.inData->utils->subpixel_sample(r.inData->effect_ref, fx, fy, &r.sampPB, out);
    return {PixelOutcome::Sampled, err};
}

// Normalised position of pixel `i` on an axis of `size` pixels: 0 at the
// first pixel centre, 1 at the last. An axis of one pixel has no span, so
// its pixel samples the centre, 0.5.
double AxisPosition(A_long i, double size)
{
    return size > 1 ? i / (size - 1) : 0.5;
}

// Shared tail of the reframe and horizon routines: (u, v) is the normalised
// output position, remapped in place to the normalised source position.
PixelResult RemapAndSample(Renderer& r, EquiRemaper& remapper, double u, double v, PF_Pixel* out)
{
    remapper.remap(u, v);
    const double sx = (r.inputWidth - 1) * u;
    const double sy = (r.inputHeight - 1) * v;
    if (sx >= r.inputWidth || sy >= r.inputHeight) return {PixelOutcome::OutOfRange, 0};
    if (std::isnan(sx) || std::isnan(sy)) return {PixelOutcome::NotANumber, 0};
    // Negative positions are left to the sampler.
    return Sample(r, sx, sy, out);
}

PixelResult Reframing(Renderer& r, EquiRemaper& remapper, A_long x, A_long y, PF_Pixel* out)
{
    const double w = r.outputWidth;
    const double h = r.outputHeight;
    if (x >= w || y >= h) return {PixelOutcome::OutOfRange, 0};
    return RemapAndSample(r, remapper, AxisPosition(x, w), AxisPosition(y, h), out);
}

PixelResult Horizon(Renderer& r, EquiRemaper& remapper, A_long x, A_long y, PF_Pixel* out)
{
    const double w = r.inputWidth;
    const double h = r.inputHeight;
    if (x >= w || y >= h) return {PixelOutcome::OutOfRange, 0};
    return RemapAndSample(r, remapper, AxisPosition(x, w), AxisPosition(y, h), out);
}

PixelResult Mapping2D(Renderer& r, EquiRemaper& remapper, A_long x, A_long y, PF_Pixel* out)
{
    const double iw = r.inputWidth;
    const double ih = r.inputHeight;
    if (x >= iw || y >= ih) return {PixelOutcome::OutOfRange, 0};
    double u = AxisPosition(x, iw);
    double v = AxisPosition(y, ih);
    remapper.remap(u, v);

    // The flat layer keeps its aspect ratio inside the unit square: its
    // longer side spans 0 to 1.
    const double a = iw / ih;
    if (a > 1) v = v * a - (a - 1) / 2;
    if (a < 1) u = u / a - (1 / a - 1) / 2;
    u = std::max(std::min(u, 1.0), 0.0);
    v = std::max(std::min(v, 1.0), 0.0);

    const double sx = u * (iw - 1);
    const double sy = v * (ih - 1);
    if (sx >= iw || sy >= ih) return {PixelOutcome::OutOfRange, 0};

    // Positions clamped onto the layer's border and its outermost ring of
    // pixels come out transparent, so the layer has a clean edge. A layer
    // without a field of view (FOV 0) gives no position at all: transparent
    // as well, like everything else outside the layer.
    const bool noPosition = std::isnan(sx) || std::isnan(sy);
    const A_long ix = noPosition ? 0 : static_cast<A_long>(sx);
    const A_long iy = noPosition ? 0 : static_cast<A_long>(sy);
    if (noPosition || ix == 0 || iy == 0 || ix >= iw - 2 || iy >= ih - 2) {
        char* row = reinterpret_cast<char*>(r.output->data) + static_cast<std::ptrdiff_t>(y) * r.output->rowbytes;
        const uint32_t transparent = 0;
        std::memcpy(row + 4 * static_cast<std::ptrdiff_t>(x), &transparent, sizeof(transparent));
        return {PixelOutcome::WroteTransparent, 0};
    }
    return Sample(r, sx, sy, out);
}

}  // namespace

Renderer::Renderer(const PF_SampPB& sampPB_, PF_InData* inData_, PF_OutData* outData_, PF_LayerDef* output_,
                   double outputWidth_, double outputHeight_, double yaw_, double pitch_, double roll_)
    : sampPB(sampPB_), inData(inData_), outData(outData_), output(output_), outputWidth(outputWidth_),
      outputHeight(outputHeight_), yaw(yaw_), pitch(pitch_), roll(roll_)
{
}

void Renderer::SetAspectCrop(EquiRemaper& remapper, double width, double height)
{
    const double cw = std::min(1.0, width / height);
    const double ch = std::min(1.0, height / width);
    remapper.SetCrop(0.5 * (1 - cw), 0.5 * (1 - ch), cw, ch);
}

PF_Err Renderer::cb_ApplyReframing(void* refcon, A_long x, A_long y, PF_Pixel*, PF_Pixel* out)
{
    Renderer& r = *static_cast<Renderer*>(refcon);
    Reframing(r, *r.remapper, x, y, out);
    return PF_Err_NONE;
}

PF_Err Renderer::cb_ApplyHorizon(void* refcon, A_long x, A_long y, PF_Pixel*, PF_Pixel* out)
{
    Renderer& r = *static_cast<Renderer*>(refcon);
    Horizon(r, *r.remapper, x, y, out);
    return PF_Err_NONE;
}

PF_Err Renderer::cb_Apply2DMapping(void* refcon, A_long x, A_long y, PF_Pixel*, PF_Pixel* out)
{
    Renderer& r = *static_cast<Renderer*>(refcon);
    Mapping2D(r, *r.remapper, x, y, out);
    return PF_Err_NONE;
}

PF_Err Renderer::ApplyReframing(EquiRemaper* remapper_, A_long x, A_long y, PF_Pixel*, PF_Pixel* out)
{
    SetAspectCrop(*remapper_, outputWidth, outputHeight);
    return MemberResult(Reframing(*this, *remapper_, x, y, out));
}

PF_Err Renderer::ApplyHorizon(EquiRemaper* remapper_, A_long x, A_long y, PF_Pixel*, PF_Pixel* out)
{
    return MemberResult(Horizon(*this, *remapper_, x, y, out));
}

PF_Err Renderer::Apply2DMapping(EquiRemaper* remapper_, A_long x, A_long y, PF_Pixel*, PF_Pixel* out)
{
    return MemberResult(Mapping2D(*this, *remapper_, x, y, out));
}
