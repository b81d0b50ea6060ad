#pragma once
// The files one run of equi-host reads and writes, checked before anything
// is rendered or written.

#include <string>

namespace equi_host {

struct RunFiles {
    std::string input;        // --input, read
    std::string output;       // --output: one file a frame (FrameNames)
    bool numbered = false;    // --frames: a numbered image sequence
    long long first = 0, last = 0;
    std::string savePattern;  // --save-pattern
    std::string plot;         // --plot
};

// Throws std::invalid_argument, naming the options and their text, when
// - two of the input, the file of any frame, the saved pattern and the plot
//   are one file, however spelled (relative or absolute, through "..",
//   symbolic or hard links, a link to a file still to be written);
// - a file to be written has no directory, one the program cannot write
//   into, a directory path longer than PATH_MAX, or a name longer than the
//   directory takes;
// - a file to be written is already there and is not a regular file the
//   user may write: a directory, a named pipe, a socket, a device (after
//   following links), a loop of symbolic links, or a file a plain write
//   would be refused;
// - the output or the saved pattern has the suffix of no image format Qt
//   writes (the plot is always written as PNG);
// - the frames of a range go to a directory that cannot be listed (a frame
//   already there could not be checked). A single frame's name is looked at
//   directly, so it may go to a directory the user may write but not read.
// The cost does not grow with the number of frames: the output's directory
// is read once, and only its entries that are the name of a frame of the
// range are looked at.
void CheckRunFiles(const RunFiles& files);

}  // namespace equi_host
