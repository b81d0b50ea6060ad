// The equi-host program itself, run as a user runs it: a refused command
// line ends with status 2 and a message that names the option and its
// value, before anything is written; a write that fails ends with status 1
// and leaves the earlier file as it was.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>

#include "testhost/GpuHost.h"
#include "testhost/World.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;     // exit status, or -1 when the program did not exit normally
    std::string output;  // standard output and error together
};

std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs equi-host (`program`) with `bundle`, in `dir` unless it is empty;
// `shell` comes before it in the same shell (a limit, say, or a command that
// runs it as another user).
Outcome RunHost(const fs::path& dir, const std::string& bundle, const std::vector<std::string>& args,
                const std::string& shell = "", const std::string& program = EQUI_HOST)
{
    std::string command = (dir.empty() ? "" : "cd " + Quoted(dir.string()) + " && ") + shell + " " +
                          Quoted(program) + " --bundle " + Quoted(bundle);
    for (const std::string& a : args) command += " " + Quoted(a);
    command += " 2>&1";
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every entry below `dir`: a hash of a file's bytes, a link's target, or
// what else it is (a directory, a pipe, ...: never opened, which would wait
// on a pipe).
std::map<std::string, std::string> Snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().lexically_relative(dir).string();
        if (e.is_symlink()) entries[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_directory()) entries[name] = "directory";
        else if (e.is_regular_file()) entries[name] = std::to_string(std::hash<std::string>()(Contents(e.path())));
        else entries[name] = "file type " + std::to_string(static_cast<int>(e.status().type()));
    }
    return entries;
}

// The first `fraction` of the bytes of `from`, written to `to`: a file cut
// short.
void WriteCut(const fs::path& from, const fs::path& to, double fraction)
{
    const std::string bytes = Contents(from);
    std::ofstream(to, std::ios::binary) << bytes.substr(0, static_cast<size_t>(bytes.size() * fraction));
}

// A chain of directories below `base`, each made relative to the one before
// (no path the system takes could name the deepest), whose absolute path is
// longer than PATH_MAX. Returns that path.
std::string MakeDeepDirectory(const fs::path& base)
{
    const std::string step(200, 'd');
    std::string path = fs::absolute(base).string();
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    while (fd >= 0 && path.size() <= PATH_MAX + 200) {
        ::mkdirat(fd, step.c_str(), 0755);
        const int next = ::openat(fd, step.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += "/" + step;
    }
    EXPECT_GE(fd, 0) << "the chain of directories could not be made";
    if (fd >= 0) ::close(fd);
    return path;
}

// `a` followed by `b`: a row's arguments after the ones its group shares.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A command line as a failure message shows it.
std::string Line(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& a : args) line += " " + a;
    return line;
}

class EquiHostCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::path(EQUI_TEST_OUTPUT_DIR) / ("cli-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        input = dir / "in.png";
        testhost::makeTestPattern(64, 32).save(input.string());
        original = Contents(input);
    }
    void TearDown() override { fs::remove_all(dir); }

    // In the test's own working directory.
    Outcome EquiHost(const std::vector<std::string>& args) { return RunHost({}, EQUI_REFRAME_AE_BUNDLE, args); }

    fs::path dir, input;
    std::string original;
};

