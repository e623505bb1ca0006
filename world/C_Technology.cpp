/*
 * Tracks each player's research and the rules between technologies. A static prerequisite table
 * feeds CTechnologyTree, and the player's enable, grant and collect methods walk it recursively.
 * IsTechnologyAvailable separately checks per-cast building counts and completed prerequisites,
 * with a hand-written case for each technology. CTechnology holds one player's progress on one
 * technology, which UpdateResearch advances to 100, and is saved as an enabled flag, the progress
 * and the researching building's id. ApplyTechnologyEffect passes a researched id to the computer
 * AI, applies upgrades to existing units and calls the script last.
 */
#include "world/C_Technology.h"

#include "buildings/C_Build_Tower.h"
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "world/C_GameMap.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "world/C_TechTree.h"

#include <initializer_list>

uint32_t TechnologyChanges = 0;
CTechnologyTree TechnologyTree;

namespace
{
struct TTreeRow
{
    int id;
    std::initializer_list<int> prerequisites;
};

// Each row lists the technologies an id needs directly, and an id with no row needs none. Example:
// 13 needs 12, 8 and 29, and 12 in turn needs 11 and 8.
const TTreeRow TreeRows[] = {
    {1, {0}},           {2, {1, 8}},        {4, {3, 8}},        {6, {5}},           {7, {6, 8}},
    {8, {53}},          {10, {9}},          {12, {11, 8}},      {13, {12, 8, 29}},  {15, {14, 8}},
    {16, {15, 8, 29}},  {18, {17, 8}},      {19, {18, 8, 29}},  {21, {20, 8}},      {22, {21, 8, 29}},
    {24, {23, 8}},      {25, {24, 8, 29}},  {27, {26, 8}},      {28, {27, 8, 29}},  {29, {8}},
    {32, {54}},         {33, {32}},         {34, {33}},         {35, {32}},         {36, {35, 8, 29}},
    {37, {32}},         {38, {37, 8, 29}},  {40, {39, 8}},      {41, {40, 8, 29}},  {42, {8, 54}},
    {43, {42, 29, 8, 55}}, {44, {8}},       {45, {8}},          {46, {8}},          {47, {46, 8}},
    {48, {8}},          {50, {54}},         {51, {50}},         {52, {51}},         {55, {54, 8}},
    {58, {54, 31}},     {59, {56}},         {60, {8}},
};

constexpr int ListStart = 8193;

// Linear membership test that keeps each id at most once in a collected list.
bool ListHas(const T_Array<int32_t>& list, int id)
{
    for (int32_t i = 0; i < list.count; i++)
        if (list.rows[i] == id)
            return true;
    return false;
}

// Building casts for the availability table.
enum
{
    CASTLE = 1,
    BARRACKS = 2,
    ALCHEMY = 3,
    BLACKSMITH = 4,
    WAREHOUSE = 7,
    MONASTERY = 8,
    KEEP = 11,
    DOCKS = 13,
    DARKALTAR = 15
};
} // namespace

// ---- CTechnology -------------------------------------------------------------------------------

void CTechnology::Reset(TTechTreeItem* item)
{
    // A second reset, as after a rebuilt table, is logged but still repoints the row.
    if (row)
        TheLog.Write("#DEBUG: CTechnology ReSet");
    row = item;
}

void CTechnology::StartResearch(CBuilding* researcher)
{
    building = researcher;
    progress = 0.0f;
    // An owner mismatch is only logged; research starts anyway with progress back at 0.
    if (researcher && researcher->owner != owner)
        TheLog.Write("#DEBUG: Invalid technology!");
}

bool CTechnology::UpdateResearch(int ticks)
{
    if (building && building->owner != owner)
        TheLog.Write("#DEBUG: Invalid technology!");
    // Research that is already complete gains nothing more and returns false.
    if (progress >= 100.0f)
        return false;
    // Progress grows by rate times ticks. At rate 0.5, 150 ticks reach 75 and return true; 50 more
    // reach 100, which clamps, releases the building and returns false.
    progress += (row ? row->rate : 0.0f) * static_cast<float>(ticks);
    if (progress < 100.0f)
        return true;
    progress = 100.0f;
    // Clearing building ends the research, so IsTechnologyAvailable no longer sees it as busy.
    building = nullptr;
    return false;
}

void CTechnology::SaveGame(CSaveGame* stream)
{
    // The field order must match LoadGame: one byte, a float, then the building id or -1.
    stream->WriteUInt8(enabled);
    stream->WriteFloat(progress);
    stream->WriteInt32(building ? TheReferenceBase.GetBuildingReference(building) : -1);
}

void CTechnology::LoadGame(CSaveGame* stream)
{
    enabled = stream->ReadUInt8();
    progress = stream->ReadFloat();
    // Fields are read back in the order SaveGame wrote them.
    building = TheReferenceBase.GetBuilding(stream->ReadInt32());
}

// ---- CTechnologyTree ---------------------------------------------------------------------------

void CTechnologyTree::Clear()
{
    for (TPrerequisites& item : items)
        item.count = 0;
}

