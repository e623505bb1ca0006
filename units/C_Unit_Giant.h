// The giant and the undead, and the blow cycle they share with the mounted hero.
#pragma once

#include "units/C_Unit_Melee.h"

// A melee cycle whose blows hit with the class's own hit kind.
class CBlowMelee : public CMeleeUnit
{
  public:
    CBlowMelee(int cast, int owner) : CMeleeUnit(cast, owner) {}
    void StartAnimation() override;
    void RenderCorpse(float weight, float secondWeight, int alpha) override;

  protected:
    void AttackStep() override;
    void Blow();

    int hitKind = 1;
    // The colour mode of the last die frame lying as a corpse.
    int corpseColourMode = 0;
    // Parts thrown after the nine standard ones when torn apart: (angle offset, type).
    const int (*partExtras)[2] = nullptr;
    int partExtraCount = 0;
};

class CUnitGiant : public CBlowMelee
{
  public:
    explicit CUnitGiant(int owner);
    void onAttacked(CUnit* unit, CBuilding* building) override { FightBack(unit, building); }
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    uint8_t firstBlow = 0;
    uint8_t secondBlow = 0;
    uint8_t fallSound = 0;

  protected:
    int DueStrike(int frameCount) override;
    void ClearStrikes() override { firstBlow = secondBlow = 0; }
    void DeathStep() override;
};

class CUnitUndead : public CBlowMelee
{
  public:
    explicit CUnitUndead(int owner);
    bool AnimateFrame(int steps) override;
    void onAttacked(CUnit* unit, CBuilding* building) override { FightBack(unit, building); }
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    uint8_t blow = 0;

  protected:
    int DueStrike(int frameCount) override;
    void ClearStrikes() override { blow = 0; }
};

// The nine body parts every torn body throws first.
extern const int StandardParts[9];

// Regeneration of the classes that heal themselves: 1/60 percent a step up to 100, none at 0.
void RegenerateStep(CUnit* unit);
