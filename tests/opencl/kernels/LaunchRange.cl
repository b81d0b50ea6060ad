// Stand-ins with the parameter lists of the three projection kernels: each
// records the launch it runs in (global and local sizes along x and y) in the
// first element of its output buffer, so a test sees the range that a
// wrapper's run asks for.

#define RECORD_LAUNCH(out)                                                                        \
    if (get_global_id(0) == 0 && get_global_id(1) == 0)                                           \
        out[0] = (uint4)(get_global_size(0), get_global_size(1), get_local_size(0), get_local_size(1))

kernel void RotationLaunch(global uchar4* inputImage, uint4 inSize, global uint4* outputImage, uint4 outSize,
                           int in16f, float4 rotMatRowVec1, float4 rotMatRowVec2, float4 rotMatRowVec3)
{
    RECORD_LAUNCH(outputImage);
}

kernel void ReframeLaunch(global uchar4* inputImage, uint4 inSize, global uint4* outputImage, uint4 outSize,
                          int in16f, float4 rotMatRowVec1, float4 rotMatRowVec2, float4 rotMatRowVec3,
                          float distance, float scale)
{
    RECORD_LAUNCH(outputImage);
}

kernel void MappingLaunch(global uchar4* inputImage, uint4 inSize, global uint4* outputImage, uint4 outSize,
                          int in16f, float4 rotMatRowVec1, float4 rotMatRowVec2, float4 rotMatRowVec3,
                          float distance, float scale, float fov)
{
    RECORD_LAUNCH(outputImage);
}
