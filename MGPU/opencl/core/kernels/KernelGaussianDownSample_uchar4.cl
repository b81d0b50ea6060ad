#include "../kernels/Utils.cl"

// KernelGaussianDownSample: halves an RGBA 8-bit image with the separable
// binomial filter (1 4 6 4 1) / 16: output pixel (x, y) is centred on input
// pixel (2x, 2y). Colours are weighted by alpha and the result is
// un-premultiplied. Each work item writes NUM_Y_OUTPUTS_PER_THREAD
// rows of one column (a macro the builder defines); work items whose taps
// reach past a border read edge-clamped, the others read plainly. The body
// is included twice, once per read variant.

#ifndef NUM_Y_OUTPUTS_PER_THREAD
#error NUM_Y_OUTPUTS_PER_THREAD must be defined by the build options
#endif

#define DOWNSAMPLE_VARIANT edge
#define DOWNSAMPLE_READ read_imagef_edge_nearest_4u8
#include "../kernels/KernelGaussianDownSample_impl_uchar4.cl"
#undef DOWNSAMPLE_VARIANT
#undef DOWNSAMPLE_READ

#define DOWNSAMPLE_VARIANT none
#define DOWNSAMPLE_READ read_imagef_none_nearest_4u8
#include "../kernels/KernelGaussianDownSample_impl_uchar4.cl"
#undef DOWNSAMPLE_VARIANT
#undef DOWNSAMPLE_READ

kernel void KernelGaussianDownSample(image2d_4u8 input, uint4 inSize, global uchar4* output, uint4 outSize)
{
    const int x = get_global_id(0);
    const int y0 = get_global_id(1) * NUM_Y_OUTPUTS_PER_THREAD;
    if (x >= (int)outSize.x || y0 >= (int)outSize.y)
        return;

    const int rows = min(NUM_Y_OUTPUTS_PER_THREAD, (int)outSize.y - y0);
    // Taps reach two input pixels on each side of the centre.
    const bool inside = 2 * x >= 2 && 2 * x + 2 < (int)inSize.x && 2 * y0 >= 2 && 2 * (y0 + rows - 1) + 2 < (int)inSize.y;
    if (inside)
        GaussianDownSample_none(input, inSize, output, outSize, x, y0, rows);
    else
        GaussianDownSample_edge(input, inSize, output, outSize, x, y0, rows);
}
