#include "testhost/Sampler.h"

#include <cstdint>

namespace testhost {

namespace {
const PF_Pixel& PixelAt(const PF_EffectWorld& w, int x, int y)
{
    return reinterpret_cast<const PF_Pixel*>(reinterpret_cast<const char*>(w.data) + std::ptrdiff_t(y) * w.rowbytes)[x];
}

// The integer cell and 16-bit fraction of a 16.16 position, clamped to the
// centres of pixels 0 and last.
struct Axis {
    int i0, i1;
    uint32_t frac;
};

Axis Clamp(PF_Fixed v, int size)
{
    const int last = size - 1;
    if (v <= 0) return {0, last > 0 ? 1 : 0, 0};
    if (int64_t(v) >= int64_t(last) * 65536) return {last, last, 0};
    const int i0 = v >> 16;
    return {i0, i0 + 1, uint32_t(v) & 0xFFFFu};
}

// Bilinear blend with 16-bit weights. The sum is the exact value times 2^32
// (below 2^40), so rounding it half up gives the nearest 8-bit value, ties
// away from zero, without any floating point.
A_u_char Blend(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t ax, uint32_t ay)
{
    const uint32_t top = a * (65536 - ax) + b * ax;
    const uint32_t bottom = c * (65536 - ax) + d * ax;
    const uint64_t v = uint64_t(top) * (65536 - ay) + uint64_t(bottom) * ay;
    return static_cast<A_u_char>((v + (uint64_t(1) << 31)) >> 32);
}
}  // namespace

PF_Err SubpixelSample(PF_ProgPtr, PF_Fixed x, PF_Fixed y, const PF_SampPB* params, PF_Pixel* dst)
{
    if (!params || !dst || !params->src) return PF_Err_BAD_CALLBACK_PARAM;
    const PF_EffectWorld& w = *params->src;
    if (!w.data || w.width <= 0 || w.height <= 0) return PF_Err_BAD_CALLBACK_PARAM;

    // Pixel (i, j) is centred on (i, j); positions clamp to the outermost centres.
    const Axis ax = Clamp(x, w.width);
    const Axis ay = Clamp(y, w.height);
    const PF_Pixel& p00 = PixelAt(w, ax.i0, ay.i0);
    const PF_Pixel& p10 = PixelAt(w, ax.i1, ay.i0);
    const PF_Pixel& p01 = PixelAt(w, ax.i0, ay.i1);
    const PF_Pixel& p11 = PixelAt(w, ax.i1, ay.i1);
    dst->alpha = Blend(p00.alpha, p10.alpha, p01.alpha, p11.alpha, ax.frac, ay.frac);
    dst->red = Blend(p00.red, p10.red, p01.red, p11.red, ax.frac, ay.frac);
    dst->green = Blend(p00.green, p10.green, p01.green, p11.green, ax.frac, ay.frac);
    dst->blue = Blend(p00.blue, p10.blue, p01.blue, p11.blue, ax.frac, ay.frac);
    return PF_Err_NONE;
}

}  // namespace testhost
