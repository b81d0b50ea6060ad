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
// image sequence (see FrameNames). --keyframe keys a parameter at a frame;
// keyframes make the host act as Premiere Pro, whose suites carry them.
// --plot draws the rotation the software render uses over the range.
//
// Every value, parameter name and file is checked before anything is
// written (RunFiles, and the effect's parameters once it has declared
// them); a refusal ends with status 2 and a message naming the option and
// its value. Every file is written whole or not at all.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "RotationPlot.h"
#include "RunFiles.h"
#include "SequenceOptions.h"
#include "testhost/GpuHost.h"
#include "testhost/Host.h"
#include "testhost/PremiereSequence.h"
#include "testhost/World.h"

namespace {

struct Options {
    std::string bundle, input, output, savePattern;
    std::string cardLabel;
    equi_host::Size card;
    A_long application = testhost::kApplAfterEffects;
    bool hostGiven = false;
    equi_host::Size pattern{2048, 1024};
    equi_host::Size outSize{0, 0};
    int threads = 0;
    // Each value with the option's text, which its messages name.
    std::vector<std::pair<std::string, equi_host::ParamValue>> params;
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
    std::vector<std::pair<std::string, equi_host::KeyframeSpec>> keyframes;
    equi_host::FrameRange frames;
    bool frameGiven = false, framesGiven = false, fpsGiven = false;
    equi_host::FrameRate fps;
    std::string plot;
};

[[noreturn]] void Usage(const std::string& msg)
{
    if (!msg.empty()) std::cerr << "equi-host: " << msg << "\n";
    std::cerr << "usage: equi-host --bundle B.so [--input FILE | --pattern-size WxH] --output FILE\n"
                 "                 [--size WxH] [--param NAME=VALUE]... [--threads N] [--save-pattern FILE]\n"
                 "                 [--card WxH[:LABEL]] [--host ae|premiere]\n"
                 "                 [--view comp|layer:OX,OY,ZOOM]... [--drag comp|layer:X1,Y1:X2,Y2[:STEPS]]\n"
                 "                 [--gpu [--half]]\n"
                 "                 [--keyframe NAME=VALUE@FRAME]... [--frame N | --frames A-B] [--fps RATE]\n"
                 "                 [--plot FILE.png]\n";
    std::exit(2);
}

// A value refused: the message names the option and its text.
[[noreturn]] void Refuse(const std::string& option, const std::string& text, const std::string& why)
{
    Usage(option + " " + text + ": " + why);
}

// The value of an option, parsed; a bad one ends the program with its message.
template <typename Parse>
auto Checked(const std::string& option, const std::string& text, Parse parse)
{
    try {
        return parse(text);
    } catch (const std::invalid_argument& e) {
        Refuse(option, text, e.what());
    }
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

// "comp:REST" or "layer:REST": the window, and REST.
PF_WindowType ParseWindow(const std::string& text, std::string& rest)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("wants comp: or layer: first");
    rest = text.substr(colon + 1);
    const std::string window = text.substr(0, colon);
    if (window == "comp") return PF_Window_COMP;
    if (window == "layer") return PF_Window_LAYER;
    throw std::invalid_argument("unknown window " + window + " (comp or layer)");
}

// comp|layer:OX,OY,ZOOM, the zoom above 0.
Options::View ParseView(const std::string& text)
{
    Options::View v;
    std::string rest;
    v.window = ParseWindow(text, rest);
    const std::vector<std::string> numbers = Split(rest, ',');
    if (numbers.size() != 3) throw std::invalid_argument("wants comp|layer:OX,OY,ZOOM");
    v.view.originX = equi_host::ParseNumber(numbers[0]);
    v.view.originY = equi_host::ParseNumber(numbers[1]);
    v.view.zoom = equi_host::ParseNumber(numbers[2]);
    if (!(v.view.zoom > 0)) throw std::invalid_argument("the zoom must be above 0");
    return v;
}

// A window coordinate: a whole number of pixels, not far beyond any window.
A_long ParseCoordinate(const std::string& text)
{
    const double v = equi_host::ParseNumber(text);
    if (v != std::floor(v) || std::fabs(v) > 1e6)
        throw std::invalid_argument("a point is two whole numbers of pixels from -1000000 to 1000000");
    return static_cast<A_long>(v);
}

// comp|layer:X1,Y1:X2,Y2[:STEPS] into the options.
void ParseDrag(const std::string& text, Options& o)
{
    std::string rest;
    o.dragWindow = ParseWindow(text, rest);
    const std::vector<std::string> parts = Split(rest, ':');
    if (parts.size() < 2 || parts.size() > 3) throw std::invalid_argument("wants comp|layer:X1,Y1:X2,Y2[:STEPS]");
    PF_Point* points[2] = {&o.dragFrom, &o.dragTo};
    for (int k = 0; k < 2; ++k) {
        const std::vector<std::string> xy = Split(parts[k], ',');
        if (xy.size() != 2) throw std::invalid_argument("wants comp|layer:X1,Y1:X2,Y2[:STEPS]");
        points[k]->h = ParseCoordinate(xy[0]);
        points[k]->v = ParseCoordinate(xy[1]);
    }
    if (parts.size() == 3) o.dragSteps = static_cast<int>(equi_host::ParseWholeNumber(parts[2], 1, 1000000));
    o.drag = true;
}

Options Parse(int argc, char** argv)
{
    Options o;
    std::set<std::pair<std::string, long long>> keyed;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) Usage("missing value for " + a);
            return argv[++i];
        };
        if (a == "--bundle") o.bundle = next();
        else if (a == "--input") o.input = next();
        else if (a == "--output") o.output = next();
        else if (a == "--save-pattern") o.savePattern = next();
        else if (a == "--pattern-size") o.pattern = Checked(a, next(), equi_host::ParseSize);
        else if (a == "--size") o.outSize = Checked(a, next(), equi_host::ParseSize);
        else if (a == "--threads")
            o.threads = static_cast<int>(Checked(a, next(), [](const std::string& t) {
                return equi_host::ParseWholeNumber(t, 1, std::numeric_limits<int>::max());
            }));
        else if (a == "--host") {
            const std::string h = next();
            o.hostGiven = true;
            if (h == "ae") o.application = testhost::kApplAfterEffects;
            else if (h == "premiere") o.application = testhost::kApplPremierePro;
            else Refuse(a, h, "the host is ae or premiere");
        } else if (a == "--card") {
            const std::string v = next();
            const size_t colon = v.find(':');
            o.card = Checked(a, v, [&](const std::string&) { return equi_host::ParseSize(v.substr(0, colon)); });
            o.cardLabel = colon == std::string::npos ? "TITLE" : v.substr(colon + 1);
        } else if (a == "--param") {
            const std::string v = next();
            o.params.emplace_back(v, Checked(a, v, equi_host::ParseParamValue));
        } else if (a == "--view") o.views.push_back(Checked(a, next(), ParseView));
        else if (a == "--drag") {
            const std::string v = next();
            Checked(a, v, [&](const std::string& t) { ParseDrag(t, o); return 0; });
        } else if (a == "--gpu") o.gpu = true;
        else if (a == "--half") o.half = true;
        else if (a == "--keyframe") {
            const std::string v = next();
            const equi_host::KeyframeSpec key = Checked(a, v, equi_host::ParseKeyframe);
            // A second key at a frame would silently replace the first.
            if (!keyed.emplace(key.name, key.frame).second)
                Refuse(a, v, key.name + " is keyed at frame " + std::to_string(key.frame) + " already");
            o.keyframes.emplace_back(v, key);
        } else if (a == "--frame") {
            const long long f = Checked(a, next(), equi_host::ParseFrame);
            o.frames = {f, f};
            o.frameGiven = true;
        } else if (a == "--frames") {
            o.frames = Checked(a, next(), equi_host::ParseFrameRange);
            o.framesGiven = true;
        } else if (a == "--fps") {
            o.fps = Checked(a, next(), equi_host::ParseFrameRate);
            o.fpsGiven = true;
        } else if (a == "--plot") o.plot = next();
        else if (a == "--help" || a == "-h") Usage("");
        else Usage("unknown option " + a);
    }
    if (o.bundle.empty()) Usage("--bundle is required");
    if (o.half && !o.gpu) Usage("--half needs --gpu");
    if (o.frameGiven && o.framesGiven) Usage("give --frame or --frames, not both");
    if (!o.keyframes.empty()) {
        // Keyframes reach an effect only through the Premiere Pro suites.
        if (o.hostGiven && o.application != testhost::kApplPremierePro)
            Usage("--keyframe needs the Premiere Pro host (--host premiere, or no --host)");
        o.application = testhost::kApplPremierePro;
    }
    if (!o.plot.empty() && (!o.framesGiven || o.frames.last == o.frames.first))
        Usage("--plot needs a range of frames (--frames A-B)");
    if (!o.plot.empty() && o.gpu) Usage("--plot shows the software render's rotation; it does not go with --gpu");
    // No file may be written over another the run reads or writes, and
    // every file must be writable, before anything is.
    try {
        equi_host::CheckRunFiles(equi_host::RunFiles{o.input, o.output, o.framesGiven, o.frames.first,
                                                     o.frames.last, o.savePattern, o.plot});
    } catch (const std::invalid_argument& e) {
        Usage(e.what());
    }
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

