#pragma once
// The string table every effect carries. Records are read by position; the
// About text uses positions 1 (effect name) and 2 (description).

#include "A.h"

enum { kEffectStringCount = 8, kEffectStringLength = 256 };

struct TableString {
    A_long id;
    A_char str[kEffectStringLength];
};

extern "C" {
// Text of record `position` (0 to 7); no range check.
const A_char* GetStringPtr(int position);
}

// Positions read by the About text.
enum {
    kStrPosName = 1,
    kStrPosDescription = 2
};
