/*
 * Keeps the local player's selection: up to MaxSelectedUnits units of one owner or a single
 * building, with per-cast and per-stance counts kept in step as units come and go. Each frame,
 * UpdateHoverAction turns what lies under the cursor and the panel's pending command into a left
 * and a right hover record, each holding an action and a cursor. OnLeftClick and OnRightClick
 * either change the selection from those records or pass one to IssueCommand, which gives orders,
 * formation offsets and queued waypoints to the units. Render also prunes units that can no longer
 * be seen or are gone, and the panel portraits and debug lines are drawn from the same state.
 */
#include "ui/C_Selection.h"

#include "buildings/C_Building.h"
#include "buildings/C_BuildingRender.h"
#include "effects/C_Particles.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_System.h"
#include "ui/C_GamePanel.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit.h"
#include "units/C_Unit_Ship.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"

#include <cmath>
#include <cstdio>

CSelection Selection;
uint8_t AlarmDisplay = 1;
// Counts the PlayInterfaceSound requests per sound; numbers outside 0..255 are neither counted nor
// played.
int InterfaceSoundCount[256] = {};

void PlayInterfaceSound(int sound)
{
    if (sound < 0 || sound > 255) return;
    InterfaceSoundCount[sound]++;
    TheVoiceBank.Request(sound, 1, false, 100, 0.0f);
}

namespace
{
bool IsLocal(int player)
{
    // Also false for an index outside the player table, such as -1.
    return player == LocalPlayerIndex && player >= 0 && player < PlayerCount;
}

// Keeps castCounts and stanceCounts in step when a unit joins (+1) or leaves (-1). Casts outside
// 0..35 and stances outside 1..3 are not counted.
void Count(CSelection& s, CUnit* unit, int delta)
{
    const int cast = unit->GetUnitCast();
    if (cast >= 0 && cast < 36) s.castCounts[cast] += delta;
    if (unit->stance >= 1 && unit->stance <= 3) s.stanceCounts[unit->stance - 1] += delta;
}

bool UnitAlive(CUnit* unit)
{
    // A unit is alive when its hit points, taken from max × (energy − starving) %, truncate to
    // more than 0. Max 50 at 1.5 % gives 0.75, which truncates to 0, so that unit counts as dead.
    return static_cast<int>(unit->GetMaxHitPoints() * (unit->energy - unit->starving) * 0.01f) > 0;
}

bool BuildingAlive(CBuilding* building)
{
    return static_cast<int>(static_cast<float>(building->GetMaxHitPoints()) * building->health * 0.01f) > 0;
}

bool TechnologyDone(int id)
{
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount || !IsValidTechnologyId(id)) return false;
    return Players[LocalPlayerIndex].technologies[id].IsResearched();
}

void SetAction(THoverRecord& r, int action, int cursor)
{
    r.action = action;
    r.cursor = cursor;
}

const CRangeTable& FormationTable()
{
    static CRangeTable own;
    // The global square range table is used when it has entries. Otherwise a table of its own is
    // built once with BuildSquare(8) and kept.
    if (SquareRange.count > 0) return SquareRange;
    if (own.count == 0) own.BuildSquare(8);
    return own;
}

void CentreView(float x, float y)
{
    TheMap.centreX = x;
    TheMap.centreY = y;
}

const char* Text(const char* key)
{
    const char* t = TheLocalizer.GetText(key, false);
    // A missing locale text shows its key instead.
    return t ? t : key;
}

// True when the block was drawn in this frame (off the map: never).
bool BlockDrawn(int x, int y)
{
    if (x < 0 || y < 0 || x >= TheMap.width || y >= TheMap.height) return false;
    return TheMap.Block(x, y).viewStamp == TheMap.frameCounter;
}

void ClearRecord(THoverRecord& r)
{
    r.unit = nullptr;
    r.building = nullptr;
    r.resource = nullptr;
    r.action = 0;
    r.cursor = 0;
}
} // namespace

CSelection::CSelection()
{
    // The pointer array starts zeroed. The portraits form a grid four wide, 45 px apart from x 5
    // and 47 px apart from y 240, so portrait 5 is at (50, 287).
    units = new CUnit*[MaxSelectedUnits]();
    for (int i = 0; i < MaxSelectedUnits; i++)
    {
        portraits[i][0] = 5 + 45 * (i % 4);
        portraits[i][1] = 240 + 47 * (i / 4);
    }
}

CSelection::~CSelection()
{
    delete[] units;
    units = nullptr;
    unitCount = 0;
    building = nullptr;
}

// Also drops the pending command and the waypoints. The callers here that must keep the pending
// command save it around the call.
void CSelection::Clear()
{
    for (int i = 0; i < unitCount; i++)
        units[i] = nullptr;
    unitCount = 0;
    building = nullptr;
    for (int32_t& c : castCounts)
        c = 0;
    for (int32_t& c : stanceCounts)
        c = 0;
    pendingCommand = 0;
    waypointCount = 0;
}

