#include "../kernels/Image.cl"

// Body of the RGBA Gaussian pyramid up-sampler, included by
// KernelGaussianPyrUp_uchar4.cl, which defines
//   PYRUP_VARIANT  suffix of the function names
//   PYRUP_READ     the 4u8 reader used for every tap
//
// Doubling with the (1 4 6 4 1) filter on the zero-stuffed image: an output
// pixel on an input pixel (even index) takes (1 6 1) / 8 of its three
// neighbours, one between two input pixels (odd index) (1 1) / 2 of both.
// Colours are weighted by alpha (1e-7 or less counts as 0) and the result is
// un-premultiplied, as in the down-sampler.
//
// SUBTRACT: writes the detail layer, fine - up + mid-grey, with the fine
// image's alpha; fine pixels whose alpha is below the threshold are ignored
// and give neutral grey with alpha 0.
// ADD: writes up + (detail - mid-grey) with the detail's alpha, the inverse;
// detail pixels whose alpha is below the threshold are ignored and give the
// up-sampled pixel.
// Threshold: 0.001 of full scale (0.255 in buffer builds).

#define PYRUP_GREY (128.0f / 255.0f * IMAGE_U8_FULL_SCALE)
#define PYRUP_ALPHA_MIN (0.001f * IMAGE_U8_FULL_SCALE)

// One tap, premultiplied: (colour * alpha, alpha).
inline float4 CONCAT(GaussianPyrUpTap, PYRUP_VARIANT)(image2d_4u8 input, uint4 inSize, int x, float y)
{
    const float4 p = PYRUP_READ(input, (float)x, y, inSize);
    const float alpha = p.w > 1e-7f ? p.w : 0.0f;
    return (float4)(p.xyz * alpha, alpha);
}

// Horizontal filter of input row `row` at input column x: *even for output
// column 2x, *odd for 2x + 1.
inline void CONCAT(GaussianPyrUpRow, PYRUP_VARIANT)(image2d_4u8 input, uint4 inSize, int x, int row,
                                                    float4* even, float4* odd)
{
    const float y = (float)row;
    const float4 left = CONCAT(GaussianPyrUpTap, PYRUP_VARIANT)(input, inSize, x - 1, y);
    const float4 centre = CONCAT(GaussianPyrUpTap, PYRUP_VARIANT)(input, inSize, x, y);
    const float4 right = CONCAT(GaussianPyrUpTap, PYRUP_VARIANT)(input, inSize, x + 1, y);
    *even = (left + 6.0f * centre + right) * 0.125f;
    *odd = (centre + right) * 0.5f;
}

inline float4 CONCAT(GaussianPyrUpUnpremultiply, PYRUP_VARIANT)(float4 sum)
{
    return (float4)(sum.w > 0.0f ? sum.xyz / sum.w : (float3)(0.0f), sum.w);
}

// Stores output pixel (ox, oy) from its up-sampled value, combined with the
// detail image in the SUBTRACT and ADD modes.
inline void CONCAT(GaussianPyrUpStore, PYRUP_VARIANT)(float4 up, global uchar4* output, uint4 outSize, int ox, int oy
                                                      PYRUP_DETAIL_PARAMS)
{
    if (ox >= (int)outSize.x || oy >= (int)outSize.y)
        return;
#if defined(SUBTRACT)
    const float4 fine = read_imagef_edge_nearest_4u8(detail, (float)ox, (float)oy, detailSize);
    const float4 difference = (float4)(fine.xyz - up.xyz + PYRUP_GREY, fine.w);
    up = fine.w < PYRUP_ALPHA_MIN ? (float4)(PYRUP_GREY, PYRUP_GREY, PYRUP_GREY, 0.0f) : difference;
#elif defined(ADD)
    const float4 diff = read_imagef_edge_nearest_4u8(detail, (float)ox, (float)oy, detailSize);
    const float4 restored = (float4)(up.xyz + diff.xyz - PYRUP_GREY, diff.w);
    up = diff.w < PYRUP_ALPHA_MIN ? up : restored;
#endif
    output[oy * (int)outSize.z + ox] = convert_uchar4_sat_rte(up * (255.0f / IMAGE_U8_FULL_SCALE));
}

// Input column x, input rows y0 .. y0 + rows - 1: output columns 2x, 2x + 1
// and rows 2 * y0 .. 2 * (y0 + rows) - 1. The row filters slide down one
// input row per step.
inline void CONCAT(GaussianPyrUp, PYRUP_VARIANT)(image2d_4u8 input, uint4 inSize,
                                                 global uchar4* output, uint4 outSize,
                                                 int x, int y0, int rows PYRUP_DETAIL_PARAMS)
{
    float4 prevEven;
    float4 prevOdd;
    float4 curEven;
    float4 curOdd;
    CONCAT(GaussianPyrUpRow, PYRUP_VARIANT)(input, inSize, x, y0 - 1, &prevEven, &prevOdd);
    CONCAT(GaussianPyrUpRow, PYRUP_VARIANT)(input, inSize, x, y0, &curEven, &curOdd);
    for (int i = 0; i < rows; ++i) {
        const int y = y0 + i;
        float4 nextEven;
        float4 nextOdd;
        CONCAT(GaussianPyrUpRow, PYRUP_VARIANT)(input, inSize, x, y + 1, &nextEven, &nextOdd);

        const float4 evenEven = (prevEven + 6.0f * curEven + nextEven) * 0.125f;
        const float4 oddEven = (prevOdd + 6.0f * curOdd + nextOdd) * 0.125f;
        const float4 evenOdd = (curEven + nextEven) * 0.5f;
        const float4 oddOdd = (curOdd + nextOdd) * 0.5f;

        CONCAT(GaussianPyrUpStore, PYRUP_VARIANT)(CONCAT(GaussianPyrUpUnpremultiply, PYRUP_VARIANT)(evenEven),
                                                  output, outSize, 2 * x, 2 * y PYRUP_DETAIL_ARGS);
        CONCAT(GaussianPyrUpStore, PYRUP_VARIANT)(CONCAT(GaussianPyrUpUnpremultiply, PYRUP_VARIANT)(oddEven),
                                                  output, outSize, 2 * x + 1, 2 * y PYRUP_DETAIL_ARGS);
        CONCAT(GaussianPyrUpStore, PYRUP_VARIANT)(CONCAT(GaussianPyrUpUnpremultiply, PYRUP_VARIANT)(evenOdd),
                                                  output, outSize, 2 * x, 2 * y + 1 PYRUP_DETAIL_ARGS);
        CONCAT(GaussianPyrUpStore, PYRUP_VARIANT)(CONCAT(GaussianPyrUpUnpremultiply, PYRUP_VARIANT)(oddOdd),
                                                  output, outSize, 2 * x + 1, 2 * y + 1 PYRUP_DETAIL_ARGS);

        prevEven = curEven;
        prevOdd = curOdd;
        curEven = nextEven;
        curOdd = nextOdd;
    }
}

#undef PYRUP_GREY
#undef PYRUP_ALPHA_MIN
