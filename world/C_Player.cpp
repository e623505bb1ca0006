/*
 * Keeps each player's state: resources, unit and building lists with per-type counters, alliance
 * flags, a statistics history, and the computer AI and script that are told of events. Init must
 * run before use. It frees whatever the player held, resets counters, sets alliance flags both
 * ways with every slot, allocates the unit, building and history arrays and compiles the script;
 * Free releases them. Units and buildings come in through the Add and completion methods and leave
 * through RemoveUnit and RemoveBuilding, which keep the type counters in step and relay to
 * computerAI and the script. ScheduleAllUnitActions drives each player's two-pass unit walk under
 * a time budget, and RemoveUnit keeps that walk's cursors valid.
 */
#include "world/C_Player.h"

#include "buildings/C_Building.h"
#include "buildings/C_BuildingCommon.h"
#include "buildings/C_Build_Player.h"
#include "buildings/C_Resource.h"
#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "units/C_UnitClassTable.h"
#include "effects/C_Particles.h"
#include "world/C_TechTree.h"

#include <cstring>
#include <string>

// The initialiser below lists exactly eight constructions, so a change to PlayerCount must change
// it as well.
static_assert(PlayerCount == 8, "one initialiser a slot");
CPlayer Players[PlayerCount] = {CPlayer(0), CPlayer(1), CPlayer(2), CPlayer(3),
                                CPlayer(4), CPlayer(5), CPlayer(6), CPlayer(7)};

namespace
{
// Colours are 0xRRGGBB values passed to MessageLog.Add.
constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t Yellow = 0xFFFF00;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Cyan = 0x00FFFF;

void LogLine(const std::string& line)
{
    TheLog.Write(line.c_str());
}

// Buildings of these two casts are left out of the built and lost building counters.
bool IsWallOrTrap(int cast)
{
    return cast == 9 || cast == 12;
}
} // namespace

// A new player starts disabled, with no lists and no alliances; resources, limits and the history
// are first set by Init.
CPlayer::CPlayer(int slot)
    : index(slot), team(0), kind(PLAYER_DISABLED), colourScheme(0), unitList(nullptr), unitCount(0),
      buildingList(nullptr), buildingCount(0)
{
    std::memset(ally, 0, sizeof(ally));
    std::memset(explored, 0, sizeof(explored));
    std::memset(unitSight, 0, sizeof(unitSight));
    std::memset(buildingSight, 0, sizeof(buildingSight));
    std::memset(attackAlerts, 0, sizeof(attackAlerts));
}

// Looks up the localised text for the key and, when a replacement is given, substitutes it for the
// first %s before posting to the message log.
void CPlayer::AddMessage(const char* key, uint32_t colour, const char* replacement)
{
    const char* text = TheLocalizer.GetText(key, true);
    if (replacement)
        MessageLog.Add(ReplaceFirstPercentS(text, replacement).c_str(), colour);
    else
        MessageLog.Add(text, colour);
}

// ---- Lifecycle ------------------------------------------------------------------------------

