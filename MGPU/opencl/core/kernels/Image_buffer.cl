// Image access over plain OpenCL buffers.
//
// An image is a global pointer to its first pixel plus a size
// (width, height, row pitch counted in pixels, unused). Pixel (x, y) is
// element (int)y * pitch + (int)x; the float-to-int conversion truncates,
// which is the floor for the non-negative positions the readers pass on.
// Values are not normalised: 8-bit readers return 0..255, float readers the
// stored values.

#ifndef IMAGE_BUFFER_CL
#define IMAGE_BUFFER_CL

#define image2d_u8 global uchar*
#define image2d_4u8 global uchar4*
#define image2d_4u16 global ushort4*
#define image2d_f32 global float*
#define image2d_4f16 global half*
#define image2d_4f32 global float4*

// The float kernels receive half-float frames through their float4 parameter
// and read them as groups of four halves.
#define AS_IMAGE2D_4F16(image) ((image2d_4f16)(image))

// What an 8-bit reader returns for a full channel (no normalisation here).
#define IMAGE_U8_FULL_SCALE 255.0f

// Element fetch, one per format.
inline float image_fetch_u8(image2d_u8 image, int index) { return (float)image[index]; }
inline float4 image_fetch_4u8(image2d_4u8 image, int index) { return convert_float4(image[index]); }
inline float image_fetch_f32(image2d_f32 image, int index) { return image[index]; }
inline float4 image_fetch_4f32(image2d_4f32 image, int index) { return image[index]; }
inline float4 image_fetch_4f16(image2d_4f16 image, int index) { return vload_half4(index, image); }

inline int image_index(float x, float y, uint4 size) { return (int)y * (int)size.z + (int)x; }

// Column of the nearest read without edge handling: wrapped (and truncated
// later) with IMAGE_LOOP_OVER_X, else floored.
inline float image_column_none(float x, uint4 size)
{
#ifdef IMAGE_LOOP_OVER_X
    return image_wrap_x(x, size.x);
#else
    return floor(x);
#endif
}

// Column of the edge-addressed read: wrapped, or held inside 0..W-1.
inline float image_column_edge(float x, uint4 size)
{
#ifdef IMAGE_LOOP_OVER_X
    return image_wrap_x(x, size.x);
#else
    return clamp(x, 0.0f, (float)size.x - 1.0f);
#endif
}

// none_nearest: no bounds check; the caller keeps the floored row inside
// 0..H-1 (and, without the wrap, the column inside 0..W-1).
#define IMAGE_BUFFER_NONE_NEAREST(FMT, TYPE)                                                         \
    inline TYPE read_imagef_none_nearest_##FMT(image2d_##FMT image, float x, float y, uint4 size)    \
    {                                                                                                \
        return image_fetch_##FMT(image, image_index(image_column_none(x, size), floor(y), size));    \
    }

// edge_nearest: rows (and, without the wrap, columns) held at the edge.
#define IMAGE_BUFFER_EDGE_NEAREST(FMT, TYPE)                                                         \
    inline TYPE read_imagef_edge_nearest_##FMT(image2d_##FMT image, float x, float y, uint4 size)    \
    {                                                                                                \
        const float row = clamp(y, 0.0f, (float)size.y - 1.0f);                                      \
        return image_fetch_##FMT(image, image_index(image_column_edge(x, size), row, size));         \
    }

// clamp_nearest: zero outside the image. The fetch itself is always made
// inside the image and the result selected, so no work item branches.
#define IMAGE_BUFFER_CLAMP_NEAREST(FMT, TYPE)                                                        \
    inline TYPE read_imagef_clamp_nearest_##FMT(image2d_##FMT image, float x, float y, uint4 size)   \
    {                                                                                                \
        const float column = image_column_none(x, size);                                             \
        const float row = floor(y);                                                                  \
        const float w = (float)size.x;                                                               \
        const float h = (float)size.y;                                                               \
        const bool inside = column >= 0.0f && row >= 0.0f && column < w && row < h;                 \
        const TYPE value = image_fetch_##FMT(image,                                                  \
            image_index(clamp(column, 0.0f, w - 1.0f), clamp(row, 0.0f, h - 1.0f), size));           \
        return inside ? value : (TYPE)(0.0f);                                                        \
    }

IMAGE_BUFFER_NONE_NEAREST(u8, float)
IMAGE_BUFFER_EDGE_NEAREST(u8, float)
IMAGE_BUFFER_CLAMP_NEAREST(u8, float)

IMAGE_BUFFER_NONE_NEAREST(4u8, float4)
IMAGE_BUFFER_EDGE_NEAREST(4u8, float4)
IMAGE_BUFFER_CLAMP_NEAREST(4u8, float4)
IMAGE_DEFINE_BILINEAR(read_imagef_bilinear_4u8, image2d_4u8, read_imagef_edge_nearest_4u8)
IMAGE_DEFINE_CUBIC(4u8)

IMAGE_BUFFER_NONE_NEAREST(4f32, float4)
IMAGE_BUFFER_EDGE_NEAREST(4f32, float4)
IMAGE_BUFFER_CLAMP_NEAREST(4f32, float4)
IMAGE_DEFINE_BILINEAR(read_imagef_bilinear_4f32, image2d_4f32, read_imagef_edge_nearest_4f32)
IMAGE_DEFINE_CUBIC(4f32)

IMAGE_BUFFER_NONE_NEAREST(4f16, float4)
IMAGE_BUFFER_EDGE_NEAREST(4f16, float4)
IMAGE_BUFFER_CLAMP_NEAREST(4f16, float4)
IMAGE_DEFINE_BILINEAR(read_imagef_bilinear_4f16, image2d_4f16, read_imagef_edge_nearest_4f16)
IMAGE_DEFINE_CUBIC(4f16)

IMAGE_BUFFER_NONE_NEAREST(f32, float)

// Readers over a tile of 8-bit RGBA pixels in local memory; size gives the
// tile's width, height and pitch. A tile is a window into an image, not a
// full turn, so these clamp to the tile's edge and never wrap.
inline float4 read_local_imagef_edge_nearest_4u8(local uchar4* image, float x, float y, uint4 size)
{
    const float column = clamp(x, 0.0f, (float)size.x - 1.0f);
    const float row = clamp(y, 0.0f, (float)size.y - 1.0f);
    return convert_float4(image[image_index(column, row, size)]);
}

IMAGE_DEFINE_BILINEAR(read_local_imagef_bilinear_4u8, local uchar4*, read_local_imagef_edge_nearest_4u8)

#endif // IMAGE_BUFFER_CL
