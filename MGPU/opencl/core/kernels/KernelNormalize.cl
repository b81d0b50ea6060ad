#include "../kernels/Image.cl"

// normalize_weight: turns the float accumulations of masking (colour and
// weight) into premultiplied 8-bit RGBA. The accumulated value is divided by
// its weight (0 where the weight is at most 0.0001), which gives the
// weighted mean of the straight colour and of alpha, both 0..1; the colour
// is then multiplied by alpha, and colour and alpha are scaled to 0..255.
// One work item per pixel.

kernel void normalize_weight(global float4* accum, global float* weight, uint4 size,
                             global uchar4* output, uint4 outSize)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= (int)size.x || y >= (int)size.y || x >= (int)outSize.x || y >= (int)outSize.y)
        return;

    const int index = y * (int)size.z + x;
    const float w = weight[index];
    const float4 mean = w > 0.0001f ? accum[index] / w : (float4)(0.0f);
    const float4 premultiplied = (float4)(mean.xyz * mean.w, mean.w) * 255.0f;
    output[y * (int)outSize.z + x] = convert_uchar4_sat_rte(premultiplied);
}