// Sets a parameter from the command line; a name the effect did not
// declare, or a value the parameter cannot hold, ends the program with its
// message.
void SetParam(testhost::Host& host, const std::string& option, const std::string& text, const std::string& name,
              double value)
{
    try {
        host.setParam(name, value);
    } catch (const std::exception& e) {
        Refuse(option, text, e.what());
    }
}

// The sequence's frame rate and keys, and a clip long enough for every
// frame rendered; bad keys, or a plot of a bundle the plot does not know,
// end the program with their message.
void SetUpSequence(testhost::Host& host, const Options& o)
{
    testhost::PremiereSequence& seq = host.premiere();
    if (o.fpsGiven) seq.setFrameRate(o.fps.timeScale, o.fps.timeStep, o.fps.ticksPerFrame);
    for (const auto& [text, key] : o.keyframes) {
        // Each key's value must fit the parameter; the values between keys
        // lie between theirs. The keyed values replace this one at every frame.
        SetParam(host, "--keyframe", text, key.name, key.value);
        seq.setKeyframeAtFrame(key.name, key.frame, key.value);
        std::cout << "Keyframe " << text << "\n";
    }
    if (!o.plot.empty()) {
        try {
            equi_host::SoftwareRoadOf(host);  // a bundle the plot knows
        } catch (const std::invalid_argument& e) {
            Refuse("--plot", o.plot, e.what());
        }
    }
    seq.setClip(0, std::max<A_long>(seq.clipDuration(), static_cast<A_long>(o.frames.last + 1)));
}