void CTechnologyTree::Init()
{
    // Clearing first keeps a repeated Init from appending the prerequisites twice.
    Clear();
    for (const TTreeRow& r : TreeRows)
        for (int p : r.prerequisites)
            items[r.id].ids[items[r.id].count++] = p;
}

// Checks direct prerequisites only; the collect methods follow the chains.
bool CTechnologyTree::Requires(int id, int prerequisite) const
{
    if (!IsValidTechnologyId(id))
        return false;
    for (int i = 0; i < items[id].count; i++)
        if (items[id].ids[i] == prerequisite)
            return true;
    return false;
}

// ---- CPlayer: technologies ---------------------------------------------------------------------

void CPlayer::ClearTechnologyProgress(int id)
{
    if (IsValidTechnologyId(id))
        technologies[id].progress = 0.0f;
}

void CPlayer::ResetTechnologies(int owner)
{
    for (int id = 0; id < TechnologyCount; id++)
    {
        technologies[id].Reset(TechTreeItems ? &TechTreeItems[FirstTechnologyRow + id] : nullptr);
        ClearTechnologyProgress(id);
        SetTechnologyEnabled(id, true);
        technologies[id].owner = owner;
        technologies[id].id = id;
    }
}

// Adds id itself, then recurses through its prerequisites; ListHas keeps each id once even where
// the recursion reaches it again. Example: id 2 gives 2, 1, 0, 8, 53.
void CPlayer::CollectRequiredTechnologies(int id, T_Array<int32_t>& list)
{
    if (!IsValidTechnologyId(id))
        return;
    if (!ListHas(list, id))
        list.Add(id);
    const CTechnologyTree::TPrerequisites& item = TechnologyTree.items[id];
    for (int i = 0; i < item.count; i++)
        CollectRequiredTechnologies(item.ids[i], list);
}

// Scans every technology for those that list id directly, adds each one once and recurses. The
// list ends up with everything that needs id directly or through others, but not id itself.
// Example: id 50 gives 51, then 52.
void CPlayer::CollectDependentTechnologies(int id, T_Array<int32_t>& list)
{
    if (!IsValidTechnologyId(id))
        return;
    for (int j = 0; j < TechnologyCount; j++)
    {
        if (!TechnologyTree.Requires(j, id))
            continue;
        if (!ListHas(list, j))
            list.Add(j);
        CollectDependentTechnologies(j, list);
    }
}

void CPlayer::SetTechnologyEnabled(int id, bool on)
{
    if (!IsValidTechnologyId(id))
        return;
    T_Array<int32_t> list(ListStart, ListStart);
    // Enabling also enables everything id needs; disabling disables everything that needs id.
    if (on)
        CollectRequiredTechnologies(id, list);
    else
        CollectDependentTechnologies(id, list);
    for (int32_t i = 0; i < list.count; i++)
        technologies[list.rows[i]].enabled = on ? 1 : 0;
}

void CPlayer::GrantTechnology(int id)
{
    if (!IsValidTechnologyId(id))
        return;
    T_Array<int32_t> list(ListStart, ListStart);
    CollectRequiredTechnologies(id, list);
    for (int32_t i = 0; i < list.count; i++)
    {
        CTechnology& t = technologies[list.rows[i]];
        // Completes id and its whole prerequisite chain: granting 2 completes 2, 1, 0, 8 and 53.
        if (t.progress != 100.0f)
            t.progress = 100.0f;
    }
}

