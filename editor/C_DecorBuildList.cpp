/*
 * Builds the editor's list of decorations to choose from for a map theme. The common entries are
 * always added; winter maps add the snowmen, subtypes 2 to 5, and cave maps add the cave walls,
 * subtypes 41 to 69. Add stops at MaxEntries, logging the overflow and dropping the entry.
 */
#include "editor/C_DecorBuildList.h"

#include "engine/C_Log.h"
#include "world/C_GameMap.h"

namespace
{
struct TNamed
{
    const char* name;
    int subtype;
};

// 43 entries in all; their subtypes are not in order, since the torches 76 to 79 and the graves 27
// to 30 are placed beside their groups.
const TNamed CommonEntries[] = {
    {"+Mill", 1},           {"+Branch-1", 6},       {"  Branch-2", 7},         {"  Branch-3", 8},
    {"+Table-1", 9},        {"  Table-2", 10},      {"+Ruins-1", 11},          {"  Ruins-2", 12},
    {"  Ruins-3", 13},      {"  Ruins-4", 14},      {"+Rocks-1", 15},          {"  Rocks-2", 16},
    {"  Rocks-3", 17},      {"  Rocks-4", 18},      {"+Statue-warrior", 19},   {"  Statue-cavalry", 20},
    {"  Statue-knight", 21}, {"+Trap-warning-1", 22}, {"  Trap-warning-2", 23}, {"+Chest-1", 31},
    {"+Torch-1", 32},       {"  Torch-2", 33},      {"  Torch-3", 34},         {"  Torch-4", 35},
    {"  Torch-5", 36},      {"+Torch-6-u", 76},     {"  Torch-6-d", 77},       {"  Torch-6-l", 78},
    {"  Torch-6-r", 79},    {"+Gate-1", 37},        {"  Gate-2", 38},          {"+Cave-1", 39},
    {"  Cave-2", 40},       {"+Grave-1", 27},       {"  Grave-2", 28},         {"  Grave-3", 29},
    {"  Grave-4", 30},      {"+Fountain-1", 70},    {"+Lever", 71},            {"+Column-1", 72},
    {"  Column-2", 73},     {"+Ally-x", 74},        {"  Ally-y", 75},
};

const TNamed WinterEntries[] = {{"+Snowman-1", 2}, {"  Snowman-2", 3}, {"  Snowman-3", 4}, {"  Snowman-4", 5}};

const char* const CaveNames[] = {
    "+CaveWall-1-u",   "  CaveWall-1-d",   "  CaveWall-1-l",   "  CaveWall-1-r",   "+CaveWall-2-u",
    "  CaveWall-2-d",  "  CaveWall-2-l",   "  CaveWall-2-r",   "+CaveWall-1-ul",   "  CaveWall-1-ur",
    "  CaveWall-1-dl", "  CaveWall-1-dr",  "+CaveWall-2-ul",   "  CaveWall-2-ur",  "  CaveWall-2-dl",
    "  CaveWall-2-dr", "+CaveWall-1-u-1",  "  CaveWall-1-d-1", "  CaveWall-1-l-1", "  CaveWall-1-r-1",
    "+CaveWall-1-u-2", "  CaveWall-1-d-2", "  CaveWall-1-l-2", "  CaveWall-1-r-2", "+CaveColumn-1",
    "  CaveColumn-2",  "  CaveColumn-3",   "+CaveCone-1",      "  CaveCone-2",
};
// Keeps the array length equal to the 29 that Build loops over, so the last name gets subtype 41 +
// 28 = 69.
static_assert(sizeof(CaveNames) / sizeof(CaveNames[0]) == 29, "cave walls 41..69");
} // namespace

bool CDecorBuildList::Add(const char* name, int subtype)
{
    // A full list refuses the entry and returns false, so any later entries are dropped as well.
    if (count >= MaxEntries)
    {
        TheLog.Write("#DEBUG: Decoration building overflow");
        LogAssert(nullptr, __LINE__, "C_DecorBuildList");
        return false;
    }
    entries[count].name = name;
    entries[count].subtype = subtype;
    ++count;
    return true;
}

void CDecorBuildList::Build(int theme)
{
    // Clearing first makes a rebuild for a new theme replace the list instead of adding to it.
    Clear();
    for (const TNamed& e : CommonEntries)
        Add(e.name, e.subtype);
    // The winter and cave additions are separate tests, so a theme gets at most one of them; with
    // both added the list holds 43 + 4 + 29 = 76 entries only in a theme that matched both, which
    // no single value can.
    if (theme == MAPTHEME_WINTER)
        for (const TNamed& e : WinterEntries)
            Add(e.name, e.subtype);
    if (theme == MAPTHEME_CAVE)
        for (int i = 0; i < 29; ++i)
            Add(CaveNames[i], 41 + i);
}
