/*
 * Builds the command panel buttons a player building shows now, and runs the button whose hotkey
 * matches a key. Per-cast tables give each unit or technology button a grid position, hotkey and
 * hint. GetBuildingButtons filters the tables by the building's state and its owner's units and
 * technologies, adds cancel and rally commands, and writes into a caller's array capped at max.
 * ExecuteBuildingHotkey rebuilds the same list and turns the first button with the key into one
 * ExecutePanelCommand call, so hotkeys only reach buttons the panel shows.
 */
#include "buildings/C_Build_Commands.h"

#include "buildings/C_Build_Keep.h"
#include "buildings/C_Building.h"
#include "buildings/C_BuildingCommon.h"
#include "engine/C_Config.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"

#include <cctype>

namespace
{
// One table button: grid position, PB_ kind, unit cast or technology id, hotkey letter and hint
// number.
struct TCommandEntry
{
    int position;
    int kind;
    int value;
    char key;
    int hint;
};

// The buttons of one building cast; only the first count entries are read, at most 20.
struct TCommandSet
{
    int cast;
    TCommandEntry entries[20];
    int count;
};

// clang-format off
const TCommandSet CommandSets[] = {
    {BC_CASTLE, {{0, PB_UNIT, 4, 'C', 45}, {1, PB_UNIT, 12, 'M', 52},
                 {4, PB_TECHNOLOGY, 39, 'I', 96}, {4, PB_TECHNOLOGY, 40, 'B', 97}, {4, PB_TECHNOLOGY, 41, 'A', 98},
                 {8, PB_TECHNOLOGY, 42, 'H', 99}, {8, PB_TECHNOLOGY, 43, 'E', 100}, {9, PB_TECHNOLOGY, 45, 'S', 102},
                 {5, PB_TECHNOLOGY, 46, 'O', 103}, {5, PB_TECHNOLOGY, 47, 'N', 104}, {6, PB_TECHNOLOGY, 48, 'F', 105},
                 {7, PB_TECHNOLOGY, 44, 'M', 101}}, 12},
    {BC_BARRACKS, {{0, PB_UNIT, 2, 'W', 42}, {1, PB_UNIT, 3, 'A', 43}, {2, PB_UNIT, 6, 'L', 46},
                   {4, PB_UNIT, 10, 'K', 50}, {5, PB_UNIT, 9, 'O', 49}, {6, PB_UNIT, 13, 'E', 53},
                   {2, PB_TECHNOLOGY, 30, 'H', 87}, {5, PB_TECHNOLOGY, 31, 'C', 88}}, 8},
    {BC_ALCHEMY, {{0, PB_TECHNOLOGY, 53, 'E', 110}, {1, PB_TECHNOLOGY, 56, 'B', 113}, {1, PB_TECHNOLOGY, 59, 'H', 116},
                  {2, PB_TECHNOLOGY, 58, 'F', 115}, {3, PB_TECHNOLOGY, 60, 'L', 117}, {4, PB_TECHNOLOGY, 54, 'P', 111},
                  {4, PB_TECHNOLOGY, 55, 'X', 112}, {5, PB_TECHNOLOGY, 57, 'C', 114}}, 8},
    {BC_BLACKSMITH, {{0, PB_TECHNOLOGY, 11, 'I', 68}, {0, PB_TECHNOLOGY, 12, 'H', 69}, {0, PB_TECHNOLOGY, 13, 'W', 70},
                     {1, PB_TECHNOLOGY, 20, 'G', 77}, {1, PB_TECHNOLOGY, 21, 'P', 78}, {1, PB_TECHNOLOGY, 22, 'D', 79},
                     {2, PB_TECHNOLOGY, 26, 'N', 83}, {2, PB_TECHNOLOGY, 27, 'M', 84}, {2, PB_TECHNOLOGY, 28, 'A', 85},
                     {4, PB_TECHNOLOGY, 14, 'W', 71}, {4, PB_TECHNOLOGY, 15, 'O', 72}, {4, PB_TECHNOLOGY, 16, 'S', 73},
                     {5, PB_TECHNOLOGY, 17, 'L', 74}, {5, PB_TECHNOLOGY, 18, 'C', 75}, {5, PB_TECHNOLOGY, 19, 'T', 76},
                     {6, PB_TECHNOLOGY, 23, 'B', 80}, {6, PB_TECHNOLOGY, 24, 'U', 81}, {6, PB_TECHNOLOGY, 25, 'E', 82},
                     {8, PB_TECHNOLOGY, 29, 'V', 86}}, 19},
    {BC_MONASTERY, {{0, PB_UNIT, 5, 'P', 48}, {4, PB_TECHNOLOGY, 49, 'H', 106}, {8, PB_TECHNOLOGY, 50, 'F', 107},
                    {8, PB_TECHNOLOGY, 51, 'A', 108}}, 4},
    {BC_DOCKS, {{0, PB_UNIT, 7, 'T', 47}, {1, PB_UNIT, 11, 'W', 51}, {4, PB_TECHNOLOGY, 32, 'C', 89},
                {4, PB_TECHNOLOGY, 33, 'A', 90}, {4, PB_TECHNOLOGY, 34, 'O', 91}, {5, PB_TECHNOLOGY, 37, 'N', 94},
                {5, PB_TECHNOLOGY, 38, 'B', 95}, {6, PB_TECHNOLOGY, 35, 'I', 92}, {6, PB_TECHNOLOGY, 36, 'D', 93}}, 9},
    {BC_KEEP, {{0, PB_UNIT, 1, 'L', 41}, {4, PB_TECHNOLOGY, 0, 'H', 57}, {4, PB_TECHNOLOGY, 1, 'H', 58},
               {4, PB_TECHNOLOGY, 2, 'T', 59}, {5, PB_TECHNOLOGY, 3, 'M', 60}, {5, PB_TECHNOLOGY, 4, 'M', 61},
               {6, PB_TECHNOLOGY, 5, 'B', 62}, {6, PB_TECHNOLOGY, 6, 'B', 63}, {6, PB_TECHNOLOGY, 7, 'D', 64},
               {8, PB_TECHNOLOGY, 8, 'S', 65}, {9, PB_TECHNOLOGY, 9, 'I', 66}, {9, PB_TECHNOLOGY, 10, 'F', 67}}, 12},
    {BC_DARKALTAR, {{0, PB_UNIT, 20, 'G', 54}, {1, PB_UNIT, 21, 'D', 55}, {2, PB_UNIT, 22, 'U', 56},
                    {8, PB_TECHNOLOGY, 52, 'A', 109}}, 4},
};
// clang-format on

constexpr int TowerArcherRow = 3;

// A linear scan that returns null for a cast with no table; the tower's single button is built
// separately below.
const TCommandSet* FindSet(int cast)
{
    for (const TCommandSet& set : CommandSets)
        if (set.cast == cast) return &set;
    return nullptr;
}

// Appends to the caller's array and silently drops buttons past max, so count never exceeds max.
struct TButtonList
{
    TPanelButton* out;
    int max;
    int count = 0;
    void Add(int position, int kind, int value, uint32_t icon, int hint, int key)
    {
        if (count < max) out[count++] = TPanelButton{position, kind, value, icon, hint, key};
    }
};

// Counts queued entries of unit cast 8, the cast the tower's archer button produces; empty queue
// slots are skipped.
int QueuedArchers(CBuilding* tower)
{
    int n = 0;
    for (int i = 0; i < tower->queueCount; i++)
        if (tower->queue[i] && tower->queue[i]->unitCast == 8) n++;
    return n;
}
} // namespace

