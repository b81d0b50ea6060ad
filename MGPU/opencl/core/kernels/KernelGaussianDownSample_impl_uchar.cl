#include "../kernels/Image.cl"

// Body of the one-channel Gaussian down-sampler, included once per read
// variant by KernelGaussianDownSample_uchar.cl. The includer defines
//   DOWNSAMPLE_VARIANT  suffix of the function names (edge, none)
//   DOWNSAMPLE_READ     the u8 reader used for every tap
// and undefines them afterwards. Filter: (1 4 6 4 1) / 16 along each axis,
// centred on input pixel (2x, 2y).

// Horizontal filter of input row `row` around column cx, not yet divided.
inline float CONCAT(GaussianDownSampleRow, DOWNSAMPLE_VARIANT)(image2d_u8 input, uint4 inSize, int cx, int row)
{
    const float y = (float)row;
    return DOWNSAMPLE_READ(input, (float)(cx - 2), y, inSize) + DOWNSAMPLE_READ(input, (float)(cx + 2), y, inSize)
         + 4.0f * (DOWNSAMPLE_READ(input, (float)(cx - 1), y, inSize) + DOWNSAMPLE_READ(input, (float)(cx + 1), y, inSize))
         + 6.0f * DOWNSAMPLE_READ(input, (float)cx, y, inSize);
}

// Output column x, rows y0 .. y0 + rows - 1. The five row sums slide down by
// two input rows per output row, so each output row costs two new sums.
inline void CONCAT(GaussianDownSample, DOWNSAMPLE_VARIANT)(image2d_u8 input, uint4 inSize,
                                                           global uchar* output, uint4 outSize,
                                                           int x, int y0, int rows)
{
    const int cx = 2 * x;
    int cy = 2 * y0;
    float h0 = CONCAT(GaussianDownSampleRow, DOWNSAMPLE_VARIANT)(input, inSize, cx, cy - 2);
    float h1 = CONCAT(GaussianDownSampleRow, DOWNSAMPLE_VARIANT)(input, inSize, cx, cy - 1);
    float h2 = CONCAT(GaussianDownSampleRow, DOWNSAMPLE_VARIANT)(input, inSize, cx, cy);
    for (int i = 0; i < rows; ++i, cy += 2) {
        const float h3 = CONCAT(GaussianDownSampleRow, DOWNSAMPLE_VARIANT)(input, inSize, cx, cy + 1);
        const float h4 = CONCAT(GaussianDownSampleRow, DOWNSAMPLE_VARIANT)(input, inSize, cx, cy + 2);
        const float value = (h0 + h4 + 4.0f * (h1 + h3) + 6.0f * h2) * (1.0f / 256.0f);
        output[(y0 + i) * (int)outSize.z + x] = convert_uchar_sat_rte(value * (255.0f / IMAGE_U8_FULL_SCALE));
        h0 = h2;
        h1 = h3;
        h2 = h4;
    }
}
