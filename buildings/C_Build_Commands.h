// The command sets the player buildings offer on the command panel, and their hotkeys.
#pragma once

#include <cstdint>

class CBuilding;
struct TTechTreeItem;

enum TENUMPANELBUTTONKIND
{
    PB_UNIT = 1,       // value: the unit cast, produced from its type-table row
    PB_TECHNOLOGY = 2, // value: the technology id
    PB_COMMAND = 3     // value: the building command (-2 cancel construction, 0 cancel, 13 rally, 18 king)
};

struct TPanelButton
{
    int32_t position; // grid position; -1 the panel's fixed places (cancel, rally, king)
    int32_t kind;     // TENUMPANELBUTTONKIND
    int32_t value;
    uint32_t icon;
    int32_t hint;
    int32_t key; // upper-case letter, or 27 for Escape
};

constexpr int MaxPanelButtons = 32;

// The buttons the building shows now, in registration order (the first matching key wins).
int GetBuildingButtons(CBuilding* building, TPanelButton* out, int max);
// The type-table row that produces the unit cast, or -1.
int FindUnitRow(int unitCast);
// The unit row a building command's fourth field names (row index + 1), or null.
TTechTreeItem* PanelItemRow(int field);
// Runs the building's button for the key (either case); false when none matches.
bool ExecuteBuildingHotkey(CBuilding* building, int key, bool shift);
