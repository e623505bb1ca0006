// The transport ship: boarding, the trip to a coast, unloading, sinking with its cargo.
#include "units/C_Unit_Ship.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "engine/GlobalFunc_Screen.h"
#include "script/C_Script.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Selection.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

#include <unordered_set>

namespace
{
constexpr int ModelSail = 44, ModelSink = 45;
// Seven rows of three values passed to ShipParts::Wake for this hull; the galley passes its own
// table.
const float TransportHull[7][3] = {{14.87f, 35.7f, 45},    {-14.87f, 35.7f, -45},   {25.66f, -8.63f, 90},
                                   {-25.49f, -8.63f, -90}, {19.41f, -45.15f, 135}, {-19.27f, -45.15f, -135},
                                   {0, -60, 180}};
} // namespace

CUnitTransportShip::CUnitTransportShip(int unitOwner) : CCivilianUnit(UNIT_TRANSPORTSHIP, unitOwner)
{
    model = ModelSail;
    // The trailing () makes every slot start as nullptr; the destructor frees only this array, not
    // the units in it.
    cargo = new CUnit*[MaxShipCargo]();
}

CUnitTransportShip::~CUnitTransportShip() { delete[] cargo; }

bool CUnitTransportShip::TakeAboard(CUnit* unit)
{
    // New units go to the end; a null unit or a full hold is refused.
    if (!unit || cargoCount >= MaxShipCargo) return false;
    cargo[cargoCount++] = unit;
    return true;
}

bool CUnitTransportShip::IsAboard(CUnit* unit)
{
    for (int i = 0; i < cargoCount; i++)
        if (cargo[i] == unit) return true;
    return false;
}

void CUnitTransportShip::SetOrder(CUnit* unit, CBuilding* building, CBuilding*, int x, int y, int newCommand)
{
    // Both unload orders first become a coast search from the ship's own block. onPerformAction
    // turns the order back into a one-unit or all-unit unload depending on whether commandUnit is
    // set.
    if (newCommand == CMD_UNGARRISON || newCommand == CMD_UNGARRISONONEUNIT)
        SetCommand(unit, nullptr, nullptr, blockX, blockY, CMD_FINDUNGARRISONCOAST, TARGET_NONE, 1, 0);
    else
        SetCommand(unit, building, nullptr, x, y, newCommand, -1, 0, 0);
}

void CUnitTransportShip::onPerformAction()
{
    switch (command)
    {
    case CMD_FINDUNGARRISONCOAST:
    {
        ThePathFinder.SetUnit(owner, this);
        int end[2] = {blockX, blockY};
        const int count =
            ThePathFinder.FindUngarrisonCoast(blockX, blockY, GetSize(), 0, TPathDirections(pathSteps), end);
        // The unload command is restored before the path result is checked, so it stays set even
        // when no coast is found.
        command = commandUnit ? CMD_UNGARRISONONEUNIT : CMD_UNGARRISON;
        if (count > 0)
        {
            commandBlock[0] = end[0];
            commandBlock[1] = end[1];
            // Longer paths are cut to MaxUnitPathSteps, and the walk starts with currentStep at
            // the path's step count.
            pathStepCount = count > MaxUnitPathSteps ? MaxUnitPathSteps : count;
            currentStep = pathStepCount;
            subStepsLeft = 0;
            blockedRetries = 0;
            moving = 1;
        }
        else
        {
            moving = 0;
            bufferState = 1; // left pending: the unloading goes on at the next action step
        }
        return;
    }
    case CMD_MOVETOGARRISON:
    {
        // Being next to the meeting region ends the move without a path search.
        if (IsNextToRegion(meetingRegion))
        {
            Stop();
            return;
        }
        ThePathFinder.SetUnit(owner, this);
        int end[2] = {blockX, blockY};
        const int count = ThePathFinder.FindPath(blockX, blockY, commandBlock[0], commandBlock[1], 3, 2, 0, 0, nullptr,
                                                 nullptr, 0, 0, TPathDirections(pathSteps), end);
        if (count > 0)
        {
            pathStepCount = count > MaxUnitPathSteps ? MaxUnitPathSteps : count;
            currentStep = pathStepCount;
            subStepsLeft = 0;
            blockedRetries = 0;
            moving = 1;
        }
        else
            moving = 0;
        return;
    }
    case CMD_RUNAWAY: RunAway(); return;
    default: break;
    }
    // For every other command the ship moves until IsTargetInRange holds. Then it unloads if the
    // command is an unload, stops, and restarts its animation.
    if (!IsTargetInRange())
    {
        StartMove();
        return;
    }
    moving = 0;
    targetUnit = nullptr;
    targetBuilding = nullptr;
    if (command == CMD_UNGARRISON)
        UnloadAll();
    else if (command == CMD_UNGARRISONONEUNIT)
        UnloadOne(commandUnit);
    Stop();
    StartAnimation();
}

