// The catapult: throws stones at units, buildings and the ground, reloads after each throw.
#pragma once

#include "units/C_UnitClass.h"

class CUnitCatapult : public CClassUnit
{
  public:
    explicit CUnitCatapult(int owner);

    bool AnimateFrame(int steps) override;
    void StartAnimation() override;
    void Render() override;
    void PlayHitSound(int kind) override;
    // The wreck lies tilted on the ground like the catapult.
    void RenderCorpse(float a, float b, int) override;
    void SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command) override;
    void onTargetUnreachable() override { GiveUpOrWait(idleFlag != 0); }
    void onPerformAction() override { FighterAction(0.0f, true); }
    void onEnterBlock(int x, int y, bool* stop) override { PatrolScan(x, y, stop, true, false); }
    void onAttacked(CUnit* unit, CBuilding* building) override;
    void onTargetLost(CUnit* unit, CBuilding* building) override { StopOnLost(unit, building); }
    void onEnemySighted(CUnit* enemy) override { Sighting(enemy, 1); }
    void onIdle() override { IdleSearch(1); }
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    // The tilt on the ground under the catapult and the arm's tip it gives (sideways and forward
    // in blocks, height above the ground); the drawing and the throw both use it.
    void UpdateLaunchOffset();

    uint8_t shotFlag = 0;
    float launchOffset[3] = {0.0f, 41.0f, 0.0f};
    float pitch = 0.0f;
    float roll = 0.0f;
    float groundHeight = 0.0f;

  private:
    void AttackStep();
    void Throw();
    void SmokeOut();
};
