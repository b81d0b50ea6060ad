// Image access for a CUDA build of the kernel sources.
//
// Provides the readers of the OpenCL layers over CUDA texture objects, and
// CUDA versions of the OpenCL C built-ins that the shared sources use, so a
// source written in CUDA form compiles with nvcc when CUDA is defined.
//
// Texture objects are expected with unnormalised coordinates, point
// filtering and the normalised-float read mode: 8-bit channels read 0..1.
// The addressing (wrap, edge, zero outside) is done here, not by the
// texture unit, so the modes match the buffer layer.
//
// Extra mode IMAGE_SPHERICAL_Y: rows beyond the top or the bottom of a
// 360 degree image are reflected across the pole, half a turn away in x.

#ifndef IMAGE_CUDA_CL
#define IMAGE_CUDA_CL

#include "math_functions.h"
#include <cuda_fp16.h>

// ---------------------------------------------------------------------------
// OpenCL C spellings. Only the double-underscore forms: the bare words
// kernel and global would break CUDA's own __global__ macro, so sources in
// CUDA form write __kernel and __global.

#define __kernel extern "C" __global__
#define __global
#define half __half

typedef unsigned char uchar;
typedef unsigned short ushort;
typedef unsigned int uint;

#define image2d_u8 cudaTextureObject_t
#define image2d_4u8 cudaTextureObject_t
#define image2d_4u16 cudaTextureObject_t
#define image2d_f32 cudaTextureObject_t
#define image2d_4f16 cudaTextureObject_t
#define image2d_4f32 cudaTextureObject_t

#define AS_IMAGE2D_4F16(image) (image)

// What an 8-bit reader returns for a full channel (normalised read mode).
#define IMAGE_U8_FULL_SCALE 1.0f

// ---------------------------------------------------------------------------
// Work-item functions.

__device__ inline uint get_local_id(int dim) { return dim == 0 ? threadIdx.x : dim == 1 ? threadIdx.y : threadIdx.z; }
__device__ inline uint get_group_id(int dim) { return dim == 0 ? blockIdx.x : dim == 1 ? blockIdx.y : blockIdx.z; }
__device__ inline uint get_local_size(int dim) { return dim == 0 ? blockDim.x : dim == 1 ? blockDim.y : blockDim.z; }
__device__ inline uint get_num_groups(int dim) { return dim == 0 ? gridDim.x : dim == 1 ? gridDim.y : gridDim.z; }
__device__ inline uint get_global_id(int dim) { return get_group_id(dim) * get_local_size(dim) + get_local_id(dim); }
__device__ inline uint get_global_size(int dim) { return get_num_groups(dim) * get_local_size(dim); }

// ---------------------------------------------------------------------------
// Vector arithmetic that OpenCL C has built in.

