#include "../kernels/Image.cl"

// blend: adds a scaled 8-bit RGBA image into a float RGBA accumulation
// image, placed with its top-left corner at (x, y) of the accumulation:
//     accum = accum * dstScale + srcScale * src
// with src normalised to 0..1. One work item per source pixel; pixels that
// fall outside either image are skipped.

kernel void blend(image2d_4u8 src, uint4 srcSize,
                  global float4* accum, uint4 accumSize,
                  uint x, uint y,
                  float srcScale, float dstScale)
{
    const uint sx = get_global_id(0);
    const uint sy = get_global_id(1);
    const uint dx = sx + x;
    const uint dy = sy + y;
    if (sx >= srcSize.x || sy >= srcSize.y || dx >= accumSize.x || dy >= accumSize.y)
        return;

    const float4 value = read_imagef_none_nearest_4u8(src, (float)sx, (float)sy, srcSize) * (1.0f / IMAGE_U8_FULL_SCALE);
    global float4* target = accum + dy * accumSize.z + dx;
    *target = *target * dstScale + srcScale * value;
}
