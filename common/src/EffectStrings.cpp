/*
 * Holds the effect's string table and answers the text of a record by its position in the table.
 */
#include "EffectStrings.h"

namespace {
const TableString g_strs[kEffectStringCount] = {
    {0, ""},
    {1, "nivra-spherical-template"},
    {2, "Implementation of a Yaw/Pitch/Role plugin acting on a spherical video"},
    {5, "Yaw"},
    {6, "Pitch"},
    {7, "Roll"},
    {0, ""},
    {0, ""},
};
}  // namespace

// Looks up by array position, never by the id stored in each record.
extern "C" const A_char* GetStringPtr(int position) { return g_strs[position].str; }