__device__ inline float4 operator+(float4 a, float4 b) { return make_float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
__device__ inline float4 operator-(float4 a, float4 b) { return make_float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
__device__ inline float4 operator*(float4 a, float4 b) { return make_float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
__device__ inline float4 operator*(float4 a, float s) { return make_float4(a.x * s, a.y * s, a.z * s, a.w * s); }
__device__ inline float4 operator*(float s, float4 a) { return a * s; }
__device__ inline float4 operator/(float4 a, float s) { return a * (1.0f / s); }
__device__ inline float4& operator+=(float4& a, float4 b) { a = a + b; return a; }

// ---------------------------------------------------------------------------
// Scalar built-ins.

__device__ inline float step(float edge, float x) { return x < edge ? 0.0f : 1.0f; }
__device__ inline float clamp(float x, float lo, float hi) { return fminf(fmaxf(x, lo), hi); }
__device__ inline float mix(float a, float b, float t) { return a + (b - a) * t; }

// mix on colours weights each colour by its alpha, so a transparent pixel
// lends its alpha to the blend but not its colour. The result is not
// premultiplied.
__device__ inline float4 mix(float4 a, float4 b, float t)
{
    const float wa = a.w * (1.0f - t);
    const float wb = b.w * t;
    const float alpha = a.w + (b.w - a.w) * t;
    const float sum = wa + wb;
    if (sum <= 0.0f)
        return make_float4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, alpha);
    const float inv = 1.0f / sum;
    return make_float4((a.x * wa + b.x * wb) * inv, (a.y * wa + b.y * wb) * inv, (a.z * wa + b.z * wb) * inv, alpha);
}

// ---------------------------------------------------------------------------
// Conversions and half floats. The plain float-to-integer conversion
// truncates toward zero, as in OpenCL; the _sat forms clamp to the range.

__device__ inline float4 convert_float4(uchar4 v) { return make_float4(v.x, v.y, v.z, v.w); }
__device__ inline uchar4 convert_uchar4(float4 v) { return make_uchar4((uchar)v.x, (uchar)v.y, (uchar)v.z, (uchar)v.w); }
__device__ inline uchar convert_uchar_sat(float v) { return (uchar)fminf(fmaxf(v, 0.0f), 255.0f); }
__device__ inline uchar4 convert_uchar4_sat(float4 v)
{
    return make_uchar4(convert_uchar_sat(v.x), convert_uchar_sat(v.y), convert_uchar_sat(v.z), convert_uchar_sat(v.w));
}

__device__ inline float4 vload_half4(int index, const __half* p)
{
    p += 4 * index;
    return make_float4(__half2float(p[0]), __half2float(p[1]), __half2float(p[2]), __half2float(p[3]));
}

__device__ inline void vstore_half4_rtz(float4 v, int index, __half* p)
{
    p += 4 * index;
    p[0] = __float2half_rz(v.x);
    p[1] = __float2half_rz(v.y);
    p[2] = __float2half_rz(v.z);
    p[3] = __float2half_rz(v.w);
}

// ---------------------------------------------------------------------------
// Addressing.

__device__ inline float image_wrap_x(float x, uint width)
{
    const float w = (float)width;
    return x + (1.0f - step(w, x) - step(0.0f, x)) * w;
}

__device__ inline float image_column_none(float x, uint4 size)
{
#ifdef IMAGE_LOOP_OVER_X
    return image_wrap_x(x, size.x);
#else
    return floorf(x);
#endif
}

// Edge addressing of (x, y) in place; with IMAGE_SPHERICAL_Y a row beyond a
// pole is the mirrored row on the other side of it, half a turn away.
__device__ inline void image_address_edge(float& x, float& y, uint4 size)
{
#ifdef IMAGE_SPHERICAL_Y
    const float h = (float)size.y;
    const bool above = y < 0.0f;
    const bool below = y >= h;
    y = above ? -y : (below ? 2.0f * h - y : y);
    x = (above || below) ? x + 0.5f * (float)size.x : x;
#endif
#ifdef IMAGE_LOOP_OVER_X
    x = image_wrap_x(image_wrap_x(x, size.x), size.x);
#else
    x = clamp(x, 0.0f, (float)size.x - 1.0f);
#endif
    y = clamp(y, 0.0f, (float)size.y - 1.0f);
}

// Texel fetch at a pixel: the sample point is the pixel's centre.
__device__ inline float4 image_fetch4(cudaTextureObject_t image, float x, float y)
{
    return tex2D<float4>(image, floorf(x) + 0.5f, floorf(y) + 0.5f);
}

__device__ inline float image_fetch1(cudaTextureObject_t image, float x, float y)
{
    return tex2D<float>(image, floorf(x) + 0.5f, floorf(y) + 0.5f);
}

// ---------------------------------------------------------------------------
// Readers. All formats read through the texture unit; only the fetch width
// (one channel or four) differs.

#define IMAGE_CUDA_NEAREST(FMT, TYPE, FETCH)                                                           \
    __device__ inline TYPE read_imagef_none_nearest_##FMT(cudaTextureObject_t image, float x, float y, uint4 size) \
    {                                                                                                  \
        return FETCH(image, image_column_none(x, size), floorf(y));                                    \
    }                                                                                                  \
    __device__ inline TYPE read_imagef_edge_nearest_##FMT(cudaTextureObject_t image, float x, float y, uint4 size) \
    {                                                                                                  \
        image_address_edge(x, y, size);                                                                \
        return FETCH(image, x, y);                                                                     \
    }                                                                                                  \
    __device__ inline TYPE read_imagef_clamp_nearest_##FMT(cudaTextureObject_t image, float x, float y, uint4 size) \
    {                                                                                                  \
        const float column = image_column_none(x, size);                                               \
        const float row = floorf(y);                                                                   \
        const bool inside = column >= 0.0f && row >= 0.0f && column < (float)size.x && row < (float)size.y; \
        return inside ? FETCH(image, column, row) : TYPE();                                            \
    }

#define IMAGE_CUDA_FILTERED(FMT)                                                                       \
    __device__ inline float4 read_imagef_bilinear_##FMT(cudaTextureObject_t image, float x, float y, uint4 size) \
    {                                                                                                  \
        const float xf = floorf(x - 0.5f);                                                             \
        const float yf = floorf(y - 0.5f);                                                             \
        const float ax = x - 0.5f - xf;                                                                \
        const float4 top = mix(read_imagef_edge_nearest_##FMT(image, xf, yf, size),                    \
                               read_imagef_edge_nearest_##FMT(image, xf + 1.0f, yf, size), ax);        \
        const float4 bottom = mix(read_imagef_edge_nearest_##FMT(image, xf, yf + 1.0f, size),          \
                                  read_imagef_edge_nearest_##FMT(image, xf + 1.0f, yf + 1.0f, size), ax); \
        return mix(top, bottom, y - 0.5f - yf);                                                        \
    }                                                                                                  \
    __device__ inline float4 read_imagef_cubic_##FMT(cudaTextureObject_t image, float x, float y, uint4 size) \
    {                                                                                                  \
        float g0[2];                                                                                   \
        float h0[2];                                                                                   \
        float h1[2];                                                                                   \
        const float coord[2] = {x, y};                                                                 \
        for (int axis = 0; axis < 2; ++axis) {                                                         \
            const float c = coord[axis] - 0.5f;                                                        \
            const float i = floorf(c);                                                                 \
            const float f = c - i;                                                                     \
            const float g = 1.0f - f;                                                                  \
            const float w0 = (1.0f / 6.0f) * g * g * g;                                                \
            const float w1 = 2.0f / 3.0f - 0.5f * f * f * (2.0f - f);                                  \
            const float w2 = 2.0f / 3.0f - 0.5f * g * g * (2.0f - g);                                  \
            const float w3 = (1.0f / 6.0f) * f * f * f;                                                \
            g0[axis] = w0 + w1;                                                                        \
            h0[axis] = w1 / g0[axis] - 0.5f + i;                                                       \
            h1[axis] = w3 / (w2 + w3) + 1.5f + i;                                                      \
        }                                                                                              \
        const float4 t00 = read_imagef_bilinear_##FMT(image, h0[0], h0[1], size);                      \
        const float4 t10 = read_imagef_bilinear_##FMT(image, h1[0], h0[1], size);                      \
        const float4 t01 = read_imagef_bilinear_##FMT(image, h0[0], h1[1], size);                      \
        const float4 t11 = read_imagef_bilinear_##FMT(image, h1[0], h1[1], size);                      \
        const float4 a = mix(t01, t00, g0[1]);                                                         \
        const float4 b = mix(t11, t10, g0[1]);                                                         \
        return mix(b, a, g0[0]);                                                                       \
    }

IMAGE_CUDA_NEAREST(u8, float, image_fetch1)
IMAGE_CUDA_NEAREST(4u8, float4, image_fetch4)
IMAGE_CUDA_FILTERED(4u8)
IMAGE_CUDA_NEAREST(4f32, float4, image_fetch4)
IMAGE_CUDA_FILTERED(4f32)
IMAGE_CUDA_NEAREST(4f16, float4, image_fetch4)
IMAGE_CUDA_FILTERED(4f16)

__device__ inline float read_imagef_none_nearest_f32(cudaTextureObject_t image, float x, float y, uint4 size)
{
    return image_fetch1(image, image_column_none(x, size), floorf(y));
}

#endif // IMAGE_CUDA_CL
