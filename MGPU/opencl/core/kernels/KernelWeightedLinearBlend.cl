#include "../kernels/Image.cl"

// WeightedLinearBlend_2 .. WeightedLinearBlend_6: blend 2 to 6 RGBA 8-bit
// images, each with its own one-channel 8-bit weight image, into one RGBA
// 8-bit image. Written in CUDA form (__kernel, __global, __device__,
// make_float4 and the image layer's built-ins), so the same text builds as
// OpenCL C and, with CUDA defined, as CUDA.
//
// Per pixel, with colours, alphas and weights normalised to 0..1: a weight
// counts, plus 0.0001, only where its image's alpha is above 0; then
//     colour = 255 * sum(colour_i * weight_i) / sum(weight_i)
//     alpha  = 255 * sum(weight_i)
// saturated to 8 bits (0 where no weight counts). One work item per output
// pixel. All images share inSize, all weight images weightSize.

__device__ inline bool WeightedLinearBlendInside(int x, int y, uint4 outSize, uint4 inSize, uint4 weightSize)
{
    return x < (int)outSize.x && y < (int)outSize.y && x < (int)inSize.x && y < (int)inSize.y
        && x < (int)weightSize.x && y < (int)weightSize.y;
}

__device__ inline void WeightedLinearBlendAdd(image2d_4u8 image, image2d_u8 weightImage, float x, float y,
                                              uint4 inSize, uint4 weightSize, float4* colourSum, float* weightSum)
{
    const float4 pixel = read_imagef_none_nearest_4u8(image, x, y, inSize) * (1.0f / IMAGE_U8_FULL_SCALE);
    const float w = pixel.w > 0.0f ? read_imagef_none_nearest_u8(weightImage, x, y, weightSize) * (1.0f / IMAGE_U8_FULL_SCALE) + 0.0001f : 0.0f;
    *colourSum += pixel * w;
    *weightSum += w;
}

__device__ inline void WeightedLinearBlendStore(__global uchar4* output, uint4 outSize, int x, int y, float4 colourSum, float weightSum)
{
    const float scale = weightSum > 0.0f ? 255.0f / weightSum : 0.0f;
    output[y * (int)outSize.z + x] = convert_uchar4_sat(make_float4(colourSum.x * scale, colourSum.y * scale, colourSum.z * scale, 255.0f * weightSum));
}

// One (image, weight) pair of parameters, and its accumulation.
#define WEIGHTED_BLEND_PAIR(i) image2d_4u8 image##i, image2d_u8 weight##i
#define WEIGHTED_BLEND_ADD(i) WeightedLinearBlendAdd(image##i, weight##i, (float)x, (float)y, inSize, weightSize, &colour, &weight)

__kernel void WeightedLinearBlend_2(__global uchar4* output, uint4 outSize, uint4 inSize, uint4 weightSize,
                                    WEIGHTED_BLEND_PAIR(0), WEIGHTED_BLEND_PAIR(1))
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (!WeightedLinearBlendInside(x, y, outSize, inSize, weightSize))
        return;
    float4 colour = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    float weight = 0.0f;
    WEIGHTED_BLEND_ADD(0);
    WEIGHTED_BLEND_ADD(1);
    WeightedLinearBlendStore(output, outSize, x, y, colour, weight);
}

__kernel void WeightedLinearBlend_3(__global uchar4* output, uint4 outSize, uint4 inSize, uint4 weightSize,
                                    WEIGHTED_BLEND_PAIR(0), WEIGHTED_BLEND_PAIR(1), WEIGHTED_BLEND_PAIR(2))
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (!WeightedLinearBlendInside(x, y, outSize, inSize, weightSize))
        return;
    float4 colour = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    float weight = 0.0f;
    WEIGHTED_BLEND_ADD(0);
    WEIGHTED_BLEND_ADD(1);
    WEIGHTED_BLEND_ADD(2);
    WeightedLinearBlendStore(output, outSize, x, y, colour, weight);
}

__kernel void WeightedLinearBlend_4(__global uchar4* output, uint4 outSize, uint4 inSize, uint4 weightSize,
                                    WEIGHTED_BLEND_PAIR(0), WEIGHTED_BLEND_PAIR(1), WEIGHTED_BLEND_PAIR(2),
                                    WEIGHTED_BLEND_PAIR(3))
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (!WeightedLinearBlendInside(x, y, outSize, inSize, weightSize))
        return;
    float4 colour = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    float weight = 0.0f;
    WEIGHTED_BLEND_ADD(0);
    WEIGHTED_BLEND_ADD(1);
    WEIGHTED_BLEND_ADD(2);
    WEIGHTED_BLEND_ADD(3);
    WeightedLinearBlendStore(output, outSize, x, y, colour, weight);
}

__kernel void WeightedLinearBlend_5(__global uchar4* output, uint4 outSize, uint4 inSize, uint4 weightSize,
                                    WEIGHTED_BLEND_PAIR(0), WEIGHTED_BLEND_PAIR(1), WEIGHTED_BLEND_PAIR(2),
                                    WEIGHTED_BLEND_PAIR(3), WEIGHTED_BLEND_PAIR(4))
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (!WeightedLinearBlendInside(x, y, outSize, inSize, weightSize))
        return;
    float4 colour = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    float weight = 0.0f;
    WEIGHTED_BLEND_ADD(0);
    WEIGHTED_BLEND_ADD(1);
    WEIGHTED_BLEND_ADD(2);
    WEIGHTED_BLEND_ADD(3);
    WEIGHTED_BLEND_ADD(4);
    WeightedLinearBlendStore(output, outSize, x, y, colour, weight);
}

__kernel void WeightedLinearBlend_6(__global uchar4* output, uint4 outSize, uint4 inSize, uint4 weightSize,
                                    WEIGHTED_BLEND_PAIR(0), WEIGHTED_BLEND_PAIR(1), WEIGHTED_BLEND_PAIR(2),
                                    WEIGHTED_BLEND_PAIR(3), WEIGHTED_BLEND_PAIR(4), WEIGHTED_BLEND_PAIR(5))
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (!WeightedLinearBlendInside(x, y, outSize, inSize, weightSize))
        return;
    float4 colour = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    float weight = 0.0f;
    WEIGHTED_BLEND_ADD(0);
    WEIGHTED_BLEND_ADD(1);
    WEIGHTED_BLEND_ADD(2);
    WEIGHTED_BLEND_ADD(3);
    WEIGHTED_BLEND_ADD(4);
    WEIGHTED_BLEND_ADD(5);
    WeightedLinearBlendStore(output, outSize, x, y, colour, weight);
}
