#pragma once
// Binds a GPU filter class to the host's GPU-filter door: the module's
// static members are the five callbacks the host calls, one filter object
// of class T per effect instance lives in the instance's private data, and
// GPUFilterEntry is the whole of a bundle's xGPUFilterEntry.
//
// No exception leaves a callback or the entry: memory exhaustion answers
// suiteError_OutOfMemory, any other exception suiteError_Fail. An instance
// without a filter object (never created, or refused) answers
// suiteError_InvalidCall to every forwarded call.

#include <cstring>
#include <exception>
#include <new>

#include "EntryGuard.h"
#include "PrGPUFilterBase.h"
#include "PrSDKGPUFilter.h"

// Answered by every forwarded call of an instance without a filter object.
constexpr prSuiteError kGPUFilterErrNoFilter = suiteError_InvalidCall;
// Answered by a filter's Initialize when the host's device is not driven
// through OpenCL: the filters have no implementation for other frameworks.
constexpr prSuiteError kGPUFilterErrNotOpenCL = suiteError_NotImplemented;

// Runs `call` and turns whatever it throws into a suite error code.
template <typename Call>
prSuiteError RunGuardedFilterCall(Call&& call) noexcept
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return suiteError_OutOfMemory;
    } catch (...) {
        return suiteError_Fail;
    }
}

template <class T>
struct PrGPUFilterModule {
    // Creates and initialises the instance's filter object. A negative
    // answer of Initialize deletes the object and leaves the private data
    // as the host gave it.
    static prSuiteError CreateInstance(PrGPUFilterInstance* ioInstanceData)
    {
        if (!ioInstanceData) return suiteError_InvalidParms;
        T* filter = nullptr;
        return RunGuardedFilterCall([&]() -> prSuiteError {
            try {
                filter = new T();  // every field zero or null, members constructed
                const prSuiteError result = filter->Initialize(ioInstanceData);
                if (result < 0) {
                    delete filter;
                    return result;
                }
                ioInstanceData->ioPrivatePluginData = filter;
                return result;
            } catch (...) {
                delete filter;
                throw;
            }
        });
    }

    static prSuiteError DisposeInstance(PrGPUFilterInstance* ioInstanceData)
    {
        if (!ioInstanceData) return suiteError_InvalidParms;
        return RunGuardedFilterCall([&]() -> prSuiteError {
            T* filter = static_cast<T*>(ioInstanceData->ioPrivatePluginData);
            ioInstanceData->ioPrivatePluginData = nullptr;
            delete filter;
            return suiteError_NoError;
        });
    }

    static prSuiteError GetFrameDependencies(PrGPUFilterInstance* inInstanceData,
                                             const PrGPUFilterRenderParams* inRenderParams,
                                             csSDK_int32* ioQueryIndex,
                                             PrGPUFilterFrameDependency* outFrameDependencies)
    {
        T* filter = FilterOf(inInstanceData);
        if (!filter) return kGPUFilterErrNoFilter;
        return RunGuardedFilterCall(
            [&]() { return filter->GetFrameDependencies(inRenderParams, ioQueryIndex, outFrameDependencies); });
    }

    static prSuiteError Precompute(PrGPUFilterInstance* inInstanceData, const PrGPUFilterRenderParams* inRenderParams,
                                   csSDK_int32 inIndex, PPixHand inFrame)
    {
        T* filter = FilterOf(inInstanceData);
        if (!filter) return kGPUFilterErrNoFilter;
        return RunGuardedFilterCall([&]() { return filter->Precompute(inRenderParams, inIndex, inFrame); });
    }

    static prSuiteError Render(PrGPUFilterInstance* inInstanceData, const PrGPUFilterRenderParams* inRenderParams,
                               const PPixHand* inFrames, unsigned long long inFrameCount, PPixHand* outFrame)
    {
        T* filter = FilterOf(inInstanceData);
        if (!filter) return kGPUFilterErrNoFilter;
        return RunGuardedFilterCall(
            [&]() { return filter->Render(inRenderParams, inFrames, inFrameCount, outFrame); });
    }

private:
    // The private data holds exactly the T* that CreateInstance stored.
    static T* FilterOf(PrGPUFilterInstance* instance)
    {
        return instance ? static_cast<T*>(instance->ioPrivatePluginData) : nullptr;
    }
};

// The GPU-filter door of a bundle with the one filter class T. The shutdown
// call (inStartup 0) answers 0 and writes nothing. At start-up the five
// callbacks of PrGPUFilterModule<T> go into *outFilter; index 0 reports
// interface version 2 (and 16 zero bytes) in *outFilterInfo; a negative
// index i is answered as index 0 and i + 1 written back; an index above 0
// answers suiteError_InvalidParms, as there is one filter.
template <class T>
prSuiteError GPUFilterEntry(csSDK_uint32 /*inHostInterfaceVersion*/, csSDK_int32* ioIndex, csSDK_int32 inStartup,
                            piSuitesPtr /*piSuites*/, PrGPUFilter* outFilter, PrGPUFilterInfo* outFilterInfo) noexcept
{
    if (inStartup == 0) return suiteError_NoError;
    if (!outFilter || !ioIndex) return suiteError_InvalidParms;

    outFilter->CreateInstance = PrGPUFilterModule<T>::CreateInstance;
    outFilter->DisposeInstance = PrGPUFilterModule<T>::DisposeInstance;
    outFilter->GetFrameDependencies = PrGPUFilterModule<T>::GetFrameDependencies;
    outFilter->Precompute = PrGPUFilterModule<T>::Precompute;
    outFilter->Render = PrGPUFilterModule<T>::Render;

    const csSDK_int32 index = *ioIndex;
    if (index > 0) return suiteError_InvalidParms;
    if (!outFilterInfo) return suiteError_InvalidParms;
    if (index < 0) *ioIndex = index + 1;
    outFilterInfo->outInterfaceVersion = PrGPUFilterInterfaceVersion;
    std::memset(outFilterInfo->outReserved, 0, sizeof(outFilterInfo->outReserved));
    return suiteError_NoError;
}

// Defines the bundle's exported xGPUFilterEntry for the filter class T.
#define EQUI_GPU_FILTER_ENTRY(T)                                                                              \
    EQUI_PLUGIN_ENTRY prSuiteError xGPUFilterEntry(csSDK_uint32 inHostInterfaceVersion, csSDK_int32* ioIndex, \
                                                   csSDK_int32 inStartup, piSuitesPtr piSuites,               \
                                                   PrGPUFilter* outFilter, PrGPUFilterInfo* outFilterInfo)    \
    {                                                                                                         \
        return GPUFilterEntry<T>(inHostInterfaceVersion, ioIndex, inStartup, piSuites, outFilter,             \
                                 outFilterInfo);                                                              \
    }
