/*
 * Sends the host's user-interface events to the effect and serves the coordinate callbacks the
 * effect calls while it handles them. makeEvent zeroes a PF_EventExtra, picks a context by window
 * and installs callbacks whose refcon is the Host. SourceToFrame and FrameToSource then map points
 * through the WindowView that setWindowView stored for that context's window type. drag sends one
 * click, then interpolated drag messages for as long as the effect keeps send_drag set.
 */
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "testhost/Host.h"

namespace testhost {

namespace {

// Rounds to the nearest 16.16 fixed-point value, so 1.5 becomes 98304.
PF_Fixed FixedOf(double v) { return static_cast<PF_Fixed>(std::lround(v * 65536.0)); }

// Layer to window: the window's view of the layer. refcon is the Host.
PF_Err SourceToFrame(void* refcon, PF_ContextH context, PF_FixedPoint* pt)
{
    const WindowView* view = static_cast<Host*>(refcon)->viewOf(context);
    if (!view || !pt) return PF_Err_BAD_CALLBACK_PARAM;
    // Example: origin (10, 20), zoom 2, layer x of 3.0 gives window x 10 + 2·3 = 16.0.
    pt->x = FixedOf(view->originX + view->zoom * (pt->x / 65536.0));
    pt->y = FixedOf(view->originY + view->zoom * (pt->y / 65536.0));
    return PF_Err_NONE;
}

PF_Err FrameToSource(void* refcon, PF_ContextH context, PF_FixedPoint* pt)
{
    const WindowView* view = static_cast<Host*>(refcon)->viewOf(context);
    // A zero zoom is rejected because it would divide by zero below. This inverts SourceToFrame,
    // so 16.0 with origin 10 and zoom 2 gives back 3.0.
    if (!view || !pt || view->zoom == 0) return PF_Err_BAD_CALLBACK_PARAM;
    pt->x = FixedOf((pt->x / 65536.0 - view->originX) / view->zoom);
    pt->y = FixedOf((pt->y / 65536.0 - view->originY) / view->zoom);
    return PF_Err_NONE;
}

// The layer sits at the composition's origin: layer and composition
// coordinates are the same.
PF_Err LayerToComp(void*, PF_ContextH, A_long, A_long, PF_FixedPoint*) { return PF_Err_NONE; }
// Both conversions return success and leave the point untouched.
PF_Err CompToLayer(void*, PF_ContextH, A_long, A_long, PF_FixedPoint*) { return PF_Err_NONE; }

}  // namespace

const WindowView* Host::viewOf(PF_ContextH context) const
{
    // The context is a handle, so both it and the pointer it holds must be non-null.
    if (!context || !*context) return nullptr;
    if ((*context)->w_type == PF_Window_COMP) return &compView_;
    if ((*context)->w_type == PF_Window_LAYER) return &layerView_;
    return nullptr;
}

void Host::setWindowView(PF_WindowType window, const WindowView& view)
{
    if (window == PF_Window_COMP) compView_ = view;
    else if (window == PF_Window_LAYER) layerView_ = view;
    else throw std::invalid_argument("only the composition and layer windows show the layer");
}

PF_EventExtra Host::makeEvent(PF_WindowType window, PF_EventType type, A_long h, A_long v)
{
    PF_EventExtra e;
    std::memset(&e, 0, sizeof(e));
    // Slot 0 is the composition window, 1 the layer window, and 2 any other window.
    const int slot = window == PF_Window_COMP ? 0 : window == PF_Window_LAYER ? 1 : 2;
    // Slot 2's context reports the window it was made for. Otherwise it is set back to
    // PF_Window_EFFECT.
    contexts_[2].w_type = slot == 2 ? window : PF_Window_EFFECT;
    e.contextH = &contextPtrs_[slot];
    e.e_type = type;
    // The point goes in do_click, which drag keeps reusing for its drag messages.
    e.u.do_click.screen_point = PF_Point{h, v};
    e.u.do_click.num_clicks = 1;
    e.cbs.refcon = this;
    e.cbs.layer_to_comp = LayerToComp;
    e.cbs.comp_to_layer = CompToLayer;
    e.cbs.source_to_frame = SourceToFrame;
    e.cbs.frame_to_source = FrameToSource;
    return e;
}

PF_Err Host::sendEvent(PF_EventExtra* extra) { return call(PF_Cmd_EVENT, nullptr, nullptr, extra); }

GestureResult Host::drag(PF_WindowType window, PF_Point from, PF_Point to, int steps)
{
    GestureResult result;
    PF_EventExtra e = makeEvent(window, PF_Event_DO_CLICK, from.h, from.v);
    result.err = sendEvent(&e);
    result.dragStarted = e.u.do_click.send_drag != 0;
    // Drag messages go out only while the effect leaves send_drag set, and steps of 0 sends none,
    // so t never divides by zero. Example: x from 0 to 10 in 4 steps gives 3 (2.5 rounds away from
    // zero), 5, 8 and 10.
    for (int i = 1; i <= steps && e.u.do_click.send_drag; ++i) {
        const double t = double(i) / steps;
        e.e_type = PF_Event_DRAG;
        // Flags returned for the previous message are cleared so they do not carry into the next
        // reply.
        e.evt_out_flags = 0;
        e.u.do_click.screen_point.h = static_cast<A_long>(std::lround(from.h + (to.h - from.h) * t));
        e.u.do_click.screen_point.v = static_cast<A_long>(std::lround(from.v + (to.v - from.v) * t));
        e.u.do_click.last_time = i == steps;
        const PF_Err err = sendEvent(&e);
        // Only the first error is kept, and later messages are still sent.
        if (err && !result.err) result.err = err;
        ++result.dragMessages;
    }
    // Also true when the click never set send_drag.
    result.ended = !e.u.do_click.send_drag;
    return result;
}

}  // namespace testhost
