#pragma once
// The host's basic suite: looks other suites up by name and version.

#include "A.h"
#include "HostFunctions.h"

typedef A_long SPErr;
typedef A_long SPBoolean;

enum { kSPNoError = 0 };

struct SPBasicSuite {
    // Hands out the suite record `name` of `version`; non-zero when the host
    // has no such suite.
    SPErr (*AcquireSuite)(const char* name, A_long version, const void** suite);
    // Gives back one acquisition of the suite.
    SPErr (*ReleaseSuite)(const char* name, A_long version);
    SPBoolean (*IsEqual)(const char* token1, const char* token2);
    SPErr (*AllocateBlock)(size_t size, void** block);
    SPErr (*FreeBlock)(void* block);
    SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newblock);
    SPErr (*Undefined)(void);
};

// Whether `basic` can lend suites: hand them out and take them back. A suite
// acquired through a basic suite that cannot release it could never be given
// back, so none is acquired through such a one.
inline bool SPBasicLendsSuites(const SPBasicSuite* basic)
{
    return basic && HostSupplies(basic->AcquireSuite, basic->ReleaseSuite);
}
