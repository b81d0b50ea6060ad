#include "testhost/Files.h"

#include <filesystem>
#include <system_error>

namespace testhost {

bool sameFile(const std::string& a, const std::string& b)
{
    // Compares device and inode; a path that does not exist names no file.
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return !ec && same;
}

}  // namespace testhost
