// The warehouse.
#pragma once

#include "buildings/C_Build_Player.h"

// Only passes the warehouse cast to the player-building base.
class CBuildingWarehouse : public CPlayerBuilding
{
  public:
    CBuildingWarehouse(int x, int y, int owner) : CPlayerBuilding(x, y, owner, BC_WAREHOUSE) {}
};
