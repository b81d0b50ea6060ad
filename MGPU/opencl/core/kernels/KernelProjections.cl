#include "../kernels/Image.cl"

// Per-pixel sphere geometry of the projection kernels, in single precision.
//
// Conventions (shared with the double-precision CPU projections):
// - theta is the longitude, -pi..pi, 0 at the view centre, growing to the
//   right; phi is the latitude, +pi/2 at the top. Radians throughout.
// - Normalised positions xn, yn run 0..1, x to the right, y DOWNWARDS.
// - Direction of (theta, phi), in a float4 with w = 0:
//     x = -sin(phi)              (points down)
//     y = sin(theta) * cos(phi)  (points right)
//     z = cos(theta) * cos(phi)  (points at the view centre)
//   so yaw turns about x, pitch about y and roll about z.
//
// The build picks one grid projection (IN_PROJ_..., the inverse applied to
// the frame being written) and one source projection (OUT_PROJ_..., the
// forward mapping into the frame being read). Each selection tests NIVRA with
// #ifdef and the others by value, in the order NIVRA, PLANAR, EQUI, FISHEYE.
//
// Differences from the CPU road: single precision; pixel centres normalised
// as (x + 0.5) / W and scaled back by W, where the CPU uses x / (W - 1);
// CartesianToThetaPhi divides by the uncapped length and gives theta = 0 on
// the pole axis; OUT_PROJ_EQUI neither wraps nor clamps.

#ifndef KERNEL_PROJECTIONS_CL
#define KERNEL_PROJECTIONS_CL

#define mSign(x) ((x) < 0 ? -1.f : 1.f)
#define mMin(x, y) ((x) < (y) ? (x) : (y))
#define mMax(x, y) ((x) > (y) ? (x) : (y))
#define mRound(x) ((x) > 0 ? (int)((x) + 0.5f) : (int)((x) - 0.5f))
#define mAbs(x) ((x) < 0 ? -(x) : (x))

// Angles returned for a position outside a grid projection's domain.
#define OUT_ZONE 1e5f

// Half of the widest rectilinear angle. Deliberately unparenthesised: it is
// only ever used as LIMIT * fov or fov * LIMIT.
#define LIMIT 0.5f * M_PI_F

// Pixel index to the normalised centre of that pixel.
inline void Normalize(float* x, float* y, uint4 outSize)
{
    *x = (*x + 0.5f) / (float)outSize.x;
    *y = (*y + 0.5f) / (float)outSize.y;
}

// Maps 0..1 onto the crop rectangle.
inline void Crop(float* xn, float* yn, float cropx, float cropy, float cropWidth, float cropHeight)
{
    *xn = cropx + *xn * cropWidth;
    *yn = cropy + *yn * cropHeight;
}

inline void ThetaPhiToCartesian(float4* cartCoord, float theta, float phi)
{
    float cosTheta;
    float cosPhi;
    const float sinTheta = sincos(theta, &cosTheta);
    const float sinPhi = sincos(phi, &cosPhi);
    *cartCoord = (float4)(-sinPhi, sinTheta * cosPhi, cosTheta * cosPhi, 0.0f);
}

// Direction times the rotation matrix given by its rows (fourth values 0), so
// this is the 3x3 product; w is left as it was.
inline void Transform(float4* cartCoord, float4 rotMatRowVec1, float4 rotMatRowVec2, float4 rotMatRowVec3)
{
    const float4 v = *cartCoord;
    (*cartCoord).x = dot(rotMatRowVec1, v);
    (*cartCoord).y = dot(rotMatRowVec2, v);
    (*cartCoord).z = dot(rotMatRowVec3, v);
}

// Direction back to angles. The longitude's cosine is z over the UNCAPPED
// length of (y, z), clamped to -1..1; the latitude's cosine is that length
// capped at 1. On the pole axis (y = z = 0) the ratio has no value and
// theta is 0. Signs: zero counts as positive.
inline void CartesianToThetaPhi(float4 cartCoord, float* theta, float* phi)
{
    float s = sqrt(cartCoord.y * cartCoord.y + cartCoord.z * cartCoord.z);
    const float ratio = s > 0.0f ? clamp(cartCoord.z / s, -1.0f, 1.0f) : 1.0f;
    s = fmin(s, 1.0f);
    *phi = -mSign(cartCoord.x) * acos(s);
    *theta = mSign(cartCoord.y) * acos(ratio);
}

// Normalised position to pixel coordinates of the sampled image (pixel
// centres at integer + 0.5, as the readers expect).
inline void XYNormToScreen(float* xn, float* yn, uint4 inSize)
{
    *xn = *xn * (float)inSize.x;
    *yn = *yn * (float)inSize.y;
}

