// The keep: shelters the king.
#pragma once

#include "buildings/C_Building.h"

class CUnit;

class CBuildingKeep : public CBuilding
{
  public:
    CBuildingKeep(int x, int y, int owner) : CBuilding(x, y, owner) {}

    int GetWidth() override { return 4; }
    int GetHeight() override { return 4; }
    int GetBuildingCast() override { return 11; }

    int32_t flameParticle = -1;
    CUnit* king = nullptr;
};
