// The king: walks into a keep of its owner and stays there off the map.
#pragma once

#include "units/C_Unit_Civilian.h"

class CUnitKing : public CCivilianUnit
{
  public:
    explicit CUnitKing(int owner);

    bool AnimateFrame(int steps) override;
    void StartAnimation() override;
    void RenderCorpse(float weight, float secondWeight, int alpha) override;
    void PlayHitSound(int kind) override;
    void onTargetUnreachable() override;
    void onPerformAction() override;
    bool CanEnterBuilding(CBuilding* building) override;
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    // The keep let the king out (or fell): the link is gone.
    void ReleaseFromKeep() { keep = nullptr; }

    CBuilding* keep = nullptr;
};
