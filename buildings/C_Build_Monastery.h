// The monastery.
#pragma once

#include "buildings/C_Build_Player.h"

class CBuildingMonastery : public CPlayerBuilding
{
  public:
    // Takes its size, models, sound and costs from the BC_MONASTERY table entry.
    CBuildingMonastery(int x, int y, int owner) : CPlayerBuilding(x, y, owner, BC_MONASTERY) {}
};
