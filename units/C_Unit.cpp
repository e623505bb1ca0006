#include "units/C_Unit.h"

#include "engine/GlobalFunc.h"
#include "world/C_Player.h"

CUnit::CUnit(int x, int y, int unitOwner)
    : listIndex(0), placed(0), centre{0, 0}, blockX(0), blockY(0), energy(100.0f), starving(0.0f), owner(unitOwner),
      classFloatA(0.0f), direction(0), shownDirection(0), moving(0), speed(0.0f)
{
    GlobalFunc::AddUnitReferences(1);
    if (x != -1 && y != -1)
    {
        blockX = x;
        blockY = y;
    }
}

CUnit::~CUnit() { GlobalFunc::AddUnitReferences(-1); }

int CUnit::GetRange(int* base, int* bonus)
{
    if (base) *base = 1;
    if (bonus) *bonus = 0;
    return 1;
}

bool CUnit::IsFriendlyTo(int player) const
{
    if (player < 0 || player >= PlayerCount) return false;
    return Players[player].IsFriendlyTo(owner);
}

bool CUnit::IsAlive()
{
    return static_cast<int>(GetMaxHitPoints() * (energy - starving) * 0.01f) > 0;
}