void CPlayer::Init(int playerIndex, int playerTeam, int playerKind, const char* scriptFile, CComputerAIMapScan* aiScan)
{
    LogLine("Initializing player:" + std::to_string(playerIndex));
    // Free runs before kind and index are overwritten, so the previous game's computer AI and
    // script are torn down according to the old kind.
    Free();
    index = playerIndex;
    team = playerTeam;
    kind = playerKind;
    lastStarvingTick = 0;
    starvingEnabled = 1;
    // This limit caps both GetPopulationCapacity and IsPopulationFull, whatever the houses
    // provide.
    populationLimit = 256;
    wood = gold = stone = 1000;
    std::memset(categoryCount, 0, sizeof(categoryCount));
    unitsInTraining = 0;
    std::memset(inTrainingByType, 0, sizeof(inTrainingByType));
    std::memset(buildingsByType, 0, sizeof(buildingsByType));
    std::memset(underConstructionByType, 0, sizeof(underConstructionByType));
    std::memset(unitsByType, 0, sizeof(unitsByType));
    std::memset(harvested, 0, sizeof(harvested));
    std::memset(gameCounters, 0, sizeof(gameCounters));
    unitsConverted = buildingsConverted = 0;
    firstPassCursor = secondPassCursor = 0;
    loadedWidth = loadedHeight = 0;

    ClearView();

    // Each slot j gets ally[j], and when index is in range the other player's ally[index] is set
    // too, so a re-Init also updates how the others see this player. Example: players 2 and 5 both
    // on team 1 mark each other allied, and ally[index] is always 1 because a player shares its
    // own team.
    for (int j = 0; j < PlayerCount; j++)
    {
        CPlayer& other = (j == index) ? *this : Players[j];
        const uint8_t allied = other.team == team ? 1 : 0;
        ally[j] = allied;
        if (index >= 0 && index < PlayerCount) other.ally[index] = allied;
    }

    // The kinds come from the class constants. Making and dropping one unit of every cast, as the
    // kinds were once found, took each unit's creation draws: they are still taken, so the shared
    // sequence stays the same.
    int unitClasses = 0;
    for (int cast = 0; cast < UnitCastCount; cast++)
    {
        const TUnitClassRow* row = FindUnitClass(cast);
        militaryType[cast] = row && row->military ? 1 : 0;
        unitClasses += row ? 1 : 0;
    }
    for (int cast = 0; cast < BuildingCastCount; cast++)
    {
        const TPlayerBuildingInfo* info = FindPlayerBuildingInfo(cast);
        productionType[cast] = info && info->production ? 1 : 0;
    }
    // Example: with 20 class rows found and 3 draws per creation, 60 draws are skipped.
    SkipRandom(static_cast<uint32_t>(unitClasses * UnitCreationDraws));
    reportUnknownTypes = 1;

    // The history starts zeroed and grows in InitialHistoryCapacity steps in
    // RecordStatisticsSample.
    history = new TStatisticsSample[InitialHistoryCapacity]();
    historyCapacity = InitialHistoryCapacity;
    historyCount = 0;
    // Both lists have a fixed capacity and start as all nulls; AddUnit and AppendBuilding refuse
    // or drop entries past that capacity.
    unitList = new CUnit*[MaxPlayerUnits]();
    unitCount = 0;
    buildingList = new CBuilding*[MaxPlayerBuildings]();
    buildingCount = 0;
    // Stays null when the tech tree is not loaded; GetSpellCastData hands it out only while
    // technology 52 is complete.
    castData = TechTreeItems ? &TechTreeItems[FirstTechnologyRow + 52] : nullptr;
    castDataValue = 4;

    // With every allowed flag cleared, IsUnitAvailable and IsBuildingAvailable return false until
    // something sets them.
    std::memset(unitAllowed, 0, sizeof(unitAllowed));
    std::memset(buildingAllowed, 0, sizeof(buildingAllowed));
    for (CTechnology& technology : technologies)
        technology.enabled = 0;
    for (CStr& text : networkText)
        if (*text.c_str())
            text = "";

    // The computer AI is initialised before the script is compiled.
    if (kind == PLAYER_COMPUTER) computerAI.Init(index, aiScan);
    CompileScript(scriptFile);
}

// Pointers and counts go back to null and zero, so a later Free or Init finds nothing left to
// delete.
void CPlayer::Free()
{
    LogLine("PlayerID=" + std::to_string(index));
    if (kind == PLAYER_COMPUTER)
    {
        computerAI.DeleteBattlePlans();
        script.Reset();
    }
    if (unitList)
        for (int i = 0; i < unitCount; i++)
        {
            // The script hears of each unit before it is deleted, while the pointer still refers
            // to a live object.
            CScript::OnUnitDeleted(unitList[i]);
            delete unitList[i];
        }
    delete[] unitList;
    delete[] buildingList;
    delete[] history;
    unitList = nullptr;
    buildingList = nullptr;
    history = nullptr;
    unitCount = buildingCount = 0;
    historyCount = historyCapacity = 0;
}

// A null or empty file name just resets the script. A failed compile logs, posts a red message
// naming the file and resets the script, so no partly compiled script is kept.
void CPlayer::CompileScript(const char* scriptFile)
{
    if (!scriptFile || !*scriptFile)
    {
        script.Reset();
        return;
    }
    script.Init(index);
    if (script.Compile(scriptFile))
    {
        TheLog.Write("Script compiled successfuly");
        return;
    }
    TheLog.Write("Script compiled with errors");
    MessageLog.Add((std::string("Script compile error:") + scriptFile).c_str(), Red);
    script.Reset();
}

// Re-creates the AI state and script without Free, so units, buildings and counters are kept; kind
// is not checked here.
void CPlayer::ReinitComputerAI(const char* scriptFile, CComputerAIMapScan* aiScan)
{
    computerAI.Init(index, aiScan);
    CompileScript(scriptFile);
}

// Both cursors persist across calls, so work resumes where the last call stopped. A true from a
// pass-0 action returns true at once, with the cursor already past that unit. Example: with 3
// units and unit 1 returning true, the next call starts at unit 2. Once pass 0 is exhausted its
// cursor returns to 0 and pass 1 runs. A true there ends this call with false, and
// secondPassCursor keeps its place for a later call.
bool CPlayer::ScheduleUnitActions()
{
    while (firstPassCursor < unitCount)
    {
        CUnit* unit = unitList[firstPassCursor++];
        if (unit->IsAlive() && unit->PerformAction(0)) return true;
    }
    firstPassCursor = 0;
    while (secondPassCursor < unitCount)
    {
        CUnit* unit = unitList[secondPassCursor++];
        if (unit->IsAlive() && unit->PerformAction(1)) return false;
    }
    secondPassCursor = 0;
    return false;
}

