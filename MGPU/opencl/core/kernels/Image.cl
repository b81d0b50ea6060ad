// Image access layer: picks how kernels read pixels.
//
// Every source that reads images includes this file. The include resolver
// inlines every include it sees, whatever the surrounding #ifdef says, so the
// three layers below are all present in the text; the guards and the build
// macros decide which one the compiler keeps:
//   CUDA          -> Image_cuda.cl  (CUDA texture objects)
//   USE_CL_IMAGE  -> Image_image.cl (OpenCL image objects and samplers)
//   otherwise     -> Image_buffer.cl (plain global buffers)
// A second inclusion (for instance through KernelProjections.cl) is inert.
//
// Reader names: read_imagef_<mode>_<format>(image, x, y, size), where size is
// (width, height, row pitch in pixels, unused) and pixel centres lie at
// integer + 0.5. With IMAGE_LOOP_OVER_X the images are treated as full turns
// of longitude: x wraps once, so columns left of 0 come from the right edge.

#ifndef IMAGE_CL
#define IMAGE_CL

#ifdef CUDA

#include "../kernels/Image_cuda.cl"

#else

// Let sources shared with CUDA compile as OpenCL C.
#define __device__
#define make_float2 (float2)
#define make_float3 (float3)
#define make_float4 (float4)

// Horizontal wrap of a 360 degree image: adds W when x < 0, subtracts W when
// x >= W. One turn only, so it serves for x in -W..2W.
inline float image_wrap_x(float x, uint width)
{
    const float w = (float)width;
    return x + (1.0f - step(w, x) - step(0.0f, x)) * w;
}

// Defines NAME as a bilinear reader built on four edge-addressed nearest
// reads (EDGE_READ) around (x, y); the two layers share it.
#define IMAGE_DEFINE_BILINEAR(NAME, IMAGE_T, EDGE_READ)                                          \
    inline float4 NAME(IMAGE_T image, float x, float y, uint4 size)                              \
    {                                                                                            \
        const float xf = floor(x - 0.5f);                                                        \
        const float yf = floor(y - 0.5f);                                                        \
        const float xc = xf + 1.0f;                                                              \
        const float yc = yf + 1.0f;                                                              \
        const float ax = x - 0.5f - xf;                                                          \
        const float4 top = mix(EDGE_READ(image, xf, yf, size), EDGE_READ(image, xc, yf, size), ax); \
        const float4 bottom = mix(EDGE_READ(image, xf, yc, size), EDGE_READ(image, xc, yc, size), ax); \
        return mix(top, bottom, y - 0.5f - yf);                                                  \
    }

// Defines read_imagef_cubic_<FMT>: cubic B-spline interpolation from four
// bilinear reads (the fast third-order texture filtering of Sigg and
// Hadwiger). Per axis: c = coordinate - 0.5, i = floor(c), f = c - i.
#define IMAGE_DEFINE_CUBIC(FMT)                                                                  \
    inline float4 read_imagef_cubic_##FMT(image2d_##FMT image, float x, float y, uint4 size)     \
    {                                                                                            \
        const float2 c = (float2)(x, y) - 0.5f;                                                  \
        const float2 i = floor(c);                                                               \
        const float2 f = c - i;                                                                  \
        const float2 g = 1.0f - f;                                                               \
        const float2 w0 = (1.0f / 6.0f) * g * g * g;                                             \
        const float2 w1 = 2.0f / 3.0f - 0.5f * f * f * (2.0f - f);                               \
        const float2 w2 = 2.0f / 3.0f - 0.5f * g * g * (2.0f - g);                               \
        const float2 w3 = (1.0f / 6.0f) * f * f * f;                                             \
        const float2 g0 = w0 + w1;                                                               \
        const float2 g1 = w2 + w3;                                                               \
        const float2 h0 = w1 / g0 - 0.5f + i;                                                    \
        const float2 h1 = w3 / g1 + 1.5f + i;                                                    \
        const float4 t00 = read_imagef_bilinear_##FMT(image, h0.x, h0.y, size);                  \
        const float4 t10 = read_imagef_bilinear_##FMT(image, h1.x, h0.y, size);                  \
        const float4 t01 = read_imagef_bilinear_##FMT(image, h0.x, h1.y, size);                  \
        const float4 t11 = read_imagef_bilinear_##FMT(image, h1.x, h1.y, size);                  \
        const float4 a = mix(t01, t00, g0.y);                                                    \
        const float4 b = mix(t11, t10, g0.y);                                                    \
        return mix(b, a, g0.x);                                                                  \
    }

#ifdef USE_CL_IMAGE
#include "../kernels/Image_image.cl"
#else
#include "../kernels/Image_buffer.cl"
#endif

#endif // CUDA

#endif // IMAGE_CL
