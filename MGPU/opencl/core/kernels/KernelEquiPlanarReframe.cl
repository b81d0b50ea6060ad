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
    float cropx;
    float cropy;
    float cropWidth;
    float cropHeight;
    float theta;
    float phi;
    float4 direction;
    Normalize(&xn, &yn, outSize);
    SetInCrop(&cropx, &cropy, &cropWidth, &cropHeight, outSize, fov);
    Crop(&xn, &yn, cropx, cropy, cropWidth, cropHeight);
    XYToThetaPhi(xn, yn, scale, distance, fov, &theta, &phi);
    ThetaPhiToCartesian(&direction, theta, phi);
    Transform(&direction, rotMatRowVec1, rotMatRowVec2, rotMatRowVec3);
    CartesianToThetaPhi(direction, &theta, &phi);
    ThetaPhiToXY(&xn, &yn, theta, phi, fov);
    XYNormToScreen(&xn, &yn, inSize);

    const int outIndex = y * (int)outSize.z + x;
    if (in16f)
        vstore_half4_rtz(read_imagef_bilinear_4f16(AS_IMAGE2D_4F16(inputImage), xn, yn, inSize), outIndex,
                         (global half*)outputImage);
    else
        outputImage[outIndex] = read_imagef_bilinear_4f32(inputImage, xn, yn, inSize);
}