// Calls each player's scheduler in rounds until the budget runs out or every player has returned
// false once; a player that returns false is not called again within this call.
void ScheduleAllUnitActions(uint32_t budgetMs)
{
    const uint32_t start = plat::GetTickCount();
    bool finished[PlayerCount] = {};
    // The difference is taken unsigned and read as signed, so a tick counter that wraps still
    // measures time. Example: start 0xFFFFFFFE and now 3 give 5 ms.
    while (static_cast<int32_t>(plat::GetTickCount() - start) < static_cast<int32_t>(budgetMs))
    {
        bool all = true;
        for (int i = 0; i < PlayerCount; i++)
        {
            if (finished[i]) continue;
            if (Players[i].ScheduleUnitActions())
                all = false;
            else
                finished[i] = true;
        }
        if (all) break;
    }
}

void CPlayer::UpdateComputerAI()
{
    if (kind == PLAYER_COMPUTER) computerAI.Update();
}

// The number of units above capacity starve; other units that are still starving recover. Example:
// 12 units with a capacity of 10 starve the first two eligible units in list order.
// lastStarvingTick doubles as the marker that starving or recovery is under way.
void CPlayer::UpdateStarving(int amount)
{
    if (!starvingEnabled || kind == PLAYER_MULTIPLAYER || amount == 0) return;
    int excess = unitCount - GetPopulationCapacity();
    if (excess < 0) excess = 0;
    // Without any excess and without any recorded starving, no unit can be starving, so the walk
    // is skipped.
    if (excess == 0 && lastStarvingTick == 0) return;
    int starved = 0, recovering = 0;
    const bool local = index == LocalPlayerIndex;
    for (int i = 0; i < unitCount; i++)
    {
        CUnit* unit = unitList[i];
        // Units with no positive maximum hit points, or that cannot starve, are skipped and do not
        // use up any of the excess.
        if (static_cast<int>(unit->GetMaxHitPoints()) <= 0 || !unit->CanStarve()) continue;
        const uint32_t now = plat::GetTickCount();
        if (starved < excess)
        {
            unit->Starve(amount);
            starved++;
            // The local player sees the starving message at most once every 60000 ms, measured
            // with the same wrap-tolerant signed difference.
            if (local && (lastStarvingTick == 0 || static_cast<int32_t>(now - lastStarvingTick) >= 60000))
            {
                lastStarvingTick = now;
                AddMessage("MSG_PEOPLESTARVING", Yellow, nullptr);
            }
        }
        else if (unit->starving > 0.0f)
        {
            // Recovering takes nothing from others; the walk goes on while anyone recovers.
            unit->Starve(-amount);
            recovering++;
            // Recovery also stamps the tick, so the message is held back for 60 s after any
            // recovery step as well.
            lastStarvingTick = now;
        }
    }
    // A pass that changed no unit clears the marker, so the next call without excess returns
    // early.
    if (starved == 0 && recovering == 0) lastStarvingTick = 0;
}

void CPlayer::RecordStatisticsSample()
{
    if (!history) return;
    // A full history grows by InitialHistoryCapacity and the old samples are copied byte-wise.
    // Example: at capacity C with C samples it grows to C plus InitialHistoryCapacity.
    if (historyCount >= historyCapacity)
    {
        const uint32_t capacity = historyCapacity + InitialHistoryCapacity;
        TStatisticsSample* grown = new TStatisticsSample[capacity]();
        std::memcpy(grown, history, sizeof(TStatisticsSample) * historyCount);
        delete[] history;
        history = grown;
        historyCapacity = capacity;
    }
    TStatisticsSample sample = {0, 0};
    // A defeated player records zeros. Otherwise cast-1 units, which AddUnit counts as workers,
    // are kept apart from all other units.
    if (kind != PLAYER_DEFEATED)
    {
        sample.workers = unitsByType[1];
        sample.others = unitCount - unitsByType[1];
    }
    history[historyCount++] = sample;
}

