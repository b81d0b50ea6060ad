#include "../kernels/Image.cl"
#include "../kernels/KernelProjections.cl"

// EquiPlanarReframe: general reframing between whatever projections the
// build selects (IN_PROJ_... for the output grid, OUT_PROJ_... for the
// input), for float RGBA frames, or half-float RGBA frames when in16f is
// nonzero. The parameters are those of Equi2DMapping plus `projection`,
// which is kept for callers that pass it and is not read.
//
// One work item per output pixel: the grid projection's crop, its inverse
// with scale, distance and fov, the rotation rows, the source projection
// with fov, then a bilinear read of the input.

#ifndef KERNEL_NAME
#define KERNEL_NAME EquiPlanarReframe
#endif

kernel void KERNEL_NAME(image2d_4f32 inputImage, uint4 inSize,
                        global float4* outputImage, uint4 outSize,
                        int in16f,
                        float4 rotMatRowVec1, float4 rotMatRowVec2, float4 rotMatRowVec3,
                        float distance, float scale, float fov,
                        int projection)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= (int)outSize.x || y >= (int)outSize.y)
        return;

    float xn = x;
    float yn = y;
    NormalizeInCrop(&xn, &yn, outSize, fov);
    RemapToSource(&xn, &yn, rotMatRowVec1, rotMatRowVec2, rotMatRowVec3, scale, distance, fov);
    XYNormToScreen(&xn, &yn, inSize);
    SampleStore4f32(inputImage, inSize, xn, yn, false, outputImage, y * (int)outSize.z + x, in16f);
}