bool CSelection::Contains(const CUnit* unit) const
{
    for (int i = 0; i < unitCount; i++)
        if (units[i] == unit) return true;
    return false;
}

void CSelection::AddUnit(CUnit* unit, int toggle)
{
    // A full selection ignores new units, and a unit already chosen is removed only when toggling.
    // A unit of another owner replaces the whole selection but keeps the pending command, so a
    // selection never mixes owners.
    if (!unit || unitCount >= MaxSelectedUnits) return;
    if (Contains(unit))
    {
        if (toggle) RemoveUnit(unit);
        return;
    }
    if (unitCount > 0 && units[0]->owner != unit->owner)
    {
        const int pending = pendingCommand;
        Clear();
        pendingCommand = pending;
    }
    // Choosing a unit drops any selected building, and every change forgets the queued waypoints.
    building = nullptr;
    units[unitCount++] = unit;
    Count(*this, unit, 1);
    waypointCount = 0;
}

void CSelection::RemoveUnit(CUnit* unit)
{
    for (int i = 0; i < unitCount; i++)
        if (units[i] == unit)
        {
            Count(*this, unit, -1);
            // The later units shift down, so the rest keep their order and their portrait slots.
            for (int j = i + 1; j < unitCount; j++)
                units[j - 1] = units[j];
            units[--unitCount] = nullptr;
            waypointCount = 0;
            return;
        }
}

void CSelection::SelectBuilding(CBuilding* selected)
{
    const int pending = pendingCommand;
    Clear();
    pendingCommand = pending;
    building = selected;
    if (panel) panel->ResetBuildingCommand();
    if (selected) selected->PlaySelectSound();
}

void CSelection::OnUnitRemoved(CUnit* unit)
{
    // Clears every pointer to the unit held by the selection, the hover records and the panel.
    if (!unit) return;
    RemoveUnit(unit);
    if (left.unit == unit) ClearRecord(left);
    if (right.unit == unit) ClearRecord(right);
    if (panel) panel->OnUnitRemoved(unit);
}

void CSelection::OnBuildingRemoved(CBuilding* removed)
{
    if (!removed) return;
    // Removing the selected building clears the whole selection. Hover records that name the
    // building as building or resource are emptied.
    if (building == removed) Clear();
    for (THoverRecord* r : {&left, &right})
        if (r->building == removed || r->resource == removed) ClearRecord(*r);
}

int CSelection::GetSelectionKind() const
{
    if (unitCount == 0)
    {
        if (!building) return SK_NONE;
        return IsLocal(building->owner) ? SK_OWNBUILDING : SK_FOREIGN;
    }
    if (!IsLocal(units[0]->owner)) return SK_FOREIGN;
    // The tests run in this order and the first match wins. Catapults and demolishmen mixed still
    // count as siege, any other mixture is military, and a demon is its own kind only when alone.
    auto all = [this](int cast) { return castCounts[cast] == unitCount; };
    if (all(UNIT_WORKER)) return SK_WORKERS;
    if (castCounts[UNIT_CATAPULT] + castCounts[UNIT_DEMOLISHMAN] == unitCount) return SK_SIEGE;
    if (all(UNIT_TRANSPORTSHIP)) return SK_TRANSPORTSHIPS;
    if (all(UNIT_WARGALLEY)) return SK_WARGALLEYS;
    if (all(UNIT_PRIEST)) return SK_PRIESTS;
    if (all(UNIT_SETTLER)) return SK_SETTLERS;
    if (all(UNIT_KING)) return SK_KINGS;
    if (unitCount == 1 && castCounts[UNIT_DEMON] == 1) return SK_DEMON;
    return SK_MILITARY;
}

int CSelection::GetCommonStance()
{
    // Recounts from the units instead of trusting stanceCounts, so stances changed elsewhere are
    // picked up. It gives the stance all units share, or 0; stances 2, 2, 1 give 0.
    for (int32_t& c : stanceCounts)
        c = 0;
    for (int i = 0; i < unitCount; i++)
        if (units[i]->stance >= 1 && units[i]->stance <= 3) stanceCounts[units[i]->stance - 1]++;
    if (unitCount == 0) return 0;
    for (int s = 1; s <= 3; s++)
        if (stanceCounts[s - 1] == unitCount) return s;
    return 0;
}

bool CSelection::AllUnitsGuarding() const
{
    // True only when every selected unit follows another unit, as IssueCommand leaves them after
    // pending command 4.
    if (unitCount == 0) return false;
    for (int i = 0; i < unitCount; i++)
        if (!units[i]->followedUnit) return false;
    return true;
}

// ---- Hover -------------------------------------------------------------------------------------------

