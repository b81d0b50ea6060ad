#pragma once
// Clicks and drags in the host's composition and layer windows turn the
// sphere. HandleEvent is the same in every effect; it calls the click and
// drag handlers, whose parameter indices and layer tests each effect sets
// through its DragVariant.

#include "AE_Effect.h"
#include "AE_EffectUI.h"

// Converts one window or layer point through the host's callbacks.
typedef void (*PointConverter)(PF_InData* in_data, PF_EventExtra* extra, PF_Point* in, PF_Point* out,
                               PF_FixedPoint* work);

// What differs between the effects in click-and-drag handling.
struct DragVariant {
    int yawIndex;    // parameter indices of Yaw, Pitch and Roll
    int pitchIndex;
    int rollIndex;
    bool testInsideLayer;  // clicks and drags count only inside the layer
};

// Defined by each effect.
extern const DragVariant g_dragVariant;

// The event command: routes clicks and drags of the composition and layer
// windows; every other event is ignored. Always answers 0.
PF_Err HandleEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                   PF_EventExtra* extra);

// A click on the layer: stores the rotation of the current angles in the
// global record and opens a drag in continue_refcon. True when a drag began.
bool DoClickHandles(PF_InData* in_data, PF_LRect* rect, PF_ParamDef* params[], PointConverter converter,
                    PF_EventExtra* extra);
// One drag message (see DragRotation.h).
bool DoDragHandles(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PointConverter converter,
                   PF_EventExtra* extra);

// The click and drag branches of HandleEvent as functions of their own.
PF_Err DoClick(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
               PF_EventExtra* extra);
PF_Err DoDrag(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
              PF_EventExtra* extra);

// The layer's rectangle in window coordinates: its corners (0, 0) and
// (width, height) passed through the host's source_to_frame.
void GetVideoBoundaries(PF_InData* in_data, PF_EventExtra* extra, PF_FixedPoint& p0, PF_FixedPoint& p1);
// A window point relative to the layer's top-left corner, truncated.
PF_Point GetAbsoluteVideoCoord(PF_InData* in_data, PF_EventExtra* extra, PF_Point point, const PF_FixedPoint& p0,
                               const PF_FixedPoint& p1);
// Whether a window point lies on the layer, edges included.
bool IsClickInVideo(PF_InData* in_data, PF_EventExtra* extra, PF_Point point, const PF_FixedPoint& p0,
                    const PF_FixedPoint& p1);

// Point converters between window and layer coordinates.
void CompFrame2Layer(PF_InData* in_data, PF_EventExtra* extra, PF_Point* in, PF_Point* out, PF_FixedPoint* work);
void LayerFrame2Layer(PF_InData* in_data, PF_EventExtra* extra, PF_Point* in, PF_Point* out, PF_FixedPoint* work);
void Layer2CompFrame(PF_InData* in_data, PF_EventExtra* extra, PF_Point* in, PF_Point* out, PF_FixedPoint* work);
void Layer2LayerFrame(PF_InData* in_data, PF_EventExtra* extra, PF_Point* in, PF_Point* out, PF_FixedPoint* work);

// Rectangles.
bool IsEmptyRect(const PF_LRect& r);
void UnionLRect(const PF_LRect* src, PF_LRect* dst);
bool IsEdgePixel(const PF_LRect& r, A_long x, A_long y);
