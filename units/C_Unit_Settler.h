// The settler: a wagon that turns itself into a keep where it stands.
#pragma once

#include "units/C_Unit_Civilian.h"

class CUnitSettler : public CCivilianUnit
{
  public:
    explicit CUnitSettler(int owner);

    bool AnimateFrame(int steps) override;
    void StartAnimation() override;
    void Render() override;
    void RenderCorpse(float weight, float secondWeight, int alpha) override;
    void PlayHitSound(int kind) override;
    void onTargetUnreachable() override;
    void onPerformAction() override;
    void GetRepairCost(float* wood, float* stone, float* gold) override;

    // Places an unfinished keep over the settler's blocks and ends the settler; on no room a message.
    void FoundKeep();
    // The keep origin for a settler block: one block up and left, kept inside the map.
    static void KeepOrigin(int blockX, int blockY, int* x, int* y);

  private:
    void RiseSmoke(float height, int heightSpread);
};
