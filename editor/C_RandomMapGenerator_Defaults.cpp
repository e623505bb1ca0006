// Starting buildings and units of each player, their placement, and the player slots.
#include "editor/C_RandomMapGenerator.h"

#include "buildings/C_Building.h"
#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_PlayerProfiles.h"
#include "world/C_RangeTable.h"

#include <algorithm>
#include <cstring>

namespace
{
// Gives each player a starting keep and five workers, plus a marked king in defend-the-crown mode,
// then fills the map's player defaults and the live players. Every placement walks the offsets of
// the largest range disc around a wanted spot and takes the first one that fits. The fit tests
// read starts and the blocks' shore values, so those must be set before SetUpPlayers runs. Slots
// from params.players up to PlayerCount are disabled, and slot 0 is always the local player.
constexpr int KeepCast = 11;
constexpr int WorkerCast = 1;
constexpr int KingCast = 33;
constexpr int NameFont = 5;
constexpr int MaxNameWidth = 145;
constexpr int NameDraws = 20;

// Indexed by params.difficulty clamped to 0..3; only computer players, slot 1 and up, get one of
// these scripts.
const char* const DifficultyScripts[4] = {"easy.ai", "medium.ai", "hard.ai", "veryhard.ai"};

// The last table in RangeDiscs, whose entries are offsets from a centre. It is null when no tables
// exist, and then every search below fails at once.
const CRangeTable* SearchDisc()
{
    return RangeDiscs ? &RangeDiscs[RangeDiscCount - 1] : nullptr;
}
} // namespace

// Only a block that is off the map or has its building field set makes this false; the first such
// block ends the scan.
bool CRandomMapGenerator::IsFootprintFree(int x, int y, int w, int h)
{
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j)
            if (!TheMap.IsOnMap(x + i, y + j) || TheMap.Block(x + i, y + j).building)
                return false;
    return true;
}

// Null when the player has no unit list or no units; route clearing uses this unit as the path's
// origin.
CUnit* CRandomMapGenerator::FirstUnit(int player) const
{
    const CPlayer& p = Players[player];
    return p.unitList && p.unitCount > 0 ? p.unitList[0] : nullptr;
}

// Takes ownership of the building: on failure it is deleted, so the caller must not touch it after
// false. The footprint is centred on (x, y) by shifting left and up by (w - 1) / 2, then clamped
// so it fits on the map. For example, w = 3 at x = 10 gives ox = 9. Each disc offset is tried in
// table order until one spot passes every test.
bool CRandomMapGenerator::PlaceBuilding(int player, CBuilding* building, int x, int y)
{
    const int w = building->GetWidth(), h = building->GetHeight();
    const int ox = std::clamp(x - (w - 1) / 2, 0, std::max(params.width - w, 0));
    const int oy = std::clamp(y - (h - 1) / 2, 0, std::max(params.height - h, 0));
    const CRangeTable* disc = SearchDisc();
    for (int e = 0; disc && e < disc->count; ++e)
    {
        const int sx = ox + disc->entries[e].dx, sy = oy + disc->entries[e].dy;
        if (sx < 0 || sy < 0 || sx + w > params.width || sy + h > params.height)
            continue;
        // Shore above 7 at the footprint's middle keeps the building well inland, since shore is
        // negative on water and grows with distance from it.
        if (Block(sx + w / 2, sy + h / 2).shore <= 7 || !IsFootprintFree(sx, sy, w, h))
            continue;
        building->x = sx;
        building->y = sy;
        // x and y are written before CanPlace because the test works on the building's current
        // position; a refused spot just moves on to the next offset.
        if (!building->CanPlace(LocalPlayerIndex + 1, 1, false, true))
            continue;
        building->PlaceOnMap();
        building->AddBuildProgress(0.0f, true);
        return true;
    }
    (void)player;
    delete building;
    return false;
}

// The unit is created first so its size is known. If no spot fits, it is removed from the owner
// again and deleted, and null is returned.
CUnit* CRandomMapGenerator::PlaceUnit(int player, int unitCast, int x, int y)
{
    CPlayer& owner = Players[player];
    CUnit* unit = owner.AddUnit(unitCast, -1, -1);
    if (!unit)
        return nullptr;
    // A reported size of 0 still tests and occupies one block.
    const int size = std::max(unit->GetSize(), 1);
    const CRangeTable* disc = SearchDisc();
    for (int e = 0; disc && e < disc->count; ++e)
    {
        const int sx = x + disc->entries[e].dx, sy = y + disc->entries[e].dy;
        if (sx < 0 || sy < 0 || sx + size > params.width || sy + size > params.height)
            continue;
        bool free = true;
        for (int i = 0; i < size && free; ++i)
            for (int j = 0; j < size && free; ++j)
            {
                const TMapBlock& block = TheMap.Block(sx + i, sy + j);
                // Every block of the size-by-size square needs no unit, building or decoration,
                // water level at most 7 and shore at least 4.
                free = !block.unit && !block.building && block.decorationObject == NoDecorationObject &&
                       block.waterLevel <= 7 && Block(sx + i, sy + j).shore >= 4;
            }
        if (!free)
            continue;
        unit->blockX = sx;
        unit->blockY = sy;
        // The centre sits in the middle of the square: size 1 at block (5, 5) gives (5.5, 5.5).
        unit->centre[0] = static_cast<float>(sx) + static_cast<float>(size) * 0.5f;
        unit->centre[1] = static_cast<float>(sy) + static_cast<float>(size) * 0.5f;
        unit->SetOnMap(true);
        return unit;
    }
    owner.RemoveUnit(unit);
    delete unit;
    return nullptr;
}