void CSelection::UpdateHoverAction(CUnit* ownUnit, CUnit* otherUnit, CBuilding* ownBuilding, CBuilding* otherBuilding,
                                   CBuilding* resource, int pending, int bx, int by)
{
    // Left starts as a selection click (-1, cursor 3) on whatever is under the cursor, own units
    // and buildings before others. Right starts as action -2, the same record OrderToPosition
    // builds. With nothing under the cursor, the left cursor is cleared.
    left = {bx, by, ownUnit ? ownUnit : otherUnit, ownBuilding ? ownBuilding : otherBuilding, resource, -1, 3};
    if (!left.unit && !left.building && !left.resource) left.cursor = 0;
    right = {bx, by, nullptr, nullptr, nullptr, -2, 0};
    if (bx < 0 || by < 0)
    {
        // No block under the cursor: no order and no rally point at -1.
        left.action = right.action = 0;
        left.cursor = right.cursor = 0;
        return;
    }
    // A foreign selection keeps these defaults and gets no orders.
    if (unitCount > 0 && !IsLocal(units[0]->owner)) return;
    const int local = LocalPlayerIndex;
    const int kind = GetSelectionKind();
    auto hostileUnit = [&]() { return otherUnit && !otherUnit->IsFriendlyTo(local); };
    auto hostileBuilding = [&]() { return otherBuilding && !otherBuilding->IsFriendlyTo(local); };
    // Sets the right record's target and action; a later call in the same case overrides an
    // earlier one.
    auto target = [&](CUnit* u, CBuilding* b, CBuilding* r, int action, int cursor) {
        right.unit = u;
        right.building = b;
        right.resource = r;
        SetAction(right, action, cursor);
    };
    // Only living units below full energy that can be healed are heal targets.
    auto healable = [](CUnit* u) { return u && u->IsHealable() && UnitAlive(u) && u->energy < 100.0f; };

    if (pending == 0)
    {
        switch (kind)
        {
        case SK_WORKERS:
            if (ownBuilding && ownBuilding->IsComplete())
            {
                // On a complete own building, a full-health storage with any worker carrying goods
                // gives action 9, and a damaged building gives action 8. An unfinished building
                // gives 5.
                bool carrying = false;
                for (int i = 0; i < unitCount; i++)
                    if (units[i]->IsCarryingGoods()) carrying = true;
                if (ownBuilding->health == 100.0f && ownBuilding->IsStorage() && carrying)
                    target(nullptr, ownBuilding, nullptr, 9, 10);
                else if (ownBuilding->health < 100.0f)
                    target(nullptr, ownBuilding, nullptr, 8, 7);
            }
            else if (ownBuilding)
                target(nullptr, ownBuilding, nullptr, 5, 7);
            else if (resource && resource->GetResourceAmount() != 0)
                target(nullptr, nullptr, resource, 7, resource->GetResourceKind() == 2 ? 8 : 9);
            else if (ownUnit)
            {
                // The ship test runs after the repair test, so a damaged repairable transport ship
                // ends with action 10.
                if (ownUnit->energy < 100.0f && ownUnit->IsRepairable()) target(ownUnit, nullptr, nullptr, 8, 7);
                if (ownUnit->GetUnitCast() == UNIT_TRANSPORTSHIP) target(ownUnit, nullptr, nullptr, 10, 12);
            }
            break;
        case SK_MILITARY:
        case SK_SIEGE:
        case SK_DEMON:
        case SK_WARGALLEYS:
            // Hostile units come before hostile buildings, and war galleys never get the ship
            // order.
            if (hostileUnit())
                target(otherUnit, nullptr, nullptr, 1, 4);
            else if (hostileBuilding())
                target(nullptr, otherBuilding, nullptr, 1, 4);
            else if (kind != SK_WARGALLEYS && ownUnit && ownUnit->GetUnitCast() == UNIT_TRANSPORTSHIP)
                target(ownUnit, nullptr, nullptr, 10, 12);
            break;
        case SK_PRIESTS:
            // The three tests run in turn, so an attack overrides the ship order, which overrides
            // the heal order. Hostile units are attacked only once technology 54 is researched;
            // hostile buildings can always be attacked.
            if (healable(ownUnit)) target(ownUnit, nullptr, nullptr, 14, 14);
            if (ownUnit && ownUnit->GetUnitCast() == UNIT_TRANSPORTSHIP) target(ownUnit, nullptr, nullptr, 10, 12);
            if (hostileUnit() && TechnologyDone(54))
                target(otherUnit, nullptr, nullptr, 1, 4);
            else if (hostileBuilding())
                target(nullptr, otherBuilding, nullptr, 1, 4);
            break;
        default: break;
        }
    }
    else
    {
        left.unit = nullptr;
        left.building = nullptr;
        left.resource = nullptr;
        // Prefers another unit, then another building, then own ones. With nothing under the
        // cursor, the attack action is set with no target.
        auto attack = [&]() {
            if (otherUnit)
                left.unit = otherUnit;
            else if (otherBuilding)
                left.building = otherBuilding;
            else if (ownUnit)
                left.unit = ownUnit;
            else if (ownBuilding)
                left.building = ownBuilding;
            SetAction(left, 1, 4);
        };
        switch (kind)
        {
        case SK_WORKERS:
            if (pending == 6)
                SetAction(left, 6, 7);
            else if (pending == 7 && resource)
            {
                left.resource = resource;
                SetAction(left, 7, 10);
            }
            else if (pending == 8)
            {
                if (ownBuilding)
                {
                    left.building = ownBuilding;
                    SetAction(left, 8, 7);
                }
                // A repairable own unit overrides an own building under the cursor.
                if (ownUnit && ownUnit->IsRepairable())
                {
                    left.unit = ownUnit;
                    SetAction(left, 8, 7);
                }
            }
            break;
        case SK_MILITARY:
        case SK_SIEGE:
        case SK_WARGALLEYS:
        case SK_DEMON:
            if (pending == 1)
                attack();
            else if (pending == 2)
                SetAction(left, 2, 6);
            else if (pending == 3)
                SetAction(left, 3, 11);
            else if (pending == 4)
            {
                left.unit = ownUnit ? ownUnit : otherUnit;
                SetAction(left, 4, 5);
            }
            else if (pending == 16)
                SetAction(left, 16, 4);
            break;
        case SK_PRIESTS:
            if (pending == 1)
                attack();
            else if (pending == 14 && healable(ownUnit))
            {
                left.unit = ownUnit;
                SetAction(left, 14, 14);
            }
            break;
        case SK_OWNBUILDING:
            if (pending == 13) SetAction(left, 13, 13);
            break;
        default: break;
        }
    }
    // A block the local player has not explored or cannot see now gets no left-button action; the
    // right record is left as it is.
    if (Config.FogOfWar && local >= 0 && local < PlayerCount && !Players[local].IsBlockExploredAndVisible(bx, by))
        SetAction(left, 0, 0);
}

