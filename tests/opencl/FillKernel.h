#pragma once

// A typed kernel wrapper in the manner of the projection kernels, over the
// test source ":/testkernels/Fill.cl": slot 1 holds the grid size (width,
// height, row pitch in pixels) and the launch covers it in work-groups of
// 128 x 1, the width rounded up. Shared by the tests and the benchmarks.

#include <cstddef>

#include <cl/Kernel.h>
#include <cl/Program.h>

namespace cltest {

inline QSharedPointer<cl::Program> builtProgram(cl::Context& context, const char* path)
{
    QSharedPointer<cl::Program> program = cl::createProgramFromSourceFile(QString::fromLatin1(path), context);
    program->build(QString());
    return program;
}

inline cl_uint4 uint4(cl_uint x, cl_uint y, cl_uint z)
{
    cl_uint4 v;
    v.s[0] = x;
    v.s[1] = y;
    v.s[2] = z;
    v.s[3] = 0;
    return v;
}

inline cl_float4 float4(float x, float y, float z, float w)
{
    cl_float4 v;
    v.s[0] = x;
    v.s[1] = y;
    v.s[2] = z;
    v.s[3] = w;
    return v;
}

typedef void FillSignature(cl_mem, cl_uint4, cl_float4, int);

class FillKernel : public cl::Kernel<FillSignature>
{
public:
    static constexpr std::size_t kGroupWidth = 128;

    FillKernel() = default;
    FillKernel(cl::Context& context, const char* name)
    {
        createKernel(context, builtProgram(context, ":/testkernels/Fill.cl"), name);
    }

    FillKernel& setArgs(cl_mem out, cl_uint4 size, cl_float4 value, int tag)
    {
        _setArgs<0>(out, size, value, tag);
        return *this;
    }

    cl::Event run(cl::Queue& queue, const cl::WaitList& waitList, bool sync)
    {
        const cl_uint4& size = arg<1>().value;
        const std::size_t global[2] = {(size.s[0] + kGroupWidth - 1) / kGroupWidth * kGroupWidth, size.s[1]};
        const std::size_t local[2] = {kGroupWidth, 1};
        return cl::Kernel<FillSignature>::run(global, local, queue, waitList, sync);
    }
};

} // namespace cltest
