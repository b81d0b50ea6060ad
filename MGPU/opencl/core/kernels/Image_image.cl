// Image access over OpenCL image objects.
//
// Same reader names as the buffer layer, on image2d_t with samplers that use
// unnormalised coordinates. Values come back normalised by the image format
// (0..1 for 8-bit channels), so kernels that store 8 bits scale by 255.
// The size argument is still passed: the wrap needs the width.

#ifndef IMAGE_IMAGE_CL
#define IMAGE_IMAGE_CL

#define image2d_u8 image2d_t
#define image2d_4u8 image2d_t
#define image2d_4u16 image2d_t
#define image2d_f32 image2d_t
#define image2d_4f16 image2d_t
#define image2d_4f32 image2d_t

// A half-float image object is read through the same reader calls.
#define AS_IMAGE2D_4F16(image) (image)

// What an 8-bit reader returns for a full channel (normalised formats).
#define IMAGE_U8_FULL_SCALE 1.0f

constant sampler_t none_nearest_sampler = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_NONE | CLK_FILTER_NEAREST;
constant sampler_t edge_nearest_sampler = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
constant sampler_t clamp_nearest_sampler = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;
constant sampler_t edge_bilinear_sampler = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_LINEAR;
constant sampler_t clamp_bilinear_sampler = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_LINEAR;

// The samplers do the flooring and the edge handling; only the wrap is ours.
inline float image_object_column(float x, uint4 size)
{
#ifdef IMAGE_LOOP_OVER_X
    return image_wrap_x(x, size.x);
#else
    return x;
#endif
}

// COMPONENT is empty for RGBA formats and .x for one-channel formats.
#define IMAGE_OBJECT_NEAREST(MODE, FMT, TYPE, COMPONENT)                                             \
    inline TYPE read_imagef_##MODE##_nearest_##FMT(image2d_##FMT image, float x, float y, uint4 size) \
    {                                                                                                \
        return read_imagef(image, MODE##_nearest_sampler, (float2)(image_object_column(x, size), y))COMPONENT; \
    }

// The sampler's linear filter cannot blend across the seam of a 360 degree
// image, so within half a pixel of either side the blend is done by hand.
#define IMAGE_OBJECT_BILINEAR(FMT)                                                                   \
    IMAGE_DEFINE_BILINEAR(image_bilinear_by_hand_##FMT, image2d_##FMT, read_imagef_edge_nearest_##FMT) \
    inline float4 read_imagef_bilinear_##FMT(image2d_##FMT image, float x, float y, uint4 size)      \
    {                                                                                                \
        IMAGE_OBJECT_SEAM_BLEND(FMT)                                                                 \
        return read_imagef(image, edge_bilinear_sampler, (float2)(x, y));                            \
    }

#ifdef IMAGE_LOOP_OVER_X
#define IMAGE_OBJECT_SEAM_BLEND(FMT)                                                                 \
    if (x < 0.5f || x > (float)size.x - 0.5f)                                                        \
        return image_bilinear_by_hand_##FMT(image, x, y, size);
#else
#define IMAGE_OBJECT_SEAM_BLEND(FMT)
#endif

IMAGE_OBJECT_NEAREST(none, u8, float, .x)
IMAGE_OBJECT_NEAREST(edge, u8, float, .x)
IMAGE_OBJECT_NEAREST(clamp, u8, float, .x)

IMAGE_OBJECT_NEAREST(none, 4u8, float4, )
IMAGE_OBJECT_NEAREST(edge, 4u8, float4, )
IMAGE_OBJECT_NEAREST(clamp, 4u8, float4, )
IMAGE_OBJECT_BILINEAR(4u8)
IMAGE_DEFINE_CUBIC(4u8)

IMAGE_OBJECT_NEAREST(none, 4f32, float4, )
IMAGE_OBJECT_NEAREST(edge, 4f32, float4, )
IMAGE_OBJECT_NEAREST(clamp, 4f32, float4, )
IMAGE_OBJECT_BILINEAR(4f32)
IMAGE_DEFINE_CUBIC(4f32)

IMAGE_OBJECT_NEAREST(none, 4f16, float4, )
IMAGE_OBJECT_NEAREST(edge, 4f16, float4, )
IMAGE_OBJECT_NEAREST(clamp, 4f16, float4, )
IMAGE_OBJECT_BILINEAR(4f16)
IMAGE_DEFINE_CUBIC(4f16)

IMAGE_OBJECT_NEAREST(none, f32, float, .x)

#endif // IMAGE_IMAGE_CL
