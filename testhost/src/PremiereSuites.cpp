/*
 * Exposes four host-side Premiere Pro suite tables (video segments, sequence info, memory manager
 * and PF utility) as constant function-pointer structs that plugins fetch through PremiereSuite by
 * exact name and version. Every sequence-dependent entry looks up the active Host's
 * PremiereSequence on each call, so answers follow whichever host is active at call time. When no
 * host is active, those entries return a failure code instead of touching state. The memory
 * manager entries need no sequence and work directly on the C heap.
 */
#include "PremiereSuites.h"

#include <cstdlib>

#include "PF_UtilitySuite.h"
#include "PrSDKMemoryManagerSuite.h"
#include "PrSDKSequenceInfoSuite.h"
#include "PrSDKVideoSegmentSuite.h"
#include "testhost/Host.h"
#include "testhost/PremiereSequence.h"

namespace testhost {
namespace {

// The sequence of the active host, or null outside a host.
PremiereSequence* Sequence()
{
    // Looked up on every call rather than cached, so a suite pointer handed out earlier still
    // reaches the host that is active now.
    Host* host = Host::active();
    return host ? &host->premiere() : nullptr;
}

// ---- MediaCore Video Segment Suite 6 ----------------------------------------

prSuiteError AcquireVideoSegmentsID(PrTimelineID timeline, csSDK_int32* segments)
{
    PremiereSequence* s = Sequence();
    // Each video segment entry only forwards its arguments and result to the sequence; the null
    // check is the one rule added here.
    return s ? s->acquireVideoSegments(timeline, segments) : suiteError_Fail;
}
prSuiteError ReleaseVideoSegmentsID(csSDK_int32 segments)
{
    PremiereSequence* s = Sequence();
    return s ? s->releaseVideoSegments(segments) : suiteError_Fail;
}
prSuiteError AcquireNodeForTime(csSDK_int32 segments, PrTime time, csSDK_int32* node, PrTime* offset)
{
    PremiereSequence* s = Sequence();
    return s ? s->acquireNodeForTime(segments, time, node, offset) : suiteError_Fail;
}
prSuiteError ReleaseVideoNodeID(csSDK_int32 node)
{
    PremiereSequence* s = Sequence();
    return s ? s->releaseNode(node) : suiteError_Fail;
}
prSuiteError GetNodeInputCount(csSDK_int32 node, csSDK_int32* count)
{
    PremiereSequence* s = Sequence();
    return s ? s->nodeInputCount(node, count) : suiteError_Fail;
}
prSuiteError AcquireInputNodeID(csSDK_int32 node, csSDK_int32 index, PrTime* offset, csSDK_int32* input)
{
    PremiereSequence* s = Sequence();
    return s ? s->acquireInputNode(node, index, offset, input) : suiteError_Fail;
}
prSuiteError GetNodeOperatorCount(csSDK_int32 node, csSDK_int32* count)
{
    PremiereSequence* s = Sequence();
    return s ? s->nodeOperatorCount(node, count) : suiteError_Fail;
}
prSuiteError AcquireOperatorNodeID(csSDK_int32 node, csSDK_int32 index, csSDK_int32* op)
{
    PremiereSequence* s = Sequence();
    return s ? s->acquireOperatorNode(node, index, op) : suiteError_Fail;
}
prSuiteError GetNodeProperty(csSDK_int32 node, const char* key, csSDK_int64* value)
{
    PremiereSequence* s = Sequence();
    return s ? s->nodeProperty(node, key, value) : suiteError_Fail;
}
prSuiteError GetParam(csSDK_int32 node, csSDK_int32 index, PrTime time, PrParam* out)
{
    PremiereSequence* s = Sequence();
    return s ? s->param(node, index, time, out) : suiteError_Fail;
}
prSuiteError GetNextKeyframeTime(csSDK_int32 node, csSDK_int32 index, PrTime time, PrTime* next, csSDK_int32* mode)
{
    PremiereSequence* s = Sequence();
    return s ? s->nextKeyframe(node, index, time, next, mode) : suiteError_Fail;
}

// Positional aggregate initialisation: the order must match the SDK struct's function-pointer
// fields, or plugins would call the wrong entry.
const PrSDKVideoSegmentSuite kVideoSegmentSuite = {
    AcquireVideoSegmentsID, ReleaseVideoSegmentsID, AcquireNodeForTime,    ReleaseVideoNodeID,
    GetNodeInputCount,      AcquireInputNodeID,     GetNodeOperatorCount,  AcquireOperatorNodeID,
    GetNodeProperty,        GetParam,               GetNextKeyframeTime};

// ---- MediaCore Sequence Info Suite 4 ----------------------------------------

prSuiteError GetFrameSize(PrTimelineID timeline, csSDK_int32* width, csSDK_int32* height)
{
    PremiereSequence* s = Sequence();
    return s ? s->frameSize(timeline, width, height) : suiteError_Fail;
}
prSuiteError GetPixelAspectRatio(PrTimelineID timeline, csSDK_uint32* numerator, csSDK_uint32* denominator)
{
    PremiereSequence* s = Sequence();
    // Answered here rather than by the sequence: a failure is reported when the sequence's
    // failing() check for this operation name is true, when the timeline is not the sequence's own
    // id, or when either output pointer is null.
    if (!s || s->failing("GetPixelAspectRatio") || timeline != s->timelineId() || !numerator || !denominator)
        return suiteError_Fail;
    *numerator = *denominator = 1;
    // The ratio is always 1/1 (square pixels) for the matching timeline.
    return suiteError_NoError;
}
prSuiteError GetFrameRate(PrTimelineID timeline, PrTime* ticksPerFrame)
{
    PremiereSequence* s = Sequence();
    return s ? s->frameRate(timeline, ticksPerFrame) : suiteError_Fail;
}

const PrSDKSequenceInfoSuite kSequenceInfoSuite = {GetFrameSize, GetPixelAspectRatio, GetFrameRate};

// ---- Premiere Memory Manager Suite 4 ----------------------------------------

prSuiteError ReserveMemory(csSDK_uint32, csSDK_uint32) { return suiteError_NoError; }
// A zero size is raised to one byte, so a successful call yields a real block rather than the null
// that malloc(0) may return.
PrMemoryPtr NewPtr(csSDK_uint32 size) { return static_cast<PrMemoryPtr>(std::malloc(size ? size : 1)); }
void DisposePtr(PrMemoryPtr p) { std::free(p); }

// Allocation and disposal pair up on malloc and free, so only pointers from NewPtr may be passed
// to DisposePtr.
const PrSDKMemoryManagerSuite kMemoryManagerSuite = {ReserveMemory, NewPtr, DisposePtr};

// ---- PF Utility Suite 3 --------------------------------------------------------

// Answers one value of the model about the effect reference.
template <typename T, typename Value>
PF_Err Answer(const char* operation, PF_ProgPtr effect_ref, T* out, Value value)
{
    PremiereSequence* s = Sequence();
    if (!s) return PF_Err_BAD_CALLBACK_PARAM;
    // failing() is queried before the parameter checks, so it is consulted on every call that
    // reaches a sequence, but a null output or an unknown effect reference still returns
    // BAD_CALLBACK_PARAM rather than INTERNAL_STRUCT_DAMAGED.
    const bool fail = s->failing(operation);
    if (!out || !s->knowsEffect(effect_ref)) return PF_Err_BAD_CALLBACK_PARAM;
    if (fail) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    *out = static_cast<T>(value(*s));
    return PF_Err_NONE;
}

PF_Err GetFilterInstanceID(PF_ProgPtr effect_ref, A_long* id)
{
    return Answer("GetFilterInstanceID", effect_ref, id, [](PremiereSequence& s) { return s.effectRuntimeId(); });
}
PF_Err GetContainingTimelineID(PF_ProgPtr effect_ref, PrTimelineID* timeline)
{
    return Answer("GetContainingTimelineID", effect_ref, timeline, [](PremiereSequence& s) { return s.timelineId(); });
}
PF_Err GetTrackItemStart(PF_ProgPtr effect_ref, A_long* start)
{
    return Answer("GetTrackItemStart", effect_ref, start, [](PremiereSequence& s) { return s.trackItemStart(); });
}
PF_Err GetClipDuration(PF_ProgPtr effect_ref, A_long* duration)
{
    return Answer("GetClipDuration", effect_ref, duration, [](PremiereSequence& s) { return s.clipDuration(); });
}

// Field order must match PF_UtilitySuite3's function pointers.
const PF_UtilitySuite3 kUtilitySuite = {GetFilterInstanceID, GetContainingTimelineID, GetTrackItemStart,
                                        GetClipDuration};

}  // namespace

const void* PremiereSuite(const std::string& name, A_long version)
{
    // Name and version must both match exactly; any other version of a known suite gets null.
    if (name == kPrSDKVideoSegmentSuite && version == kPrSDKVideoSegmentSuiteVersion) return &kVideoSegmentSuite;
    if (name == kPrSDKSequenceInfoSuite && version == kPrSDKSequenceInfoSuiteVersion) return &kSequenceInfoSuite;
    if (name == kPrSDKMemoryManagerSuite && version == kPrSDKMemoryManagerSuiteVersion) return &kMemoryManagerSuite;
    if (name == kPFUtilitySuite && version == kPFUtilitySuiteVersion3) return &kUtilitySuite;
    return nullptr;
}

}  // namespace testhost