// Prints the overlay at x 270 with rows 20 pixels apart, in three blocks that start at y 20, 80
// and 260.
void CPlayer::DrawDebugInfo()
{
    C2DFont& font = GameFonts[0];
    int y = 20;
    auto line = [&](const std::string& text)
    {
        font.Print(270, y, text.c_str(), White, 0);
        y += 20;
    };
    auto three = [](int a, int b, int c)
    { return std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c); };
    line("---===( Player Units/Buildings )===---");
    line("Unit num:" + std::to_string(unitCount));
    line("Building num:" + std::to_string(buildingCount));
    y = 80;
    line("---===( Details )===---");
    const char* const labels[] = {
        "Castles:", "Barracks:", "Alchemies:", "Blacksmiths:", "Warehouses:", "Houses:", "Keeps:", "Docks:"};
    // Each label is paired by position with the building cast whose count it shows.
    const int casts[] = {1, 2, 3, 4, 7, 5, 11, 13};
    for (int i = 0; i < 8; i++)
        line(labels[i] + std::to_string(buildingsByType[casts[i]]));
    y = 260;
    line("---===( Statistics )===---");
    line("Harvest Wood/Stone/Gold:" + three(harvested[0], harvested[1], harvested[2]));
    line("Units Create/Lost/Kill:" + three(gameCounters[COUNTER_UNITS_CREATED],
                                           gameCounters[COUNTER_UNITS_LOST],
                                           gameCounters[COUNTER_UNITS_KILLED]));
    line("Buildings Build/Lost/Destroy:" + three(gameCounters[COUNTER_BUILDINGS_BUILT],
                                                 gameCounters[COUNTER_BUILDINGS_LOST],
                                                 gameCounters[COUNTER_BUILDINGS_DESTROYED]));
    line("Arrows shot:" + std::to_string(gameCounters[COUNTER_ARROWS_SHOT]));
    line("Arrow hit unit/building:" + std::to_string(gameCounters[COUNTER_ARROWS_HIT_UNIT]) + "/" +
         std::to_string(gameCounters[COUNTER_ARROWS_HIT_BUILDING]));
}

// ---- Units ----------------------------------------------------------------------------------

CUnit* CPlayer::AddUnit(int unitCast, int x, int y)
{
    // Fails before Init, after Free, or once the list is full.
    if (!unitList || unitCount >= MaxPlayerUnits)
    {
        TheLog.Write("#DEBUG: Unitnum exceeds the limit");
        return nullptr;
    }
    CUnit* unit = CreateUnit(unitCast);
    if (!unit) return nullptr;
    // An x of -1 creates the unit off the map: no block or centre is set and SetOnMap is not
    // called.
    if (x != -1)
    {
        unit->blockX = x;
        unit->blockY = y;
        // The centre is the block corner plus half the size. Example: x 10 with size 2 gives 11.0.
        unit->centre[0] = static_cast<float>(x) + static_cast<float>(unit->GetSize()) * 0.5f;
        unit->centre[1] = static_cast<float>(y) + static_cast<float>(unit->GetSize()) * 0.5f;
    }
    switch (unitCast)
    {
    case 1:
        categoryCount[CATEGORY_WORKERS]++;
        break;
    case 2:
    case 10:
    case 12:
    case 30:
    case 31:
    case 33:
        categoryCount[CATEGORY_MELEE]++;
        break;
    case 3:
    case 9:
        categoryCount[CATEGORY_RANGED]++;
        break;
    case 6:
    case 13:
        categoryCount[CATEGORY_CAVALRY]++;
        break;
    case 4:
        categoryCount[CATEGORY_CATAPULTS]++;
        break;
    case 5:
        categoryCount[CATEGORY_PRIESTS]++;
        break;
    case 7:
    case 11:
        categoryCount[CATEGORY_SHIPS]++;
        break;
    default:
        break;
    }
    unitsByType[unitCast]++;
    gameCounters[COUNTER_UNITS_CREATED]++;
    // listIndex records the slot so RemoveUnit can find the unit without a search.
    unit->listIndex = unitCount;
    unitList[unitCount++] = unit;
    if (x != -1) unit->SetOnMap(true);
    return unit;
}

// Returns the new unit count. A null unit, or one this player does not hold, is only logged, and
// the count comes back unchanged.
int CPlayer::RemoveUnit(CUnit* unit)
{
    if (!unit || !HasUnit(unit))
    {
        TheLog.Write("#DEBUG: CPlayer::RemoveUnit -> unit not in the list");
        return unitCount;
    }
    const int cast = unit->GetUnitCast();
    switch (cast)
    {
    case 1:
        categoryCount[CATEGORY_WORKERS]--;
        break;
    case 2:
    case 10:
    case 12:
        categoryCount[CATEGORY_MELEE]--;
        break;
    case 3:
    case 9:
        categoryCount[CATEGORY_RANGED]--;
        break;
    case 6:
    case 13:
        categoryCount[CATEGORY_CAVALRY]--;
        break;
    case 4:
        categoryCount[CATEGORY_CATAPULTS]--;
        break;
    case 5:
        categoryCount[CATEGORY_PRIESTS]--;
        break;
    case 7:
    case 11:
        categoryCount[CATEGORY_SHIPS]--;
        break;
    default:
        break;
    }
    ClearAlertsOf(unit);
    if (cast >= 0 && cast < UnitCastCount) unitsByType[cast]--;
    gameCounters[COUNTER_UNITS_LOST]++;
    if (kind == PLAYER_COMPUTER) computerAI.OnUnitDied(unit);
    const int specId = unit->scriptId;
    if (specId != 0) script.OnUnitDied(specId);

    int slot = unit->listIndex;
    // When listIndex is stale the slot is found by a scan, which ends because HasUnit has already
    // found the unit.
    if (slot < 0 || slot >= unitCount || unitList[slot] != unit)
        for (slot = 0; unitList[slot] != unit; slot++)
        {
        }
    // A walk in progress (the world update's, else the scheduler's) keeps its visited entries in
    // front of its cursor: a gap behind the cursor is filled from the cursor's last visited entry,
    // so the unit moved from the end is still ahead of the walk.
    int32_t* cursor = updateCursor >= 0 ? &updateCursor : (firstPassCursor > 0 ? &firstPassCursor : &secondPassCursor);
    const int last = --unitCount;
    // A cursor past the list (units taken out by hand, as the map's release does, or a damaged save)
    // has visited the whole list and no more.
    if (*cursor > last + 1) *cursor = last + 1;
    if (slot < *cursor && *cursor > 0)
    {
        const int visited = --*cursor;
        unitList[slot] = unitList[visited];
        unitList[slot]->listIndex = slot;
        slot = visited;
    }
    // The last visited entry may be the list's last: then it has already moved and keeps its index.
    if (slot != last)
    {
        unitList[slot] = unitList[last];
        unitList[slot]->listIndex = slot;
    }
    unitList[last] = nullptr;
    return unitCount;
}