// A table of bad command lines: each is refused (status 2) or fails (1)
// with a message naming the option and its value, and leaves every file of
// the directory as it was: none written, none changed, no temporary file.
TEST_F(EquiHostCli, BadCommandLinesWriteNothing)
{
    // The directory every line runs in, laid anew after a line that changed
    // it (so that one line's fault shows in that line alone).
    bool characterDevice = false, blockDevice = false;
    std::string deep;
    auto lay = [&] {
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        fs::create_directory(dir / "sub");
        testhost::makeTestPattern(64, 32).save(input.string());
        // An earlier output, links to the input, a frame of a sequence that is
        // a link to the input, one that links to another frame, and a link to a
        // file still to be written.
        testhost::makeTestPattern(16, 8).save((dir / "o.png").string());
        fs::create_symlink("in.png", dir / "link.png");
        fs::create_hard_link(input, dir / "hard.png");
        fs::create_symlink("in.png", dir / "seq_0002.png");
        fs::create_symlink("frm_0002.png", dir / "frm_0001.png");
        fs::create_symlink("later.png", dir / "dangling.png");
        testhost::World(32768, 1).save((dir / "wide.png").string());  // wider than a GPU frame
        // Frames of a sequence that reach one file elsewhere: symbolic links to
        // it, hard links of it, and links to one file still to be written.
        testhost::makeTestPattern(16, 8).save((dir / "sub" / "shared.png").string());
        fs::create_symlink("sub/shared.png", dir / "ln_0001.png");
        fs::create_symlink("sub/shared.png", dir / "ln_0002.png");
        testhost::makeTestPattern(16, 8).save((dir / "sub" / "hard.png").string());
        fs::create_hard_link(dir / "sub" / "hard.png", dir / "hl_0001.png");
        fs::create_hard_link(dir / "sub" / "hard.png", dir / "hl_0003.png");
        fs::create_symlink("sub/unwritten.png", dir / "dg_0000.png");
        fs::create_symlink("sub/unwritten.png", dir / "dg_0002.png");
        // Files a write would replace by a regular file: a pipe, a socket, a
        // link to each, a frame that is a pipe, loops of links, and (as root) a
        // character and a block device whose nodes the test makes here, with
        // numbers of no device (the range kept for local use).
        ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0644), 0) << std::strerror(errno);
        ASSERT_EQ(::mknod((dir / "sock.png").c_str(), S_IFSOCK | 0644, 0), 0) << std::strerror(errno);
        fs::create_symlink("fifo.png", dir / "tofifo.png");
        fs::create_symlink("sock.png", dir / "tosock.png");
        ASSERT_EQ(::mkfifo((dir / "pipe_0001.png").c_str(), 0644), 0) << std::strerror(errno);
        fs::create_symlink("l2.png", dir / "l1.png");
        fs::create_symlink("l1.png", dir / "l2.png");
        fs::create_symlink("cyc_0002.png", dir / "cyc_0002.png");
        characterDevice = ::mknod((dir / "chr.png").c_str(), S_IFCHR | 0600, makedev(240, 0)) == 0;
        blockDevice = ::mknod((dir / "blk.png").c_str(), S_IFBLK | 0600, makedev(240, 0)) == 0;
        // An input cut short, and a directory whose path is longer than the
        // system takes.
        testhost::makeTestPattern(64, 32).save((dir / "whole.jpg").string());
        WriteCut(dir / "whole.jpg", dir / "cut.jpg", 0.6);
        fs::remove(dir / "whole.jpg");
        fs::create_directory(dir / "deep");
        deep = MakeDeepDirectory(dir / "deep");
    };
    lay();
    ASSERT_EQ(Contents(input), original);

    const char* const reframe = EQUI_REFRAME_BUNDLE;
    const std::vector<std::string> keyed = {"--input", "in.png", "--keyframe", "Yaw=0@0", "--keyframe", "Yaw=90@3",
                                            "--frames", "0-3"};
    const std::string longName(300, 'a');
    struct Case {
        const char* bundle;
        std::vector<std::string> args;
        int status;
        std::string message;
        std::string shell = "";
    };
    std::vector<Case> all = {
        // Two names of one file, however spelled.
        {reframe, With(keyed, {"--output", "o.png", "--plot", "in.png"}), 2,
         "--input in.png and --plot in.png name one file"},
        {reframe, With(keyed, {"--output", "o.png", "--plot", "o_0002.png"}), 2,
         "--plot o_0002.png and frame 2 of --output o.png (o_0002.png) name one file"},
        {reframe, With(keyed, {"--output", "o.png", "--plot", "link.png"}), 2,
         "--input in.png and --plot link.png name one file"},
        {reframe, With(keyed, {"--save-pattern", "p.png", "--plot", "sub/../p.png"}), 2,
         "--save-pattern p.png and --plot sub/../p.png name one file"},
        {reframe, With(keyed, {"--output", "o_%d.png", "--save-pattern", "./o_3.png"}), 2,
         "--save-pattern ./o_3.png and frame 3 of --output o_%d.png (o_3.png) name one file"},
        {reframe, With(keyed, {"--output", "seq.png"}), 2,
         "--input in.png and frame 2 of --output seq.png (seq_0002.png) name one file"},
        {reframe, With(keyed, {"--output", "frm.png"}), 2,
         "frame 2 of --output frm.png (frm_0002.png) and frame 1 of --output frm.png (frm_0001.png) name one file"},
        {reframe, {"--input", "in.png", "--output", "dangling.png", "--save-pattern", "later.png"}, 2,
         "--save-pattern later.png and --output dangling.png name one file"},
        {reframe, {"--input", "in.png", "--output", "hard.png"}, 2,
         "--input in.png and --output hard.png name one file"},
        {reframe, With(keyed, {"--output", "ln.png"}), 2,
         "frame 1 of --output ln.png (ln_0001.png) and frame 2 of --output ln.png (ln_0002.png) name one file"},
        {reframe, With(keyed, {"--output", "hl.png"}), 2,
         "frame 1 of --output hl.png (hl_0001.png) and frame 3 of --output hl.png (hl_0003.png) name one file"},
        {reframe, With(keyed, {"--output", "dg.png"}), 2,
         "frame 0 of --output dg.png (dg_0000.png) and frame 2 of --output dg.png (dg_0002.png) name one file"},
        // Files that are there and are not regular files, directly or
        // through links, are not replaced.
        {reframe, {"--input", "in.png", "--output", "fifo.png"}, 2,
         "--output fifo.png: is not a regular file (it is a named pipe)"},
        {reframe, {"--input", "in.png", "--output", "tofifo.png"}, 2,
         "--output tofifo.png: is not a regular file (it is a named pipe)"},
        {reframe, With(keyed, {"--output", "pipe.png"}), 2,
         "frame 1 of --output pipe.png (pipe_0001.png): is not a regular file (it is a named pipe)"},
        {reframe, {"--input", "in.png", "--save-pattern", "sock.png", "--output", "out.png"}, 2,
         "--save-pattern sock.png: is not a regular file (it is a socket)"},
        {reframe, With(keyed, {"--output", "o.png", "--plot", "tosock.png"}), 2,
         "--plot tosock.png: is not a regular file (it is a socket)"},
        {reframe, {"--input", "in.png", "--output", "l1.png"}, 2, "--output l1.png: is a loop of symbolic links"},
        {reframe, With(keyed, {"--output", "cyc.png"}), 2,
         "frame 2 of --output cyc.png (cyc_0002.png): is a loop of symbolic links"},
        {reframe, {"--output", deep + "/out.png"}, 2,
         "--output " + deep + "/out.png: the path of its directory (" + std::to_string(deep.size()) +
             " bytes) is longer than the system takes (PATH_MAX " + std::to_string(PATH_MAX) + ")"},
        // An input cut short is not read (the run ends as for any input
        // that cannot be read).
        {reframe, {"--input", "cut.jpg", "--output", "out.png"}, 1, "cannot read image cut.jpg"},
        // Values checked before the pattern is saved or a frame rendered.
        {reframe, {"--param", "Yaw=nan", "--save-pattern", "p.png", "--output", "out.png"}, 2,
         "--param Yaw=nan: Yaw wants a finite number"},
        {reframe, {"--param", "Nope=3", "--save-pattern", "p.png", "--output", "out.png"}, 2,
         "--param Nope=3: unknown parameter: Nope"},
        {reframe, {"--keyframe", "Yaw=40000@2", "--frames", "0-2", "--output", "out.png"}, 2,
         "--keyframe Yaw=40000@2: Yaw = 40000 is outside the 16.16 fixed-point range"},
        {reframe, {"--param", "Yaw=40000", "--output", "out.png"}, 2,
         "--param Yaw=40000: Yaw = 40000 is outside the 16.16 fixed-point range"},
        {reframe, {"--param", "Smooth transition=nan", "--output", "out.png"}, 2,
         "--param Smooth transition=nan: Smooth transition wants a finite number"},
        {reframe, {"--keyframe", "Smooth transition=inf@1", "--output", "out.png"}, 2,
         "--keyframe Smooth transition=inf@1: Smooth transition wants a finite number"},
        {reframe, {"--keyframe", "FOV=-inf@1", "--output", "out.png"}, 2, "--keyframe FOV=-inf@1: FOV wants a finite"},
        // Paths to write checked before anything renders.
        {reframe, {"--output", "nodir/out.png", "--save-pattern", "p.png"}, 2,
         "--output nodir/out.png: there is no directory"},
        {reframe, {"--output", "out.xyz", "--save-pattern", "p.png"}, 2,
         "--output out.xyz: no image format Qt writes has its suffix"},
        {reframe, {"--output", "out.png", "--save-pattern", "p"}, 2,
         "--save-pattern p: no image format Qt writes has its suffix"},
        {reframe, {"--keyframe", "Yaw=0@0", "--frames", "0-2", "--output", "out.png", "--plot", "nodir/p.png"}, 2,
         "--plot nodir/p.png: there is no directory"},
        {reframe, {"--output", "sub"}, 2, "--output sub: is a directory"},
        {reframe, {"--output", longName + ".png"}, 2,
         "--output " + longName + ".png: the file name is too long for the directory"},
        // The last frame's name is the longest: 160 + 1 + 99 + 4 characters.
        {reframe, {"--output", longName.substr(0, 160) + "_%99d.png", "--frames", "0-3"}, 2,
         "frame 3 of --output " + longName.substr(0, 160) + "_%99d.png"},
        {reframe, {"--output", "out_%d/x.png", "--frames", "0-3"}, 2,
         "--output out_%d/x.png: the frame field belongs in the file name"},
        // Frame rates parsed without overflow, with one message.
        {reframe, {"--fps", "999999999999999/999999999999998", "--output", "out.png"}, 2,
         "--fps 999999999999999/999999999999998: the rate gives no whole number of the sequence's ticks per frame"},
        {reframe, {"--fps", "1000000000000000/1", "--output", "out.png"}, 2,
         "--fps 1000000000000000/1: a frame rate is a number of frames per second"},
        // Sizes, frames, keys and counts: the whole text or nothing.
        {reframe, {"--size", "4294967304x8", "--output", "out.png"}, 2, "--size 4294967304x8: a size is WxH"},
        {reframe, {"--size", "3x2junk", "--output", "out.png"}, 2, "--size 3x2junk: a size is WxH"},
        {reframe, {"--pattern-size", "0x4", "--output", "out.png"}, 2, "--pattern-size 0x4: a size is WxH"},
        {reframe, {"--card", "3x2junk:A", "--output", "out.png"}, 2, "--card 3x2junk:A: a size is WxH"},
        {reframe, {"--keyframe", "Yaw=5@+3", "--output", "out.png"}, 2,
         "--keyframe Yaw=5@+3: a frame is a whole number from 0 to 9999999"},
        {reframe, {"--keyframe", "Yaw=5@ 3", "--output", "out.png"}, 2,
         "--keyframe Yaw=5@ 3: a frame is a whole number from 0 to 9999999"},
        {reframe, {"--keyframe", "Yaw=5@2000000000", "--output", "out.png"}, 2,
         "--keyframe Yaw=5@2000000000: a frame is a whole number from 0 to 9999999"},
        {reframe, {"--keyframe", "Yaw=5@3", "--keyframe", "Yaw=6@3", "--output", "out.png"}, 2,
         "--keyframe Yaw=6@3: Yaw is keyed at frame 3 already"},
        {reframe, {"--view", "comp:1,2", "--output", "out.png"}, 2, "--view comp:1,2: wants comp|layer:OX,OY,ZOOM"},
        {reframe, {"--view", "comp:1,2,0", "--output", "out.png"}, 2, "--view comp:1,2,0: the zoom must be above 0"},
        {reframe, {"--view", "comp:1,nan,1", "--output", "out.png"}, 2, "--view comp:1,nan,1: wants a finite number"},
        {reframe, {"--drag", "layer:1,2:3", "--output", "out.png"}, 2, "--drag layer:1,2:3: wants comp|layer:"},
        {reframe, {"--drag", "layer:1,2:3,99999999999", "--output", "out.png"}, 2,
         "--drag layer:1,2:3,99999999999: a point is two whole numbers"},
        {reframe, {"--drag", "layer:1,2:3,4:0", "--output", "out.png"}, 2,
         "--drag layer:1,2:3,4:0: a whole number from 1 to 1000000"},
        // One input; file names not empty; numbers in plain decimal; a
        // decimal rate's digits after the point; GPU frames' sides.
        {reframe, {"--input", "", "--output", "out.png"}, 2, "--input \"\": a file name cannot be empty"},
        {reframe, {"--output", "", "--save-pattern", "p.png"}, 2, "--output \"\": a file name cannot be empty"},
        {reframe, {"--save-pattern", "", "--output", "out.png"}, 2,
         "--save-pattern \"\": a file name cannot be empty"},
        {reframe, {"--keyframe", "Yaw=0@0", "--frames", "0-2", "--output", "out.png", "--plot", ""}, 2,
         "--plot \"\": a file name cannot be empty"},
        {reframe, {"--input", "in.png", "--card", "64x32", "--output", "out.png"}, 2,
         "give --input or --card, not both"},
        {reframe, {"--input", "in.png", "--pattern-size", "64x32", "--output", "out.png"}, 2,
         "--pattern-size sizes the built-in test pattern; it does not go with --input or --card"},
        {reframe, {"--pattern-size", "64x32", "--card", "64x32", "--save-pattern", "p.png"}, 2,
         "--pattern-size sizes the built-in test pattern; it does not go with --input or --card"},
        {reframe, {"--param", "Yaw=0x1e", "--output", "out.png"}, 2, "--param Yaw=0x1e: Yaw wants a finite number"},
        {reframe, {"--keyframe", "Yaw=0x1p4@0", "--output", "out.png"}, 2,
         "--keyframe Yaw=0x1p4@0: Yaw wants a finite number"},
        {reframe, {"--view", "comp:0x10,0,1", "--output", "out.png"}, 2, "--view comp:0x10,0,1: wants a finite number"},
        {reframe, {"--fps", "1000.0001", "--output", "out.png"}, 2,
         "--fps 1000.0001: a decimal frame rate has at most 3 digits after the point; write 10000001/10000"},
        {EQUI_MAPPING_BUNDLE,
         {"--gpu", "--card", "64x32", "--size", "32768x1", "--save-pattern", "p.png", "--output", "out.png"}, 2,
         "--size 32768x1: a GPU frame's side is at most 32767"},
        {EQUI_MAPPING_BUNDLE, {"--gpu", "--pattern-size", "32768x2", "--output", "out.png"}, 2,
         "--pattern-size 32768x2: a GPU frame's side is at most 32767"},
        {EQUI_MAPPING_BUNDLE, {"--gpu", "--input", "wide.png", "--output", "out.png"}, 2,
         "the input frame of 32768x1 has a side above 32767, the most a GPU frame can have"},
        // A write that fails (a file size limit here) leaves the earlier file.
        {reframe, {"--input", "in.png", "--size", "256x128", "--output", "o.png"}, 1,
         "cannot write o.png: File too large", "ulimit -f 1;"},
    };
    // A GPU frame larger than the device holds in one buffer (the largest
    // --gpu takes, on a device that cannot hold it).
    if (!testhost::GpuFrameTooLarge(PrPixelFormat_GPU_BGRA_4444_32f, 32767, 32767).empty())
        all.push_back({EQUI_MAPPING_BUNDLE,
                       {"--gpu", "--card", "64x32", "--size", "32767x32767", "--output", "out.png"}, 2,
                       "--size 32767x32767: the render's frame of 32767x32767 float pixels needs 16384 MiB, more "
                       "than the"});
    if (characterDevice)
        all.push_back({reframe, {"--input", "in.png", "--output", "chr.png"}, 2,
                       "--output chr.png: is not a regular file (it is a character device)"});
    if (blockDevice)
        all.push_back({reframe, {"--input", "in.png", "--output", "blk.png"}, 2,
                       "--output blk.png: is not a regular file (it is a block device)"});
    for (const char* bad : {"-3", "abc", "0", "", "4x", "2.5", "99999999999", "+4", " 4"})
        all.push_back({reframe, {"--output", "out.png", "--threads", bad}, 2,
                       std::string("--threads ") + bad + ": a whole number from 1 to 2147483647"});

    const std::map<std::string, std::string> before = Snapshot(dir);
    for (const Case& c : all) {
        const std::string line = c.shell + Line(c.args);
        const Outcome r = RunHost(dir, c.bundle, c.args, c.shell);
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.output;
        EXPECT_NE(r.output.find("equi-host: " + c.message), std::string::npos) << line << "\n" << r.output;
        const std::map<std::string, std::string> after = Snapshot(dir);
        EXPECT_EQ(after, before) << line;
        if (after != before) lay();
    }
}