int CSelection::CursorIndex() const
{
    // A real left action shows its own cursor. Otherwise the right order's cursor shows, except
    // for the -2 order, which keeps the left cursor.
    if (left.action != -1 && left.action != 0) return left.cursor;
    if (right.action == -2) return left.cursor;
    return right.cursor;
}

void CSelection::UpdateCursor()
{
    TheCursors.Set(CursorIndex());
}

// ---- Clicks and orders -----------------------------------------------------------------------------

void CSelection::OnLeftClick(bool shift)
{
    // For a selection click, the old selection goes first when shift is not held or when it is
    // foreign. With shift a unit is toggled, and a full selection can only lose the clicked unit.
    // Pending command 6 sends even a selection click to IssueCommand.
    if (left.action == -1 && pendingCommand != 6)
    {
        if (!shift || (unitCount > 0 && !IsLocal(units[0]->owner))) Clear();
        if (left.unit)
        {
            if (unitCount < MaxSelectedUnits || Contains(left.unit)) AddUnit(left.unit, shift ? 1 : 0);
        }
        else if (left.building)
            SelectBuilding(left.building);
        else if (left.resource)
            SelectBuilding(left.resource);
    }
    else if (left.action != 0 && left.action != -1)
        IssueCommand(left);
    else if (left.action == -1 && pendingCommand == 6)
        IssueCommand(left);
}

void CSelection::OnRightClick(bool shift)
{
    // An own finished building that can take a rally point turns the right click into pending
    // command 13, which IssueCommand handles by setting the point.
    if (building && unitCount == 0 && building->CanSetRallyPoint() && building->IsComplete() && IsLocal(building->owner))
    {
        pendingCommand = 13;
        waypointCount = 0;
        IssueCommand(right);
        return;
    }
    // While the left button carries a pending action, a right click cancels it and resets the
    // panel and any selected building's command.
    if (left.action != -1 && left.action != 0)
    {
        pendingCommand = 0;
        waypointCount = 0;
        if (panel) panel->CancelCommandMode();
        if (building)
        {
            if (panel) panel->ResetBuildingCommand();
            building->ExecutePanelCommand(nullptr, -1, -1, 0, false);
        }
        return;
    }
    if (unitCount == 0 || !IsLocal(units[0]->owner)) return;
    // With shift, the block is queued as a waypoint, up to MaxSelectionWaypoints, instead of an
    // order being given; off-map blocks are skipped.
    if (shift)
    {
        if (waypointCount < MaxSelectionWaypoints && right.x >= 0 && right.y >= 0)
        {
            waypoints[waypointCount][0] = right.x;
            waypoints[waypointCount][1] = right.y;
            waypointCount++;
        }
        return;
    }
    // Only these right actions are orders; any other, such as 0, does nothing.
    switch (right.action)
    {
    case -2:
    case 1:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 14: IssueCommand(right); break;
    default: break;
    }
}

void CSelection::OrderToPosition(int x, int y, bool shift)
{
    // Builds a right record for the block with action -2 and handles it as a right click, shift
    // included.
    right = {x, y, nullptr, nullptr, nullptr, -2, 0};
    OnRightClick(shift);
}

