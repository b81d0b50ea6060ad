#include "../kernels/Image.cl"

// AlphaMultiply: premultiplies 8-bit RGBA, colour times alpha / 255 (rounded
// to nearest); alpha is kept. One work item per pixel; output may be the
// input buffer itself in buffer builds.

kernel void AlphaMultiply(image2d_4u8 input, uint4 inSize, global uchar4* output, uint4 outSize)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= (int)inSize.x || y >= (int)inSize.y || x >= (int)outSize.x || y >= (int)outSize.y)
        return;

    // Work in 0..255 whatever the reader's range.
    const float4 pixel = read_imagef_none_nearest_4u8(input, (float)x, (float)y, inSize) * (255.0f / IMAGE_U8_FULL_SCALE);
    const float alpha = pixel.w * (1.0f / 255.0f);
    output[y * (int)outSize.z + x] = convert_uchar4_sat_rte((float4)(pixel.xyz * alpha, pixel.w));
}
