#include "PremiereGlobalSetup.h"

#include "AEFX_SuiteScoper.h"
#include "CommonCommands.h"
#include "PF_PixelFormatSuite.h"

namespace {

constexpr A_u_long kVersion = 0x80001;  // 1.0, development stage, build 1
constexpr A_long kOutFlags =
    PF_OutFlag_USE_OUTPUT_EXTENT | PF_OutFlag_I_EXPAND_BUFFER | PF_OutFlag_PIX_INDEPENDENT | PF_OutFlag_CUSTOM_UI;
static_assert(kOutFlags == 0x8640, "reported output flags");
// Added to the host's own out_flags2 bits.
constexpr A_long kOutFlags2Added = 0x100;

// The application code of Premiere Pro in PF_InData::appl_id ('PrMr').
constexpr A_long kApplPremierePro = 0x50724D72;

}  // namespace

PF_Err PremiereGlobalSetup(PF_InData* in_data, PF_OutData* out_data)
{
    if (!in_data || !in_data->pica_basicP || !out_data) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    AllocateGlobalDragState(in_data, out_data);
    out_data->out_flags2 |= kOutFlags2Added;
    out_data->my_version = kVersion;
    out_data->out_flags = kOutFlags;

    // Premiere Pro hands the software render 8-bit BGRA frames only when the
    // effect says it accepts them; After Effects has no such list.
    if (in_data->appl_id == kApplPremierePro) {
        AEFX_SuiteScoper<PF_PixelFormatSuite1> formats(in_data, kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1,
                                                       out_data);
        if (!formats->ClearSupportedPixelFormats || !formats->AddSupportedPixelFormat)
            throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
        formats->ClearSupportedPixelFormats(in_data->effect_ref);
        formats->AddSupportedPixelFormat(in_data->effect_ref, kPrPixelFormat_BGRA8);
    }
    return PF_Err_NONE;
}