// What a user without root's rights meets: files the user may not write
// are refused as a plain write would be (the rename into place would have
// replaced them), and a directory the user may write but not list takes a
// single frame but not a range, whose frames already there could not be
// checked. When the tests run as root (which passes every permission
// check), equi-host runs as nobody (uid and gid 65534) through setpriv, from
// copies of it and the bundle in a scratch folder of the system's temporary
// directory that the user owns: the build tree may be closed to others.
class EquiHostUnprivileged : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = (fs::temp_directory_path() / "equi-host-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr) << std::strerror(errno);
        scratch = name;
        work = scratch / "work";
        fs::create_directories(scratch / "bin");
        fs::copy_file(EQUI_HOST, scratch / "bin" / "equi-host");
        fs::copy_file(EQUI_REFRAME_BUNDLE, scratch / "bin" / fs::path(EQUI_REFRAME_BUNDLE).filename());
        bundle = "../bin/" + fs::path(EQUI_REFRAME_BUNDLE).filename().string();
        // A sanitizer build names its leak suppressions in LSAN_OPTIONS: a
        // copy of them here, which the other user can read.
        std::string environment;
        if (const char* lsan = std::getenv("LSAN_OPTIONS")) {
            std::string options;
            std::stringstream fields(lsan);
            for (std::string field; std::getline(fields, field, ':');) {
                const std::string key = "suppressions=";
                if (field.compare(0, key.size(), key) == 0) {
                    fs::copy_file(field.substr(key.size()), scratch / "bin" / "lsan.supp");
                    field = key + (scratch / "bin" / "lsan.supp").string();
                }
                options += (options.empty() ? "" : ":") + field;
            }
            environment = "LSAN_OPTIONS=" + Quoted(options) + " ";
        }
        Lay();
        if (HasFatalFailure()) return;

        if (::geteuid() == 0) {
            if (std::system("setpriv --version >/dev/null 2>&1") != 0)
                GTEST_SKIP() << "running as root, and setpriv (util-linux) is not there to run equi-host as nobody";
            user = environment + "setpriv --reuid=65534 --regid=65534 --clear-groups";
            const std::string reach = "cd " + Quoted(work.string()) + " && " + user +
                                      " test -x ../bin/equi-host -a -r " + bundle + " -a -w .";
            if (std::system(reach.c_str()) != 0)
                GTEST_SKIP() << "uid 65534 cannot reach the scratch folder " << scratch;
        }
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(work / "locked", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(scratch, ec);
    }

    // The working folder, laid anew: the input, a read-only earlier output,
    // a read-only frame of a sequence, and a directory the user may write but
    // not list, in which a frame's name is a link to the input; all the
    // unprivileged user's when the test runs as root.
    void Lay()
    {
        std::error_code ec;
        fs::permissions(work / "locked", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(work);
        fs::create_directories(work / "locked");
        testhost::makeTestPattern(64, 32).save((work / "in.png").string());
        original = Contents(work / "in.png");
        testhost::makeTestPattern(16, 8).save((work / "ro.png").string());
        testhost::makeTestPattern(16, 8).save((work / "seq_0001.png").string());
        fs::create_symlink("../in.png", work / "locked" / "seq_0001.png");
        const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        fs::permissions(work / "ro.png", readOnly);
        fs::permissions(work / "seq_0001.png", readOnly);
        ::chmod((work / "locked").c_str(), 0333);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(scratch.c_str(), 65534, 65534), 0) << std::strerror(errno);
            ASSERT_EQ(::chown(work.c_str(), 65534, 65534), 0) << std::strerror(errno);
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(work))
                ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0) << e.path() << ": " << std::strerror(errno);
        }
    }

    Outcome Run(const std::vector<std::string>& args) { return RunHost(work, bundle, args, user, "../bin/equi-host"); }
    // Every entry of the working folder, the one that cannot be listed
    // included.
    std::map<std::string, std::string> Look()
    {
        ::chmod((work / "locked").c_str(), 0733);
        std::map<std::string, std::string> entries = Snapshot(work);
        ::chmod((work / "locked").c_str(), 0333);
        return entries;
    }

    fs::path scratch, work;
    std::string bundle;  // the copy's path from the working folder
    std::string user;    // what runs equi-host as the unprivileged user, if the test runs as root
    std::string original;
};