// Scans the type-table rows before FirstBuildingRow; -1 when TechTreeItems is null or no row
// matches.
int FindUnitRow(int unitCast)
{
    for (int i = 0; TechTreeItems && i < FirstBuildingRow; i++)
        if (static_cast<int>(TechTreeItems[i].unitCast) == unitCast) return i;
    return -1;
}

int GetBuildingButtons(CBuilding* building, TPanelButton* out, int max)
{
    TButtonList list{out, max};
    // No buttons for a null building or one whose owner is not a player.
    if (!building || !OwnerIsPlayer(building->owner)) return 0;
    CPlayer& player = Players[building->owner];
    // An unfinished building offers only cancel construction (value -2) on Escape (27).
    if (!building->IsComplete())
    {
        list.Add(-1, PB_COMMAND, -2, 94, 4, 27);
        return list.count;
    }
    const int cast = building->GetBuildingCast();
    const bool researching = building->research != nullptr;
    if (cast == BC_KEEP)
    {
        CBuildingKeep* keep = static_cast<CBuildingKeep*>(building);
        if (keep->king && building->owner == LocalPlayerIndex) list.Add(-1, PB_COMMAND, 18, 43, 34, 'U');
        // Once the stronghold technology has a building set, the keep shows at most the king
        // button, with no cancel or rally.
        if (player.technologies[TC_TRONGHOLD].building) return list.count;
    }
    if (cast == BC_TOWER)
    {
        // Garrisoned plus queued archers must stay under 5: 3 inside and 1 queued still shows the
        // button, 4 and 1 hide it.
        if (!researching && building->GetArcherCount() + QueuedArchers(building) < 5 && TechTreeItems)
            list.Add(0, PB_UNIT, 8, TechTreeItems[TowerArcherRow].icon, 44, 'A');
    }
    else if (const TCommandSet* set = FindSet(cast))
    {
        // Marks grid positions already given to a technology; table positions run 0..9.
        bool taken[16] = {};
        for (int i = 0; i < set->count; i++)
        {
            const TCommandEntry& e = set->entries[i];
            if (e.kind == PB_UNIT)
            {
                const int row = FindUnitRow(e.value);
                // Unit buttons are hidden during research, when no row produces the cast, or when
                // the player cannot use the unit.
                if (researching || row < 0 || !player.IsUnitAvailable(e.value)) continue;
                list.Add(e.position, PB_UNIT, e.value, TechTreeItems[row].icon, e.hint, e.key);
            }
            else
            {
                // Technologies are hidden during research or while anything is queued, and only
                // the first available one per position shows: the keep's technologies 0, 1 and 2
                // all sit at position 4.
                if (researching || building->queueCount > 0 || taken[e.position]) continue;
                // Rain of hell is dropped once researched.
                if (e.value == TC_RAIN_HELL && player.technologies[TC_RAIN_HELL].IsResearched()) continue;
                if (!player.IsTechnologyAvailable(e.value)) continue;
                taken[e.position] = true; // the levels of one line share a position
                // Icon 0 when there is no type table; technology rows start at FirstTechnologyRow.
                const uint32_t icon = TechTreeItems ? TechTreeItems[FirstTechnologyRow + e.value].icon : 0;
                list.Add(e.position, PB_TECHNOLOGY, e.value, icon, e.hint, e.key);
            }
        }
    }
    // Cancel (value 0) shares Escape with cancel construction, but the incomplete case has already
    // returned, so the two never appear together.
    if (researching || building->queueCount > 0) list.Add(-1, PB_COMMAND, 0, 94, 4, 27);
    if (building->CanSetRallyPoint()) list.Add(-1, PB_COMMAND, 13, 106, 6, 'R');
    return list.count;
}

