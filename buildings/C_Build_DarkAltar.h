// The dark altar: summons creatures; two flames burn on it.
#pragma once

#include "buildings/C_Build_Player.h"

class CBuildingDarkAltar : public CPlayerBuilding
{
  public:
    CBuildingDarkAltar(int x, int y, int owner) : CPlayerBuilding(x, y, owner, BC_DARKALTAR) {}

    void FinishConstruction() override;
    void OnDestroyed() override;
    // The details, then the one-shot cast's picture while it is ready.
    void RenderDetailsOnPanel() override;
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

    int32_t flameParticles[2] = {-1, -1};
};
