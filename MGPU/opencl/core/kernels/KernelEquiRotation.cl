#include "../kernels/Image.cl"
#include "../kernels/KernelProjections.cl"

// EquiRotate: turns the sphere of an equirectangular frame by a rotation and
// writes an equirectangular frame. Built with IN_PROJ_EQUI and OUT_PROJ_EQUI.
//
// One work item per INPUT pixel: (x, y) is a pixel of the output grid, its
// direction is turned by the rotation rows and the input is sampled where
// the turned direction lands.
//
// Pixel format (buffer macro, see KernelProjections.cl): BUFFER_4U8 reads
// 8-bit RGBA with the nearest pixel; BUFFER_4F32 (the default) reads float
// RGBA bilinearly, or half-float RGBA when in16f is nonzero, and then also
// stores halves (rounded toward zero).

#ifndef KERNEL_NAME
#define KERNEL_NAME EquiRotate
#endif

kernel void KERNEL_NAME(EQUI_INPUT_IMAGE inputImage, uint4 inSize,
                        global EQUI_OUTPUT_PIXEL* outputImage, uint4 outSize,
                        int in16f,
                        float4 rotMatRowVec1, float4 rotMatRowVec2, float4 rotMatRowVec3)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    // The range follows the input; a smaller output is never written past
    // its own size.
    if (x >= (int)inSize.x || y >= (int)inSize.y || x >= (int)outSize.x || y >= (int)outSize.y)
        return;

    float xn = x;
    float yn = y;
    Normalize(&xn, &yn, inSize);
    RemapToSource(&xn, &yn, rotMatRowVec1, rotMatRowVec2, rotMatRowVec3, 0.0f, 0.0f, 0.0f);
    XYNormToScreen(&xn, &yn, inSize);
    SampleStore(inputImage, inSize, xn, yn, false, outputImage, y * (int)outSize.z + x, in16f);
}
