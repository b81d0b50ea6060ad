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
// Pixel format (buffer macro): BUFFER_4U8 reads 8-bit RGBA with the nearest
// pixel; BUFFER_4F32 (the default) reads float RGBA bilinearly, or half-float
// RGBA when in16f is nonzero, and then also stores halves (rounded toward
// zero).

#ifndef KERNEL_NAME
#define KERNEL_NAME EquiReframe
#endif

#ifdef BUFFER_4U8
#define EQUI_INPUT_IMAGE image2d_4u8
#define EQUI_OUTPUT_PIXEL uchar4
#else
#define EQUI_INPUT_IMAGE image2d_4f32
#define EQUI_OUTPUT_PIXEL float4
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
    float cropx;
    float cropy;
    float cropWidth;
    float cropHeight;
    float theta;
    float phi;
    float4 direction;
    Normalize(&xn, &yn, outSize);
    SetInCrop(&cropx, &cropy, &cropWidth, &cropHeight, outSize, 0.0f);
    Crop(&xn, &yn, cropx, cropy, cropWidth, cropHeight);
    XYToThetaPhi(xn, yn, scale, distance, 0.0f, &theta, &phi);
    ThetaPhiToCartesian(&direction, theta, phi);
    Transform(&direction, rotMatRowVec1, rotMatRowVec2, rotMatRowVec3);
    CartesianToThetaPhi(direction, &theta, &phi);
    ThetaPhiToXY(&xn, &yn, theta, phi, 0.0f);
    XYNormToScreen(&xn, &yn, inSize);

    const int outIndex = y * (int)outSize.z + x;
#ifdef BUFFER_4U8
    // xn = W wraps to column 0; yn reaches H only at the bottom pole, where
    // the last row is read.
    const float4 value = read_imagef_none_nearest_4u8(inputImage, xn, fmin(yn, (float)inSize.y - 1.0f), inSize);
    outputImage[outIndex] = convert_uchar4(value * (255.0f / IMAGE_U8_FULL_SCALE));
#else
    if (in16f)
        vstore_half4_rtz(read_imagef_bilinear_4f16(AS_IMAGE2D_4F16(inputImage), xn, yn, inSize), outIndex,
                         (global half*)outputImage);
    else
        outputImage[outIndex] = read_imagef_bilinear_4f32(inputImage, xn, yn, inSize);
#endif
}
