#include "../kernels/Image.cl"

// SandBox: test kernel for trying the image layer. Reads 8-bit RGBA and
// writes float RGBA with the red channel copied into green and blue and
// red and alpha scaled by 255: (255 r, r, r, 255 a). One work item per pixel.

kernel void SandBox(image2d_4u8 input, uint4 inSize, global float4* output, uint4 outSize)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= (int)inSize.x || y >= (int)inSize.y || x >= (int)outSize.x || y >= (int)outSize.y)
        return;

    const float4 pixel = read_imagef_none_nearest_4u8(input, (float)x, (float)y, inSize);
    output[y * (int)outSize.z + x] = (float4)(pixel.x * 255.0f, pixel.x, pixel.x, pixel.w * 255.0f);
}
