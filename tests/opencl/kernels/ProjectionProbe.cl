#include "../kernels/KernelProjections.cl"

// Evaluates the projection library's functions at fixed points and writes
// the results in this order (the test reads them by position). Built with
// one grid projection and one source projection.
kernel void ProjectionProbe(global float* out, float fov)
{
    int i = 0;
    float x, y, cropx, cropy, cropWidth, cropHeight, theta, phi;
    // 0..3: Normalize of x = 0..3 on a 4-pixel-wide image
    for (int k = 0; k < 4; ++k) {
        x = k;
        y = k;
        Normalize(&x, &y, (uint4)(4, 4, 4, 0));
        out[i++] = x;
    }
    // 4..15: SetInCrop (x, y, width, height) for 1920 x 1080, 1080 x 1920 and 500 x 500
    const uint4 sizes[3] = {(uint4)(1920, 1080, 1920, 0), (uint4)(1080, 1920, 1080, 0), (uint4)(500, 500, 500, 0)};
    for (int k = 0; k < 3; ++k) {
        SetInCrop(&cropx, &cropy, &cropWidth, &cropHeight, sizes[k], fov);
        out[i++] = cropx;
        out[i++] = cropy;
        out[i++] = cropWidth;
        out[i++] = cropHeight;
    }
    // 16..21: the grid projection at the centre (two scale and distance
    // pairs) and at a far corner (theta, phi)
    XYToThetaPhi(0.5f, 0.5f, 2.0000000874227823f, 1.0f, fov, &theta, &phi);
    out[i++] = theta;
    out[i++] = phi;
    XYToThetaPhi(0.5f, 0.5f, 0.7f, 0.0f, fov, &theta, &phi);
    out[i++] = theta;
    out[i++] = phi;
    XYToThetaPhi(0.0f, 0.0f, 50.0f, 1.0f, fov, &theta, &phi);
    out[i++] = theta;
    out[i++] = phi;
    // 22..25: CartesianToThetaPhi of the view centre and of the down axis
    CartesianToThetaPhi((float4)(0.0f, 0.0f, 1.0f, 0.0f), &theta, &phi);
    out[i++] = theta;
    out[i++] = phi;
    CartesianToThetaPhi((float4)(1.0f, 0.0f, 0.0f, 0.0f), &theta, &phi);
    out[i++] = theta;
    out[i++] = phi;
    // 26..31: the source projection at (pi, -pi/2), at the planar limits and
    // beyond them (x, y)
    ThetaPhiToXY(&x, &y, M_PI_F, -M_PI_2_F, fov);
    out[i++] = x;
    out[i++] = y;
    ThetaPhiToXY(&x, &y, LIMIT * fov, -LIMIT * fov, fov);
    out[i++] = x;
    out[i++] = y;
    ThetaPhiToXY(&x, &y, LIMIT * fov + 0.3f, -LIMIT * fov - 0.2f, fov);
    out[i++] = x;
    out[i++] = y;
}