bool CUnitTransportShip::FindUnloadPlace(int size, int* block)
{
    ThePathFinder.SetUnit(owner, this);
    // Searches for a land position within three times the sight range; only a result of 1 counts
    // as found and fills block.
    return ThePathFinder.FindUngarrUnitPos(blockX, blockY, size, 3 * GetSightRange(), block) == 1;
}

// Removes slot i while keeping the order of the rest, clears the freed last slot, and puts the
// unit on the map at block; i must be below cargoCount.
void CUnitTransportShip::Land(int i, const int* block)
{
    CUnit* unit = cargo[i];
    for (int j = i; j + 1 < cargoCount; j++)
        cargo[j] = cargo[j + 1];
    cargo[--cargoCount] = nullptr;
    unit->blockX = block[0];
    unit->blockY = block[1];
    unit->SetOnMap(true);
}

void CUnitTransportShip::UnloadAll()
{
    // i advances only when a unit cannot land, because Land shifts the next unit into slot i.
    // Units that find no place stay aboard.
    for (int i = 0; i < cargoCount;)
    {
        int block[2];
        if (FindUnloadPlace(cargo[i]->GetSize(), block))
            Land(i, block); // the next unit moved into this index
        else
            i++;
    }
    if (cargoCount > 0 && owner == LocalPlayerIndex)
        MessageLog.Add(TheLocalizer.GetText("MSG_TRANSPORTNOPLACEALL", true), 0xFFFF00);
}

void CUnitTransportShip::UnloadOne(CUnit* unit)
{
    int i = 0;
    while (i < cargoCount && cargo[i] != unit)
        i++;
    // A null unit, or one that is not aboard, is logged and nothing is landed.
    if (!unit || i == cargoCount)
    {
        LogAssert("#DEBUG: TransportShip -> Invalid unit to ungarrison", 263, "C_Unit_TransportShip");
        return;
    }
    int block[2];
    if (FindUnloadPlace(unit->GetSize(), block))
        Land(i, block);
    else if (owner == LocalPlayerIndex)
        MessageLog.Add(TheLocalizer.GetText("MSG_TRANSPORTNOPLACE1", true), 0xFFFF00);
}

void CUnitTransportShip::SinkCargo()
{
    // Units are taken from the end, so no shifting is needed.
    while (cargoCount > 0)
    {
        CUnit* unit = cargo[--cargoCount];
        cargo[cargoCount] = nullptr;
        // Everything that still names the unit lets go before it is deleted.
        Particles.ForgetUnit(unit);
        Selection.OnUnitRemoved(unit);
        for (CPlayer& player : Players)
        {
            // Every unit of every player except the sinking unit itself drops its references to
            // it.
            for (int i = 0; i < player.unitCount && player.unitList; i++)
                if (player.unitList[i] != unit) player.unitList[i]->ForgetUnit(unit);
            for (int i = 0; i < player.buildingCount && player.buildingList; i++)
                player.buildingList[i]->onUnitRemoved(unit);
            player.ClearAlertsOf(unit);
            player.NotifyAIBattleEvent(nullptr, unit);
        }
        // The unit is removed from its owner's list only when the owner index is valid and the
        // list holds it.
        if (unit->owner >= 0 && unit->owner < PlayerCount && Players[unit->owner].HasUnit(unit))
            Players[unit->owner].RemoveUnit(unit);
        CScript::OnUnitDeleted(unit);
        delete unit;
    }
}

void CUnitTransportShip::StartAnimation()
{
    switch (animation)
    {
    case ANIM_STAND:
    case ANIM_WALK: model = ModelSail; break;
    // The cargo is sunk and deleted when the sinking starts, not when the animation ends.
    case ANIM_DIE:
        frame = 0.0f;
        model = ModelSink;
        SinkCargo();
        ShipParts::SinkingRings(this);
        break;
    default: break;
    }
}

