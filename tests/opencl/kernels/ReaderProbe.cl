#include "../kernels/Image.cl"

// Reads images through the access layer at positions given per work item.
// One kernel per reader: PoCL 3.1 crashes compiling a kernel that picks one
// of two image-object reads with different samplers.
kernel void ReadNone4u8(image2d_4u8 image, uint4 size, global const float2* at, global float4* out)
{
    const int i = get_global_id(0);
    out[i] = read_imagef_none_nearest_4u8(image, at[i].x, at[i].y, size);
}

kernel void ReadClamp4u8(image2d_4u8 image, uint4 size, global const float2* at, global float4* out)
{
    const int i = get_global_id(0);
    out[i] = read_imagef_clamp_nearest_4u8(image, at[i].x, at[i].y, size);
}

kernel void ReadBilinear4f32(image2d_4f32 image, uint4 size, global const float2* at, global float4* out)
{
    const int i = get_global_id(0);
    out[i] = read_imagef_bilinear_4f32(image, at[i].x, at[i].y, size);
}

// A float frame handed over as halves, as the float kernels read it.
kernel void ReadBilinear4f16(image2d_4f32 image, uint4 size, global const float2* at, global float4* out)
{
    const int i = get_global_id(0);
    out[i] = read_imagef_bilinear_4f16(AS_IMAGE2D_4F16(image), at[i].x, at[i].y, size);
}