TEST_F(EquiHostUnprivileged, FilesTheUserMayNotWriteOrListAreRefused)
{
    const std::vector<std::string> range = {"--input", "in.png", "--keyframe", "Yaw=0@0", "--keyframe", "Yaw=90@2",
                                            "--frames", "0-2"};
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--input", "in.png", "--output", "ro.png"}, "--output ro.png: the file cannot be written (Permission denied)"},
        {With(range, {"--output", "seq.png"}),
         "frame 1 of --output seq.png (seq_0001.png): the file cannot be written (Permission denied)"},
        {{"--input", "in.png", "--save-pattern", "ro.png", "--output", "out.png"},
         "--save-pattern ro.png: the file cannot be written (Permission denied)"},
        {With(range, {"--output", "out.png", "--plot", "ro.png"}),
         "--plot ro.png: the file cannot be written (Permission denied)"},
        // A range into a directory that cannot be listed: its frame 1 would
        // be written through the link, over the input.
        {With(range, {"--output", "locked/seq.png"}),
         "--output locked/seq.png: its directory cannot be listed (Permission denied), so the frames already there "
         "cannot be checked"},
        // One frame's name is looked at without listing the directory.
        {{"--input", "in.png", "--output", "locked/seq_0001.png"},
         "--input in.png and --output locked/seq_0001.png name one file"},
    };
    const std::map<std::string, std::string> before = Look();
    for (const Case& c : cases) {
        const std::string line = Line(c.args);
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.status, 2) << line << "\n" << r.output;
        EXPECT_NE(r.output.find("equi-host: " + c.message), std::string::npos) << line << "\n" << r.output;
        const std::map<std::string, std::string> after = Look();
        EXPECT_EQ(after, before) << line;
        EXPECT_EQ(Contents(work / "in.png"), original) << line;
        if (after != before) Lay();
    }
    // A single frame into the directory that cannot be listed is written.
    const Outcome one = Run({"--input", "in.png", "--size", "32x16", "--output", "locked/one.png"});
    EXPECT_EQ(one.status, 0) << one.output;
    ::chmod((work / "locked").c_str(), 0733);
    EXPECT_EQ(testhost::World::load((work / "locked" / "one.png").string()).width(), 32);
    EXPECT_EQ(Contents(work / "in.png"), original);
}

