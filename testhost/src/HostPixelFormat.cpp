/*
 * Serves the pixel-format suite by recording each clear and add call on the Host that effect_ref
 * points to. The supported list is later rebuilt by replaying those calls in the order they
 * arrived.
 */
#include "HostPixelFormat.h"

#include "testhost/Host.h"

namespace testhost {
namespace {

// effect_ref is taken to be the Host's own address.
Host* HostOf(PF_ProgPtr effect_ref) { return reinterpret_cast<Host*>(effect_ref); }

PF_Err ClearSupportedPixelFormats(PF_ProgPtr effect_ref)
{
    if (!effect_ref) return PF_Err_BAD_CALLBACK_PARAM;
    PixelFormatCall call;
    call.clear = true;
    HostOf(effect_ref)->recordPixelFormatCall(call);
    return PF_Err_NONE;
}

PF_Err AddSupportedPixelFormat(PF_ProgPtr effect_ref, PrPixelFormat format)
{
    if (!effect_ref) return PF_Err_BAD_CALLBACK_PARAM;
    PixelFormatCall call;
    call.format = format;
    HostOf(effect_ref)->recordPixelFormatCall(call);
    return PF_Err_NONE;
}

const PF_PixelFormatSuite1 kPixelFormatSuite = {ClearSupportedPixelFormats, AddSupportedPixelFormat};

}  // namespace

const PF_PixelFormatSuite1* PixelFormatSuite() { return &kPixelFormatSuite; }

std::vector<A_u_long> Host::supportedPixelFormats() const
{
    std::vector<A_u_long> formats;
    // Replay order matters: add A, clear, add B yields only B. Duplicate adds stay in the list.
    for (const PixelFormatCall& call : pixelFormatCalls_) {
        if (call.clear)
            formats.clear();
        else
            formats.push_back(call.format);
    }
    return formats;
}

}  // namespace testhost