// Grid projection: normalised position of the frame being written to angles.
inline void XYToThetaPhi(float xn, float yn, float scale, float distance, float fov, float* theta, float* phi)
{
#ifdef IN_PROJ_NIVRA
    // Inverse general perspective. The perspective point lies `distance`
    // sphere radii behind the centre (0 gnomonic, 1 stereographic); the ray
    // through the plane point (X, Y) meets the unit sphere at depth z, the
    // root on the side of the view centre.
    const float X = (xn * 2.0f - 1.0f) * scale;
    const float Y = (yn * 2.0f - 1.0f) * scale;
    const float zs = distance;
    const float xy2 = X * X + Y * Y;
    const float zs12 = (zs + 1.0f) * (zs + 1.0f);
    const float delta = 4.0f * (zs * zs * xy2 * xy2 - (xy2 + zs12) * (xy2 * zs * zs - zs12));
    float z = -(2.0f * zs * xy2 - sqrt(delta)) / (2.0f * (zs12 + xy2));
    const float k = (zs + z) / (zs + 1.0f);
    // The vertical plane coordinate feeds the downward axis, the horizontal
    // one the rightward axis.
    float x = Y * k;
    float y = X * k;
    const float r = sqrt(x * x + y * y + z * z);
    x = x / r;
    y = y / r;
    z = z / r;
    const float t = (z == 0.0f && y == 0.0f) ? 0.0f : atan2(y, z);
    const float p = -asin(x);
    // A negative discriminant (never for distance 0..1) leaves the domain.
    *theta = delta < 0.0f ? OUT_ZONE : t;
    *phi = delta < 0.0f ? OUT_ZONE : p;
#elif IN_PROJ_PLANAR
    // Inverse rectilinear with half-angle fov * LIMIT.
    const float tanLimit = tan(fov * LIMIT);
    const float t = atan((2.f * xn - 1.f) * tanLimit);
    *theta = t;
    *phi = atan(cos(t) * (1.f - 2.f * yn) * tanLimit);
#elif IN_PROJ_EQUI
    *theta = (2.f * xn - 1.f) * M_PI_F;
    *phi = M_PI_2_F - M_PI_F * yn;
#elif IN_PROJ_FISHEYE
    // Inverse equidistant fisheye inside the circle of diameter 1 centred at
    // (0.5, 0.5); the circle's edge lies fov * pi / 2 from the view centre.
    const float dx = xn - 0.5f;
    const float dy = yn - 0.5f;
    const float r = sqrt(dx * dx + dy * dy);
    const float p = atan2(dy, dx);
    const float t = r * M_PI_F * fov;
    const float sinT = sin(t);
    const float x = sinT * sin(p);
    const float y = sinT * cos(p);
    const float z = cos(t);
    const float s = fmin(sqrt(y * y + z * z), 1.0f);
    const float th = mSign(y) * acos(z / s);
    const float ph = -mSign(x) * acos(s);
    *theta = r > 0.5f ? OUT_ZONE : th;
    *phi = r > 0.5f ? OUT_ZONE : ph;
#endif
}

// Source projection: angles to the normalised position in the frame read.
inline void ThetaPhiToXY(float* xn, float* yn, float theta, float phi, float fov)
{
#ifdef OUT_PROJ_NIVRA
    // Equirectangular with one longitude wrap and clamping to 0..1.
    theta = theta < -M_PI_F ? theta + 2.0f * M_PI_F : theta;
    theta = theta > M_PI_F ? theta - 2.0f * M_PI_F : theta;
    phi = clamp(phi, -M_PI_2_F, M_PI_2_F);
    *xn = fmin(1.f, fmax(0.f, (theta * M_1_PI_F + 1.0f) * 0.5f));
    *yn = fmin(1.f, fmax(0.f, (M_PI_2_F - phi) * M_1_PI_F));
#elif OUT_PROJ_PLANAR
    // Rectilinear with half-angle LIMIT * fov; angles beyond it are pulled
    // onto the border. y is not clamped: tan(phi) / cos(theta) may exceed the
    // limit's tangent away from the centre column.
    const float limit = LIMIT * fov;
    theta = fmin(fmax(theta, -limit), limit);
    phi = fmin(fmax(phi, -limit), limit);
    const float halfOverTan = 0.5f / tan(limit);
    *xn = tan(theta) * halfOverTan + 0.5f;
    *yn = 0.5f - halfOverTan * tan(phi) / cos(theta);
#elif OUT_PROJ_EQUI
    // No wrap and no clamp: theta from CartesianToThetaPhi is within -pi..pi
    // and phi within -pi/2..pi/2, so both land in 0..1, 1 included.
    *xn = (theta * M_1_PI_F + 1.0f) * 0.5f;
    *yn = (M_PI_2_F - phi) * M_1_PI_F;
#elif OUT_PROJ_FISHEYE
    const float x = -sin(phi);
    const float y = sin(theta) * cos(phi);
    const float z = cos(theta) * cos(phi);
    const float r = atan2(sqrt(x * x + y * y), z) / (M_PI_F * fov);
    // Direction around the centre, from the right towards the bottom.
    const float p = atan2(x, y);
    *xn = r * cos(p) + 0.5f;
    *yn = r * sin(p) + 0.5f;
#endif
}