// Unlike AddUnit, a converted unit is not placed on the map and does not change the category
// counts or the created counter; it is counted as converted instead.
bool CPlayer::AddConvertedUnit(CUnit* unit)
{
    if (!unit || !unitList || unitCount >= MaxPlayerUnits)
    {
        TheLog.Write("#DEBUG: Unitnum exceeds the limit");
        return false;
    }
    const int cast = unit->GetUnitCast();
    if (cast >= 0 && cast < UnitCastCount) unitsByType[cast]++;
    unitsConverted++;
    unit->listIndex = unitCount;
    unitList[unitCount++] = unit;
    script.OnUnitConverted(unit);
    return true;
}

void CPlayer::OnUnitProduced(CUnit* unit)
{
    if (kind == PLAYER_COMPUTER) computerAI.AddUnit(unit);
    script.OnUnitTrained(unit->GetUnitCast());
}

// A linear scan, so the cost grows with the unit count.
bool CPlayer::HasUnit(CUnit* unit) const
{
    for (int i = 0; i < unitCount; i++)
        if (unitList[i] == unit) return true;
    return false;
}

// ---- Buildings ------------------------------------------------------------------------------

CBuilding* CPlayer::AddBuilding(int buildingCast, int x, int y)
{
    // The building is neither listed nor counted here; that happens in OnBuildingCompleted or
    // AddBuildingUnderConstruction.
    CBuilding* building = CreateBuilding(buildingCast, 0, 0, 0);
    if (!building) return nullptr;
    building->x = x;
    building->y = y;
    // A map file holds the ground as placing left it.
    if (x != -1 && y != -1) PlaceOnMapKeepingTerrain(building);
    return building;
}

CBuilding* CPlayer::AddResource(int resourceKind, int x, int y, int amount, int treeCast, CRandomRun* draws)
{
    CBuilding* resource = CreateResource(resourceKind, treeCast, reportUnknownTypes, draws);
    if (!resource) return nullptr;
    // Only resource kind 4 takes the given amount.
    if (resourceKind == 4) resource->SetResourceAmount(amount);
    resource->x = x;
    resource->y = y;
    // Each footprint block on the map gets the resource, is blocked and loses its decoration.
    // Cells off the map are skipped. Example: a 2x2 resource at (10,20) covers x 10 to 11 and y 20
    // to 21.
    if (x != -1 && y != -1)
    {
        const int width = resource->GetWidth(), height = resource->GetHeight();
        for (int i = 0; i < width; i++)
            for (int j = 0; j < height; j++)
            {
                if (!TheMap.IsOnMap(x + i, y + j)) continue;
                TMapBlock& block = TheMap.Block(x + i, y + j);
                block.building = resource;
                block.blocked = 1;
                CGameMap::SyncTree(block);
                block.decorationObject = NoDecorationObject;
                // AITiltMap is indexed x times MapMaxSize plus y, so each x owns one run of
                // MapMaxSize entries.
                TheMap.AITiltMap[(x + i) * MapMaxSize + y + j]++;
            }
    }
    return resource;
}