bool CPlayer::IsTechnologyAvailable(int id)
{
    if (!IsValidTechnologyId(id))
        return false;
    const CTechnology& self = technologies[id];
    // A technology that is disabled, complete or being researched somewhere is not offered.
    if (!self.enabled || self.progress == 100.0f || self.building)
        return false;

    // True only when the player has at least one building of each listed cast.
    auto built = [this](std::initializer_list<int> casts) {
        for (int c : casts)
            if (buildingsByType[c] <= 0)
                return false;
        return true;
    };
    auto researched = [this](std::initializer_list<int> ids) {
        for (int t : ids)
            if (technologies[t].progress != 100.0f)
                return false;
        return true;
    };

    // Each case repeats the dependency table's prerequisites and adds the buildings needed. The
    // ids from 12 to 28 in steps of three use id - 1, so 15 needs 14 and 8 and a blacksmith.
    switch (id)
    {
    case 0:
    case 5:
        return built({WAREHOUSE, KEEP});
    case 1:
        return built({WAREHOUSE, BLACKSMITH, KEEP}) && researched({0});
    case 2:
        return built({WAREHOUSE, BLACKSMITH, KEEP}) && researched({8, 1});
    case 3:
        return built({WAREHOUSE, BLACKSMITH, KEEP});
    case 4:
        return built({WAREHOUSE, BLACKSMITH, KEEP}) && researched({8, 3});
    case 6:
        return built({WAREHOUSE, BLACKSMITH, KEEP}) && researched({5});
    case 7:
        return built({WAREHOUSE, KEEP}) && researched({6, 8});
    case 8:
        return built({BLACKSMITH, KEEP}) && researched({53});
    case 9:
        return built({KEEP});
    case 10:
        return built({KEEP}) && researched({9});
    case 11:
    case 14:
    case 17:
    case 20:
    case 23:
    case 26:
        return built({BLACKSMITH});
    case 12:
    case 15:
    case 18:
    case 21:
    case 24:
    case 27:
        return built({BLACKSMITH}) && researched({id - 1, 8});
    case 13:
    case 16:
    case 19:
    case 22:
    case 25:
    case 28:
        return built({BLACKSMITH}) && researched({id - 1, 8, 29});
    case 29:
        return built({BLACKSMITH}) && researched({8});
    case 30:
        return built({BARRACKS});
    case 31:
        return built({BLACKSMITH, BARRACKS});
    case 32:
        return built({DOCKS, BLACKSMITH}) && researched({54});
    case 33:
        return built({DOCKS, BLACKSMITH}) && researched({32});
    case 34:
        return built({DOCKS, BLACKSMITH}) && researched({8, 33});
    case 35:
    case 37:
        return built({DOCKS}) && researched({32});
    case 36:
        return built({DOCKS}) && researched({8, 29, 35});
    case 38:
        return built({DOCKS}) && researched({8, 29, 37});
    case 39:
        return built({BLACKSMITH, CASTLE});
    case 40:
        return built({BLACKSMITH, CASTLE}) && researched({39, 8});
    case 41:
        return built({BLACKSMITH, CASTLE}) && researched({40, 8, 29});
    case 42:
        return built({BLACKSMITH, ALCHEMY, CASTLE}) && researched({8, 54});
    case 43:
        return built({BLACKSMITH, ALCHEMY, CASTLE}) && researched({42, 29, 8, 55});
    case 44:
    case 46:
    case 48:
        return built({CASTLE}) && researched({8});
    case 45:
        return built({BLACKSMITH, ALCHEMY, CASTLE}) && researched({8});
    case 47:
        return built({CASTLE}) && researched({46, 8});
    case 49:
        return built({MONASTERY});
    case 50:
        return built({MONASTERY}) && researched({54});
    case 51:
        return built({MONASTERY}) && researched({50, 8});
    case 52:
        return built({DARKALTAR}) && researched({51});
    case 53:
    case 54:
    case 56:
    case 57:
        return built({ALCHEMY});
    case 55:
        return built({ALCHEMY}) && researched({54, 8});
    case 58:
        return built({ALCHEMY}) && researched({54, 31});
    case 59:
        return built({ALCHEMY}) && researched({56});
    case 60:
        return built({ALCHEMY}) && researched({8});
    // An id without a case is logged and refused.
    default:
        TheLog.Write("#DEBUG: CPlayer::IsTechnologyAvailable() -> unhandled technology identifier");
        return false;
    }
}

void CPlayer::ApplyTechnologyEffect(int id)
{
    if (!IsValidTechnologyId(id))
        return;
    // The computer player hears of the research before any stats change.
    if (kind == PLAYER_COMPUTER) computerAI.OnTechnologyResearched(id);
    ApplyTechnologyUpgrades(id);
    // Last: the handler may change anything, even end this player.
    script.OnTechnologyResearched(id);
}

void CPlayer::ApplyTechnologyUpgrades(int id)
{
    // Multiplies the current speed of each existing war galley (cast 11) and transport ship (cast
    // 7) by 1.1, so after both ids a ship has 1.21 times its old speed. Units created afterwards
    // are not touched here.
    if (id == 33 || id == 34)
    {
        // Ship speed: war galleys and transport ships.
        for (int32_t i = 0; i < unitCount; i++)
        {
            CUnit* unit = unitList ? unitList[i] : nullptr;
            if (unit && (unit->GetUnitCast() == 11 || unit->GetUnitCast() == 7))
                unit->speed *= 1.1f;
        }
    }
    // Range research widens the sight of the units that see by their range.
    int casts[2] = {-1, -1};
    // Picks the unit casts whose sight depends on range: archers 3, ships 11 and 7, catapults 4.
    if (id == TC_RANGE_1 || id == TC_RANGE_2 || id == TC_RANGE_3 || id == TC_CROSSBOW)
        casts[0] = 3;
    else if (id == TC_SHIP_RNG_1 || id == TC_SHIP_RNG_2)
        casts[0] = 11, casts[1] = 7;
    else if (id == TC_CAT_RANGE)
        casts[0] = 4;
    // Any other id changes no sight and skips both the refresh and the fog update.
    if (casts[0] < 0) return;
    for (int32_t i = 0; i < unitCount && unitList; i++)
    {
        const int cast = unitList[i]->GetUnitCast();
        if (cast == casts[0] || cast == casts[1]) unitList[i]->RefreshSight();
    }
    // Tower archers see with the archers' range.
    if (casts[0] == 3)
        for (int32_t i = 0; i < buildingCount && buildingList; i++)
            RefreshTowerSight(buildingList[i]);
    // With fog of war on, the whole map's shading is redrawn once, after all sight changes.
    if (Config.FogOfWar && TheMap.width > 0) TheMap.UpdateShading(0, 0, TheMap.width, TheMap.height);
}
