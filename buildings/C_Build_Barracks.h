// The barracks.
#pragma once

#include "buildings/C_Build_Player.h"

// A player building of cast BC_BARRACKS, adding nothing to CPlayerBuilding.
class CBuildingBarracks : public CPlayerBuilding
{
  public:
    CBuildingBarracks(int x, int y, int owner) : CPlayerBuilding(x, y, owner, BC_BARRACKS) {}
};
