// The archer in a tower: picks the first enemy in its firing ring and shoots every 30 steps, the
// archers of one tower taking turns.
#include "units/C_Unit_Demolishman.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <cmath>

// The centre, used by Shoot as the aiming and launch point, is placed one block in from the
// archer's block on both axes.
CUnitTowerArcher::CUnitTowerArcher(int unitOwner) : CClassUnit(UNIT_TOWERARCHER, unitOwner)
{
    frame = 0.0f;
    centre[0] = static_cast<float>(blockX) + 1.0f;
    centre[1] = static_cast<float>(blockY) + 1.0f;
}

CUnit* CUnitTowerArcher::FindTowerTarget()
{
    // The sight range selects the disc table, so with no tables, or a sight outside the table
    // count, there is no target.
    const int sight = GetSightRange();
    if (!RangeDiscs || sight < 0 || sight >= RangeDiscCount) return nullptr;
    const CRangeTable& table = RangeDiscs[sight]; // radius sight + 1
    // Disc distances are in tenths of a block, like DistanceX10; a minimum range of 3 skips
    // entries closer than 30.
    const int least = GetMinRange() * 10;
    // The first fitting entry in table order is taken, which need not be the nearest unit.
    for (int n = 0; n < table.count; n++)
    {
        if (table.entries[n].distance < least) continue;
        const int bx = blockX + table.entries[n].dx, by = blockY + table.entries[n].dy;
        if (!TheMap.IsOnMap(bx, by)) continue;
        CUnit* unit = TheMap.Block(bx, by).unit;
        if (unit && unit != this && !unit->IsFriendlyTo(owner) && unit->IsAlive()) return unit;
    }
    return nullptr;
}

bool CUnitTowerArcher::IsInFiringRing(CUnit* target)
{
    if (!target) return false;
    // Distance is measured to the target's middle block (block + 1 for a size 3 unit) and must lie
    // between the minimum range and the full range.
    const int half = target->GetSize() / 2;
    const int d = DistanceX10(blockX, blockY, target->blockX + half, target->blockY + half);
    return d >= GetMinRange() * 10 && d <= GetRange(nullptr, nullptr) * 10;
}

void CUnitTowerArcher::onIdle()
{
    animation = ANIM_STAND;
    targetUnit = FindTowerTarget();
    // Without a target the cycle restarts at frame 0, so a target found later is shot at once.
    if (targetUnit)
        animation = ANIM_ATTACK;
    else
        frame = 0.0f;
}

// Needs a non-null targetUnit; AnimateFrame calls it only after checking. The facing is set and
// shown at once, with no turning. The arrow leaves one unit from the centre along that facing and
// flies toward the target centre with a small random spread.
void CUnitTowerArcher::Shoot()
{
    PlaySoundAt(8, 4, false);
    const int half = targetUnit->GetSize() / 2;
    commandBlock[0] = targetUnit->blockX + half;
    commandBlock[1] = targetUnit->blockY + half;
    const float ax = static_cast<float>(commandBlock[0]) + 0.5f, ay = static_cast<float>(commandBlock[1]) + 0.5f;
    SetDirection(static_cast<int>(GlobalFunc::GetAngle(centre[0], centre[1], ax, ay)));
    shownDirection = direction;
    const float a = static_cast<float>(direction) * 0.017453292f;
    const float lx = centre[0] + std::sin(a), ly = centre[1] + std::cos(a);
    const float tx = targetUnit->centre[0] + static_cast<float>(RandomInt(10) - 5) * 0.02f;
    const float ty = targetUnit->centre[1] + static_cast<float>(RandomInt(10) - 5) * 0.02f;
    Particles.AddArrow(IsVisibleToLocalPlayer() ? 0 : 1, this, targetUnit, lx, 130.0f, ly, tx, 40.0f, ty, 10);
    if (owner < 0 || owner >= PlayerCount) return;
    CPlayer& p = Players[owner];
    p.gameCounters[COUNTER_ARROWS_SHOT]++;
    // The others of the tower wait three steps after this shot.
    if (!TheMap.IsOnMap(blockX, blockY)) return;
    CBuilding* tower = TheMap.Block(blockX, blockY).building;
    if (!tower || tower->GetBuildingCast() != BC_TOWER) return;
    CUnit* archers[8];
    const int count = tower->GetTowerUnits(archers, 8);
    for (int i = 0; i < count; i++)
    {
        CUnit* other = archers[i];
        if (other == this || !other || other->GetUnitCast() != UNIT_TOWERARCHER) continue;
        if (other->blockX != blockX || other->blockY != blockY) continue;
        // At 27 that archer's frame reaches 30 after three steps and wraps to 0, where it shoots.
        // Archers whose frame is already between 1 and 27 keep their timing.
        if (other->frame == 0.0f || other->frame > 27.0f) other->frame = 27.0f;
    }
}

void CUnitTowerArcher::UpdateTowerArcher(int ticks)
{
    if (animation != ANIM_ATTACK) onIdle();
    AnimateFrame(ticks);
}

bool CUnitTowerArcher::AnimateFrame(int steps)
{
    // One shot per 30 steps, fired at frame 0. A lost or out-of-ring target calls onIdle at frame
    // 0. If onIdle finds a new target, the next iteration shoots it; if not, the loop ends because
    // the animation is no longer attack.
    for (int i = 0; i < steps && animation == ANIM_ATTACK; i++)
    {
        if (frame == 0.0f)
        {
            if (!targetUnit || !IsInFiringRing(targetUnit))
            {
                onIdle();
                continue;
            }
            Shoot();
        }
        frame += 1.0f;
        if (frame >= 30.0f) frame = 0.0f;
    }
    return true;
}