bool CUnitTransportShip::AnimateFrame(int steps)
{
    for (int i = 0; i < steps; i++)
    {
        switch (animation)
        {
        case ANIM_STAND:
            frame += 0.4f;
            if (placed && RandomInt(500) == 1) PlaySoundAt(21, 3, false);
            ShipParts::Wake(this, wakeCounter, TransportHull, 0.001f, false);
            break;
        case ANIM_WALK:
            frame += 0.37f;
            ShipParts::Wake(this, wakeCounter, TransportHull, 0.001f, true);
            break;
        case ANIM_DIE:
            frame += 0.3f;
            // The sinking holds its last frame and returns FinishDeath's result; an animation
            // without a case returns true at once.
            if (frame >= LastModelFrame(ModelSink))
            {
                frame = LastModelFrame(ModelSink);
                return FinishDeath();
            }
            break;
        default: return true;
        }
    }
    return true;
}

// Icons sit eight per row, 20 pixels apart, with rows 45 pixels apart from y 475, so the 40-pixel
// icons overlap and the lowest matching index wins. Example: cargo 9 is checked at x 25, y 520.
// The parameters are unused.
int CUnitTransportShip::HoveredCargoIcon(int, int)
{
    for (int i = 0; i < cargoCount; i++)
        if (GlobalFunc::IsMouseInRect((i % 8) * 20 + 5, (i / 8) * 45 + 475, 40, 40)) return i;
    return -1;
}

void CUnitTransportShip::RenderDetailsOnPanel()
{
    CUnit::RenderDetailsOnPanel();
    if (owner != LocalPlayerIndex) return;
    // Icons are drawn from last to first so lower indexes lie on top, then the hovered icon is
    // drawn again above all; only the local owner sees them.
    for (int i = cargoCount - 1; i >= 0; i--)
        cargo[i]->RenderPanelIcon((i % 8) * 20 + 5, (i / 8) * 45 + 475);
    const int hovered = HoveredCargoIcon(0, 0);
    if (hovered >= 0) cargo[hovered]->RenderPanelIcon((hovered % 8) * 20 + 5, (hovered / 8) * 45 + 475);
}

void CUnitTransportShip::SaveClassData(CSaveGame* stream)
{
    // Cargo is saved as reference ids, and LoadClassData reads the fields in this same order.
    stream->WriteInt32(wakeCounter);
    stream->WriteInt32(cargoCount);
    for (int i = 0; i < cargoCount; i++)
        stream->WriteInt32(TheReferenceBase.GetUnitReference(cargo[i]));
    stream->WriteInt32(meetingRegion);
}

void CUnitTransportShip::LoadClassData(CSaveGame* stream)
{
    wakeCounter = stream->ReadInt32();
    const int32_t count = stream->ReadInt32();
    cargoCount = 0;
    // A count outside 0..MaxShipCargo fails the load and leaves the hold empty.
    if (stream->error || count < 0 || count > MaxShipCargo)
    {
        stream->Fail(CSaveGame::StatusReadError);
        return;
    }
    for (int i = 0; i < count; i++)
    {
        CUnit* unit = TheReferenceBase.GetUnit(stream->ReadInt32());
        // Each id must resolve to a unit with movement layer 1 that is not already aboard; any
        // failure empties the hold and fails the stream.
        if (stream->error || !unit || unit->GetMovementLayer() != 1 || IsAboard(unit))
        {
            stream->Fail(CSaveGame::StatusReadError);
            cargoCount = 0;
            return;
        }
        cargo[cargoCount++] = unit;
    }
    meetingRegion = stream->ReadInt32();
}

// Runs over the reference table and returns false if any transport ship carries a unit that is
// placed on the map. It also fails when a unit fills more than one slot, on one ship or across
// ships, which the set's insert result detects.
bool CheckLoadedCargo(CReferenceBase& references)
{
    std::unordered_set<CUnit*> aboard;
    for (int32_t id = 0; id < references.Count(); id++)
    {
        const TReferenceEntry& entry = references.table.entries[id];
        if (entry.kind != CReferenceBase::KIND_UNIT) continue;
        CUnitTransportShip* ship = dynamic_cast<CUnitTransportShip*>(static_cast<CUnit*>(entry.object));
        if (!ship) continue;
        for (int i = 0; i < ship->cargoCount; i++)
            if (ship->cargo[i]->placed || !aboard.insert(ship->cargo[i]).second) return false;
    }
    return true;
}