// A count beyond what the machine can use renders with the most it can,
// and says so.
TEST_F(EquiHostCli, AHugeThreadCountIsHeldToTheMachine)
{
    const Outcome r = EquiHost({"--pattern-size", "64x32", "--size", "32x16", "--output", (dir / "out.png").string(),
                            "--threads", "100000"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("--threads 100000 held to"), std::string::npos) << r.output;
    EXPECT_EQ(testhost::World::load((dir / "out.png").string()).width(), 32);

    const Outcome one = EquiHost({"--pattern-size", "64x32", "--size", "32x16", "--output",
                              (dir / "one.png").string(), "--threads", "1"});
    EXPECT_EQ(one.status, 0) << one.output;
    EXPECT_NE(one.output.find("(1 threads)"), std::string::npos) << one.output;
}

// The output (or the saved pattern) is the input file, however spelled:
// refused, and the input is left as it was.
TEST_F(EquiHostCli, WritingOverTheInputIsRefused)
{
    fs::create_symlink(input, dir / "link.png");
    fs::create_hard_link(input, dir / "hard.png");
    const fs::path cwdRelative = fs::relative(input, fs::current_path());
    const std::string spellings[] = {input.string(), (dir / "." / "in.png").string(),
                                     (dir / "sub" / ".." / "in.png").string(), cwdRelative.string(),
                                     (dir / "link.png").string(), (dir / "hard.png").string()};
    for (const std::string& out : spellings) {
        for (const char* option : {"--output", "--save-pattern"}) {
            const Outcome r = EquiHost({"--input", input.string(), option, out});
            EXPECT_EQ(r.status, 2) << option << " " << out << ": " << r.output;
            EXPECT_NE(r.output.find("--input " + input.string() + " and " + option + " " + out + " name one file"),
                      std::string::npos)
                << r.output;
            EXPECT_EQ(Contents(input), original) << option << " " << out;
        }
    }
    // A numbered image sequence whose range includes the input's number.
    const fs::path numbered = dir / "frame_0003.png";
    fs::copy_file(input, numbered);
    const Outcome seq = EquiHost({"--input", numbered.string(), "--output", (dir / "frame_%04d.png").string(),
                                  "--frames", "2-4", "--size", "16x8"});
    EXPECT_EQ(seq.status, 2) << seq.output;
    EXPECT_NE(seq.output.find("and frame 3 of --output"), std::string::npos) << seq.output;
    EXPECT_EQ(Contents(numbered), original);
    EXPECT_FALSE(fs::exists(dir / "frame_0002.png"));

    // Any other file is written.
    const Outcome ok = EquiHost({"--input", input.string(), "--output", (dir / "sub" / "in.png").string()});
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_TRUE(fs::exists(dir / "sub" / "in.png"));
    EXPECT_EQ(Contents(input), original);
}

// Writes replace a file in one step, through a link to where it points,
// and a field of any width gives each frame its own file.
TEST_F(EquiHostCli, FilesAreReplacedWholeAndEachFrameHasItsOwn)
{
    testhost::makeTestPattern(16, 8).save((dir / "sub" / "target.png").string());
    fs::create_symlink("sub/target.png", dir / "view.png");
    const Outcome r =
        RunHost(dir, EQUI_REFRAME_AE_BUNDLE, {"--input", "in.png", "--size", "32x16", "--output", "view.png"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::is_symlink(dir / "view.png"));
    EXPECT_EQ(testhost::World::load((dir / "sub" / "target.png").string()).width(), 32);
    // A link to a file still to be written makes it.
    fs::create_symlink("sub/new.png", dir / "ahead.png");
    const Outcome ahead =
        RunHost(dir, EQUI_REFRAME_AE_BUNDLE, {"--input", "in.png", "--size", "32x16", "--output", "ahead.png"});
    EXPECT_EQ(ahead.status, 0) << ahead.output;
    EXPECT_TRUE(fs::is_symlink(dir / "ahead.png"));
    EXPECT_EQ(testhost::World::load((dir / "sub" / "new.png").string()).width(), 32);

    const Outcome wide =
        RunHost(dir, EQUI_REFRAME_AE_BUNDLE,
                {"--input", "in.png", "--size", "8x4", "--output", "o_%99d.png", "--frames", "0-3"});
    EXPECT_EQ(wide.status, 0) << wide.output;
    for (int f = 0; f <= 3; ++f) {
        const fs::path frame = dir / ("o_" + std::string(98, '0') + std::to_string(f) + ".png");
        EXPECT_EQ(testhost::World::load(frame.string()).width(), 8) << frame;
    }
    // Nothing else is left: no temporary file.
    int entries = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 8);  // in.png, sub, view.png, ahead.png and the four frames
}

// At 29.97 frames per second frame × 1001 leaves 32 bits from frame
// 2145339 on: the host then counts the effect's time in 2997/100, and the
// effect still reaches the exact frame, so a key at frame 3000000 shows. At
// 23.976 (2997/125) the current time of frame 9999999 times the ticks per
// frame needs more than 64 bits; FOV reaches equi_reframe through the
// parameter list the host fills from its keys at that time, and shows its
// key as well.
TEST_F(EquiHostCli, LateFramesAtNtscRatesReachTheirKeys)
{
    struct Case {
        const char* bundle;
        const char* fps;
        std::string param, first, last;  // keyed at frames 0 and 3000000
    };
    for (const Case& c : {Case{EQUI_HORIZON_BUNDLE, "29.97", "Yaw", "0", "90"},
                          Case{EQUI_REFRAME_BUNDLE, "23.976", "FOV", "30", "90"}}) {
        auto render = [&](const std::vector<std::string>& args) {
            std::vector<std::string> all = {"--pattern-size", "64x32", "--output", "frame.png"};
            all.insert(all.end(), args.begin(), args.end());
            const Outcome r = RunHost(dir, c.bundle, all);
            EXPECT_EQ(r.status, 0) << r.output;
            return testhost::World::load((dir / "frame.png").string()).toImage();
        };
        auto keyed = [&](const char* frame) {
            return render({"--fps", c.fps, "--keyframe", c.param + "=" + c.first + "@0", "--keyframe",
                           c.param + "=" + c.last + "@3000000", "--frame", frame});
        };
        const QImage atLast = render({"--host", "premiere", "--param", c.param + "=" + c.last});
        const QImage atFirst = render({"--host", "premiere", "--param", c.param + "=" + c.first});
        EXPECT_NE(atLast, atFirst) << c.fps;
        EXPECT_EQ(keyed("3000000"), atLast) << c.fps;
        EXPECT_EQ(keyed("9999999"), atLast) << c.fps;  // held after the last key
        EXPECT_EQ(keyed("0"), atFirst) << c.fps;
    }
}

// Without --output no frame is rendered: the run lists the effect's About
// text and parameters and writes only the files asked for (the saved
// pattern here), as --help says.
TEST_F(EquiHostCli, ARunWithoutOutputListsTheEffectAndRendersNothing)
{
    const Outcome help = RunHost(dir, EQUI_REFRAME_BUNDLE, {"--help"});
    EXPECT_NE(help.output.find("[--output FILE]"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("Without --output no frame is rendered"), std::string::npos) << help.output;

    const std::map<std::string, std::string> before = Snapshot(dir);
    const Outcome r =
        RunHost(dir, EQUI_REFRAME_BUNDLE, {"--pattern-size", "64x32", "--param", "FOV=30", "--save-pattern", "p.png"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Parameters:\n  [1] \"FOV\" id 1, fixed slider, range 0 to 100"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Set FOV = 30"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("rendered"), std::string::npos) << r.output;
    std::map<std::string, std::string> after = Snapshot(dir);
    EXPECT_EQ(after.erase("p.png"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(testhost::World::load((dir / "p.png").string()).width(), 64);
}

// The rotation plot, in this build (the sanitizer run included): a PNG of
// the plot's size with a dot at every key of each angle and none elsewhere.
TEST_F(EquiHostCli, ThePlotIsAPngWithTheKeysMarked)
{
    const Outcome r =
        RunHost(dir, EQUI_REFRAME_BUNDLE,
            {"--pattern-size", "64x32", "--size", "32x16", "--keyframe", "Yaw=0@2", "--keyframe", "Yaw=90@8",
             "--keyframe", "Pitch=20@5", "--frames", "0-10", "--output", "view.png", "--plot", "rotation.png"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Contents(dir / "rotation.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const QImage plot = testhost::World::load((dir / "rotation.png").string()).toImage();
    ASSERT_EQ(plot.size(), QSize(1200, 1000));

    // The plot's layout: three panels of 253 rows, 44 apart from row 96,
    // frames 0 to 10 over columns 90 to 1170.
    auto panelTop = [](int panel) { return 96 + panel * (253 + 44); };
    auto column = [](int frame) { return 90 + frame * 108; };
    // A black pixel (a key's dot) near the column, inside the panel.
    auto dotAt = [&](int frame, int panel) {
        for (int x = column(frame) - 2; x <= column(frame) + 2; ++x)
            for (int y = panelTop(panel) + 2; y < panelTop(panel) + 251; ++y) {
                const QRgb c = plot.pixel(x, y);
                if (qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60) return true;
            }
        return false;
    };
    EXPECT_TRUE(dotAt(2, 0));   // Yaw's keys
    EXPECT_TRUE(dotAt(8, 0));
    EXPECT_TRUE(dotAt(5, 1));   // Pitch's key
    EXPECT_FALSE(dotAt(5, 0));  // no key of Yaw there
    EXPECT_FALSE(dotAt(2, 1));
    for (int frame : {2, 5, 8}) EXPECT_FALSE(dotAt(frame, 2)) << frame;  // Roll has none
}

}  // namespace
