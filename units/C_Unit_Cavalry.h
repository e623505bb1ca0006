// Mounted melee units: the light and the heavy cavalry.
#pragma once

#include "units/C_Unit_Melee.h"

// One charge per attack cycle, horse sounds while standing, death sounds once each.
class CCavalryUnit : public CMeleeUnit
{
  public:
    CCavalryUnit(int cast, int owner);

    void onEnterBlock(int x, int y, bool* stop) override
    {
        Hooves(x, y);
        PatrolScan(x, y, stop, false, true);
    }
    void onAttacked(CUnit* unit, CBuilding* building) override { FightBack(unit, building); }

    uint8_t deathSound[2] = {0, 0};

  protected:
    void AttackStep() override;
    void DeathStep() override;
    void StandStep() override;

    // (frame, first sound) of each death sound; frame 0 = none.
    float deathSoundFrame[2] = {0.0f, 0.0f};
    int deathSoundFirst[2] = {0, 0};
};

class CUnitLightCavalry : public CCavalryUnit
{
  public:
    explicit CUnitLightCavalry(int owner);
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;
};

class CUnitHeavyCavalry : public CCavalryUnit
{
  public:
    explicit CUnitHeavyCavalry(int owner);
    void Render() override { RenderMounted(); }
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;
};
