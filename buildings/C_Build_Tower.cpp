/*
 * Keeps up to MaxArchers archer units inside a tower and ties them to the owner's sight and to the
 * rest of the world. The tower owns these units and deletes them itself. InitTower reads the
 * archers' sight range from a throw-away archer. AddArcher, RemoveArcher and SetArcherCount change
 * the list, and each archer added or removed adds or removes a sight disc at the tower's block.
 * Completion, RefreshSight and destruction reuse that bookkeeping. Save and load store the archers
 * as unit references and claim them back from the reference table.
 */
#include "buildings/C_Build_Tower.h"

#include "buildings/C_BuildingCommon.h"
#include "effects/C_Particles.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

namespace
{
constexpr int TowerArcherCast = 8;
}

CBuildingTower::CBuildingTower(int bx, int by, int buildingOwner) : CPlayerBuilding(bx, by, buildingOwner, BC_TOWER)
{
}

CBuildingTower::~CBuildingTower()
{
    // Deletes every slot, including null ones and archers already released by OnDestroyed.
    for (CUnit*& archer : archers)
    {
        delete archer;
        archer = nullptr;
    }
}

void CBuildingTower::InitTower()
{
    // Only a player owner gets a range; otherwise archerSight stays as it was.
    if (!OwnerIsPlayer(owner)) return;
    CUnit* probe = Players[owner].CreateUnit(TowerArcherCast);
    if (!probe) return;
    // The probe is placed at the tower's centre, as a real archer would be, before it is asked for
    // its range.
    probe->centre[0] = static_cast<float>(x) + 1.0f;
    probe->centre[1] = static_cast<float>(y) + 1.0f;
    archerSight = probe->GetSightRange();
    delete probe;
}

void CBuildingTower::ArcherSight(CUnit* archer, int delta)
{
    if (!archer || !OwnerIsPlayer(owner) || !RangeDiscsWithEdge) return;
    // Disc index archerSight - 1 requires a range from 1 to RangeDiscCount; any other range
    // changes no sight. delta is +1 to add and -1 to remove.
    if (archerSight < 1 || archerSight > RangeDiscCount) return;
    Players[owner].AddUnitSight(x, y, &RangeDiscsWithEdge[archerSight - 1], delta);
}

void CBuildingTower::ForgetArcher(CUnit* archer)
{
    // Every unit of every player forgets the archer and its alerts are cleared, then particles
    // forget it. This must run before the archer is deleted.
    for (CPlayer& player : Players)
    {
        for (int i = 0; player.unitList && i < player.unitCount; i++)
            player.unitList[i]->ForgetUnit(archer);
        player.ClearAlertsOf(archer);
    }
    Particles.ForgetUnit(archer);
}

bool CBuildingTower::AddArcher()
{
    // Fails when the tower is full, the owner is not a player, or the unit cannot be created.
    if (archerCount >= MaxArchers || !OwnerIsPlayer(owner)) return false;
    CUnit* archer = Players[owner].CreateUnit(TowerArcherCast);
    if (!archer) return false;
    archer->blockX = x;
    archer->blockY = y;
    // Centre one block in from the corner, the middle of the 2 × 2 tower.
    archer->centre[0] = static_cast<float>(x) + 1.0f;
    archer->centre[1] = static_cast<float>(y) + 1.0f;
    if (archer->command == CMD_NONE || archer->command == CMD_PATROL) archer->Stop();
    // Stored before its sight is added.
    archers[archerCount++] = archer;
    ArcherSight(archer, 1);
    return true;
}

void CBuildingTower::RemoveArcher()
{
    // Never drops the last archer.
    if (archerCount <= 1) return;
    CUnit* archer = archers[--archerCount];
    archers[archerCount] = nullptr;
    ArcherSight(archer, -1);
    ForgetArcher(archer);
    delete archer;
}

void CBuildingTower::SetArcherCount(int count)
{
    // Adding stops at the first failure, and removal stops at one, so asking for 0 of 3 archers
    // leaves 1.
    if (count > MaxArchers) count = MaxArchers;
    while (archerCount < count)
        if (!AddArcher()) break;
    while (archerCount > count && archerCount > 1)
        RemoveArcher();
}

int CBuildingTower::GetTowerUnits(CUnit** out, int max)
{
    int n = 0;
    // Copies at most max pointers and returns how many.
    for (int i = 0; i < archerCount && n < max; i++)
        out[n++] = archers[i];
    return n;
}

