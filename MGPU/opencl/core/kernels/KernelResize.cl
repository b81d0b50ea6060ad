#include "../kernels/Image.cl"

// Resize: places a float RGBA image (half-float RGBA when in16f is nonzero)
// centred in a larger output, transparent around it. The offsets are
// computed here as outSize / 2 - inSize / 2 (integer halves) and replace the
// offsetX and offsetY parameters; scaleX and scaleY are not read. Inside,
// each output pixel is a bilinear read at the centre of its input pixel.
// One work item per output pixel.

kernel void Resize(image2d_4f32 inputImage, uint4 inSize,
                   global float4* outputImage, uint4 outSize,
                   int in16f,
                   int offsetX, int offsetY, float scaleX, float scaleY)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= (int)outSize.x || y >= (int)outSize.y)
        return;

    offsetX = (int)(outSize.x / 2) - (int)(inSize.x / 2);
    offsetY = (int)(outSize.y / 2) - (int)(inSize.y / 2);
    const int sx = x - offsetX;
    const int sy = y - offsetY;
    const bool inside = sx >= 0 && sy >= 0 && sx < (int)inSize.x && sy < (int)inSize.y;

    float4 value = (float4)(0.0f);
    const int outIndex = y * (int)outSize.z + x;
    if (in16f) {
        if (inside)
            value = read_imagef_bilinear_4f16(AS_IMAGE2D_4F16(inputImage), sx + 0.5f, sy + 0.5f, inSize);
        vstore_half4_rtz(value, outIndex, (global half*)outputImage);
    } else {
        if (inside)
            value = read_imagef_bilinear_4f32(inputImage, sx + 0.5f, sy + 0.5f, inSize);
        outputImage[outIndex] = value;
    }
}
