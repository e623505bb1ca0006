// The demon: throws fireballs, carries a flame in its hand and casts its owner's rain of fire.
#pragma once

#include "units/C_UnitClass.h"

class CUnitDemon : public CClassUnit
{
  public:
    explicit CUnitDemon(int owner);
    ~CUnitDemon() override;

    bool AnimateFrame(int steps) override;
    void StartAnimation() override;
    void PlayHitSound(int kind) override;
    void RenderCorpse(float, float, int) override {}
    void SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command) override;
    void onTargetUnreachable() override { GiveUpOrWait(rangedAction != 0); }
    void onPerformAction() override;
    void onEnterBlock(int x, int y, bool* stop) override { PatrolScan(x, y, stop, true, true); }
    void onAttacked(CUnit* unit, CBuilding* building) override { FightBack(unit, building); }
    void onTargetLost(CUnit* unit, CBuilding* building) override { RunOut(unit, building); }
    void onEnemySighted(CUnit* enemy) override { Sighting(enemy, 1); }
    void onIdle() override { IdleSearch(1); }
    void onPlacedOnMap() override;
    void onRemovedFromMap() override;
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    // Calls down the bombardment on the cast point when the owner's research allows it.
    void CastSpell();
    // The hand point: x, y in blocks and the height.
    void GetHandPoint(float* point);
    // The flame index when it names a live demon fire; a stale index is dropped.
    int LiveFlame();

    uint8_t shotFlag = 0;
    int32_t flameParticle = -1;
    int32_t castPoint[2] = {0, 0};

  private:
    void PutOutFlame();
    void AttackStep();
    void SpellStep();
    void Throw();
};
