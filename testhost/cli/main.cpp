// equi-host: renders a frame through an effect bundle, as a host would.
//
//   equi-host --bundle B.so [--input FILE | --card WxH[:LABEL] | --pattern-size WxH] [--output FILE]
//             [--size WxH] [--param NAME=VALUE]... [--threads N] [--save-pattern FILE]
//             [--host ae|premiere]
//             [--view comp|layer:OX,OY,ZOOM]... [--drag comp|layer:X1,Y1:X2,Y2[:STEPS]]
//             [--gpu [--half]]
//             [--keyframe NAME=VALUE@FRAME]... [--frame N | --frames A-B] [--fps RATE]
//             [--plot FILE.png]
//
// The input is one of: the image file --input, a flat labelled card --card
// (for the mapping effect), or the built-in equirectangular test pattern
// (the default, --pattern-size large). --host chooses the application the
// host acts as (After Effects by default). With --gpu the frame is rendered
// through the bundle's GPU-filter door on the OpenCL device, in 32-bit float
// frames (16-bit half float with --half), and --size is the render size the
// host asks for.
//
// Without --output no frame is rendered: the run prints the effect's About
// text and parameters (and makes the --drag, if given) and writes
// --save-pattern and --plot if given.
//
// Time: --fps sets the sequence's frame rate (30 by default), --frame the
// frame rendered (0 by default), --frames a range written as a numbered
// image sequence (see FrameNames). --keyframe keys a parameter at a frame;
// keyframes make the host act as Premiere Pro, whose suites carry them.
// --plot draws the rotation the software render uses over the range.
//
// The run goes: the command line parsed and checked (CommandLine), the
// effect set up and the values only it can judge checked, the frames
// rendered, the files written. Every value, parameter name and file is
// checked before anything is written; a refusal ends with status 2 and a
// message naming the option and its value, an effect or a write that fails
// with status 1. Every file is written whole or not at all.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

#include "CommandLine.h"
#include "FrameNames.h"
#include "RotationPlot.h"
#include "testhost/GpuHost.h"
#include "testhost/Host.h"
#include "testhost/PremiereSequence.h"
#include "testhost/World.h"

namespace {

using equi_host::Options;

// An effect command that answered an error ends the run.
void Require(const char* what, PF_Err err)
{
    if (err) throw std::runtime_error(std::string(what) + " failed with error " + std::to_string(err));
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
// declare, or a value the parameter cannot hold, is refused.
void SetParam(testhost::Host& host, const std::string& option, const std::string& text, const std::string& name,
              double value)
{
    try {
        host.setParam(name, value);
    } catch (const std::exception& e) {
        equi_host::RefuseValue(option, text, e.what());
    }
}

testhost::World LoadInput(const Options& o)
{
    if (!o.input.empty()) return testhost::World::load(o.input);
    if (o.card.width) return testhost::makeLabelledCard(o.card.width, o.card.height, o.cardLabel);
    return testhost::makeTestPattern(o.pattern.width, o.pattern.height);
}

// The host as the command line asks for it, and the effect's start-up:
// About, global setup, its pixel formats and parameters, listed.
void StartEffect(testhost::Host& host, const Options& o)
{
    if (o.threads > 0) {
        host.setThreads(o.threads);
        if (host.threads() < o.threads)
            std::cerr << "equi-host: --threads " << o.threads << " held to " << host.threads()
                      << ", the most this machine can use\n";
    }
    host.setApplication(o.application);
    std::cout << "Host: " << (host.isPremiere() ? "Premiere Pro" : "After Effects") << "\n";
    std::string about;
    Require("About", host.about(&about));
    std::replace(about.begin(), about.end(), '\r', '\n');
    std::cout << about << "\n";
    Require("global setup", host.globalSetup());
    for (A_u_long format : host.supportedPixelFormats()) std::printf("Pixel format declared: 0x%08X\n", format);
    Require("params setup", host.paramsSetup());
    PrintParams(host);
    for (const auto& [text, p] : o.params) {
        SetParam(host, "--param", text, p.name, p.value);
        std::cout << "Set " << p.name << " = " << p.value << "\n";
    }
}

// The sequence's frame rate and keys, and a clip long enough for every
// frame rendered; bad keys, or a plot of a bundle the plot does not know,
// are refused.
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
            equi_host::RefuseValue("--plot", o.plot, e.what());
        }
    }
    seq.setClip(0, std::max<A_long>(seq.clipDuration(), static_cast<A_long>(o.frames.last + 1)));
}

// Every frame of a GPU render, the input and the render size, must be a GPU
// frame that fits in one buffer of the device.
void CheckGpuFrames(const Options& o, const testhost::World& input, PrPixelFormat format)
{
    std::string why = testhost::GpuFrameTooLarge(format, input.width(), input.height());
    if (!why.empty()) throw equi_host::UsageError("the input " + why);
    if (o.outSize.width) {
        why = testhost::GpuFrameTooLarge(format, o.outSize.width, o.outSize.height);
        if (!why.empty())
            equi_host::RefuseValue("--size", std::to_string(o.outSize.width) + "x" + std::to_string(o.outSize.height),
                                   "the render's " + why);
    }
}