// Crop rectangle of the grid projection. A flat view (NIVRA, PLANAR) spans
// the square -1..1 of its projection plane with its longer side and a
// centred part of it with the shorter one; EQUI and FISHEYE use the whole
// frame. fov is not read.
inline void SetInCrop(float* cropx, float* cropy, float* cropWidth, float* cropHeight, uint4 outSize, float fov)
{
#if defined(IN_PROJ_NIVRA) || IN_PROJ_PLANAR
    const float aspectRatio = (float)outSize.x / (float)outSize.y;
    *cropHeight = mMin(1.f, 1.f / aspectRatio);
    *cropWidth = mMin(1.f, 1.f * aspectRatio);
    *cropy = (1.f - *cropHeight) / 2.f;
    *cropx = (1.f - *cropWidth) / 2.f;
#elif IN_PROJ_EQUI || IN_PROJ_FISHEYE
    *cropx = 0.f;
    *cropy = 0.f;
    *cropWidth = 1.f;
    *cropHeight = 1.f;
#endif
}

// What the projection kernels share around the functions above.

// Pixel index (x, y) to the normalised position on the grid projection's
// plane: the pixel centre, then the crop rectangle of the grid projection.
inline void NormalizeInCrop(float* xn, float* yn, uint4 outSize, float fov)
{
    float cropx;
    float cropy;
    float cropWidth;
    float cropHeight;
    Normalize(xn, yn, outSize);
    SetInCrop(&cropx, &cropy, &cropWidth, &cropHeight, outSize, fov);
    Crop(xn, yn, cropx, cropy, cropWidth, cropHeight);
}

// Normalised grid position to the normalised position in the frame read:
// the grid projection's inverse, the direction turned by the rotation rows,
// the source projection. scale and distance are read by IN_PROJ_NIVRA only,
// fov by the PLANAR and FISHEYE projections only.
inline void RemapToSource(float* xn, float* yn, float4 rotMatRowVec1, float4 rotMatRowVec2,
                          float4 rotMatRowVec3, float scale, float distance, float fov)
{
    float theta;
    float phi;
    float4 direction;
    XYToThetaPhi(*xn, *yn, scale, distance, fov, &theta, &phi);
    ThetaPhiToCartesian(&direction, theta, phi);
    Transform(&direction, rotMatRowVec1, rotMatRowVec2, rotMatRowVec3);
    CartesianToThetaPhi(direction, &theta, &phi);
    ThetaPhiToXY(xn, yn, theta, phi, fov);
}

// Float frames: a bilinear read at (xs, ys) in the input's pixels, or zero
// when transparent, stored as output element outIndex. With in16f both
// frames hold half floats: the input is read as halves through the same
// pointer, and the value is stored as four halves rounded toward zero.
inline void SampleStore4f32(image2d_4f32 inputImage, uint4 inSize, float xs, float ys, bool transparent,
                            global float4* outputImage, int outIndex, int in16f)
{
    float4 value = (float4)(0.0f);
    if (in16f) {
        if (!transparent)
            value = read_imagef_bilinear_4f16(AS_IMAGE2D_4F16(inputImage), xs, ys, inSize);
        vstore_half4_rtz(value, outIndex, (global half*)outputImage);
    } else {
        if (!transparent)
            value = read_imagef_bilinear_4f32(inputImage, xs, ys, inSize);
        outputImage[outIndex] = value;
    }
}

// Pixel format of the frames of EquiRotate, EquiReframe and Equi2DMapping,
// chosen by the buffer macro (BUFFER_4U8 first; BUFFER_4F32 and no macro
// both give floats):
// - BUFFER_4U8: 8-bit RGBA, nearest read, 8-bit store (in16f is ignored);
// - otherwise float RGBA, bilinear read, float store, or half-float RGBA
//   when in16f is nonzero.
#ifdef BUFFER_4U8
#define EQUI_INPUT_IMAGE image2d_4u8
#define EQUI_OUTPUT_PIXEL uchar4
#else
#define EQUI_INPUT_IMAGE image2d_4f32
#define EQUI_OUTPUT_PIXEL float4
#endif

// Reads the input at the source position (xs, ys), in its pixels, and
// stores the value as output element outIndex (y * outSize.z + x); a
// transparent pixel stores zero bytes, floats or halves.
inline void SampleStore(EQUI_INPUT_IMAGE inputImage, uint4 inSize, float xs, float ys, bool transparent,
                        global EQUI_OUTPUT_PIXEL* outputImage, int outIndex, int in16f)
{
#ifdef BUFFER_4U8
    uchar4 value = (uchar4)(0);
    if (!transparent) {
        // IMAGE_LOOP_OVER_X wraps xs = W to column 0. ys reaches H only for
        // a direction exactly at the bottom pole, where the last row is read.
        const float row = fmin(ys, (float)inSize.y - 1.0f);
        // Buffer reads are 0..255 already, image-object reads 0..1; the
        // conversion truncates whole numbers exactly.
        value = convert_uchar4(read_imagef_none_nearest_4u8(inputImage, xs, row, inSize) *
                               (255.0f / IMAGE_U8_FULL_SCALE));
    }
    outputImage[outIndex] = value;
#else
    SampleStore4f32(inputImage, inSize, xs, ys, transparent, outputImage, outIndex, in16f);
#endif
}

#endif // KERNEL_PROJECTIONS_CL
