#pragma once
// Basic types and result codes of the Premiere Pro plug-in interfaces.

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

typedef int8_t csSDK_int8;
typedef int16_t csSDK_int16;
typedef int32_t csSDK_int32;
typedef uint32_t csSDK_uint32;
// long long rather than int64_t (long on LP64): tick times travel in the
// effects' std::vector<long long> key lists and long long references.
typedef long long csSDK_int64;
typedef unsigned long long csSDK_uint64;

// A time in ticks: Premiere Pro counts kPrTicksPerSecond ticks per second.
typedef csSDK_int64 PrTime;
#define kPrTicksPerSecond ((PrTime)254016000000LL)

typedef csSDK_int32 PrTimelineID;
typedef char* PrMemoryPtr;

// Result of every Premiere Pro suite operation.
typedef csSDK_int32 prSuiteError;
#define suiteError_NoError ((prSuiteError)0x00000000)
#define suiteError_Fail ((prSuiteError)0x80000000)
#define suiteError_InvalidParms ((prSuiteError)0x80000001)
#define suiteError_OutOfMemory ((prSuiteError)0x80000002)
#define suiteError_InvalidCall ((prSuiteError)0x80000003)
#define suiteError_NotImplemented ((prSuiteError)0x80000004)
#define suiteError_IDNotValid ((prSuiteError)0x80000005)
// The keyframe query has no keyframe after the time it was given.
#define suiteError_NoKeyframeAfterInTime ((prSuiteError)0x800B0000)

// Type tag of a PrParam value.
typedef enum {
    kPrParamType_Int8 = 1,
    kPrParamType_Int16,
    kPrParamType_Int32,
    kPrParamType_Int64,
    kPrParamType_Float32,
    kPrParamType_Float64,
    kPrParamType_Bool,
    kPrParamType_Point,
    kPrParamType_Guid,
    kPrParamType_PrMemoryPtr
} PrParamType;

typedef struct {
    double x, y;
} prFPoint64;

// A parameter value as the host answers it at a given time.
typedef struct {
    PrParamType mType;
    union {
        csSDK_int8 mInt8;
        csSDK_int16 mInt16;
        csSDK_int32 mInt32;
        csSDK_int64 mInt64;
        float mFloat32;
        double mFloat64;
        csSDK_uint32 mBool;
        prFPoint64 mPoint;
        PrMemoryPtr mMemoryPtr;
    };
} PrParam;

#ifdef __cplusplus
}
#endif
