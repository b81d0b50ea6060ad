// Writing an image whole or not at all: a signal that ends the program
// during a write leaves no temporary file behind and the earlier file as it
// was.

#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QImage>

#include "testhost/Files.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary files of writes left in `dir`.
std::vector<std::string> Temporaries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".equi-host-", 0) == 0) names.push_back(name);
    }
    return names;
}

QImage Flat(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The signal the hook raises once the temporary file is written.
int g_signal = 0;
void RaiseSignal(const std::string&) { std::raise(g_signal); }

void Handler(int) {}

// With SIGHUP ignored and a handler of its own on SIGTERM, writes `target`
// while SIGHUP comes; ends with status 0 when both are as they were after.
void WriteWithSighupIgnored(const std::string& target)
{
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGTERM, Handler);
    testhost::setBeforeRenameHook(RaiseSignal);
    testhost::saveImageAtomically(Flat(32, 16, qRgb(200, 100, 50)), target);
    struct sigaction hup;
    struct sigaction term;
    sigaction(SIGHUP, nullptr, &hup);
    sigaction(SIGTERM, nullptr, &term);
    std::exit(hup.sa_handler == SIG_IGN && term.sa_handler == Handler ? 0 : 3);
}

// Each signal comes between the writing of the temporary file and its
// rename, in a child process (a death test) that it ends. The folder is
// named without the process id: gtest's "threadsafe" death tests run this
// test again from its start in the child, which must write in the same
// folder.
TEST(SaveImageAtomically, ASignalDuringAWriteLeavesNoTemporaryFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = fs::path(EQUI_TEST_OUTPUT_DIR) / "signal-during-write";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string target = (dir / "frame.png").string();
    testhost::saveImageAtomically(Flat(16, 8, qRgb(10, 20, 30)), target);
    const std::string earlier = Contents(target);

    struct Case {
        int signal;
        const char* name;
    };
    for (const Case& c : {Case{SIGINT, "SIGINT"}, Case{SIGTERM, "SIGTERM"}, Case{SIGHUP, "SIGHUP"}}) {
        g_signal = c.signal;
        EXPECT_EXIT(
            {
                testhost::setBeforeRenameHook(RaiseSignal);
                testhost::saveImageAtomically(Flat(32, 16, qRgb(200, 100, 50)), target);
            },
            ::testing::KilledBySignal(c.signal), "")
            << c.name;
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>()) << c.name;
        EXPECT_EQ(Contents(target), earlier) << c.name;
    }

    // A signal the program ignores (nohup's SIGHUP) stays ignored: the write
    // goes on to the end. The handlers there before are back afterwards.
    g_signal = SIGHUP;
    EXPECT_EXIT(WriteWithSighupIgnored(target), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>());
    EXPECT_EQ(QImage(QString::fromStdString(target)).size(), QSize(32, 16));
    fs::remove_all(dir);
}

}  // namespace
