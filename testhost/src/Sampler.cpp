#include "testhost/Sampler.h"

#include <algorithm>
#include <cmath>

namespace testhost {

namespace {
const PF_Pixel& PixelAt(const PF_EffectWorld& w, int x, int y)
{
    return reinterpret_cast<const PF_Pixel*>(reinterpret_cast<const char*>(w.data) + std::ptrdiff_t(y) * w.rowbytes)[x];
}

A_u_char Blend(double a, double b, double c, double d, double ax, double ay)
{
    const double v = (a * (1 - ax) + b * ax) * (1 - ay) + (c * (1 - ax) + d * ax) * ay;
    return static_cast<A_u_char>(std::lround(std::min(255.0, std::max(0.0, v))));
}
}  // namespace

PF_Err SubpixelSample(PF_ProgPtr, PF_Fixed x, PF_Fixed y, const PF_SampPB* params, PF_Pixel* dst)
{
    if (!params || !dst || !params->src) return PF_Err_BAD_CALLBACK_PARAM;
    const PF_EffectWorld& w = *params->src;
    if (!w.data || w.width <= 0 || w.height <= 0) return PF_Err_BAD_CALLBACK_PARAM;

    // Pixel (i, j) is centred on (i, j); positions clamp to the outermost centres.
    const double fx = std::min(std::max(x / 65536.0, 0.0), double(w.width - 1));
    const double fy = std::min(std::max(y / 65536.0, 0.0), double(w.height - 1));
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, w.width - 1);
    const int y1 = std::min(y0 + 1, w.height - 1);
    const double ax = fx - x0;
    const double ay = fy - y0;
    const PF_Pixel& p00 = PixelAt(w, x0, y0);
    const PF_Pixel& p10 = PixelAt(w, x1, y0);
    const PF_Pixel& p01 = PixelAt(w, x0, y1);
    const PF_Pixel& p11 = PixelAt(w, x1, y1);
    dst->alpha = Blend(p00.alpha, p10.alpha, p01.alpha, p11.alpha, ax, ay);
    dst->red = Blend(p00.red, p10.red, p01.red, p11.red, ax, ay);
    dst->green = Blend(p00.green, p10.green, p01.green, p11.green, ax, ay);
    dst->blue = Blend(p00.blue, p10.blue, p01.blue, p11.blue, ax, ay);
    return PF_Err_NONE;
}

}  // namespace testhost