void CRandomMapGenerator::PlaceStandardStart(int player)
{
    const int x = starts[player].x, y = starts[player].y;
    CBuilding* keep = Players[player].AddBuilding(KeepCast, -1, -1);
    // A failed keep is only logged and the workers are still placed, so a player may start without
    // a keep.
    if (!keep || !PlaceBuilding(player, keep, x, y))
        LogAssert("#DEBUG: Unable to place the building", __LINE__, "C_RandomMapGenerator_Defaults");
    // Each worker aims at 3 + RandomInt(5) blocks right and down of the start; a failed worker is
    // only logged, so fewer than five can result.
    for (int k = 0; k < 5; ++k)
    {
        const int dy = 3 + RandomInt(5);
        const int dx = 3 + RandomInt(5);
        if (!PlaceUnit(player, WorkerCast, x + dx, y + dy))
            LogAssert("#DEBUG: Unable to place slave unit", __LINE__, "C_RandomMapGenerator_Defaults");
    }
}

// Runs the standard start first, then adds the king near the start. Without a placed king no
// script id is set.
void CRandomMapGenerator::PlaceCrownStart(int player)
{
    PlaceStandardStart(player);
    const int dy = RandomInt(10);
    const int dx = RandomInt(10);
    CUnit* king = PlaceUnit(player, KingCast, starts[player].x + dx, starts[player].y + dy);
    if (!king)
    {
        LogAssert("#DEBUG: Unable to place the king", __LINE__, "C_RandomMapGenerator_Defaults");
        return;
    }
    // The crown's mark: the scripts find the king of player i by special id i + 1.
    king->scriptId = player + 1;
}

void CRandomMapGenerator::SetUpPlayers()
{
    TNamePresets names;
    if (!names.Load("RandomMap\\default.names"))
        LogAssert("#DEBUG: Error loading name template file", __LINE__, "C_RandomMapGenerator_Defaults");
    const bool crown = params.gameMode == 1;
    for (int i = 0; i < params.players; ++i)
    {
        if (crown)
            PlaceCrownStart(i);
        else
            PlaceStandardStart(i);
        TPlayerDefaults& d = TheMap.playerDefaults[i];
        d.initialWood = static_cast<uint32_t>(params.wood);
        d.initialStone = static_cast<uint32_t>(params.stone);
        d.initialGold = static_cast<uint32_t>(params.gold);
        const char* mode = crown ? "defendthecrown_" : "standard_";
        // For example, crown mode with difficulty 2 gives "RandomMap\defendthecrown_hard.ai" for
        // computer players and "RandomMap\defendthecrown_player.ai" for slot 0.
        if (i == 0)
            d.scriptName = CStr("RandomMap\\") + mode + "player.ai";
        else
            d.scriptName = CStr("RandomMap\\") + mode + DifficultyScripts[std::clamp(params.difficulty, 0, 3)];
        if (i == 0)
        {
            d.playerType = PLAYER_LOCAL;
            // The profile name is used only when the current profile index lies inside the profile
            // list; otherwise the local name is empty.
            const bool profile = ThePlayerProfiles.current >= 0 && ThePlayerProfiles.current < ThePlayerProfiles.count;
            d.name = profile ? ThePlayerProfiles.GetProfileName(-1) : "";
        }
        else
        {
            d.playerType = PLAYER_COMPUTER;
            CStr name;
            // Up to 20 names are drawn. The first that no earlier slot uses and that fits 145
            // pixels in font 5 is kept. If none qualifies, the last draw is used anyway.
            for (int draw = 0; draw < NameDraws; ++draw)
            {
                name = names.MakePlayerName();
                bool taken = false;
                for (int j = 0; j < i; ++j)
                    taken = taken || std::strcmp(TheMap.playerDefaults[j].name.c_str(), name.c_str()) == 0;
                if (!taken && GameFonts[NameFont].GetTextWidth(name.c_str()) <= MaxNameWidth)
                    break;
            }
            d.name = name.c_str();
        }
        // Colour and team both equal the slot index, so every player is on a team of its own.
        d.colourScheme = static_cast<uint32_t>(i);
        d.teamId = static_cast<uint32_t>(i);
        d.startViewX = starts[i].x;
        d.startViewY = starts[i].y;
        d.enableStarving = 1;
        d.populationLimit = 256;
        std::memset(d.technologyStates, 0, sizeof(d.technologyStates));
        // memset writes 1 into every byte, enabling every unit and building entry, while all
        // technology states start at zero.
        std::memset(d.unitEnabled, 1, sizeof(d.unitEnabled));
        std::memset(d.buildingEnabled, 1, sizeof(d.buildingEnabled));
        // The live player copies type, name and the three starting stocks from the defaults just
        // written.
        CPlayer& p = Players[i];
        p.kind = static_cast<int32_t>(d.playerType);
        p.name = d.name.c_str();
        p.wood = params.wood;
        p.stone = params.stone;
        p.gold = params.gold;
    }
    for (int i = params.players; i < PlayerCount; ++i)
    {
        TheMap.playerDefaults[i].playerType = PLAYER_DISABLED;
        Players[i].kind = PLAYER_DISABLED;
    }
    // Matches slot 0 having been given PLAYER_LOCAL above.
    LocalPlayerIndex = 0;
}
