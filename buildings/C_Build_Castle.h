// The castle.
#pragma once

#include "buildings/C_Build_Player.h"

// A player building of cast BC_CASTLE, adding nothing to CPlayerBuilding.
class CBuildingCastle : public CPlayerBuilding
{
  public:
    CBuildingCastle(int x, int y, int owner) : CPlayerBuilding(x, y, owner, BC_CASTLE) {}
};
