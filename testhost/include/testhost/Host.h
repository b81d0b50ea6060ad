#pragma once
// A host for effect bundles: loads one bundle and drives it through
// EntryPointFunc in a host's order, serving the host suites and callbacks
// from real in-memory state (handles, parameters, frames).
//
// Sampling: the sub-pixel sampler treats the 16.16 position (x, y) as a
// position in pixels with pixel (i, j) centred on (i, j), and interpolates
// the four neighbouring pixels bilinearly, channel by channel, rounding to
// the nearest value. At and beyond the edges the position is clamped to the
// centres of the outermost pixels, so every position outside the frame takes
// the colour of the nearest edge pixel. Sampling an empty world answers
// PF_Err_BAD_CALLBACK_PARAM and leaves the destination pixel alone.

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "AE_EffectSuites.h"
#include "AE_EffectUI.h"
#include "SPBasic.h"
#include "testhost/Bundle.h"
#include "testhost/World.h"

namespace testhost {

class PremiereSequence;

// Application codes a host reports in PF_InData::appl_id.
constexpr A_long kApplAfterEffects = 0x46585443;  // 'FXTC'
constexpr A_long kApplPremierePro = 0x50724D72;   // 'PrMr'

// Faults the host can be told to show, so that tests reach error paths.
struct HostFaults {
    bool nullBasicSuite = false;          // in_data->pica_basicP is null
    std::set<std::string> withheldSuites;  // AcquireSuite refuses these names
    int refuseParamAt = -1;               // the n-th add_param call (0-based) fails
    PF_Err refuseParamError = PF_Err_OUT_OF_MEMORY;
    bool refuseHandles = false;           // host_new_handle answers null
    PF_Err registerUiError = PF_Err_NONE;  // register_ui answers this
    std::set<std::string> failingPremiereCalls;  // Premiere Pro suite operations that fail, by name
    int failThreadStartAt = -1;           // iterate cannot start its n-th extra worker (1-based)
    PF_Err iterateError = PF_Err_NONE;    // iterate answers this at once, calling no routine
    // Host functions served as null pointers, by name: the basic suite's
    // "AcquireSuite" and "ReleaseSuite" (from the next command or inData()
    // on), the handle suite's "host_new_handle", "host_lock_handle" and
    // "host_dispose_handle", the ANSI suite's "sprintf" and the iterate
    // suite's "iterate" (in every acquisition from now on).
    std::set<std::string> withheldFunctions;
};

// A parameter as the effect declared it at params setup.
struct DeclaredParam {
    std::string name;
    PF_ParamType type = 0;
    A_long id = 0;
    PF_ParamDef def;  // the record as handed to add_param
};

// Bookkeeping of what the effect did with the host's resources.
struct HostStats {
    int handlesAllocated = 0;
    int handlesDisposed = 0;
    int liveHandles = 0;
    int doubleDisposals = 0;     // dispose of a handle already disposed
    int foreignHandleCalls = 0;  // a handle call with something the host never handed out
    int suitesAcquired = 0;
    int suitesReleased = 0;
    int suitesRefused = 0;
    int iterateCalls = 0;
    long pixelsIterated = 0;
    long lastProgressFinal = 0;
    long lastProgressDone = 0;
    int threadStartFailures = 0;  // iterations that started fewer workers than asked for
};

// One call of the pixel-format suite, served when the host is Premiere Pro.
struct PixelFormatCall {
    bool clear = false;  // ClearSupportedPixelFormats; else AddSupportedPixelFormat
    A_u_long format = 0;  // the format added
};

// How a window shows the layer: layer point (x, y) appears at window pixel
// (originX + zoom·x, originY + zoom·y).
struct WindowView {
    double originX = 0;
    double originY = 0;
    double zoom = 1;
};

// The outcome of a click-and-drag gesture.
struct GestureResult {
    PF_Err err = PF_Err_NONE;  // the first non-zero answer of the effect
    bool dragStarted = false;  // the click asked for drag messages
    int dragMessages = 0;      // drag messages sent
    bool ended = false;        // the effect stopped asking for drags
};

class Host {
public:
    explicit Host(const std::string& bundlePath);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    HostFaults& faults() { return faults_; }
    const HostStats& stats() const { return stats_; }
    // Threads used by the 8-bit iteration (default: all cores), held
    // within 1 and maxThreads(); an iteration also uses no more than its rows.
    void setThreads(int threads);
    int threads() const { return threads_; }
    static int maxThreads();

    // Commands, each answering the entry point's result.
    PF_Err about(std::string* text = nullptr);
    PF_Err globalSetup();
    PF_Err paramsSetup();
    // Renders input into output with the current parameter values. The
    // output's extent_hint is the area rendered (the whole frame by default).
    PF_Err render(World& input, World& output);
    PF_Err globalSetdown();
    // Any command with the host's current state; the params list is the
    // current values, `output` may be null.
    PF_Err command(PF_Cmd cmd, World* input, World* output, void* extra);

    const PF_OutData& outData() const { return out_; }
    PF_Handle globalData() const { return globalData_; }
    // The locked memory of the global record handle, or null.
    void* globalRecord() const;

    const std::vector<DeclaredParam>& declaredParams() const { return declared_; }
    const PF_CustomUIInfo* registeredUi() const { return uiRegistered_ ? &ui_ : nullptr; }
    // Index (1-based, 0 is the layer) of a declared parameter; throws when unknown.
    int paramIndex(const std::string& name) const;
    // Sets a value in the parameter's user unit: degrees for angles, the
    // slider's unit for sliders (stored as 16.16 for fixed-point ones).
    void setParam(const std::string& name, double value);
    double param(const std::string& name) const;
    // The current value record of parameter `index` (as handed to the effect).
    PF_ParamDef& paramRecord(int index);

