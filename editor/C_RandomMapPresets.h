// Random map preset files: the theme presets (ground textures, weather, trees) and the name presets.
#pragma once

#include "engine/C_Str.h"
#include "engine/T_Array.h"

#include <cstdint>

constexpr int MaxTreeCasts = 5;

// TENUMTREECAST as the preset files name it.
enum
{
    TREECAST_NONE = 0,
    TREECAST_PINE,
    TREECAST_PINE_WINTER,
    TREECAST_OAK,
    TREECAST_OAK_WINTER,
    TREECAST_PALM,
    TREECAST_DEAD,
    TREECAST_PLANE,
    TREECAST_SWAMP
};

struct TTexturePreset
{
    CStr name;
    int32_t textureId = -1;
    int32_t coast[2] = {-1, -1}; // (-1, -1): NONE, never matches
    int32_t pitch[2] = {-1, -1};
    int32_t weather[2] = {-1, -1};
    int32_t treeCasts[MaxTreeCasts] = {};
    int32_t treeCastCount = 0;
    int32_t treeAmount = 0;
    int32_t neighbourFirst = -1; // into the shared neighbour list
    int32_t neighbourLast = -1;
};

struct TPresetGroup
{
    int32_t first;
    int32_t last;
};

struct TThemePreset
{
    TThemePreset() : presets(16, 16), groups(4, 4), neighbourIds(16, 16) {}
    void Clear();
    // Reads a theme preset file; false (the reason logged) on an error, with what was read kept.
    bool Load(const char* fileName);

    CStr generalName;
    int32_t weatherKind = 0; // 0 none, 1 rain, 2 snow
    T_Array<TTexturePreset> presets;
    T_Array<TPresetGroup> groups;
    CStrList neighbourNames;
    T_Array<int32_t> neighbourIds;
    int32_t largestCoast = -1;
};

struct TNamePresets
{
    void Clear();
    bool Load(const char* fileName);
    // One generated name; "Unknown" (and a log line) without names.
    CStr MakePlayerName() const;

    CStrList prefixes; // each ends in '#' (COUNT) or '*' (POSTFIX)
    CStrList postfixes;
    CStrList counts;
    CStrList names;
};
