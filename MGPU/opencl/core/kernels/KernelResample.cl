#include "../kernels/Image.cl"

// Resample: scales an 8-bit RGBA image by `scale` (output pixel x shows
// input position x / scale), bilinear, into an 8-bit RGBA output.
//
// Tiled form (default, buffer builds): each 16x16 work-group first copies the
// 17x17 input pixels it needs into local memory, edge-clamped, then every
// work item reads its four neighbours from the tile with the local-tile
// readers. 17 pixels cover 16 outputs for scale >= 1 (magnification and
// plain copies); at smaller scales the reads are held at the tile's edge.
// The launch must use work-groups of 16x16.
//
// NAIVE form (with NAIVE defined, and always with image objects, which have
// no local-tile readers and cache reads themselves): a plain bilinear read
// of the input at (x / scale + 0.5, y / scale + 0.5).

#define RESAMPLE_GROUP 16
#define RESAMPLE_TILE (RESAMPLE_GROUP + 1)

#if defined(NAIVE) || defined(USE_CL_IMAGE)
#define RESAMPLE_TILED 0
#define RESAMPLE_ATTRIBUTES
#else
#define RESAMPLE_TILED 1
#define RESAMPLE_ATTRIBUTES __attribute__((reqd_work_group_size(RESAMPLE_GROUP, RESAMPLE_GROUP, 1)))
#endif

RESAMPLE_ATTRIBUTES
kernel void Resample(image2d_4u8 input, uint4 inSize, global uchar4* output, uint4 outSize, float scale)
{
#if RESAMPLE_TILED
    local uchar4 tile[RESAMPLE_TILE * RESAMPLE_TILE];
    const uint4 tileSize = (uint4)(RESAMPLE_TILE, RESAMPLE_TILE, RESAMPLE_TILE, 0);

    // Input pixel under the group's first output pixel: the tile's corner.
    const int tileX = (int)floor(get_group_id(0) * RESAMPLE_GROUP / scale);
    const int tileY = (int)floor(get_group_id(1) * RESAMPLE_GROUP / scale);
    const int lastX = (int)inSize.x - 1;
    const int lastY = (int)inSize.y - 1;

    // 289 tile pixels, loaded by the 256 work items in two passes. Every
    // work item takes part, also those outside the output, because of the
    // barrier.
    const int localIndex = get_local_id(1) * RESAMPLE_GROUP + get_local_id(0);
    for (int i = localIndex; i < RESAMPLE_TILE * RESAMPLE_TILE; i += RESAMPLE_GROUP * RESAMPLE_GROUP) {
        const int sx = clamp(tileX + i % RESAMPLE_TILE, 0, lastX);
        const int sy = clamp(tileY + i / RESAMPLE_TILE, 0, lastY);
        tile[i] = input[sy * (int)inSize.z + sx];
    }
    barrier(CLK_LOCAL_MEM_FENCE);
#endif

    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= (int)outSize.x || y >= (int)outSize.y)
        return;

#if RESAMPLE_TILED
    const float4 value = read_local_imagef_bilinear_4u8(tile, x / scale + 0.5f - tileX, y / scale + 0.5f - tileY, tileSize);
#else
    const float4 value = read_imagef_bilinear_4u8(input, x / scale + 0.5f, y / scale + 0.5f, inSize);
#endif
    output[y * (int)outSize.z + x] = convert_uchar4_sat_rte(value * (255.0f / IMAGE_U8_FULL_SCALE));
}
