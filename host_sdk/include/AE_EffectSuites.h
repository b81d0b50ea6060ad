#pragma once
// Host suites looked up by name and version through SPBasicSuite.

#include "AE_EffectCB.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPFANSISuite "PF ANSI Suite"
#define kPFANSISuiteVersion1 1

#define kPFHandleSuite "PF Handle Suite"
#define kPFHandleSuiteVersion2 2

#define kPFIterate8Suite "PF Iterate8 Suite"
#define kPFIterate8SuiteVersion1 1

// The ANSI suite serves the same routines as PF_InData::utils->ansi.
typedef PF_ANSICallbacks PF_ANSICallbacksSuite1;

typedef struct PF_HandleSuite2 {
    PF_Handle (*host_new_handle)(A_HandleSize size);
    void* (*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
    A_HandleSize (*host_get_handle_size)(PF_Handle pf_handle);
    PF_Err (*host_resize_handle)(A_HandleSize new_sizeL, PF_Handle* handlePH);
} PF_HandleSuite2;

typedef struct PF_Iterate8Suite1 {
    // Calls pix_fn once per pixel of `area` of dst (the whole dst when area
    // is null), possibly from several threads at once.
    PF_Err (*iterate)(PF_InData* in_data, A_long progress_base, A_long progress_final, PF_EffectWorld* src,
                      const PF_Rect* area, void* refcon, PF_IteratePixel8Func pix_fn, PF_EffectWorld* dst);
} PF_Iterate8Suite1;

#ifdef __cplusplus
}
#endif
