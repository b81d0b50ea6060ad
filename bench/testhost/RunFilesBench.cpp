// Cost of checking the files of one run before anything renders (the
// input, every frame's file of a numbered sequence, the saved pattern and
// the plot) against the number of frames: it must not grow with the range.
// Two directories: an empty one, and one that holds the input and 100
// frames of an earlier run.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "RunFiles.h"

namespace {

namespace fs = std::filesystem;

fs::path Directory(int earlierFrames)
{
    const fs::path dir = fs::temp_directory_path() /
                         ("equi-runfiles-bench-" + std::to_string(getpid()) + "-" + std::to_string(earlierFrames));
    fs::create_directories(dir);
    std::ofstream(dir / "in.png") << "input";
    for (int f = 0; f < earlierFrames; ++f) {
        char name[32];
        std::snprintf(name, sizeof(name), "o_%07d.png", f);
        std::ofstream(dir / name) << "frame";
    }
    return dir;
}

void CheckRunFiles(benchmark::State& state, int earlierFrames)
{
    const fs::path dir = Directory(earlierFrames);
    equi_host::RunFiles files;
    files.input = (dir / "in.png").string();
    files.output = (dir / "o_%07d.png").string();
    files.numbered = true;
    files.first = 0;
    files.last = state.range(0) - 1;
    files.savePattern = (dir / "pattern.png").string();
    files.plot = (dir / "rotation.png").string();
    for (auto _ : state) equi_host::CheckRunFiles(files);
    state.counters["frames"] = double(state.range(0));
    fs::remove_all(dir);
}

void BM_CheckRunFilesEmptyDirectory(benchmark::State& state) { CheckRunFiles(state, 0); }
void BM_CheckRunFilesEarlierFrames(benchmark::State& state) { CheckRunFiles(state, 100); }

BENCHMARK(BM_CheckRunFilesEmptyDirectory)
    ->Arg(1)->Arg(1000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckRunFilesEarlierFrames)
    ->Arg(1)->Arg(1000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

}  // namespace
