#include "../kernels/Image.cl"
#include "../kernels/KernelProjections.cl"

// EquiReframe: cuts a flat general-perspective view out of an
// equirectangular frame. Built with IN_PROJ_NIVRA and OUT_PROJ_EQUI.
//
// One work item per OUTPUT pixel: the output's longer side spans the whole
// projection square (-scale..scale), its shorter side a centred part of it;
// the view direction is turned by the rotation rows and the equirectangular
// input is sampled where it lands.
//
// Pixel format (buffer macro, see KernelProjections.cl): BUFFER_4U8 reads
// 8-bit RGBA with the nearest pixel; BUFFER_4F32 (the default) reads float
// RGBA bilinearly, or half-float RGBA when in16f is nonzero, and then also
// stores halves (rounded toward zero).

#ifndef KERNEL_NAME
#define KERNEL_NAME EquiReframe
#endif

kernel void KERNEL_NAME(EQUI_INPUT_IMAGE inputImage, uint4 inSize,
                        global EQUI_OUTPUT_PIXEL* outputImage, uint4 outSize,
                        int in16f,
                        float4 rotMatRowVec1, float4 rotMatRowVec2, float4 rotMatRowVec3,
                        float distance, float scale)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= (int)outSize.x || y >= (int)outSize.y)
        return;

    float xn = x;
    float yn = y;
    NormalizeInCrop(&xn, &yn, outSize, 0.0f);
    RemapToSource(&xn, &yn, rotMatRowVec1, rotMatRowVec2, rotMatRowVec3, scale, distance, 0.0f);
    XYNormToScreen(&xn, &yn, inSize);
    SampleStore(inputImage, inSize, xn, yn, false, outputImage, y * (int)outSize.z + x, in16f);
}
