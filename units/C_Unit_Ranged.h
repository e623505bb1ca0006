// Units that shoot: the archer and the crossbowman.
#pragma once

#include "units/C_Unit_Melee.h"

// Keeps the melee unit's handling of everything it does not override. AttackStep is overridden
// here, and ClearStrikes resets only shotFlag.
class CRangedUnit : public CMeleeUnit
{
  public:
    CRangedUnit(int cast, int owner) : CMeleeUnit(cast, owner) {}

    void StartAnimation() override;
    void SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command) override;
    // Passes fixed arguments to the shared patrol scan on every block the unit enters.
    void onEnterBlock(int x, int y, bool* stop) override { PatrolScan(x, y, stop, true, true); }
    void onEnemySighted(CUnit* enemy) override { Sighting(enemy, 1); }
    void onIdle() override { IdleSearch(1); }
    void onAttacked(CUnit* unit, CBuilding* building) override;
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    // Cleared by ClearStrikes, so it must not hold anything that has to outlive a strike reset.
    uint8_t shotFlag = 0;

  protected:
    void AttackStep() override;
    void ClearStrikes() override { shotFlag = 0; }
    void Shoot();
    // CUnitArcher does not override this, so the archer uses 10. CUnitCrossbowman supplies its own
    // value.
    virtual int ProjectileType() { return 10; }

    float shotFrame = 9.0f;
    float launchOffset[2] = {-0.25f, 0.5f}; // sideways, forward
    float launchHeight = 48.6f;
    // Fixed text for the case where a unit target and a building target are set together.
    const char* bothTargetsLine = "#DEBUG: Archer unit/building target at once";
};

class CUnitArcher : public CRangedUnit
{
  public:
    explicit CUnitArcher(int owner);
};

class CUnitCrossbowman : public CRangedUnit
{
  public:
    explicit CUnitCrossbowman(int owner);
    void onTargetUnreachable() override;

  protected:
    int ProjectileType() override;
};
