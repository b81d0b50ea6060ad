// equi-host: renders a frame through an effect bundle, as a host would.
//
//   equi-host --bundle B.so [--input FILE | --pattern-size WxH] --output FILE
//             [--size WxH] [--param NAME=VALUE]... [--threads N]
//             [--save-pattern FILE] [--card WxH[:LABEL]] [--host ae|premiere]
//             [--view comp|layer:OX,OY,ZOOM]... [--drag comp|layer:X1,Y1:X2,Y2[:STEPS]]
//             [--gpu [--half]]
//             [--keyframe NAME=VALUE@FRAME]... [--frame N | --frames A-B] [--fps RATE]
//             [--plot FILE.png]
//
// Without --input, the built-in equirectangular test pattern is the input,
// or with --card a flat labelled card (for the mapping effect). --host
// chooses the application the host acts as (After Effects by default).
// With --gpu the frame is rendered through the bundle's GPU-filter door on
// the OpenCL device, in 32-bit float frames (16-bit half float with --half),
// and --size is the render size the host asks for.
//
// Time: --fps sets the sequence's frame rate (30 by default), --frame the
// frame rendered (0 by default), --frames a range written as a numbered
// image sequence (see FramePath). --keyframe keys a parameter at a frame;
// keyframes make the host act as Premiere Pro, whose suites carry them.
// --plot draws the rotation the software render uses over the range.

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "RotationPlot.h"
#include "SequenceOptions.h"
#include "testhost/GpuHost.h"
#include "testhost/Files.h"
#include "testhost/Host.h"
#include "testhost/PremiereSequence.h"
#include "testhost/World.h"

