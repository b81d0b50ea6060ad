#include "../kernels/Image.cl"

// Body of the RGBA Gaussian down-sampler, included once per read variant by
// KernelGaussianDownSample_uchar4.cl. The includer defines
//   DOWNSAMPLE_VARIANT  suffix of the function names (edge, none)
//   DOWNSAMPLE_READ     the 4u8 reader used for every tap
// and undefines them afterwards. Filter: (1 4 6 4 1) / 16 along each axis,
// centred on input pixel (2x, 2y). Colours are weighted by alpha (an alpha of
// 1e-7 or less counts as 0) and the result is un-premultiplied, so
// transparent pixels lend no colour to their neighbours.

// One tap, premultiplied: (colour * alpha, alpha).
inline float4 CONCAT(GaussianDownSampleTap, DOWNSAMPLE_VARIANT)(image2d_4u8 input, uint4 inSize, int x, float y)
{
    const float4 p = DOWNSAMPLE_READ(input, (float)x, y, inSize);
    const float alpha = p.w > 1e-7f ? p.w : 0.0f;
    return (float4)(p.xyz * alpha, alpha);
}

// Horizontal filter of input row `row` around column cx, not yet divided.
inline float4 CONCAT(GaussianDownSampleRow, DOWNSAMPLE_VARIANT)(image2d_4u8 input, uint4 inSize, int cx, int row)
{
    const float y = (float)row;
    return CONCAT(GaussianDownSampleTap, DOWNSAMPLE_VARIANT)(input, inSize, cx - 2, y)
         + CONCAT(GaussianDownSampleTap, DOWNSAMPLE_VARIANT)(input, inSize, cx + 2, y)
         + 4.0f * (CONCAT(GaussianDownSampleTap, DOWNSAMPLE_VARIANT)(input, inSize, cx - 1, y)
                   + CONCAT(GaussianDownSampleTap, DOWNSAMPLE_VARIANT)(input, inSize, cx + 1, y))
         + 6.0f * CONCAT(GaussianDownSampleTap, DOWNSAMPLE_VARIANT)(input, inSize, cx, y);
}

// Output column x, rows y0 .. y0 + rows - 1. The five row sums slide down by
// two input rows per output row, so each output row costs two new sums.
inline void CONCAT(GaussianDownSample, DOWNSAMPLE_VARIANT)(image2d_4u8 input, uint4 inSize,
                                                           global uchar4* output, uint4 outSize,
                                                           int x, int y0, int rows)
{
    const int cx = 2 * x;
    int cy = 2 * y0;
    float4 h0 = CONCAT(GaussianDownSampleRow, DOWNSAMPLE_VARIANT)(input, inSize, cx, cy - 2);
    float4 h1 = CONCAT(GaussianDownSampleRow, DOWNSAMPLE_VARIANT)(input, inSize, cx, cy - 1);
    float4 h2 = CONCAT(GaussianDownSampleRow, DOWNSAMPLE_VARIANT)(input, inSize, cx, cy);
    for (int i = 0; i < rows; ++i, cy += 2) {
        const float4 h3 = CONCAT(GaussianDownSampleRow, DOWNSAMPLE_VARIANT)(input, inSize, cx, cy + 1);
        const float4 h4 = CONCAT(GaussianDownSampleRow, DOWNSAMPLE_VARIANT)(input, inSize, cx, cy + 2);
        const float4 sum = h0 + h4 + 4.0f * (h1 + h3) + 6.0f * h2;
        const float3 colour = sum.w > 0.0f ? sum.xyz / sum.w : (float3)(0.0f);
        const float4 value = (float4)(colour, sum.w * (1.0f / 256.0f));
        output[(y0 + i) * (int)outSize.z + x] = convert_uchar4_sat_rte(value * (255.0f / IMAGE_U8_FULL_SCALE));
        h0 = h2;
        h1 = h3;
        h2 = h4;
    }
}
