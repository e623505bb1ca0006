// The priest: heals its owner's wounded, hurls fireballs once researched, runs from hits until then.
#pragma once

#include "units/C_Unit_Melee.h"

// Uses CMeleeUnit's model fields, StandStep and death ending, but replaces the attack cycle with
// the fireball cast and adds the healing spell.
class CUnitPriest : public CMeleeUnit
{
  public:
    explicit CUnitPriest(int owner);

    bool AnimateFrame(int steps) override;
    void StartAnimation() override;
    void SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command) override;
    void onTargetUnreachable() override;
    void onPerformAction() override;
    // The priest never stops on entering a block and runs no patrol scan there.
    void onEnterBlock(int, int, bool* stop) override { *stop = false; }
    void onAttacked(CUnit* unit, CBuilding* building) override;
    // Sighted enemies are ignored; the priest fights only when ordered or attacked.
    void onEnemySighted(CUnit*) override {}
    void onIdle() override;
    void DodgeProjectile(void*, bool) override {}
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    // shotFlag is 1 from the fireball's release to the cycle end. healProgress and sparkleTimer
    // are SpellStep's fractional accumulators. All three are saved.
    uint8_t shotFlag = 0;
    float healProgress = 0.0f;
    float sparkleTimer = 0.0f;

  private:
    void CastStep();
    bool SpellStep();
    void Shoot();
};