// The host at frame `frame`, its keyed parameters set.
void GoToFrame(testhost::Host& host, long long frame)
{
    host.premiere().setFrame(frame);
    host.premiere().applyKeyedValues();
}

void Drag(testhost::Host& host, const Options& o, const testhost::World& input)
{
    for (const equi_host::ViewValue& v : o.views) host.setWindowView(v.window, v.view);
    host.setLayerSize(input.width(), input.height());
    PrintAngles(host, "Before drag");
    const equi_host::DragValue& d = o.dragValue;
    const testhost::GestureResult g = host.drag(d.window, d.from, d.to, d.steps);
    Require("drag", g.err);
    std::cout << "Drag in the " << (d.window == PF_Window_COMP ? "composition" : "layer") << " window from ("
              << d.from.h << ", " << d.from.v << ") to (" << d.to.h << ", " << d.to.v
              << "): " << (g.dragStarted ? "started" : "not started (click off the layer?)") << ", "
              << g.dragMessages << " drag messages\n";
    PrintAngles(host, "After drag");
}

// Renders the frame the host is at, at the render size (the input's when
// --size is not given), and says how it went.
testhost::World RenderFrame(testhost::Host& host, const Options& o, testhost::World& input,
                            PrPixelFormat gpuFormat, long long frame)
{
    testhost::World output(o.outSize.width ? o.outSize.width : input.width(),
                           o.outSize.height ? o.outSize.height : input.height());
    const auto t0 = std::chrono::steady_clock::now();
    Require("render", o.gpu ? testhost::RenderThroughGpuDoor(host, input, gpuFormat, o.outSize.width,
                                                             o.outSize.height, output,
                                                             host.premiere().ticksAtFrame(frame))
                            : host.render(input, output));
    const auto t1 = std::chrono::steady_clock::now();
    std::cout << "Frame " << frame << ": rendered " << output.width() << "x" << output.height() << " from "
              << input.width() << "x" << input.height() << " in "
              << std::chrono::duration<double, std::milli>(t1 - t0).count() << " ms";
    if (o.gpu) std::cout << " through the GPU door (" << (o.half ? "half" : "float") << " frames)\n";
    else std::cout << " (" << host.threads() << " threads)\n";
    return output;
}

// Every frame of the run into its file of --output.
void WriteFrames(testhost::Host& host, const Options& o, testhost::World& input, PrPixelFormat gpuFormat)
{
    const equi_host::FrameNames names(o.output, o.framesGiven);
    for (long long f = o.frames.first; f <= o.frames.last; ++f) {
        GoToFrame(host, f);
        const testhost::World output = RenderFrame(host, o, input, gpuFormat, f);
        const std::string path = names.path(f);
        output.save(path);
        std::cout << "Wrote " << path << "\n";
    }
}

void WritePlot(testhost::Host& host, const Options& o)
{
    const std::string name = host.bundle().path().substr(host.bundle().path().rfind('/') + 1);
    char title[256];
    std::snprintf(title, sizeof(title), "%s: the rotation of the software render, frames %lld to %lld",
                  name.substr(0, name.find('.')).c_str(), o.frames.first, o.frames.last);
    equi_host::DrawRotationPlot(host, equi_host::SampleRotations(host, o.frames.first, o.frames.last), title,
                                o.plot);
    std::cout << "Wrote " << o.plot << "\n";
}

// One run of a checked command line: the effect set up and what only it
// can judge checked, then the files written and the frames rendered.
void Run(const Options& o)
{
    testhost::World input = LoadInput(o);
    testhost::Host host(o.bundle);
    StartEffect(host, o);
    SetUpSequence(host, o);
    const PrPixelFormat gpuFormat = o.half ? PrPixelFormat_GPU_BGRA_4444_16f : PrPixelFormat_GPU_BGRA_4444_32f;
    if (o.gpu) CheckGpuFrames(o, input, gpuFormat);

    // Every value, name and path has been checked: from here on files are written.
    if (!o.savePattern.empty()) input.save(o.savePattern);
    GoToFrame(host, o.frames.first);
    if (o.drag) Drag(host, o, input);
    if (!o.output.empty()) WriteFrames(host, o, input, gpuFormat);
    if (!o.plot.empty()) WritePlot(host, o);
    Require("global setdown", host.globalSetdown());
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const Options o = equi_host::ParseCommandLine(argc, argv);
        if (o.help) {
            equi_host::PrintUsage(std::cerr, true);
            return 2;
        }
        // A file size limit then shows as a write that fails, which is
        // cleaned up and reported, rather than ending the program.
        std::signal(SIGXFSZ, SIG_IGN);
        Run(o);
        return 0;
    } catch (const equi_host::UsageError& e) {
        std::cerr << "equi-host: " << e.what() << "\n";
        equi_host::PrintUsage(std::cerr, false);
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "equi-host: " << e.what() << "\n";
        return 1;
    }
}
