#pragma once
// The Premiere Pro suites of the test host, answered from the active host's
// PremiereSequence.

#include <string>

#include "A.h"

namespace testhost {

// The suite table for a name and version, or null when the host has none.
const void* PremiereSuite(const std::string& name, A_long version);

}  // namespace testhost
