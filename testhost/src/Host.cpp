/*
 * Acts as an After Effects style effect host for one plug-in bundle: it builds the PF_InData and
 * PF_OutData records, sends commands to the entry point, and serves suites through its
 * SPBasicSuite. The effect's C callbacks are free functions that reach the Host either through
 * g_active, set by the constructor and by every command, or through effect_ref. The faults_
 * settings let tests withhold suites and functions, refuse handles or parameters, and fail
 * iteration or thread start, while stats_ counts what the effect did. Parameters exist only after
 * paramsSetup, because addParam fills values_ during that command; setParam and param depend on
 * that.
 */
#include "testhost/Host.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "AE_EffectSuites.h"
#include "PremiereSuites.h"
#include "testhost/PremiereSequence.h"
#include "HostPixelFormat.h"
#include "testhost/Sampler.h"

namespace testhost {

// One handle given to the effect. The handle is the address of `master`, which points into
// `memory`.
struct Host::HandleRecord {
    void* master = nullptr;  // what the PF_Handle points at
    std::vector<unsigned char> memory;
    bool disposed = false;
};

namespace {

// The host whose suites answer the effect; cleared by the destructor only if it still names that
// host.
Host* g_active = nullptr;

constexpr SPErr kSuiteNotFound = 0x53214664;  // 'S!Fd'

// ---- ANSI suite and callbacks -------------------------------------------

int AnsiSprintf(A_char* buffer, const A_char* format, ...)
{
    // Effects write into 256-byte message buffers; never write beyond that.
    va_list args;
    va_start(args, format);
    // Writes at most PF_MAX_EFFECT_MSG_LEN + 1 bytes, terminator included, and returns the length
    // the whole text would need, which may be larger.
    const int n = std::vsnprintf(buffer, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
    va_end(args);
    return n;
}

A_char* AnsiStrcpy(A_char* dst, const A_char* src) { return std::strcpy(dst, src); }

double Atan(double v) { return std::atan(v); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double Ceil(double v) { return std::ceil(v); }
double Cos(double v) { return std::cos(v); }
double Exp(double v) { return std::exp(v); }
double Fabs(double v) { return std::fabs(v); }
double Floor(double v) { return std::floor(v); }
double Fmod(double x, double y) { return std::fmod(x, y); }
double Hypot(double x, double y) { return std::hypot(x, y); }
double Log(double v) { return std::log(v); }
double Log10(double v) { return std::log10(v); }
double Pow(double x, double y) { return std::pow(x, y); }
double Sin(double v) { return std::sin(v); }
double Sqrt(double v) { return std::sqrt(v); }
double Tan(double v) { return std::tan(v); }
double Asin(double v) { return std::asin(v); }
double Acos(double v) { return std::acos(v); }

// Aggregate initialisation: the order must match the members of PF_ANSICallbacksSuite1.
const PF_ANSICallbacksSuite1 kAnsiSuite = {Atan, Atan2, Ceil, Cos,  Exp, Fabs,        Floor,      Fmod, Hypot, Log,
                                           Log10, Pow,  Sin,  Sqrt, Tan, AnsiSprintf, AnsiStrcpy, Asin, Acos};

// ---- Handle suite ---------------------------------------------------------

PF_Handle NewHandle(A_HandleSize size) { return Host::active()->newHandle(size); }
// The handle functions forward to the active host, so they need a live Host.
void* LockHandle(PF_Handle h) { return Host::active()->lockHandle(h); }
void UnlockHandle(PF_Handle h) { Host::active()->unlockHandle(h); }
void DisposeHandle(PF_Handle h) { Host::active()->disposeHandle(h); }
A_HandleSize GetHandleSize(PF_Handle h) { return Host::active()->handleSize(h); }
// Resizing always reports PF_Err_INTERNAL_STRUCT_DAMAGED and leaves the handle as it is.
PF_Err ResizeHandle(A_HandleSize, PF_Handle*) { return PF_Err_INTERNAL_STRUCT_DAMAGED; }

const PF_HandleSuite2 kHandleSuite = {NewHandle, LockHandle, UnlockHandle, DisposeHandle, GetHandleSize, ResizeHandle};

// ---- Iterate suite ----------------------------------------------------------

PF_Err Iterate(PF_InData* in_data, A_long progress_base, A_long progress_final, PF_EffectWorld* src,
               const PF_Rect* area, void* refcon, PF_IteratePixel8Func pix_fn, PF_EffectWorld* dst)
{
    return Host::active()->iterate(in_data, progress_base, progress_final, src, area, refcon, pix_fn, dst);
}

const PF_Iterate8Suite1 kIterate8Suite = {Iterate};

// ---- Basic suite and interaction callbacks ----------------------------------

SPErr AcquireSuite(const char* name, A_long version, const void** suite)
{
    // The basic suite's acquire and release also forward to the active host.
    return Host::active()->acquireSuite(name, version, suite);
}
SPErr ReleaseSuite(const char* name, A_long version) { return Host::active()->releaseSuite(name, version); }
SPBoolean IsEqual(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
SPErr AllocateBlock(size_t size, void** block)
{
    *block = std::malloc(size);
    // Any nonzero error marks a failed allocation.
    return *block ? kSPNoError : 1;
}
SPErr FreeBlock(void* block)
{
    std::free(block);
    return kSPNoError;
}
SPErr ReallocateBlock(void* block, size_t size, void** out)
{
    *out = std::realloc(block, size);
    return *out ? kSPNoError : 1;
}
// Fills the basic suite's undefined slot, answering not-found.
SPErr Undefined() { return kSuiteNotFound; }

// effect_ref is the Host pointer that prepare stores.
Host* HostOf(PF_ProgPtr effect_ref) { return reinterpret_cast<Host*>(effect_ref); }

PF_Err AddParamCb(PF_ProgPtr effect_ref, A_long index, PF_ParamDefPtr def)
{
    return HostOf(effect_ref)->addParam(index, def);
}
PF_Err RegisterUiCb(PF_ProgPtr effect_ref, PF_CustomUIInfo* info) { return HostOf(effect_ref)->registerUi(info); }

PF_Err GetPixelData8(PF_EffectWorld* world, PF_PixelPtr, PF_Pixel8** pix)
{
    // The pointer is the world's own 8-bit data; no copy is made.
    if (!world || !pix) return PF_Err_BAD_CALLBACK_PARAM;
    *pix = world->data;
    return PF_Err_NONE;
}

PF_Err GetPixelData16(PF_EffectWorld*, PF_PixelPtr, PF_Pixel16** pix)
{
    // The host's worlds are all 8-bit.
    if (pix) *pix = nullptr;
    return PF_Err_BAD_CALLBACK_PARAM;
}

}  // namespace

Host* Host::active() { return g_active; }


// For example, this gives 8 on an 8-thread machine and 2 when the count is 1 or unknown (0).
int Host::maxThreads()
{
    // More workers than hardware threads only wait for each other; two stay
    // allowed on a one-core machine so that calls still overlap.
    return static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
}

// Clamped to 1..maxThreads(): 0 becomes 1, and 100 on an 8-thread machine becomes 8.
void Host::setThreads(int threads) { threads_ = std::min(std::max(threads, 1), maxThreads()); }

// At least 1 thread even when hardware_concurrency reports 0.
Host::Host(const std::string& bundlePath) : bundle_(bundlePath), threads_(std::max(1u, std::thread::hardware_concurrency()))
{
    std::memset(&in_, 0, sizeof(in_));
    std::memset(&out_, 0, sizeof(out_));
    std::memset(&ui_, 0, sizeof(ui_));
    std::memset(&utils_, 0, sizeof(utils_));
    utils_.subpixel_sample = SubpixelSample;
    utils_.area_sample = SubpixelSample;
    utils_.get_pixel_data8 = GetPixelData8;
    utils_.get_pixel_data16 = GetPixelData16;
    utils_.ansi = kAnsiSuite;
    basic_ = SPBasicSuite{AcquireSuite, ReleaseSuite, IsEqual, AllocateBlock, FreeBlock, ReallocateBlock, Undefined};

    // Three context records, one per window type, each pointed to by contextPtrs_.
    std::memset(contexts_, 0, sizeof(contexts_));
    const PF_WindowType types[3] = {PF_Window_COMP, PF_Window_LAYER, PF_Window_EFFECT};
    for (int i = 0; i < 3; ++i) {
        contexts_[i].magic = 0x43545854;  // 'CTXT'
        contexts_[i].w_type = types[i];
        contextPtrs_[i] = &contexts_[i];
    }

    // values_[0] is always the input layer, so declared parameters sit at index 1 and up.
    PF_ParamDef layer;
    std::memset(&layer, 0, sizeof(layer));
    layer.param_type = PF_Param_LAYER;
    values_.push_back(layer);
    premiere_ = std::make_unique<PremiereSequence>(*this);
    // The newest Host becomes active.
    g_active = this;
}

Host::~Host()
{
    if (g_active == this) g_active = nullptr;
}

// ---- Commands -----------------------------------------------------------------

void Host::prepare(PF_InData& in, World* input)
{
    // Rebuilt from scratch for every command, so the effect cannot carry changes in in_data from
    // one call to the next.
    std::memset(&in, 0, sizeof(in));
    in.inter.add_param = AddParamCb;
    in.inter.register_ui = RegisterUiCb;
    in.utils = &utils_;
    in.effect_ref = reinterpret_cast<PF_ProgPtr>(this);
    in.version = 13;
    in.appl_id = applId_;
    in.num_params = static_cast<A_long>(values_.size());
    in.current_time = currentTime_;
    in.time_step = timeStep_;
    in.local_time_step = timeStep_;
    in.time_scale = timeScale_;
    // Without an input world, the last layer size set is used.
    in.width = input ? input->width() : layerWidth_;
    in.height = input ? input->height() : layerHeight_;
    in.extent_hint = PF_Rect{0, 0, in.width, in.height};
    in.downsample_x = in.downsample_y = in.pixel_aspect_ratio = PF_RationalScale{1, 1};
    in.global_data = globalData_;
    // The faults are applied on each prepare, so changing them takes effect on the next command;
    // basic_ itself is changed.
    in.pica_basicP = faults_.nullBasicSuite ? nullptr : &basic_;
    basic_.AcquireSuite = withholds("AcquireSuite") ? nullptr : AcquireSuite;
    basic_.ReleaseSuite = withholds("ReleaseSuite") ? nullptr : ReleaseSuite;
}

bool Host::withholds(const char* function) const { return faults_.withheldFunctions.count(function) != 0; }

PF_Err Host::call(PF_Cmd cmd, World* input, World* output, void* extra)
{
    g_active = this;
    prepare(in_, input);
    std::memset(&out_, 0, sizeof(out_));
    out_.global_data = globalData_;
    // These flags are given to the effect in out_data before each command.
    out_.out_flags2 = hostOutFlags2_;

    // The effect receives copies of the current values; a value it writes
    // back counts only when it sets the parameter's change flag.
    std::vector<PF_ParamDef> work = values_;
    // The layer parameter carries the current input world.
    if (input) work[0].u.ld = *input->def();
    std::vector<PF_ParamDef*> list;
    for (PF_ParamDef& p : work) {
        // Change flags are cleared so that only a flag the effect sets marks a change.
        if (p.param_type != PF_Param_LAYER) p.uu.change_flags = PF_ChangeFlag_NONE;
        list.push_back(&p);
    }
    // `list` points into `work`, so the effect changes only the copies.
    const PF_Err err = bundle_.entryPoint()(cmd, &in_, &out_, list.data(), output ? output->def() : nullptr, extra);
    // Index 0, the layer, is skipped; the id is restored so the effect cannot change which
    // parameter a slot is.
    for (size_t i = 1; i < work.size() && i < values_.size(); ++i) {
        if (work[i].uu.change_flags & PF_ChangeFlag_CHANGED_VALUE) {
            const A_long id = values_[i].uu.id;
            values_[i].u = work[i].u;
            values_[i].uu.id = id;
        }
    }
    // The effect's global data is kept for the next command.
    globalData_ = out_.global_data;
    return err;
}

// Builds in_data for direct use without sending a command, but still makes this host active.
PF_InData Host::inData(World* input)
{
    g_active = this;
    PF_InData in;
    prepare(in, input);
    return in;
}

PF_Err Host::command(PF_Cmd cmd, World* input, World* output, void* extra) { return call(cmd, input, output, extra); }

PF_Err Host::about(std::string* text)
{
    const PF_Err err = call(PF_Cmd_ABOUT, nullptr, nullptr, nullptr);
    // strnlen because the message may fill the buffer without a terminator.
    if (text) text->assign(out_.return_msg, strnlen(out_.return_msg, sizeof(out_.return_msg)));
    return err;
}

PF_Err Host::globalSetup() { return call(PF_Cmd_GLOBAL_SETUP, nullptr, nullptr, nullptr); }

PF_Err Host::paramsSetup()
{
    // Starts parameter declaration over: only the layer remains, and fault counting restarts at 0.
    declared_.clear();
    values_.resize(1);
    addParamCalls_ = 0;
    uiRegistered_ = false;
    return call(PF_Cmd_PARAMS_SETUP, nullptr, nullptr, nullptr);
}

PF_Err Host::render(World& input, World& output)
{
    // Later events see the layer at the size it was last rendered at.
    setLayerSize(input.width(), input.height());
    return call(PF_Cmd_RENDER, &input, &output, nullptr);
}

PF_Err Host::globalSetdown()
{
    const PF_Err err = call(PF_Cmd_GLOBAL_SETDOWN, nullptr, nullptr, nullptr);
    // The global data is dropped even if setdown fails.
    globalData_ = nullptr;
    return err;
}

void Host::setTime(A_long current, A_long step, A_u_long scale)
{
    currentTime_ = current;
    timeStep_ = step;
    timeScale_ = scale;
}

void Host::setLayerSize(int width, int height)
{
    layerWidth_ = width;
    layerHeight_ = height;
}

// ---- Parameters -----------------------------------------------------------------

PF_Err Host::addParam(A_long, const PF_ParamDef* def)
{
    // Every call is counted, refused ones included; refuseParamAt is zero-based, so a value of 2
    // refuses the third call.
    const int call = addParamCalls_++;
    if (call == faults_.refuseParamAt) return faults_.refuseParamError;
    if (!def) return PF_Err_BAD_CALLBACK_PARAM;
    DeclaredParam d;
    d.def = *def;
    // strnlen because the name may fill the field without a terminator.
    d.name.assign(def->name, strnlen(def->name, sizeof(def->name)));
    d.type = def->param_type;
    d.id = def->uu.id;
    declared_.push_back(d);
    // values_ grows with declared_, so value index = declared index + 1.
    values_.push_back(*def);
    return PF_Err_NONE;
}

PF_Err Host::registerUi(const PF_CustomUIInfo* info)
{
    if (!info) return PF_Err_BAD_CALLBACK_PARAM;
    // A nonzero fault error is returned before the UI record is copied.
    if (faults_.registerUiError) return faults_.registerUiError;
    ui_ = *info;
    uiRegistered_ = true;
    return PF_Err_NONE;
}

// The 1-based values_ index of the first parameter declared with this name.
int Host::paramIndex(const std::string& name) const
{
    for (size_t i = 0; i < declared_.size(); ++i)
        if (declared_[i].name == name) return static_cast<int>(i) + 1;
    throw std::invalid_argument("unknown parameter: " + name);
}

namespace {
// The 16.16 value of parameter `name`; a value beyond it (or NaN) is refused
// with the parameter's name and the value.
PF_Fixed ToFixed(const std::string& name, double v)
{
    // For example, 1.5 gives 98304, while 32768 scales to 2147483648, which is refused. NaN fails
    // both comparisons and is refused.
    const double scaled = std::round(v * 65536.0);
    if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) {
        std::ostringstream message;
        message << name << " = " << v
                << " is outside the 16.16 fixed-point range of the parameter (from -32768 to below 32768)";
        throw std::out_of_range(message.str());
    }
    return static_cast<PF_Fixed>(scaled);
}
}  // namespace

void Host::setParam(const std::string& name, double value)
{
    // values_.at throws if values_ no longer holds the declared index.
    PF_ParamDef& p = values_.at(paramIndex(name));
    switch (p.param_type) {
    case PF_Param_FIX_SLIDER: p.u.fd.value = ToFixed(name, value); break;
    case PF_Param_ANGLE: p.u.ad.value = ToFixed(name, value); break;
    case PF_Param_FLOAT_SLIDER: p.u.fs_d.value = value; break;
    default: throw std::invalid_argument("parameter type cannot be set: " + name);
    }
}

double Host::param(const std::string& name) const
{
    const PF_ParamDef& p = values_.at(paramIndex(name));
    switch (p.param_type) {
    // 16.16 back to a double: 98304 gives 1.5.
    case PF_Param_FIX_SLIDER: return p.u.fd.value / 65536.0;
    case PF_Param_ANGLE: return p.u.ad.value / 65536.0;
    case PF_Param_FLOAT_SLIDER: return p.u.fs_d.value;
    default: throw std::invalid_argument("parameter has no value: " + name);
    }
}

// Index 0 is the layer; an index out of range throws std::out_of_range.
PF_ParamDef& Host::paramRecord(int index) { return values_.at(index); }

// ---- Handles -----------------------------------------------------------------------

PF_Handle Host::newHandle(A_HandleSize size)
{
    // When the fault is set, a null handle is returned and nothing is counted.
    if (faults_.refuseHandles) return nullptr;
    auto record = std::make_unique<HandleRecord>();
    record->memory.assign(size, 0xCD);  // not cleared, as a host's memory is not
    record->master = record->memory.data();
    // Records are keyed by the handle, the address of `master` inside the record.
    PF_Handle h = &record->master;
    handles_[h] = std::move(record);
    ++stats_.handlesAllocated;
    ++stats_.liveHandles;
    return h;
}

void* Host::lockHandle(PF_Handle h)
{
    auto it = handles_.find(h);
    // A disposed handle counts as foreign, just like one the host never made.
    if (it == handles_.end() || it->second->disposed) {
        ++stats_.foreignHandleCalls;
        return nullptr;
    }
    return it->second->master;
}

void Host::unlockHandle(PF_Handle h)
{
    auto it = handles_.find(h);
    if (it == handles_.end() || it->second->disposed) ++stats_.foreignHandleCalls;
}

void Host::disposeHandle(PF_Handle h)
{
    auto it = handles_.find(h);
    if (it == handles_.end()) {
        ++stats_.foreignHandleCalls;
        return;
    }
    if (it->second->disposed) {
        ++stats_.doubleDisposals;
        return;
    }
    // Keep the record so that a second disposal is recognised.
    it->second->disposed = true;
    // The memory is freed at once, while the record stays.
    it->second->memory.clear();
    it->second->memory.shrink_to_fit();
    it->second->master = nullptr;
    ++stats_.handlesDisposed;
    --stats_.liveHandles;
}

A_HandleSize Host::handleSize(PF_Handle h)
{
    auto it = handles_.find(h);
    if (it == handles_.end() || it->second->disposed) {
        ++stats_.foreignHandleCalls;
        return 0;
    }
    return it->second->memory.size();
}

// The memory behind the effect's global handle, or null when there is none or it was disposed.
void* Host::globalRecord() const
{
    if (!globalData_) return nullptr;
    auto it = handles_.find(globalData_);
    if (it == handles_.end() || it->second->disposed) return nullptr;
    return it->second->master;
}

// ---- Suites ---------------------------------------------------------------------------

SPErr Host::acquireSuite(const char* name, A_long version, const void** suite)
{
    // A null name or out-pointer is refused without counting.
    if (!name || !suite) return kSuiteNotFound;
    *suite = nullptr;
    const std::string n(name);
    // A withheld suite is refused even if one is served from outside.
    if (!faults_.withheldSuites.count(n)) {
        if (n == kPFANSISuite && version == kPFANSISuiteVersion1) {
            ansiSuite_ = kAnsiSuite;
            // The suite tables are members, so every acquirer shares one copy, and each
            // acquisition rebuilds it from the current faults.
            if (withholds("sprintf")) ansiSuite_.sprintf = nullptr;
            *suite = &ansiSuite_;
        } else if (n == kPFHandleSuite && version == kPFHandleSuiteVersion2) {
            handleSuite_ = kHandleSuite;
            if (withholds("host_new_handle")) handleSuite_.host_new_handle = nullptr;
            if (withholds("host_lock_handle")) handleSuite_.host_lock_handle = nullptr;
            if (withholds("host_dispose_handle")) handleSuite_.host_dispose_handle = nullptr;
            *suite = &handleSuite_;
        } else if (n == kPFIterate8Suite && version == kPFIterate8SuiteVersion1) {
            iterate8Suite_ = kIterate8Suite;
            if (withholds("iterate")) iterate8Suite_.iterate = nullptr;
            *suite = &iterate8Suite_;
        } else if (isPremiere() && n == kPFPixelFormatSuite && version == kPFPixelFormatSuiteVersion1) {
            *suite = PixelFormatSuite();
        } else if (isPremiere()) {
            *suite = PremiereSuite(n, version);
        }
        // A suite served from outside the host takes the place of its own.
        auto served = servedSuites_.find({n, version});
        // The key includes the version, so a different version of the same suite is not replaced.
        if (served != servedSuites_.end()) *suite = served->second;
    }
    if (!*suite) {
        ++stats_.suitesRefused;
        return kSuiteNotFound;
    }
    ++stats_.suitesAcquired;
    return kSPNoError;
}

void Host::serveSuite(const std::string& name, A_long version, const void* suite)
{
    // Serving null withdraws the entry.
    if (suite) servedSuites_[{name, version}] = suite;
    else servedSuites_.erase({name, version});
}

// Release only counts; it does not check the name against earlier acquisitions.
SPErr Host::releaseSuite(const char*, A_long)
{
    ++stats_.suitesReleased;
    return kSPNoError;
}

// ---- Iteration --------------------------------------------------------------------------

PF_Err Host::iterate(PF_InData*, A_long, A_long progress_final, PF_EffectWorld* src, const PF_Rect* area,
                     void* refcon, PF_IteratePixel8Func pix_fn, PF_EffectWorld* dst)
{
    // A null data pointer is refused only for a non-empty destination.
    if (!dst || !pix_fn || (dst->width > 0 && dst->height > 0 && !dst->data)) return PF_Err_BAD_CALLBACK_PARAM;
    ++stats_.iterateCalls;
    // The fault is returned after the call is counted but before any pixel is visited.
    if (faults_.iterateError) return faults_.iterateError;
    stats_.lastProgressFinal = progress_final;
    // The area is clipped to the destination: {-5, -5, 10, 10} on an 8x8 world becomes {0, 0, 8,
    // 8}.
    PF_Rect r = area ? *area : PF_Rect{0, 0, dst->width, dst->height};
    r.left = std::max<A_long>(r.left, 0);
    r.top = std::max<A_long>(r.top, 0);
    r.right = std::min<A_long>(r.right, dst->width);
    r.bottom = std::min<A_long>(r.bottom, dst->height);
    // A clipped-away area succeeds without calling the routine.
    if (r.right <= r.left || r.bottom <= r.top) {
        stats_.lastProgressDone = 0;
        return PF_Err_NONE;
    }

    // Rows are handed out one at a time to the workers, so the per-pixel
    // routine really is called for several pixels at once.
    std::atomic<A_long> nextRow(r.top);
    // Counts only rows finished without error; it becomes lastProgressDone.
    std::atomic<long> rowsDone(0);
    // Only the first error stored is kept and returned.
    std::atomic<PF_Err> firstError(PF_Err_NONE);
    // Without a usable source, every pixel passed in is a zeroed blank.
    const bool srcUsable = src && src->data && src->width > 0 && src->height > 0;
    auto worker = [&]() {
        PF_Pixel blank = {0, 0, 0, 0};
        // Each worker takes the next row with an atomic increment and stops when the rows run out
        // or any worker has stored an error; the error is checked only between rows.
        for (A_long y = nextRow++; y < r.bottom && firstError.load() == PF_Err_NONE; y = nextRow++) {
            PF_Pixel* outRow = reinterpret_cast<PF_Pixel*>(reinterpret_cast<char*>(dst->data) + std::ptrdiff_t(y) * dst->rowbytes);
            for (A_long x = r.left; x < r.right; ++x) {
                PF_Pixel* in = &blank;
                // Pixels beyond the source's size also get the blank pixel.
                if (srcUsable && x < src->width && y < src->height) {
                    in = reinterpret_cast<PF_Pixel*>(reinterpret_cast<char*>(src->data) + std::ptrdiff_t(y) * src->rowbytes) + x;
                } else {
                    blank = PF_Pixel{0, 0, 0, 0};
                }
                PF_Err err;
                try {
                    err = pix_fn(refcon, x, y, in, outRow + x);
                } catch (...) {
                    // The exception is turned into an error that stops the iteration.
                    err = PF_Err_INTERNAL_STRUCT_DAMAGED;  // a routine must not throw into the host
                }
                if (err) {
                    PF_Err expected = PF_Err_NONE;
                    firstError.compare_exchange_strong(expected, err);
                    // This worker stops at once; its unfinished row is not counted as done.
                    return;
                }
            }
            ++rowsDone;
        }
    };
    const int rows = r.bottom - r.top;
    // The worker count includes the calling thread: with threads_ 8 and 3 rows, two threads start
    // and the caller takes a share.
    const int n = std::min(threads_, rows);
    // Whatever happens below, every worker started is joined before the
    // area's variables go out of scope.
    std::vector<std::thread> pool;
    struct Joiner {
        std::vector<std::thread>& pool;
        ~Joiner()
        {
            for (std::thread& t : pool)
                if (t.joinable()) t.join();
        }
    } joiner{pool};
    try {
        // n is at least 1 here, since both threads_ and rows are at least 1.
        pool.reserve(n - 1);
        for (int i = 1; i < n; ++i) {
            // Fault injection: a start failure at the chosen index leaves fewer workers.
            if (i == faults_.failThreadStartAt)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            pool.emplace_back(worker);
        }
    } catch (const std::exception&) {
        // Fewer workers than asked for: those started and this thread share the rows.
        ++stats_.threadStartFailures;
    }
    // The calling thread always works too, so the rows get done even if no thread started.
    worker();
    // After these joins, the joiner finds no thread left to join.
    for (std::thread& t : pool) t.join();
    // The whole clipped area is counted, even if an error stopped the iteration early.
    stats_.pixelsIterated += long(rows) * (r.right - r.left);
    stats_.lastProgressDone = rowsDone.load();
    return firstError.load();
}

}  // namespace testhost