void CSelection::EndCommand()
{
    pendingCommand = 0;
    waypointCount = 0;
    if (panel) panel->CancelCommandMode();
}

// The record is taken by value, so the changes made for a placed building never reach left or
// right.
void CSelection::IssueCommand(THoverRecord r)
{
    const int x = r.x, y = r.y;
    if (pendingCommand == 6)
    {
        // Pending command 6 places the panel's building. On failure, a message, sound 164 and a
        // cleared command follow. On success, the units get action 5 on the new building.
        CBuilding* placed = panel ? panel->PlaceBuilding() : nullptr;
        if (!placed)
        {
            if (panel) panel->CancelCommandMode();
            MessageLog.Add(Text("MSG_CANTBUILD"), 0xFFFF00);
            PlayInterfaceSound(164);
            pendingCommand = 0;
            return;
        }
        r.action = 5;
        r.building = placed;
    }
    else if (pendingCommand == 13)
    {
        pendingCommand = 0;
        waypointCount = 0;
        if (building) building->SetRallyPoint(x, y);
        PlayInterfaceSound(163);
        return;
    }
    else if (pendingCommand == 4)
    {
        // Pending command 4 makes the selected military units follow the target unit. Only own
        // units can be targets, a unit is never told to follow itself, and units standing their
        // ground switch to aggressive.
        if (r.unit && !IsLocal(r.unit->owner))
        {
            MessageLog.Add(Text("MSG_DEFENDONLYSELF"), 0xFF0000);
            EndCommand();
            return;
        }
        for (int i = 0; i < unitCount; i++)
        {
            CUnit* u = units[i];
            if (!u->IsMilitary() || u == r.unit) continue;
            u->followedUnit = r.unit;
            if (u->stance == STANCE_STANDGROUND)
            {
                u->stance = STANCE_AGGRESSIVE;
                if (u->command == CMD_NONE || u->command == CMD_PATROL) u->onIdle();
            }
        }
        // The stance counts are recounted because stances may have just changed.
        GetCommonStance();
        if (r.unit) Particles.AddOrderMarker(r.unit, nullptr, 0.0f, 0.0f, 0.0f);
        EndCommand();
        return;
    }
    // Every other order first ends any following.
    for (int i = 0; i < unitCount; i++)
        units[i]->followedUnit = nullptr;
    if (unitCount == 0) return;
    ComputeFormation();
    for (int i = 0; i < unitCount; i++)
        units[i]->moving = 1;
    // Actions 11, 12, 15 and 17 take no waypoints.
    const bool noWaypoints = r.action == 11 || r.action == 12 || r.action == 15 || r.action == 17;
    for (int i = 0; i < unitCount; i++)
    {
        CUnit* u = units[i];
        // If the target unit is itself selected, it is not ordered and its moving flag goes back
        // to 0.
        if (u == r.unit)
        {
            u->moving = 0;
            continue;
        }
        u->SetOrder(r.unit, r.building, r.resource, x, y, r.action);
        if (noWaypoints) continue;
        // The order's block is pushed first, then the queued waypoints from last to first.
        u->PushWaypoint(x, y);
        for (int k = waypointCount - 1; k >= 0; k--)
            u->PushWaypoint(waypoints[k][0], waypoints[k][1]);
    }
    waypointCount = 0;
    // For action 10 with a target, the target is sent to the block of the first selected unit on
    // movement layer 1. A transport ship target also records that unit's island as its meeting
    // region.
    if (r.action == 10 && r.unit)
    {
        for (int i = 0; i < unitCount; i++)
        {
            CUnit* u = units[i];
            if (u->GetMovementLayer() != 1) continue;
            if (auto* ship = dynamic_cast<CUnitTransportShip*>(r.unit)) ship->meetingRegion = u->GetIslandId();
            r.unit->SetCommand(nullptr, nullptr, nullptr, u->blockX, u->blockY, CMD_MOVETOGARRISON, TARGET_BLOCK, 1, 0);
            break;
        }
    }
    // Actions 11, 12 and 15 end without an order marker. Every other action, 17 included, shows
    // one at the target or the block.
    if (r.action == 11 || r.action == 12 || r.action == 15)
    {
        EndCommand();
        return;
    }
    Particles.AddOrderMarker(r.unit, r.building ? r.building : r.resource, static_cast<float>(x), 1.0f,
                             static_cast<float>(y));
    EndCommand();
}

