#include "EventHandling.h"

#include <algorithm>
#include <cmath>

#include "CommonCommands.h"

namespace {

// The window an event belongs to, or PF_Window_NONE without a context.
PF_WindowType WindowOf(const PF_EventExtra* extra)
{
    if (!extra->contextH || !*extra->contextH) return PF_Window_NONE;
    return (*extra->contextH)->w_type;
}

// The integer part of a 16.16 value: its upper 16 bits as a signed number,
// that is the value rounded toward minus infinity.
A_long FixedIntPart(PF_Fixed v) { return static_cast<A_long>(std::floor(v / 65536.0)); }

void ToWork(const PF_Point* in, PF_FixedPoint* work)
{
    work->x = FixedFromInt(in->h);
    work->y = FixedFromInt(in->v);
}

void FromWork(const PF_FixedPoint* work, PF_Point* out)
{
    out->h = FixedIntPart(work->x);
    out->v = FixedIntPart(work->y);
}

// The converters of the composition and layer windows for clicks and for
// drags; null for any other window.
PointConverter ClickConverter(PF_WindowType window)
{
    if (window == PF_Window_LAYER) return Layer2LayerFrame;
    if (window == PF_Window_COMP) return Layer2CompFrame;
    return nullptr;
}

PointConverter DragConverter(PF_WindowType window)
{
    if (window == PF_Window_LAYER) return LayerFrame2Layer;
    if (window == PF_Window_COMP) return Layer2CompFrame;
    return nullptr;
}

}  // namespace

PF_Err HandleEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                   PF_EventExtra* extra)
{
    if (!extra) return PF_Err_NONE;
    // A click that arrives while the effect asked for drags is a drag.
    if (extra->e_type == PF_Event_DO_CLICK && extra->u.do_click.send_drag) extra->e_type = PF_Event_DRAG;

    if (extra->e_type == PF_Event_DO_CLICK) return DoClick(in_data, out_data, params, output, extra);
    if (extra->e_type == PF_Event_DRAG) return DoDrag(in_data, out_data, params, output, extra);
    return PF_Err_NONE;  // every other event is ignored
}

PF_Err DoClick(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PF_LayerDef*, PF_EventExtra* extra)
{
    if (!extra) return PF_Err_NONE;
    const PointConverter converter = ClickConverter(WindowOf(extra));
    if (!converter) return PF_Err_NONE;
    PF_LRect rect = {0, 0, 0, 0};  // carried, not used
    if (DoClickHandles(in_data, &rect, params, converter, extra)) extra->evt_out_flags = PF_EO_HANDLED_EVENT;
    return PF_Err_NONE;
}

PF_Err DoDrag(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*, PF_EventExtra* extra)
{
    if (!extra) return PF_Err_NONE;
    const PointConverter converter = DragConverter(WindowOf(extra));
    if (!converter || extra->u.do_click.continue_refcon[0] != 1) return PF_Err_NONE;
    // The window is redrawn after every message of an active drag, whether
    // or not the step turned the sphere.
    DoDragHandles(in_data, out_data, params, converter, extra);
    extra->evt_out_flags = PF_EO_HANDLED_EVENT | PF_EO_ALWAYS_UPDATE;
    return PF_Err_NONE;
}

void GetVideoBoundaries(PF_InData* in_data, PF_EventExtra* extra, PF_FixedPoint& p0, PF_FixedPoint& p1)
{
    p0.x = p0.y = 0;
    p1.x = FixedFromInt(in_data->width);
    p1.y = FixedFromInt(in_data->height);
    // The callback's result is not looked at: the corners are used as it leaves them.
    extra->cbs.source_to_frame(extra->cbs.refcon, extra->contextH, &p0);
    extra->cbs.source_to_frame(extra->cbs.refcon, extra->contextH, &p1);
}

PF_Point GetAbsoluteVideoCoord(PF_InData*, PF_EventExtra*, PF_Point point, const PF_FixedPoint& p0,
                               const PF_FixedPoint&)
{
    PF_Point p;
    p.h = static_cast<A_long>(point.h - p0.x / 65536.0);
    p.v = static_cast<A_long>(point.v - p0.y / 65536.0);
    return p;
}

bool IsClickInVideo(PF_InData*, PF_EventExtra*, PF_Point point, const PF_FixedPoint& p0, const PF_FixedPoint& p1)
{
    return p0.x / 65536.0 <= point.h && point.h <= p1.x / 65536.0 && p0.y / 65536.0 <= point.v &&
           point.v <= p1.y / 65536.0;
}

void CompFrame2Layer(PF_InData* in_data, PF_EventExtra* extra, PF_Point* in, PF_Point* out, PF_FixedPoint* work)
{
    ToWork(in, work);
    extra->cbs.frame_to_source(extra->cbs.refcon, extra->contextH, work);
    extra->cbs.comp_to_layer(extra->cbs.refcon, extra->contextH, in_data->current_time,
                             static_cast<A_long>(in_data->time_scale), work);
    // The converted 16.16 values go out unchanged (nothing calls this as a
    // conversion; the other converters write integer parts).
    out->h = work->x;
    out->v = work->y;
}

void LayerFrame2Layer(PF_InData*, PF_EventExtra* extra, PF_Point* in, PF_Point* out, PF_FixedPoint* work)
{
    ToWork(in, work);
    extra->cbs.frame_to_source(extra->cbs.refcon, extra->contextH, work);
    FromWork(work, out);
}

void Layer2CompFrame(PF_InData* in_data, PF_EventExtra* extra, PF_Point* in, PF_Point* out, PF_FixedPoint* work)
{
    ToWork(in, work);
    extra->cbs.layer_to_comp(extra->cbs.refcon, extra->contextH, in_data->current_time,
                             static_cast<A_long>(in_data->time_scale), work);
    FromWork(work, out);
    extra->cbs.source_to_frame(extra->cbs.refcon, extra->contextH, work);
    FromWork(work, out);
}

void Layer2LayerFrame(PF_InData*, PF_EventExtra* extra, PF_Point* in, PF_Point* out, PF_FixedPoint* work)
{
    ToWork(in, work);
    extra->cbs.source_to_frame(extra->cbs.refcon, extra->contextH, work);
    FromWork(work, out);
}

bool IsEmptyRect(const PF_LRect& r) { return r.left >= r.right || r.top >= r.bottom; }

void UnionLRect(const PF_LRect* src, PF_LRect* dst)
{
    if (IsEmptyRect(*dst)) {
        *dst = *src;
    } else if (!IsEmptyRect(*src)) {
        dst->left = std::min(dst->left, src->left);
        dst->top = std::min(dst->top, src->top);
        dst->right = std::max(dst->right, src->right);
        dst->bottom = std::max(dst->bottom, src->bottom);
    }
}

bool IsEdgePixel(const PF_LRect& r, A_long x, A_long y)
{
    return ((x == r.left || x == r.right) && r.top <= y && y <= r.bottom) ||
           ((y == r.top || y == r.bottom) && r.left <= x && x <= r.right);
}