CBuilding* CPlayer::AddDecoration(int subtype, int x, int y)
{
    // Decorations are created as building cast 18 with the subtype.
    CBuilding* decoration = CreateBuilding(18, 0, 0, subtype);
    if (!decoration) return nullptr;
    decoration->x = x;
    decoration->y = y;
    if (x != -1 && y != -1)
    {
        const int width = decoration->GetWidth(), height = decoration->GetHeight();
        for (int i = 0; i < width; i++)
            for (int j = 0; j < height; j++)
            {
                // Only cells set in the footprint mask are claimed, so a decoration's bounding box
                // can leave free blocks.
                if (!TheMap.IsOnMap(x + i, y + j) || !decoration->IsFootprintBlockSet(i, j)) continue;
                TMapBlock& block = TheMap.Block(x + i, y + j);
                block.building = decoration;
                block.blocked = 1;
                CGameMap::SyncTree(block);
                block.decorationObject = NoDecorationObject;
            }
        // The AI map count is raised over the footprint plus a margin on every side. Example: a
        // 3x2 decoration with margin 1 raises 5x4, that is 20 cells.
        const int margin = decoration->GetClearanceMargin();
        for (int i = -margin; i < width + margin; i++)
            for (int j = -margin; j < height + margin; j++)
                if (TheMap.IsOnMap(x + i, y + j)) TheMap.AITiltMap[(x + i) * MapMaxSize + y + j]++;
    }
    return decoration;
}

void CPlayer::AddBuildingUnderConstruction(CBuilding* building)
{
    const int cast = building->GetBuildingCast();
    if (cast >= 0 && cast < BuildingCastCount) underConstructionByType[cast]++;
}

// Buildings that are not listed, or that arrive when the list is full, are silently left out.
void CPlayer::AppendBuilding(CBuilding* building)
{
    if (buildingList && building->IsListed() && buildingCount < MaxPlayerBuildings)
        buildingList[buildingCount++] = building;
}

void CPlayer::OnBuildingCompleted(CBuilding* building)
{
    // The building is appended before the cast check, so an out-of-range cast ends up listed but
    // not counted.
    AppendBuilding(building);
    const int cast = building->GetBuildingCast();
    if (cast < 0 || cast >= BuildingCastCount) return;
    buildingsByType[cast]++;
    // Completion moves one building of this cast from under construction to built.
    underConstructionByType[cast]--;
    if (!IsWallOrTrap(cast)) gameCounters[COUNTER_BUILDINGS_BUILT]++;
    // The centre uses integer halves. Example: x 10 and width 3 give 11. Off the map, the region
    // reported is NoRegion.
    const int cx = building->x + building->GetWidth() / 2, cy = building->y + building->GetHeight() / 2;
    script.OnBuildingBuilt(cast);
    script.OnBuildingInRange(cast, cx, cy);
    script.OnBuildingInRegion(cast, TheMap.IsOnMap(cx, cy) ? TheMap.Block(cx, cy).regionId : NoRegion);
}

void CPlayer::AddConvertedBuilding(CBuilding* building)
{
    const int cast = building->GetBuildingCast();
    // A construction site changes owner as one: listed and counted built when it is finished.
    if (building->buildProgress != 100.0f)
        AddBuildingUnderConstruction(building);
    else
    {
        AppendBuilding(building);
        if (cast >= 0 && cast < BuildingCastCount) buildingsByType[cast]++;
    }
    buildingsConverted++;
    script.OnBuildingConverted(building);
}

// Removal moves the last entry into the freed slot, so list order changes; SetDefeated counts on
// this when it revisits a slot.
void CPlayer::RemoveBuilding(CBuilding* building)
{
    // Read before anything else, because only a building at exactly 100 progress counts as built;
    // any other value was counted under construction.
    const bool complete = building->buildProgress == 100.0f;
    // Searched whatever its state: nothing deleted may stay listed.
    for (int i = 0; i < buildingCount; i++)
        if (buildingList[i] == building)
        {
            buildingList[i] = buildingList[--buildingCount];
            buildingList[buildingCount] = nullptr;
            break;
        }
    ClearAlertsOf(building);
    const int cast = building->GetBuildingCast();
    if (cast >= 0 && cast < BuildingCastCount)
    {
        if (complete)
            buildingsByType[cast]--;
        else
            underConstructionByType[cast]--;
    }
    if (kind == PLAYER_COMPUTER) computerAI.OnBuildingDestroyed(building);
    const int specId = static_cast<int>(building->scriptId);
    if (specId != 0) script.OnBuildingDestroyed(specId);
    if (!IsWallOrTrap(cast)) gameCounters[COUNTER_BUILDINGS_LOST]++;
}

bool CPlayer::HasBuilding(CBuilding* building) const
{
    for (int i = 0; i < buildingCount; i++)
        if (buildingList[i] == building) return true;
    return false;
}

// ---- Economy and rules ----------------------------------------------------------------------

bool CPlayer::SpendResources(int spendWood, int spendStone, int spendGold, bool commit)
{
    if (wood >= spendWood && stone >= spendStone && gold >= spendGold)
    {
        if (commit)
        {
            wood -= spendWood;
            stone -= spendStone;
            gold -= spendGold;
        }
        return true;
    }
    // Only the local player is told, and only of the first resource that is short, checked in the
    // order wood, stone, gold.
    if (index == LocalPlayerIndex)
    {
        if (wood < spendWood)
            AddMessage("MSG_WOODNEEDED", Yellow, nullptr);
        else if (stone < spendStone)
            AddMessage("MSG_STONENEEDED", Yellow, nullptr);
        else
            AddMessage("MSG_GOLDNEEDED", Yellow, nullptr);
    }
    return false;
}