bool ExecuteBuildingHotkey(CBuilding* building, int key, bool shift)
{
    TPanelButton buttons[MaxPanelButtons];
    const int count = GetBuildingButtons(building, buttons, MaxPanelButtons);
    // Only codes below 128 go through toupper; Escape (27) is unchanged by it.
    const int upper = key < 128 ? std::toupper(key) : key;
    for (int i = 0; i < count; i++)
    {
        const TPanelButton& b = buttons[i];
        if (b.key != upper) continue;
        // Unit buttons pass the producing row and honour shift; technologies pass their id; -2 and
        // 0 go in the cancel argument, and any other command value in the last one.
        if (b.kind == PB_UNIT)
        {
            const int row = FindUnitRow(b.value);
            building->ExecutePanelCommand(row >= 0 ? &TechTreeItems[row] : nullptr, -1, -1, 0, shift);
        }
        else if (b.kind == PB_TECHNOLOGY)
            building->ExecutePanelCommand(nullptr, b.value, -1, 0, false);
        else if (b.value == -2 || b.value == 0)
            building->ExecutePanelCommand(nullptr, -1, b.value, 0, false);
        else
            building->ExecutePanelCommand(nullptr, -1, -1, b.value, false);
        // The first button with the key wins: in the castle set, while unit 12's 'M' button shows,
        // technology 44's 'M' cannot be reached by key.
        return true;
    }
    return false;
}