void CBuildingTower::RefreshSight()
{
    // All discs are removed at the old range before the first archer's new range is read, so each
    // disc is taken away at the size it was added with.
    for (int i = 0; i < archerCount; i++)
        ArcherSight(archers[i], -1);
    if (archerCount > 0 && archers[0]) archerSight = archers[0]->GetSightRange();
    for (int i = 0; i < archerCount; i++)
        ArcherSight(archers[i], 1);
    if (!OwnerIsPlayer(owner)) return;
    // Explores a disc four sizes smaller. It needs archerSight of at least 5: 9 reads
    // RangeDiscs[4].
    if (archerSight - 4 > 0 && RangeDiscs && archerSight - 4 <= RangeDiscCount)
        Players[owner].ExploreArea(x, y, &RangeDiscs[archerSight - 5]);
    if (FalloffRanges && archerSight >= 1 && archerSight <= FalloffRangeCount)
        Players[owner].ExploreArea(x, y, &FalloffRanges[archerSight - 1]);
}

void RefreshTowerSight(CBuilding* building)
{
    // Ignores null and any building that is not a tower.
    if (building && building->GetBuildingCast() == BC_TOWER) static_cast<CBuildingTower*>(building)->RefreshSight();
}

// The tower finishes in its own order: archer and explored area before BuildingFinished.
void CBuildingTower::FinishConstruction()
{
    // InitTower must already have set archerSight; with 0 the first archer adds no sight and no
    // area is explored.
    model = static_cast<uint32_t>(GetModels()[0]);
    RevealSurroundings(owner);
    AddArcher();
    if (OwnerIsPlayer(owner))
    {
        if (archerSight - 4 > 0 && RangeDiscs && archerSight - 4 <= RangeDiscCount)
            Players[owner].ExploreArea(x, y, &RangeDiscs[archerSight - 5]);
        if (FalloffRanges && archerSight >= 1 && archerSight <= FalloffRangeCount)
            Players[owner].ExploreArea(x, y, &FalloffRanges[archerSight - 1]);
    }
    // BuildingFinished runs last, after the archer and the explored area.
    BuildingFinished();
}

// The archers find, face and shoot their targets while the tower stands.
bool CBuildingTower::Animate(int ticks)
{
    // The rate is fixed at 0.3, not read from the table.
    animFrame += 0.3f * static_cast<float>(ticks);
    // The loop stops as soon as the tower is no longer alive, even partway through the archers.
    for (int i = 0; i < archerCount && IsAlive(); i++)
        if (archers[i]) archers[i]->UpdateTowerArcher(ticks);
    return true;
}

void CBuildingTower::onEnemySighted(CUnit* enemy)
{
    for (int i = 0; i < archerCount; i++)
        archers[i]->onEnemySighted(enemy);
}

void CBuildingTower::onUnitRemoved(CUnit* unit)
{
    for (int i = 0; i < archerCount; i++)
        archers[i]->ForgetUnit(unit);
}

void CBuildingTower::OnDestroyed()
{
    // Archers keep their slots with placed set to 0; the destructor deletes them later.
    for (int i = 0; i < archerCount; i++)
    {
        ArcherSight(archers[i], -1);
        ForgetArcher(archers[i]);
        archers[i]->placed = 0;
    }
}

void CBuildingTower::SaveClassData(CSaveGame* stream)
{
    // Layout: sight, count, then one unit reference per archer.
    stream->WriteInt32(archerSight);
    stream->WriteInt32(archerCount);
    for (int i = 0; i < archerCount; i++)
        stream->WriteInt32(TheReferenceBase.GetUnitReference(archers[i]));
}

bool CBuildingTower::LoadClassData(CSaveGame* stream)
{
    const int32_t sight = stream->ReadInt32();
    const int32_t count = stream->ReadInt32();
    // Bad counts and ranges are rejected before anything changes.
    if (stream->error || count < 0 || count > MaxArchers || sight < 0 || sight > RangeDiscCount) return false;
    // The archers are saved units of their own: the tower takes them from the reference table, each
    // once; an archer saved without a reference (-1) is made again.
    CUnit* loaded[MaxArchers] = {};
    for (int i = 0; i < count; i++)
    {
        const int32_t id = stream->ReadInt32();
        if (stream->error) return false;
        if (id == -1) continue;
        CUnit* archer = TheReferenceBase.ClaimUnit(id, HOLDER_BUILDING);
        if (!archer || archer->GetUnitCast() != TowerArcherCast || archer->owner != owner) return false;
        loaded[i] = archer;
    }
    // The old archers are deleted only after every reference has been read and checked.
    for (CUnit*& archer : archers)
    {
        delete archer;
        archer = nullptr;
    }
    archerCount = 0;
    archerSight = sight;
    for (int i = 0; i < count; i++)
    {
        CUnit* archer = loaded[i];
        // A -1 slot is made again for a player owner and placed as in AddArcher, but it is not
        // stopped and no sight disc is added. A failed creation drops the slot, so the count can
        // shrink.
        if (!archer && OwnerIsPlayer(owner) && (archer = Players[owner].CreateUnit(TowerArcherCast)))
        {
            archer->blockX = x;
            archer->blockY = y;
            archer->centre[0] = static_cast<float>(x) + 1.0f;
            archer->centre[1] = static_cast<float>(y) + 1.0f;
        }
        if (archer) archers[archerCount++] = archer;
    }
    return true;
}