    void setTime(A_long current, A_long step, A_u_long scale);
    A_long currentTime() const { return currentTime_; }
    A_long timeStep() const { return timeStep_; }
    A_u_long timeScale() const { return timeScale_; }
    // Which application the host claims to be (in_data->appl_id); After
    // Effects by default.
    void setApplication(A_long applId) { applId_ = applId; }
    A_long application() const { return applId_; }
    bool isPremiere() const { return applId_ == kApplPremierePro; }
    // The Premiere Pro sequence the host serves the Premiere suites from.
    PremiereSequence& premiere() { return *premiere_; }
    const PremiereSequence& premiere() const { return *premiere_; }
    // The PF_InData of a command now, for tests that call effect code
    // directly; this host becomes the active one.
    PF_InData inData(World* input = nullptr);
    // The out_flags2 bits the host sets before each command (0 by default).
    void setHostOutFlags2(A_long flags) { hostOutFlags2_ = flags; }
    // What the effect told the pixel-format suite, in order, and the formats
    // it declared since the last clear.
    const std::vector<PixelFormatCall>& pixelFormatCalls() const { return pixelFormatCalls_; }
    std::vector<A_u_long> supportedPixelFormats() const;
    void recordPixelFormatCall(const PixelFormatCall& call) { pixelFormatCalls_.push_back(call); }
    // Layer size reported in in_data->width/height when no input world is
    // given to a command (render sets it from the input).
    void setLayerSize(int width, int height);

    const Bundle& bundle() const { return bundle_; }

    // Events. The composition and layer windows show the layer through a
    // view of their own; the host converts coordinates through it.
    void setWindowView(PF_WindowType window, const WindowView& view);
    // A fresh event record for `window` (PF_Window_COMP, PF_Window_LAYER or
    // any other window type) with the mouse at (h, v).
    PF_EventExtra makeEvent(PF_WindowType window, PF_EventType type, A_long h, A_long v);
    // Sends one event command with this record (null sends none).
    PF_Err sendEvent(PF_EventExtra* extra);
    // Mouse down at `from`, then drag messages along the line to `to`, as a
    // host sends them: the same continue_refcon throughout, one message per
    // step while the effect keeps send_drag set, the last marked last_time.
    GestureResult drag(PF_WindowType window, PF_Point from, PF_Point to, int steps);
    // The view of the window behind an event context, or null.
    const WindowView* viewOf(PF_ContextH context) const;

    // Suite and callback implementations reach the host through this.
    static Host* active();

    // Served host state used by the C callbacks (public for them).
    struct HandleRecord;
    PF_Handle newHandle(A_HandleSize size);
    void* lockHandle(PF_Handle h);
    void unlockHandle(PF_Handle h);
    void disposeHandle(PF_Handle h);
    A_HandleSize handleSize(PF_Handle h);
    PF_Err addParam(A_long index, const PF_ParamDef* def);
    PF_Err registerUi(const PF_CustomUIInfo* info);
    PF_Err iterate(PF_InData* in_data, A_long progress_base, A_long progress_final, PF_EffectWorld* src,
                   const PF_Rect* area, void* refcon, PF_IteratePixel8Func pix_fn, PF_EffectWorld* dst);
    SPErr acquireSuite(const char* name, A_long version, const void** suite);
    // Serves one more suite through the basic suite (null stops serving it).
    void serveSuite(const std::string& name, A_long version, const void* suite);
    // The basic suite the host hands to the effect.
    SPBasicSuite* basicSuite() { return &basic_; }
    SPErr releaseSuite(const char* name, A_long version);

private:
    void prepare(PF_InData& in, World* input);
    bool withholds(const char* function) const;
    PF_Err call(PF_Cmd cmd, World* input, World* output, void* extra);

    Bundle bundle_;
    HostFaults faults_;
    HostStats stats_;
    int threads_;
    PF_InData in_;
    PF_OutData out_;
    PF_UtilCallbacks utils_;
    SPBasicSuite basic_;
    // The suites as served to this host's effect, less any withheld function.
    PF_ANSICallbacksSuite1 ansiSuite_{};
    PF_HandleSuite2 handleSuite_{};
    PF_Iterate8Suite1 iterate8Suite_{};
    PF_Handle globalData_ = nullptr;
    std::map<PF_Handle, std::unique_ptr<HandleRecord>> handles_;
    std::vector<DeclaredParam> declared_;
    std::vector<PF_ParamDef> values_;  // index 0 is the layer
    std::map<std::pair<std::string, A_long>, const void*> servedSuites_;
    int addParamCalls_ = 0;
    PF_CustomUIInfo ui_;
    bool uiRegistered_ = false;
    A_long currentTime_ = 0, timeStep_ = 1, timeScale_ = 30;
    A_long applId_ = kApplAfterEffects;
    A_long hostOutFlags2_ = 0;
    std::vector<PixelFormatCall> pixelFormatCalls_;
    WindowView compView_, layerView_;
    PF_Context contexts_[3];      // composition, layer, effect controls
    PF_Context* contextPtrs_[3];
    int layerWidth_ = 0, layerHeight_ = 0;
    std::unique_ptr<PremiereSequence> premiere_;
};

}  // namespace testhost
