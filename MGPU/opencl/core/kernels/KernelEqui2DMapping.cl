#include "../kernels/Image.cl"
#include "../kernels/KernelProjections.cl"

// Equi2DMapping: places a flat picture (the input) into an equirectangular
// frame (the output), as seen through a rectilinear view of half-angle
// LIMIT * fov turned by the rotation rows; the rest of the frame is
// transparent. Built with IN_PROJ_EQUI and OUT_PROJ_PLANAR. distance and
// scale are passed on to the projections, which do not read them here.
//
// One work item per OUTPUT pixel. The picture keeps its aspect ratio inside
// the square view: its longer side spans the view, the shorter side a
// centred band. Directions outside the view are pulled onto its border by
// the projection and the clamps, where the picture's border is transparent:
// columns 0, W - 1 and W and rows 0 and H (row H - 1 is drawn).
//
// Pixel format (buffer macro, see KernelProjections.cl): BUFFER_4U8 reads
// 8-bit RGBA with the nearest pixel; BUFFER_4F32 (the default) reads float
// RGBA bilinearly, or half-float RGBA when in16f is nonzero, and then also
// stores halves (rounded toward zero). Transparent is stored as zero bytes,
// floats or halves.

#ifndef KERNEL_NAME
#define KERNEL_NAME Equi2DMapping
#endif

kernel void KERNEL_NAME(EQUI_INPUT_IMAGE inputImage, uint4 inSize,
                        global EQUI_OUTPUT_PIXEL* outputImage, uint4 outSize,
                        int in16f,
                        float4 rotMatRowVec1, float4 rotMatRowVec2, float4 rotMatRowVec3,
                        float distance, float scale, float fov)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= (int)outSize.x || y >= (int)outSize.y)
        return;

    const float aspectRatio = (float)inSize.x / (float)inSize.y;
    const float aspectRatioX = mMax(1.f, 1.f / aspectRatio);
    const float aspectRatioY = mMax(1.f, 1.f * aspectRatio);

    float xn = x;
    float yn = y;
    Normalize(&xn, &yn, outSize);
    RemapToSource(&xn, &yn, rotMatRowVec1, rotMatRowVec2, rotMatRowVec3, scale, distance, fov);

    // Keep the picture's aspect ratio inside the square view: a wide picture
    // fills a horizontal band (y stretched), a tall one a vertical band.
    if (aspectRatio > 1.f)
        yn = aspectRatioY * yn - (aspectRatioY - 1.f) * 0.5f;
    if (aspectRatio < 1.f)
        xn = aspectRatioX * xn - (aspectRatioX - 1.f) * 0.5f;

    // Clamp onto the picture. fmin and fmax (rather than comparisons) also
    // send a NaN position (fov = 0 makes the projection 0 * infinity) to the
    // transparent border instead of to an undefined pixel index.
    xn = fmax(0.f, fmin(1.0f, xn));
    yn = fmax(0.f, fmin(1.0f, yn));
    XYNormToScreen(&xn, &yn, inSize);

    const int column = (int)xn;
    const int row = (int)yn;
    const int width = (int)inSize.x;
    const bool transparent = column == 0 || column == width || column == width - 1 || row == 0 || row == (int)inSize.y;
    SampleStore(inputImage, inSize, xn, yn, transparent, outputImage, y * (int)outSize.z + x, in16f);
}
