#include "../kernels/Image.cl"

// masking: accumulates an 8-bit RGBA image, weighted by an 8-bit one-channel
// mask of the same size, into a float colour accumulation and a float weight
// accumulation, with the image's top-left corner at (x, y) of the
// accumulations. Per pixel, with colour, alpha and mask normalised to 0..1:
//     accum  += (colour * mask / alpha, alpha * mask)
//     weight += mask
// so the colour is accumulated straight (un-premultiplied). Pixels whose
// alpha or mask is below 0.001, and pixels outside the accumulations, are
// skipped. One work item per image pixel; normalize_weight finishes the job.

kernel void masking(image2d_4u8 input, uint4 inSize, image2d_u8 mask, uint4 maskSize,
                    global float4* accum, global float* weight, uint4 accumSize,
                    uint x, uint y)
{
    const uint sx = get_global_id(0);
    const uint sy = get_global_id(1);
    const uint dx = sx + x;
    const uint dy = sy + y;
    if (sx >= inSize.x || sy >= inSize.y || sx >= maskSize.x || sy >= maskSize.y || dx >= accumSize.x || dy >= accumSize.y)
        return;

    const float4 pixel = read_imagef_none_nearest_4u8(input, (float)sx, (float)sy, inSize) * (1.0f / IMAGE_U8_FULL_SCALE);
    const float m = read_imagef_none_nearest_u8(mask, (float)sx, (float)sy, maskSize) * (1.0f / IMAGE_U8_FULL_SCALE);
    if (pixel.w < 0.001f || m < 0.001f)
        return;

    const uint index = dy * accumSize.z + dx;
    accum[index] += (float4)(pixel.xyz * (m / pixel.w), pixel.w * m);
    weight[index] += m;
}