// Greedy: each square offset in turn goes to the nearest unplaced unit (first in selection order on a tie).
void CSelection::ComputeFormation()
{
    if (unitCount == 0) return;
    const CRangeTable& table = FormationTable();
    // The mean block of the selected units is the formation's centre.
    long sx = 0, sy = 0;
    for (int i = 0; i < unitCount; i++)
    {
        sx += units[i]->blockX;
        sy += units[i]->blockY;
    }
    const int mx = static_cast<int>(sx / unitCount), my = static_cast<int>(sy / unitCount);
    // Marks the cells taken by offsets, with offset (0, 0) at grid[15][15]; offsets outside
    // -15..16 are not tracked.
    bool grid[32][32] = {};
    bool placed[MaxSelectedUnits] = {};
    int left = unitCount;
    auto cell = [&](int dx, int dy) -> bool* {
        const int gx = dx + 15, gy = dy + 15;
        if (gx < 0 || gy < 0 || gx >= 32 || gy >= 32) return nullptr;
        return &grid[gx][gy];
    };
    // In the first pass only size-1 units are placed, one per table offset, each offset going to
    // the unit nearest the centre plus that offset.
    for (int k = 0; k < table.count && left > 0; k++)
    {
        const int dx = table.entries[k].dx, dy = table.entries[k].dy;
        int best = -1;
        double bestDistance = 100000.0;
        for (int i = 0; i < unitCount; i++)
        {
            if (placed[i] || units[i]->GetSize() != 1) continue;
            const double ex = units[i]->blockX - (mx + dx), ey = units[i]->blockY - (my + dy);
            const double d = std::sqrt(ex * ex + ey * ey);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = i;
            }
        }
        if (best < 0) break;
        placed[best] = true;
        left--;
        units[best]->formationOffset[0] = dx;
        units[best]->formationOffset[1] = dy;
        if (bool* c = cell(dx, dy)) *c = true;
    }
    // The second pass covers the units that are left. Offsets are doubled, and each needs four
    // free tracked cells from (2dx, 2dy) to (2dx+1, 2dy+1). For example, offset (1, 0) needs cells
    // x 2..3, y 0..1, and is skipped if a size-1 unit took (2, 0). Distance is measured from the
    // unit's centre block.
    for (int k = 0; k < table.count && left > 0; k++)
    {
        const int dx = table.entries[k].dx, dy = table.entries[k].dy;
        bool usable = true;
        for (int i = 0; i < 2 && usable; i++)
            for (int j = 0; j < 2 && usable; j++)
            {
                bool* c = cell(2 * dx + i, 2 * dy + j);
                if (!c || *c) usable = false;
            }
        if (!usable) continue;
        int best = -1;
        double bestDistance = 100000.0;
        for (int i = 0; i < unitCount; i++)
        {
            if (placed[i]) continue;
            const int half = units[i]->GetSize() / 2;
            const double ex = units[i]->blockX + half - (mx + 2 * dx), ey = units[i]->blockY + half - (my + 2 * dy);
            const double d = std::sqrt(ex * ex + ey * ey);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = i;
            }
        }
        if (best < 0) break;
        placed[best] = true;
        left--;
        units[best]->formationOffset[0] = 2 * dx;
        units[best]->formationOffset[1] = 2 * dy;
        // The usable test has already shown that all four cells lie in the grid.
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                *cell(2 * dx + i, 2 * dy + j) = true;
    }
    // Units left over when the table runs out keep (0, 0).
    for (int i = 0; i < unitCount; i++)
        if (!placed[i]) units[i]->formationOffset[0] = units[i]->formationOffset[1] = 0;
}

// ---- Groups, stances, immediate orders ---------------------------------------------------------------

void CSelection::AssignGroup(int key)
{
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount) return;
    CPlayer& me = Players[LocalPlayerIndex];
    // A key belongs to one set only, so it is first taken from every own unit and building. A
    // selected building then gets the key alone; otherwise every selected unit gets it.
    for (int i = 0; i < me.unitCount; i++)
        if (me.unitList[i] && me.unitList[i]->groupKey == key) me.unitList[i]->groupKey = 0;
    for (int i = 0; i < me.buildingCount; i++)
        if (me.buildingList[i] && me.buildingList[i]->groupKey == key) me.buildingList[i]->groupKey = 0;
    if (building)
        building->groupKey = key;
    else
        for (int i = 0; i < unitCount; i++)
            units[i]->groupKey = key;
}

void CSelection::SelectGroup(int key)
{
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount) return;
    CPlayer& me = Players[LocalPlayerIndex];
    int holding = 0;
    for (int i = 0; i < me.unitCount; i++)
        if (me.unitList[i] && me.unitList[i]->groupKey == key) holding++;
    bool allHold = unitCount > 0;
    for (int i = 0; i < unitCount; i++)
        if (units[i]->groupKey != key) allHold = false;
    // When the selection is already exactly the group's units, the view centres on the first one.
    // A selected building holding the key centres the view as well.
    if (allHold && holding == unitCount)
        CentreView(units[0]->centre[0], units[0]->centre[1]);
    if (building && building->groupKey == key)
        CentreView(static_cast<float>(building->x + building->GetWidth() / 2),
                   static_cast<float>(building->y + building->GetHeight() / 2));
    Clear();
    // Only placed, living units join. SelectBuilding clears the units, so a group found on a
    // building ends as that building alone.
    for (int i = 0; i < me.unitCount && unitCount < MaxSelectedUnits; i++)
    {
        CUnit* u = me.unitList[i];
        if (u && u->groupKey == key && u->placed && UnitAlive(u)) AddUnit(u, 0);
    }
    for (int i = 0; i < me.buildingCount; i++)
    {
        CBuilding* b = me.buildingList[i];
        if (b && b->groupKey == key && BuildingAlive(b)) SelectBuilding(b);
    }
}