namespace {

struct Options {
    std::string bundle, input, output, savePattern;
    std::string cardLabel;
    int cardW = 0, cardH = 0;
    A_long application = testhost::kApplAfterEffects;
    bool hostGiven = false;
    int patternW = 2048, patternH = 1024;
    int outW = 0, outH = 0;
    int threads = 0;
    std::vector<std::pair<std::string, double>> params;
    struct View {
        PF_WindowType window;
        testhost::WindowView view;
    };
    std::vector<View> views;
    bool drag = false;
    PF_WindowType dragWindow = PF_Window_LAYER;
    PF_Point dragFrom = {0, 0}, dragTo = {0, 0};
    int dragSteps = 10;
    bool gpu = false, half = false;
    std::vector<std::string> keyframes;
    equi_host::FrameRange frames;
    bool frameGiven = false, framesGiven = false, fpsGiven = false;
    equi_host::FrameRate fps;
    std::string plot;
};

[[noreturn]] void Usage(const char* msg)
{
    if (msg) std::cerr << "equi-host: " << msg << "\n";
    std::cerr << "usage: equi-host --bundle B.so [--input FILE | --pattern-size WxH] --output FILE\n"
                 "                 [--size WxH] [--param NAME=VALUE]... [--threads N] [--save-pattern FILE]\n"
                 "                 [--card WxH[:LABEL]] [--host ae|premiere]\n"
                 "                 [--view comp|layer:OX,OY,ZOOM]... [--drag comp|layer:X1,Y1:X2,Y2[:STEPS]]\n"
                 "                 [--gpu [--half]]\n"
                 "                 [--keyframe NAME=VALUE@FRAME]... [--frame N | --frames A-B] [--fps RATE]\n"
                 "                 [--plot FILE.png]\n";
    std::exit(2);
}

void ParseSize(const std::string& s, int& w, int& h)
{
    if (std::sscanf(s.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 32768 || h > 32768)
        Usage(("bad size: " + s).c_str());
}

// A whole number of threads, at least 1; the host holds larger counts than
// the machine can use to what it can.
int ParseThreads(const std::string& s)
{
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || errno == ERANGE || n < 1 || n > std::numeric_limits<int>::max())
        Usage(("bad --threads: " + s + " (a whole number, at least 1)").c_str());
    return static_cast<int>(n);
}

PF_WindowType ParseWindow(const std::string& option)
{
    const std::string window = option.substr(0, option.find(':'));
    if (option.find(':') == std::string::npos) Usage(("missing window in " + option).c_str());
    if (window == "comp") return PF_Window_COMP;
    if (window == "layer") return PF_Window_LAYER;
    Usage(("unknown window " + window).c_str());
}

// A parse of the time options; a bad value ends the program with its message.
template <typename Parse>
auto Checked(Parse parse, const std::string& text)
{
    try {
        return parse(text);
    } catch (const std::invalid_argument& e) {
        Usage(e.what());
    }
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) Usage(("missing value for " + a).c_str());
            return argv[++i];
        };
        if (a == "--bundle") o.bundle = next();
        else if (a == "--input") o.input = next();
        else if (a == "--output") o.output = next();
        else if (a == "--save-pattern") o.savePattern = next();
        else if (a == "--pattern-size") ParseSize(next(), o.patternW, o.patternH);
        else if (a == "--size") ParseSize(next(), o.outW, o.outH);
        else if (a == "--threads") o.threads = ParseThreads(next());
        else if (a == "--host") {
            const std::string h = next();
            o.hostGiven = true;
            if (h == "ae") o.application = testhost::kApplAfterEffects;
            else if (h == "premiere") o.application = testhost::kApplPremierePro;
            else Usage(("unknown host " + h).c_str());
        } else if (a == "--card") {
            const std::string v = next();
            const size_t colon = v.find(':');
            ParseSize(v.substr(0, colon), o.cardW, o.cardH);
            o.cardLabel = colon == std::string::npos ? "TITLE" : v.substr(colon + 1);
        }
        else if (a == "--param") {
            const std::string kv = next();
            const size_t eq = kv.find('=');
            if (eq == std::string::npos) Usage(("bad --param: " + kv).c_str());
            char* end = nullptr;
            const std::string value = kv.substr(eq + 1);
            const double v = std::strtod(value.c_str(), &end);
            if (value.empty() || *end) Usage(("bad value in --param: " + kv).c_str());
            o.params.emplace_back(kv.substr(0, eq), v);
        } else if (a == "--view") {
            const std::string v = next();
            Options::View view;
            view.window = ParseWindow(v);
            if (std::sscanf(v.c_str() + v.find(':') + 1, "%lf,%lf,%lf", &view.view.originX, &view.view.originY,
                            &view.view.zoom) != 3 || !(view.view.zoom > 0))
                Usage(("bad --view: " + v).c_str());
            o.views.push_back(view);
        } else if (a == "--drag") {
            const std::string v = next();
            o.drag = true;
            o.dragWindow = ParseWindow(v);
            const int n = std::sscanf(v.c_str() + v.find(':') + 1, "%d,%d:%d,%d:%d", &o.dragFrom.h, &o.dragFrom.v,
                                      &o.dragTo.h, &o.dragTo.v, &o.dragSteps);
            if (n < 4 || o.dragSteps < 1) Usage(("bad --drag: " + v).c_str());
        } else if (a == "--gpu") o.gpu = true;
        else if (a == "--half") o.half = true;
        else if (a == "--keyframe") o.keyframes.push_back(next());
        else if (a == "--frame") {
            const long long f = Checked(equi_host::ParseFrame, next());
            o.frames = {f, f};
            o.frameGiven = true;
        } else if (a == "--frames") {
            o.frames = Checked(equi_host::ParseFrameRange, next());
            o.framesGiven = true;
        } else if (a == "--fps") {
            o.fps = Checked(equi_host::ParseFrameRate, next());
            o.fpsGiven = true;
        } else if (a == "--plot") o.plot = next();
        else if (a == "--help" || a == "-h") Usage(nullptr);
        else Usage(("unknown option " + a).c_str());
    }
    if (o.bundle.empty()) Usage("--bundle is required");
    if (o.half && !o.gpu) Usage("--half needs --gpu");
    if (!o.input.empty() && testhost::sameFile(o.input, o.savePattern))
        Usage(("--save-pattern names the input file " + o.input).c_str());
    if (o.frameGiven && o.framesGiven) Usage("give --frame or --frames, not both");
    if (!o.keyframes.empty()) {
        // Keyframes reach an effect only through the Premiere Pro suites.
        if (o.hostGiven && o.application != testhost::kApplPremierePro)
            Usage("--keyframe needs the Premiere Pro host (--host premiere, or no --host)");
        o.application = testhost::kApplPremierePro;
    }
    if (!o.output.empty()) {
        Checked([](const std::string& out) { return equi_host::FramePath(out, 0, true); }, o.output);
        // Writing over the input would destroy it: no frame's file may be the input.
        for (long long f = o.frames.first; f <= o.frames.last && !o.input.empty(); ++f)
            if (testhost::sameFile(o.input, equi_host::FramePath(o.output, f, o.framesGiven)))
                Usage(("--output names the input file " + o.input).c_str());
    }
    if (!o.plot.empty() && (!o.framesGiven || o.frames.last == o.frames.first))
        Usage("--plot needs a range of frames (--frames A-B)");
    if (!o.plot.empty() && o.gpu) Usage("--plot shows the software render's rotation; it does not go with --gpu");
    return o;
}

