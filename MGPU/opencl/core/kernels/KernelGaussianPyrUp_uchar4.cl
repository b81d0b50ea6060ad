#include "../kernels/Utils.cl"

// KernelGaussianPyrUp: doubles an RGBA 8-bit image with the binomial filter
// (1 4 6 4 1) of the down-sampler. Each work item covers one input column and
// NUM_Y_OUTPUTS_PER_THREAD input rows (default 8), that is two output columns
// and twice as many output rows. Reads are edge-clamped.
//
// Modes (at most one): SUBTRACT writes the difference between the second,
// finer image `detail` and the doubled image, centred on mid-grey; ADD adds
// such a difference image `detail` back to the doubled image. Both take the
// detail image at the output's resolution. See the body for the alpha rule.

#ifndef NUM_Y_OUTPUTS_PER_THREAD
#define NUM_Y_OUTPUTS_PER_THREAD 8
#endif

#if defined(SUBTRACT) && defined(ADD)
#error SUBTRACT and ADD exclude each other
#endif

#if defined(SUBTRACT) || defined(ADD)
#define PYRUP_DETAIL_PARAMS , image2d_4u8 detail, uint4 detailSize
#define PYRUP_DETAIL_ARGS , detail, detailSize
#else
#define PYRUP_DETAIL_PARAMS
#define PYRUP_DETAIL_ARGS
#endif

#define PYRUP_VARIANT edge
#define PYRUP_READ read_imagef_edge_nearest_4u8
#include "../kernels/KernelGaussianPyrUp_impl_uchar4.cl"
#undef PYRUP_VARIANT
#undef PYRUP_READ

kernel void KernelGaussianPyrUp(image2d_4u8 input, uint4 inSize, global uchar4* output, uint4 outSize PYRUP_DETAIL_PARAMS)
{
    const int x = get_global_id(0);
    const int y0 = get_global_id(1) * NUM_Y_OUTPUTS_PER_THREAD;
    if (x >= (int)inSize.x || y0 >= (int)inSize.y)
        return;

    const int rows = min(NUM_Y_OUTPUTS_PER_THREAD, (int)inSize.y - y0);
    GaussianPyrUp_edge(input, inSize, output, outSize, x, y0, rows PYRUP_DETAIL_ARGS);
}