void CPlayer::AddResources(int addWood, int addStone, int addGold)
{
    wood += addWood;
    stone += addStone;
    gold += addGold;
    // Indices 0, 1 and 2 hold wood, stone and gold totals, as the debug overlay prints them.
    harvested[0] += addWood;
    harvested[1] += addStone;
    harvested[2] += addGold;
    if (kind == PLAYER_COMPUTER) computerAI.OnResourcesAdded(addWood, addStone, addGold);
}

int CPlayer::GetPopulationCapacity() const
{
    // Five places for each building of cast 5 and ten for each of cast 11, capped by
    // populationLimit. Example: three and one give (3 + 2) * 5 = 25.
    const int capacity = (buildingsByType[5] + 2 * buildingsByType[11]) * 5;
    return capacity < populationLimit ? capacity : populationLimit;
}

bool CPlayer::IsPopulationFull(bool* hard) const
{
    // Units in training count as population already. Example: capacity 25 with 20 units and 5
    // training is full but not hard full.
    const int total = unitCount + unitsInTraining;
    // A conversion can take the units past the limit: that is full as well.
    const bool atLimit = total >= populationLimit;
    if (hard) *hard = atLimit;
    return GetPopulationCapacity() <= total || atLimit;
}

bool CPlayer::IsUnitAvailable(int unitCast) const
{
    // Out-of-range or disallowed casts are never available, nor are casts the switch does not
    // list. A technology counts only when its progress is exactly 100.
    if (unitCast < 0 || unitCast >= UnitCastCount || !unitAllowed[unitCast]) return false;
    auto built = [this](int cast) { return buildingsByType[cast] > 0; };
    auto researched = [this](int id) { return technologies[id].progress == 100.0f; };
    switch (unitCast)
    {
    case 1:
        return built(11);
    case 2:
    case 3:
        return built(2);
    case 4:
        return built(4) && built(1);
    case 5:
        return built(8);
    case 6:
        return researched(30) && built(2);
    case 9:
        return researched(31) && built(2);
    case 10:
        return researched(13) && researched(16) && researched(19) && built(4) && built(2);
    case 12:
        return built(3) && built(1) && researched(54) && researched(55);
    case 13:
        return researched(30) && researched(28) && researched(16) && researched(19) && built(4) && built(2);
    default:
        return false;
    }
}

bool CPlayer::IsBuildingAvailable(int buildingCast) const
{
    // Same gate as for units; casts the switch does not list are never available.
    if (buildingCast < 0 || buildingCast >= BuildingCastCount || !buildingAllowed[buildingCast]) return false;
    auto researched = [this](int id) { return technologies[id].progress == 100.0f; };
    switch (buildingCast)
    {
    case 1:
    case 8:
    case 12:
        return researched(53);
    case 2:
    case 4:
        return researched(9);
    case 3:
        return buildingsByType[4] > 0 && researched(10);
    case 5:
    case 7:
        return buildingsByType[11] > 0;
    case 6:
    case 9:
    case 11:
        return researched(10);
    default:
        return false;
    }
}

// Sums unitsByType over the casts Init flagged military.
int CPlayer::GetMilitaryUnitCount() const
{
    int count = 0;
    for (int cast = 0; cast < UnitCastCount; cast++)
        if (militaryType[cast]) count += unitsByType[cast];
    return count;
}

int CPlayer::GetProductionBuildingCount() const
{
    int count = 0;
    for (int cast = 0; cast < BuildingCastCount; cast++)
        if (productionType[cast]) count += buildingsByType[cast];
    return count;
}

// Out-of-range slots are never friendly. A disabled, multiplayer or defeated player is friendly to
// everyone, and anyone is friendly to a disabled or defeated player.
bool CPlayer::IsFriendlyTo(int player) const
{
    if (player < 0 || player >= PlayerCount) return false;
    if (ally[player]) return true;
    if (kind == PLAYER_DISABLED || kind == PLAYER_MULTIPLAYER || kind == PLAYER_DEFEATED) return true;
    const int other = Players[player].kind;
    return other == PLAYER_DISABLED || other == PLAYER_DEFEATED;
}

int CPlayer::GetResourceSearchRange() const
{
    return kind == PLAYER_COMPUTER ? 75 : 15;
}

