// The editor's list of decoration buildings: a name (a leading '+' starts a group) and the
// decoration subtype, at most 128 entries.
#pragma once

#include <cstdint>

#include "engine/C_Str.h"

struct TDecorBuildEntry
{
    CStr name;
    int32_t subtype = 0; // TENUMDECORBUILDCAST
};

class CDecorBuildList
{
  public:
    static constexpr int MaxEntries = 128;

    void Clear() { count = 0; }
    // False (logged, nothing stored) when the list is full.
    bool Add(const char* name, int subtype);
    // The entries of the theme: the common ones, then the winter or cave ones.
    void Build(int theme);

    TDecorBuildEntry entries[MaxEntries];
    int32_t count = 0;
};
