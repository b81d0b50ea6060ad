#pragma once
// File helpers of the test host's command line.

#include <string>

namespace testhost {

// True when both paths name one existing file, however they are spelled
// (relative or absolute, through "..", symbolic or hard links).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace testhost
