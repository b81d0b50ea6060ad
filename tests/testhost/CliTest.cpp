// The equi-host program itself, run as a user runs it: refused options end
// with status 2 and a message, before anything is read or written.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

Outcome EquiHost(const std::vector<std::string>& args)
{
    std::string command = Quoted(EQUI_HOST) + " --bundle " + Quoted(EQUI_REFRAME_AE_BUNDLE);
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

    fs::path dir, input;
    std::string original;
};

TEST_F(EquiHostCli, BadThreadCountsAreRefused)
{
    for (const char* bad : {"-3", "abc", "0", "", "4x", "2.5", "99999999999"}) {
        const Outcome r = EquiHost({"--pattern-size", "64x32", "--output", (dir / "out.png").string(), "--threads", bad});
        EXPECT_EQ(r.status, 2) << bad << ": " << r.output;
        EXPECT_NE(r.output.find("bad --threads: " + std::string(bad)), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir / "out.png")) << bad;
    }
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
            EXPECT_NE(r.output.find(std::string(option) + " names the input file"), std::string::npos) << r.output;
            EXPECT_EQ(Contents(input), original) << option << " " << out;
        }
    }
    // A numbered image sequence whose range includes the input's number.
    const fs::path numbered = dir / "frame_0003.png";
    fs::copy_file(input, numbered);
    const Outcome seq = EquiHost({"--input", numbered.string(), "--output", (dir / "frame_%04d.png").string(),
                                  "--frames", "2-4", "--size", "16x8"});
    EXPECT_EQ(seq.status, 2) << seq.output;
    EXPECT_NE(seq.output.find("--output names the input file"), std::string::npos) << seq.output;
    EXPECT_EQ(Contents(numbered), original);
    EXPECT_FALSE(fs::exists(dir / "frame_0002.png"));

    // Any other file is written.
    const Outcome ok = EquiHost({"--input", input.string(), "--output", (dir / "sub" / "in.png").string()});
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_TRUE(fs::exists(dir / "sub" / "in.png"));
    EXPECT_EQ(Contents(input), original);
}

}  // namespace