const char* TypeName(PF_ParamType t)
{
    switch (t) {
    case PF_Param_FIX_SLIDER: return "fixed slider";
    case PF_Param_ANGLE: return "angle";
    case PF_Param_FLOAT_SLIDER: return "float slider";
    default: return "other";
    }
}

void PrintParams(const testhost::Host& host)
{
    std::cout << "Parameters:\n";
    for (size_t i = 0; i < host.declaredParams().size(); ++i) {
        const testhost::DeclaredParam& p = host.declaredParams()[i];
        std::cout << "  [" << i + 1 << "] \"" << p.name << "\" id " << p.id << ", " << TypeName(p.type);
        if (p.type == PF_Param_FIX_SLIDER) {
            const PF_FixedSliderDef& f = p.def.u.fd;
            std::cout << ", range " << f.valid_min / 65536.0 << " to " << f.valid_max / 65536.0 << ", default "
                      << f.dephault / 65536.0;
        } else if (p.type == PF_Param_ANGLE) {
            std::cout << ", default " << p.def.u.ad.dephault / 65536.0;
        } else if (p.type == PF_Param_FLOAT_SLIDER) {
            const PF_FloatSliderDef& f = p.def.u.fs_d;
            std::cout << ", range " << f.valid_min << " to " << f.valid_max << ", default " << f.dephault;
        }
        std::cout << "\n";
    }
}

void PrintAngles(const testhost::Host& host, const char* when)
{
    std::cout << when << ":";
    for (const char* name : {"Yaw", "Pitch", "Roll"}) {
        try {
            std::cout << " " << name << " " << host.param(name);
        } catch (const std::invalid_argument&) {
        }
    }
    std::cout << "\n";
}

// The sequence's frame rate and keys, and a clip long enough for every
// frame rendered; bad keys, or a plot of a bundle the plot does not know,
// end the program with their message.
void SetUpSequence(testhost::Host& host, const Options& o)
{
    testhost::PremiereSequence& seq = host.premiere();
    try {
        if (o.fpsGiven) seq.setFrameRate(o.fps.scale, o.fps.step);
        for (const std::string& key : o.keyframes) {
            seq.setKeyframeSpec(key);
            std::cout << "Keyframe " << key << "\n";
        }
        if (!o.plot.empty()) equi_host::SoftwareRoadOf(host);  // a bundle the plot knows
    } catch (const std::invalid_argument& e) {
        Usage(e.what());
    }
    seq.setClip(0, std::max<A_long>(seq.clipDuration(), static_cast<A_long>(o.frames.last + 1)));
}