void CSelection::SetStance(int stance)
{
    // Out-of-range stances are ignored. Since every unit now shares the stance, the counts are set
    // directly.
    if (stance < 1 || stance > 3) return;
    for (int i = 0; i < unitCount; i++)
    {
        units[i]->stance = stance;
        if (units[i]->command == CMD_NONE || units[i]->command == CMD_PATROL) units[i]->onIdle();
    }
    for (int32_t& c : stanceCounts)
        c = 0;
    stanceCounts[stance - 1] = unitCount;
}

void CSelection::StopUnits()
{
    for (int i = 0; i < unitCount; i++)
        units[i]->CancelCommand();
}

// These orders reuse the left record with a fixed action. IssueCommand gives them no waypoints,
// and 11, 12 and 15 no marker.
void CSelection::UngarrisonAll()
{
    left.unit = nullptr;
    left.action = 11;
    IssueCommand(left);
}

void CSelection::UngarrisonOne(CUnit* unit)
{
    left.unit = unit;
    left.action = 12;
    IssueCommand(left);
}

void CSelection::OrderFoundSettlement()
{
    left.action = 15;
    IssueCommand(left);
}

void CSelection::OrderKingGarrison()
{
    left.action = 17;
    IssueCommand(left);
}

// ---- Drawing -------------------------------------------------------------------------------------------

void CSelection::Render()
{
    const int local = LocalPlayerIndex;
    const bool localOk = local >= 0 && local < PlayerCount;
    // Each frame, the selection drops units whose centre block the local player cannot see, units
    // not on the map and dead units. The index only advances past units that are kept.
    for (int i = 0; i < unitCount;)
    {
        CUnit* u = units[i];
        const int half = u->GetSize() / 2;
        if (localOk && !Players[local].IsBlockExploredAndVisible(u->blockX + half, u->blockY + half))
        {
            RemoveUnit(u);
            continue;
        }
        if (!u->placed)
        {
            LogAssert("#DEBUG: invisible unit in selection", __LINE__, "C_Selection");
            RemoveUnit(u);
            continue;
        }
        if (!UnitAlive(u))
        {
            LogAssert("#DEBUG: dead unit in selection", __LINE__, "C_Selection");
            RemoveUnit(u);
            continue;
        }
        // Circles are drawn only for units whose block was drawn this frame: style 3 for own units
        // and 4 for others.
        if (BlockDrawn(u->blockX + half, u->blockY + half)) u->RenderSelectionCircle(IsLocal(u->owner) ? 3 : 4);
        i++;
    }
    if (building)
    {
        const int mx = building->x + building->GetWidth() / 2, my = building->y + building->GetHeight() / 2;
        // A building whose centre block is out of sight is deselected.
        if (localOk && !Players[local].IsBlockExploredAndVisible(mx, my))
            building = nullptr;
        else
        {
            building->RenderSelectionFrame(IsLocal(building->owner) ? 3 : 4);
            building->RenderRallyPoint();
        }
    }
    RenderWaypointFlags();
}

// The queued waypoints as flags in the local player's colour, animated by the map's frame counter.
void CSelection::RenderWaypointFlags()
{
    C3DObject* flag = Objects3D ? &Objects3D[WaypointFlagModel] : nullptr;
    // A flag model without frames draws nothing.
    if (!flag || flag->faceCount == 0 || flag->frameCount <= 0 || waypointCount == 0) return;
    flag->currentSlot = LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount ? LocalPlayerIndex : 0;
    flag->brightness = 1.0f;
    // The animation frame is the map's frame counter modulo the frame count, so counter 103 with
    // 10 frames shows frame 3.
    const int frame = static_cast<int>(TheMap.frameCounter % static_cast<uint32_t>(flag->frameCount));
    for (int i = 0; i < waypointCount; i++)
    {
        // Each flag stands in the middle of its block, at ground height.
        const float fx = static_cast<float>(waypoints[i][0]) + 0.5f, fy = static_cast<float>(waypoints[i][1]) + 0.5f;
        float p[3];
        TheMap.MapToScreenAtHeight(fx, fy, TheMap.GetHeight(fx, fy), p);
        DrawModel(flag, frame, p, nullptr);
    }
}

bool HitLately(uint32_t lastHit, uint32_t now)
{
    // 0 means never hit, and the signed difference holds across a wrap of the tick.
    return lastHit != 0 && static_cast<int32_t>(now - lastHit) < static_cast<int32_t>(PortraitAlarmMs);
}

