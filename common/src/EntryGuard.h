#pragma once
// The one place where exceptions stop: every host entry point runs its
// command through RunGuarded, so that no exception ever reaches the host.

#include <exception>
#include <new>

#include "AE_Effect.h"

// Marks a host entry point: C linkage and the only symbols a bundle exports.
#define EQUI_PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))

// Runs `command` and turns whatever it throws into a host error code: a
// thrown PF_Err is returned as it is, memory exhaustion as
// PF_Err_OUT_OF_MEMORY, anything else (an OpenCL failure, a library refusal)
// as PF_Err_INTERNAL_STRUCT_DAMAGED.
template <typename Command>
PF_Err RunGuarded(Command&& command) noexcept
{
    try {
        return command();
    } catch (PF_Err err) {
        return err;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (const std::exception&) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}