int Fail(const char* what, PF_Err err)
{
    std::cerr << "equi-host: " << what << " failed with error " << err << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    try {
        testhost::World input = !o.input.empty() ? testhost::World::load(o.input)
                                : o.cardW         ? testhost::makeLabelledCard(o.cardW, o.cardH, o.cardLabel)
                                                  : testhost::makeTestPattern(o.patternW, o.patternH);
        if (!o.savePattern.empty()) input.save(o.savePattern);

        testhost::Host host(o.bundle);
        if (o.threads > 0) {
            host.setThreads(o.threads);
            if (host.threads() < o.threads)
                std::cerr << "equi-host: --threads " << o.threads << " held to " << host.threads()
                          << ", the most this machine can use\n";
        }
        host.setApplication(o.application);
        std::cout << "Host: " << (host.isPremiere() ? "Premiere Pro" : "After Effects") << "\n";

        std::string about;
        if (PF_Err err = host.about(&about)) return Fail("About", err);
        for (char& c : about)
            if (c == '\r') c = '\n';
        std::cout << about << "\n";
        if (PF_Err err = host.globalSetup()) return Fail("global setup", err);
        for (A_u_long format : host.supportedPixelFormats()) std::printf("Pixel format declared: 0x%08X\n", format);
        if (PF_Err err = host.paramsSetup()) return Fail("params setup", err);
        PrintParams(host);
        for (const auto& kv : o.params) {
            host.setParam(kv.first, kv.second);
            std::cout << "Set " << kv.first << " = " << kv.second << "\n";
        }

        SetUpSequence(host, o);
        testhost::PremiereSequence& seq = host.premiere();
        seq.setFrame(static_cast<A_long>(o.frames.first));
        seq.applyKeyedValues();

        if (o.drag) {
            for (const Options::View& v : o.views) host.setWindowView(v.window, v.view);
            host.setLayerSize(input.width(), input.height());
            PrintAngles(host, "Before drag");
            const testhost::GestureResult g = host.drag(o.dragWindow, o.dragFrom, o.dragTo, o.dragSteps);
            if (g.err) return Fail("drag", g.err);
            std::cout << "Drag in the " << (o.dragWindow == PF_Window_COMP ? "composition" : "layer")
                      << " window from (" << o.dragFrom.h << ", " << o.dragFrom.v << ") to (" << o.dragTo.h << ", "
                      << o.dragTo.v << "): " << (g.dragStarted ? "started" : "not started (click off the layer?)")
                      << ", " << g.dragMessages << " drag messages\n";
            PrintAngles(host, "After drag");
        }

        for (long long f = o.frames.first; !o.output.empty() && f <= o.frames.last; ++f) {
            seq.setFrame(static_cast<A_long>(f));
            seq.applyKeyedValues();
            testhost::World output(o.outW ? o.outW : input.width(), o.outH ? o.outH : input.height());
            const auto t0 = std::chrono::steady_clock::now();
            const PF_Err err =
                o.gpu ? testhost::RenderThroughGpuDoor(host, input,
                                                       o.half ? PrPixelFormat_GPU_BGRA_4444_16f
                                                              : PrPixelFormat_GPU_BGRA_4444_32f,
                                                       o.outW, o.outH, output, seq.ticksAtFrame(f))
                      : host.render(input, output);
            const auto t1 = std::chrono::steady_clock::now();
            if (err) return Fail("render", err);
            std::cout << "Frame " << f << ": rendered " << output.width() << "x" << output.height() << " from "
                      << input.width() << "x" << input.height() << " in "
                      << std::chrono::duration<double, std::milli>(t1 - t0).count() << " ms";
            if (o.gpu) std::cout << " through the GPU door (" << (o.half ? "half" : "float") << " frames)\n";
            else std::cout << " (" << host.threads() << " threads)\n";
            const std::string path = equi_host::FramePath(o.output, f, o.framesGiven);
            output.save(path);
            std::cout << "Wrote " << path << "\n";
        }
        if (!o.plot.empty()) {
            const std::string name = host.bundle().path().substr(host.bundle().path().rfind('/') + 1);
            char title[256];
            std::snprintf(title, sizeof(title), "%s: the rotation of the software render, frames %lld to %lld",
                          name.substr(0, name.find('.')).c_str(), o.frames.first, o.frames.last);
            equi_host::DrawRotationPlot(host, equi_host::SampleRotations(host, o.frames.first, o.frames.last),
                                        title, o.plot);
            std::cout << "Wrote " << o.plot << "\n";
        }
        if (PF_Err err = host.globalSetdown()) return Fail("global setdown", err);
    } catch (const std::exception& e) {
        std::cerr << "equi-host: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
