// The alchemy.
#pragma once

#include "buildings/C_Build_Player.h"

class CBuildingAlchemy : public CPlayerBuilding
{
  public:
    CBuildingAlchemy(int x, int y, int owner) : CPlayerBuilding(x, y, owner, BC_ALCHEMY) {}

    // The turning vane (model 235) over the roof.
    void RenderParts(float sink, float light) override;
};