void CPlayer::SetDefeated()
{
    // Only computer players lose their units and buildings. A local player only has the script
    // reset, and other kinds are just marked defeated.
    switch (kind)
    {
    case PLAYER_DEFEATED:
        return;
    case PLAYER_LOCAL:
        script.Reset();
        kind = PLAYER_DEFEATED;
        return;
    case PLAYER_COMPUTER:
        break;
    default:
        kind = PLAYER_DEFEATED;
        return;
    }
    // Kind is still computer during this walk, so removals made here still reach computerAI.
    for (int i = 0; i < unitCount; i++)
    {
        CUnit* unit = unitList[i];
        if (unit->IsMilitary())
        {
            // Lowered before Kill, so that if the unit is removed through RemoveUnit, which raises
            // it, the lost count is left unchanged.
            gameCounters[COUNTER_UNITS_LOST]--;
            const int before = unitCount;
            unit->Kill();
            if (unitCount < before) i--; // a unit that left inside Kill (the demon): revisit the slot
        }
        else
            unit->Stop();
    }
    for (int i = 0; i < buildingCount; i++)
    {
        CBuilding* building = buildingList[i];
        const int cast = building->GetBuildingCast();
        // Buildings of casts 5, 7 and 9 are left standing.
        if (cast == 5 || cast == 7 || cast == 9) continue;
        gameCounters[COUNTER_BUILDINGS_LOST]--;
        const int before = buildingCount;
        building->Destroy();
        if (buildingCount < before) i--; // the list moved up into this slot
    }
    // A defeated player becomes allied with every slot, both ways.
    for (int j = 0; j < PlayerCount; j++)
    {
        ally[j] = 1;
        if (index >= 0 && index < PlayerCount) Players[j].ally[index] = 1;
    }
    AddMessage("MSG_PLAYERDEFEATED", Cyan, name.c_str());
    computerAI.DeleteBattlePlans();
    script.Reset();
    // Kind is set last, after the AI plans and script are cleared.
    kind = PLAYER_DEFEATED;
}

// Returns the cast data only while technology 52 is complete; ResetSpellTechnology makes this
// return null until it is completed again.
TTechTreeItem* CPlayer::GetSpellCastData()
{
    return technologies[52].progress == 100.0f ? castData : nullptr;
}

void CPlayer::ResetSpellTechnology()
{
    technologies[52].progress = 0.0f;
}

void CPlayer::SelectNextIdle(bool workers)
{
    // A unit is idle with command 0 or 3. For workers only cast 1 counts; otherwise any placed
    // unit counts, workers included.
    auto idle = [workers](CUnit* unit)
    {
        const int command = unit->command;
        if (command != 0 && command != 3) return false;
        return workers ? unit->GetUnitCast() == 1 : unit->placed != 0;
    };
    // The search starts just after the first selected unit and wraps round. Example: 5 units with
    // unit 2 selected checks 3 and 4, then 0 to 4, so the same unit can be chosen again.
    int start = 0;
    if (CUnit* selected = Selection.FirstUnit())
        for (int i = 0; i < unitCount; i++)
            if (unitList[i] == selected)
            {
                start = i + 1;
                break;
            }
    CUnit* found = nullptr;
    for (int i = start; i < unitCount && !found; i++)
        if (idle(unitList[i])) found = unitList[i];
    for (int i = 0; i < unitCount && !found; i++)
        if (idle(unitList[i])) found = unitList[i];
    if (!found)
    {
        AddMessage(workers ? "MSG_NOIDLESLAVE" : "MSG_NOIDLEUNIT", White, nullptr);
        return;
    }
    Selection.Clear();
    Selection.AddUnit(found, 0);
    // The map view is centred on the chosen unit.
    const float half = static_cast<float>(found->GetSize()) * 0.5f;
    TheMap.centreX = static_cast<float>(found->blockX) + half;
    TheMap.centreY = static_cast<float>(found->blockY) + half;
}

void CPlayer::SelectNextIdleWorker()
{
    SelectNextIdle(true);
}
void CPlayer::SelectNextIdleUnit()
{
    SelectNextIdle(false);
}

// Every placed unit and every listed building is told of the sighting.
void CPlayer::OnEnemyUnitSighted(CUnit* unit)
{
    for (int i = 0; i < unitCount; i++)
        if (unitList[i]->placed) unitList[i]->onEnemySighted(unit);
    for (int i = 0; i < buildingCount; i++)
        buildingList[i]->onEnemySighted(unit);
}

// ---- Relays ---------------------------------------------------------------------------------

void CPlayer::NotifyAIUnitEvent(CUnit* unit, int value)
{
    // The relays below act only for computer players.
    if (kind == PLAYER_COMPUTER) computerAI.NoteStoragePlace(unit, value);
}

// The int argument is ignored.
void CPlayer::NotifyAIBuildingTarget(CBuilding* object, int)
{
    if (kind == PLAYER_COMPUTER) computerAI.AddUnfinishedBuilding(object);
}

void CPlayer::NotifyAIBattleEvent(CBuilding* building, CUnit* unit)
{
    if (kind == PLAYER_COMPUTER) computerAI.RemoveFromBattlePlans(building, unit);
}
