#pragma once

// Internal to the library (and its tests): the extension-list split of
// cl::Device::extensions().

#include <string>

#include <QStringList>

namespace cl {
namespace detail {

// Splits at tabs and spaces, a run of them counting as one separator; a
// separator at either end yields an empty item there, and an empty string
// one empty item.
QStringList splitExtensions(const std::string& extensions);

} // namespace detail
} // namespace cl
