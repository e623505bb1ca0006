// The docks: stand on water and launch ships.
#pragma once

#include "buildings/C_Build_Player.h"

class CBuildingDocks : public CPlayerBuilding
{
  public:
    CBuildingDocks(int x, int y, int owner) : CPlayerBuilding(x, y, owner, BC_DOCKS) {}

    // Free water blocks, more than width deep and more than height shallow; wholly inside the map.
    bool CanPlace(int player, int margin, bool checkTilt, bool checkExplored) override;
    bool IsOnIsland(int island) override;
    bool Animate(int ticks) override;
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

    float waveTimer = 0.0f;
};
