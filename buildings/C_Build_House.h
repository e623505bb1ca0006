// The house.
#pragma once

#include "buildings/C_Build_Player.h"

// A player building of cast BC_HOUSE, adding nothing to CPlayerBuilding.
class CBuildingHouse : public CPlayerBuilding
{
  public:
    CBuildingHouse(int x, int y, int owner) : CPlayerBuilding(x, y, owner, BC_HOUSE) {}
};
