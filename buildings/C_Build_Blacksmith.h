// The blacksmith: researches weapons and armour; its chimney smokes.
#pragma once

#include "buildings/C_Build_Player.h"

class CBuildingBlacksmith : public CPlayerBuilding
{
  public:
    CBuildingBlacksmith(int x, int y, int owner) : CPlayerBuilding(x, y, owner, BC_BLACKSMITH) {}

    void FinishConstruction() override;
    void OnDestroyed() override;
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

    int32_t smokeParticle = -1;
};
