// Stand-in bodies of the unit operations the particles call, until the unit classes take them over.
#include "units/C_Unit.h"

#include "world/C_GameMap.h"

void CUnit::Hit(CUnit*, int damage, int, int)
{
    const float max = GetMaxHitPoints();
    if (max <= 0 || damage <= 0) return;
    // Damage becomes a share of energy: energy drops by damage*100/max. For example, 5 damage with
    // a maximum of 50 removes 10. A zero maximum or non-positive damage changes nothing.
    energy -= static_cast<float>(damage) * 100.0f / max;
    if (energy < 0) energy = 0;
}

int CUnit::GetAttack(int* base, int* bonus)
{
    if (base) *base = 5;
    if (bonus) *bonus = 0;
    // Every unit attacks for 5, with a base of 5 and a bonus of 0.
    return 5;
}

void CUnit::DodgeProjectile(CUnit*, bool) {}

void CUnit::DetachFromMap()
{
    // Clears only the blocks of the size-by-size square from blockX, blockY that still point at
    // this unit, skipping blocks off the map.
    if (!placed) return;
    const int size = GetSize();
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++)
            if (TheMap.IsOnMap(blockX + i, blockY + j) && TheMap.Block(blockX + i, blockY + j).unit == this)
                TheMap.Block(blockX + i, blockY + j).unit = nullptr;
}

void CUnit::RenderCorpse(float, float, int) {}

void CUnit::RenderSelectionCircle(int) {}