// Every frame of a GPU render, the input and the render size, must fit in
// one buffer of the device.
void CheckGpuFrames(const Options& o, const testhost::World& input, PrPixelFormat format)
{
    std::string why = testhost::GpuFrameTooLarge(format, input.width(), input.height());
    if (!why.empty()) Usage("the input " + why);
    if (o.outSize.width) {
        why = testhost::GpuFrameTooLarge(format, o.outSize.width, o.outSize.height);
        if (!why.empty())
            Refuse("--size", std::to_string(o.outSize.width) + "x" + std::to_string(o.outSize.height),
                   "the render's " + why);
    }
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
    // A file size limit then shows as a write that fails, which is cleaned
    // up and reported, rather than ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        testhost::World input = !o.input.empty() ? testhost::World::load(o.input)
                                : o.card.width   ? testhost::makeLabelledCard(o.card.width, o.card.height, o.cardLabel)
                                                 : testhost::makeTestPattern(o.pattern.width, o.pattern.height);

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
        for (const auto& [text, p] : o.params) {
            SetParam(host, "--param", text, p.name, p.value);
            std::cout << "Set " << p.name << " = " << p.value << "\n";
        }
        SetUpSequence(host, o);
        const PrPixelFormat gpuFormat = o.half ? PrPixelFormat_GPU_BGRA_4444_16f : PrPixelFormat_GPU_BGRA_4444_32f;
        if (o.gpu) CheckGpuFrames(o, input, gpuFormat);

        // Every value, name and path has been checked: from here on files are written.
        if (!o.savePattern.empty()) input.save(o.savePattern);
        testhost::PremiereSequence& seq = host.premiere();
        seq.setFrame(o.frames.first);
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

        const equi_host::FrameNames names(o.output.empty() ? "-" : o.output, o.framesGiven);
        for (long long f = o.frames.first; !o.output.empty() && f <= o.frames.last; ++f) {
            seq.setFrame(f);
            seq.applyKeyedValues();
            testhost::World output(o.outSize.width ? o.outSize.width : input.width(),
                                   o.outSize.height ? o.outSize.height : input.height());
            const auto t0 = std::chrono::steady_clock::now();
            const PF_Err err = o.gpu ? testhost::RenderThroughGpuDoor(host, input, gpuFormat, o.outSize.width,
                                                                      o.outSize.height, output, seq.ticksAtFrame(f))
                                     : host.render(input, output);
            const auto t1 = std::chrono::steady_clock::now();
            if (err) return Fail("render", err);
            std::cout << "Frame " << f << ": rendered " << output.width() << "x" << output.height() << " from "
                      << input.width() << "x" << input.height() << " in "
                      << std::chrono::duration<double, std::milli>(t1 - t0).count() << " ms";
            if (o.gpu) std::cout << " through the GPU door (" << (o.half ? "half" : "float") << " frames)\n";
            else std::cout << " (" << host.threads() << " threads)\n";
            const std::string path = names.path(f);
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
