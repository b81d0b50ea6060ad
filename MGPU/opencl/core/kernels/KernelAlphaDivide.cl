#include "../kernels/Image.cl"

// AlphaDivide: un-premultiplies 8-bit RGBA. Where alpha > 0 the colour is
// divided by alpha / 255 (saturated, rounded to nearest); pixels with alpha 0
// are copied unchanged. One work item per pixel; output may be the input
// buffer itself in buffer builds.

kernel void AlphaDivide(image2d_4u8 input, uint4 inSize, global uchar4* output, uint4 outSize)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= (int)inSize.x || y >= (int)inSize.y || x >= (int)outSize.x || y >= (int)outSize.y)
        return;

    // Work in 0..255 whatever the reader's range.
    const float4 pixel = read_imagef_none_nearest_4u8(input, (float)x, (float)y, inSize) * (255.0f / IMAGE_U8_FULL_SCALE);
    const float alpha = pixel.w * (1.0f / 255.0f);
    const float factor = alpha > 0.0f ? 1.0f / alpha : 1.0f;
    output[y * (int)outSize.z + x] = convert_uchar4_sat_rte((float4)(pixel.xyz * factor, pixel.w));
}
