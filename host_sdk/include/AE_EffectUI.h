#pragma once
// Events: mouse clicks and drags that the host sends to an effect with
// custom UI through PF_Cmd_EVENT.

#include "AE_Effect.h"

#ifdef __cplusplus
extern "C" {
#endif

// Window kinds, in PF_Context::w_type.
typedef A_long PF_WindowType;
enum {
    PF_Window_NONE = -1,
    PF_Window_COMP = 0,
    PF_Window_LAYER = 1,
    PF_Window_EFFECT = 2,
    PF_Window_PREVIEW = 3
};

// Event kinds, in PF_EventExtra::e_type.
typedef A_long PF_EventType;
enum {
    PF_Event_NONE = -1,
    PF_Event_NEW_CONTEXT = 0,
    PF_Event_ACTIVATE = 1,
    PF_Event_DO_CLICK = 2,
    PF_Event_DRAG = 3,
    PF_Event_DRAW = 4,
    PF_Event_DEACTIVATE = 5,
    PF_Event_CLOSE_CONTEXT = 6,
    PF_Event_IDLE = 7,
    PF_Event_ADJUST_CURSOR = 8,
    PF_Event_KEYDOWN = 9,
    PF_Event_MOUSE_EXITED = 10
};

// Flags the effect returns in PF_EventExtra::evt_out_flags.
enum {
    PF_EO_NONE = 0,
    PF_EO_HANDLED_EVENT = 1L << 0,
    PF_EO_ALWAYS_UPDATE = 1L << 1,
    PF_EO_NEVER_UPDATE = 1L << 2,
    PF_EO_UPDATE_NOW = 1L << 3
};

typedef struct PF_Context {
    A_u_long magic;
    PF_WindowType w_type;
    A_long reserved_flt;
    void* plugin_state[4];
    void* reserved_drawref;
    void* reserved_paneP;
} PF_Context;
typedef PF_Context** PF_ContextH;

typedef struct {
    A_u_long when;
    PF_Point screen_point;     // mouse position in window pixels
    A_long num_clicks;
    A_long modifiers;
    A_intptr_t continue_refcon[4];  // kept by the host from the click through the drag
    PF_Boolean send_drag;      // the effect asks for drag messages
    PF_Boolean last_time;      // set by the host on the final drag message
} PF_DoClickEventInfo;

typedef union {
    PF_DoClickEventInfo do_click;
} PF_EventUnion;

typedef struct {
    PF_Rect current_frame;
    PF_Rect param_title_frame;
    A_long horiz_offset;
} PF_EffectWindowInfo;

// Coordinate conversions between layer ("source"), composition and window
// ("frame") space, all on 16.16 points converted in place.
typedef struct {
    void* refcon;
    PF_Err (*layer_to_comp)(void* refcon, PF_ContextH context, A_long curr_time, A_long time_scale,
                            PF_FixedPoint* pt);
    PF_Err (*comp_to_layer)(void* refcon, PF_ContextH context, A_long curr_time, A_long time_scale,
                            PF_FixedPoint* pt);
    PF_Err (*source_to_frame)(void* refcon, PF_ContextH context, PF_FixedPoint* pt);
    PF_Err (*frame_to_source)(void* refcon, PF_ContextH context, PF_FixedPoint* pt);
} PF_EventCallbacks;

typedef struct PF_EventExtra {
    PF_ContextH contextH;
    PF_EventType e_type;
    PF_EventUnion u;
    PF_EffectWindowInfo effect_win;
    PF_EventCallbacks cbs;
    A_long evt_in_flags;
    A_long evt_out_flags;
} PF_EventExtra;

#ifdef __cplusplus
}
#endif
