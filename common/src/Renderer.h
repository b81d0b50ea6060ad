#pragma once
// Per-render context of the software renders, handed to the host's 8-bit
// iteration as refcon, and the per-pixel routines that turn one output pixel
// into one sample of the input layer.
//
// During an iteration the host may call the routines for several pixels at
// once: they only read the Renderer, the remapper and its projections, and
// write nothing but their own output pixel.

#include "AE_EffectCB.h"

class EquiRemaper;

class Renderer {
public:
    Renderer() {}
    Renderer(const PF_SampPB& sampPB, PF_InData* inData, PF_OutData* outData, PF_LayerDef* output,
             double outputWidth, double outputHeight, double yaw, double pitch, double roll);
    ~Renderer() {}

    // Per-pixel routines for PF_Iterate8Suite1::iterate; refcon is the Renderer.
    // They always answer 0; a pixel they cannot map keeps its previous value
    // (the 2D mapping writes transparent black instead). An axis one pixel
    // long is sampled at its centre.
    static PF_Err cb_ApplyReframing(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);
    static PF_Err cb_ApplyHorizon(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);
    static PF_Err cb_Apply2DMapping(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);

    // The same computations on an explicit remapper, reporting what happened:
    // PF_Err_INVALID_INDEX when the pixel or its source lies out of range, 0
    // for a NaN source or after writing transparent black, otherwise the
    // sampler's result. ApplyReframing sets the aspect crop on `remapper`.
    PF_Err ApplyReframing(EquiRemaper* remapper, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);
    PF_Err ApplyHorizon(EquiRemaper* remapper, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);
    PF_Err Apply2DMapping(EquiRemaper* remapper, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);

    // Sets the crop that keeps a reframed view undistorted on an output of
    // width x height: the longer side spans the full field of view, the
    // shorter one its share by the aspect ratio.
    static void SetAspectCrop(EquiRemaper& remapper, double width, double height);

    EquiRemaper* remapper = nullptr;  // not owned
    PF_SampPB sampPB;                  // the host's sampling block; src is the input layer
    PF_InData* inData = nullptr;
    PF_OutData* outData = nullptr;
    PF_LayerDef* output = nullptr;
    PF_LayerDef* input = nullptr;
    A_long originH = 0;
    A_long originV = 0;
    // Note the order of the sizes: in-data width, output width, in-data
    // height, output height, input height, input width.
    double inDataWidth = 0;
    double outputWidth = 0;
    double inDataHeight = 0;
    double outputHeight = 0;
    double inputHeight = 0;
    double inputWidth = 0;
    double yaw = 0;  // radians
    double pitch = 0;
    double roll = 0;
};
