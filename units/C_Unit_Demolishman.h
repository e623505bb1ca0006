// The demolition man, who blows himself up, and the archer that stands in a tower.
#pragma once

#include "units/C_Unit_Melee.h"

class CUnitDemolishman : public CMeleeUnit
{
  public:
    explicit CUnitDemolishman(int owner);

    bool AnimateFrame(int steps) override;
    void StartAnimation() override;
    void RenderCorpse(float, float, int) override {}
    void onTargetUnreachable() override { GiveUpOrWait(idleFlag != 0); }
    void onPerformAction() override { FighterAction(0.0f, true); }
    void onAttacked(CUnit* unit, CBuilding* building) override { FightBack(unit, building); }
    void onTargetLost(CUnit* unit, CBuilding* building) override { StopOnLost(unit, building); }
    void onEnemySighted(CUnit* enemy) override { Sighting(enemy, 0, true); }
    void SaveClassData(CSaveGame*) override {}
    void LoadClassData(CSaveGame*) override {}

    // Off the map, the area hit, the scorch and the corpse: the unit ends in the same step.
    void Blast();
};

class CUnitTowerArcher : public CClassUnit
{
  public:
    explicit CUnitTowerArcher(int owner);

    bool AnimateFrame(int steps) override;
    // A standing archer looks for a target, then the shot cycle runs.
    void UpdateTowerArcher(int ticks) override;
    void StartAnimation() override {}
    void Render() override {}
    void onTargetLost(CUnit* unit, CBuilding* building) override { StopOnLost(unit, building); }
    void onEnemySighted(CUnit*) override
    {
        if (!targetUnit) onIdle();
    }
    void onIdle() override;
    void SaveClassData(CSaveGame*) override {}
    void LoadClassData(CSaveGame*) override {}

    // The first enemy unit in the firing ring, nearest first; never a building.
    CUnit* FindTowerTarget();
    bool IsInFiringRing(CUnit* target);

  private:
    void Shoot();
};
