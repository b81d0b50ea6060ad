#pragma once
// Whether the host supplies the functions a caller is about to use: a host
// lacks a function when its pointer, in a record or suite it handed over,
// is null. Every such check goes through HostSupplies. Callers that answer
// the host with a thrown PF_Err (the After Effects commands, the suite
// handler and the suite scoper) use the throwing forms; the GPU-filter side,
// where nothing may throw, and callers that go on without the functions
// test the predicate.

#include "AE_Effect.h"

// True when none of `functions` is null.
template <typename... Functions>
constexpr bool HostSupplies(Functions*... functions)
{
    return ((functions != nullptr) && ...);
}

// Throws PF_Err_BAD_CALLBACK_PARAM as a PF_Err, the answer to a host that
// lacks a callback, unless `supplied`.
inline void RequireHost(bool supplied)
{
    if (!supplied) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
}

// Throws PF_Err_BAD_CALLBACK_PARAM as a PF_Err when any of `functions` is
// null.
template <typename... Functions>
void RequireHostFunctions(Functions*... functions)
{
    RequireHost(HostSupplies(functions...));
}