void CSelection::RenderPanelPortraits()
{
    // One unit, or a lone building, shows its panel details. Several units show icons on the
    // portrait grid, with a highlight under the mouse and a red box while recently hit.
    if (unitCount == 1)
        units[0]->RenderDetailsOnPanel();
    else if (unitCount > 1)
    {
        const uint32_t now = plat::GetTickCount();
        for (int i = 0; i < unitCount; i++)
        {
            const int x = portraits[i][0], y = portraits[i][1];
            units[i]->RenderPanelIcon(x, y);
            if (Images2D && GlobalFunc::IsMouseInRect(x, y, 40, 40)) Images2D[5].Render(x, y);
            if (AlarmDisplay && HitLately(units[i]->lastHitTick, now)) DrawBox(x, y, x + 40, y + 40, 0x80FF0000);
        }
    }
    else if (building)
    {
        building->RenderDetailsOnPanel();
        // The building's portrait turns red as well while it is under attack.
        const uint32_t lastHit = MapViewServices ? MapViewServices->BuildingLastHitTick(building) : 0;
        const int x = portraits[0][0], y = portraits[0][1];
        if (AlarmDisplay && HitLately(lastHit, plat::GetTickCount())) DrawBox(x, y, x + 40, y + 40, 0x80FF0000);
    }
}

bool CSelection::OnPanelPortraitClick(bool shift)
{
    const int mx = MousePosition.x, my = MousePosition.y;
    auto inside = [&](int i) {
        return mx >= portraits[i][0] && mx < portraits[i][0] + 40 && my >= portraits[i][1] && my < portraits[i][1] + 40;
    };
    // With a single portrait, the click centres the view on the unit's block or the building's
    // corner. False means the click missed every portrait.
    if (unitCount == 1 || (unitCount == 0 && building))
    {
        if (!inside(0)) return false;
        if (unitCount == 1)
            CentreView(static_cast<float>(units[0]->blockX), static_cast<float>(units[0]->blockY));
        else
            CentreView(static_cast<float>(building->x), static_cast<float>(building->y));
        return true;
    }
    for (int i = 0; i < unitCount; i++)
    {
        if (!inside(i)) continue;
        CUnit* u = units[i];
        // Shift removes the clicked unit, while a plain click keeps it alone.
        if (shift)
            RemoveUnit(u);
        else
        {
            Clear();
            AddUnit(u, 0);
        }
        return true;
    }
    return false;
}

namespace
{
// Gives the pointer as lower-case hex without a prefix; null gives "0".
std::string Hex(const void* p)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return buffer;
}

void RecordLines(std::vector<std::string>& lines, const char* title, const THoverRecord& r)
{
    lines.push_back(title);
    lines.push_back("Block:" + std::to_string(r.x) + "," + std::to_string(r.y));
    lines.push_back("Unit*:" + Hex(r.unit));
    lines.push_back("Building*:" + Hex(r.building));
    lines.push_back("Resource*:" + Hex(r.resource));
    lines.push_back("Action:" + std::to_string(r.action));
}
} // namespace

std::vector<std::string> SelectionDebugLines(const CSelection& s)
{
    // The left and right records follow, and then any selected building's own lines.
    std::vector<std::string> lines = {"---===( SELECTION General )===---",
                                      "Selected units:" + std::to_string(s.unitCount),
                                      "Workers:" + std::to_string(s.castCounts[UNIT_WORKER]),
                                      "Catapults:" + std::to_string(s.castCounts[UNIT_CATAPULT]),
                                      "Current command:" + std::to_string(s.pendingCommand),
                                      "Waypoints:" + std::to_string(s.waypointCount)};
    RecordLines(lines, "---===( LEFT Action )===---", s.left);
    RecordLines(lines, "---===( RIGHT Action )===---", s.right);
    if (s.building)
        for (std::string& line : BuildingDebugLines(*s.building))
            lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> BuildingDebugLines(const CBuilding& b)
{
    char progress[32];
    std::snprintf(progress, sizeof progress, "%.2f", static_cast<double>(b.prodProgress));
    // Any link of the research chain may be missing, and then "None" is shown.
    const char* research = b.research && b.research->row && b.research->row->name ? b.research->row->name : "None";
    return {"---===( Building General )===---",
            "this*:" + Hex(&b),
            "Prodnum:" + std::to_string(b.queueCount),
            std::string("Prodprogress:") + progress,
            "Prodstate:" + std::to_string(b.prodState),
            std::string("Research:") + research};
}

void CSelection::DebugDump()
{
    // Prints one line every 20 px from the top of the screen, then calls the building's own dump.
    int y = 0;
    for (const std::string& line : SelectionDebugLines(*this))
    {
        GameFonts[0].Print(270, y, line.c_str(), 0xFFFFFF, 0);
        y += 20;
    }
    if (building) building->DebugDump();
}
