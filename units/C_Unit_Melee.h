// Units that fight hand to hand: the warrior and the knight.
#pragma once

#include "units/C_UnitClass.h"

// The operations the melee classes share; the class sets its timings.
class CMeleeUnit : public CClassUnit
{
  public:
    CMeleeUnit(int cast, int owner) : CClassUnit(cast, owner) {}

    bool AnimateFrame(int steps) override;
    void StartAnimation() override;
    void SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command) override;
    void onTargetUnreachable() override { GiveUpOrWait(idleFlag != 0); }
    void onPerformAction() override { FighterAction(facingOffset); }
    void onEnterBlock(int x, int y, bool* stop) override { PatrolScan(x, y, stop, false, true); }
    void onTargetLost(CUnit* unit, CBuilding* building) override { RunOut(unit, building); }
    void onEnemySighted(CUnit* enemy) override { Sighting(enemy, 0); }
    void onIdle() override { IdleSearch(0); }
    void PlayHitSound(int kind) override;
    void RenderCorpse(float a, float b, int) override { RenderCorpseModels(modelDie, modelCorpse, a, b); }

    uint32_t strikeCounter = 0;

  protected:
    // One step of the Attack animation.
    virtual void AttackStep();
    // The strike points of the class's cycle: strike index (0, 1) due at this frame, or -1.
    virtual int DueStrike(int) { return -1; }
    virtual void ClearStrikes() {}
    virtual void DeathStep() {}
    // One standing step: the idle frame advance and the random turn.
    virtual void StandStep();
    void Strike();
    // The standard body parts and the class's own fly from the centre.
    void TearApart();

    int modelStand = 0, modelWalk = 0, modelAttack = 0, modelDie = 0, modelCorpse = 0;
    float attackStart = 0.0f;
    float walkAdvance = 0.0f;
    float deathAdvance = 0.0f;
    float facingOffset = 0.0f;
    int hitKind = 1;
    // The hit sounds of one table: (first, count) living, then dying, per hit kind 0..9.
    const int (*hitSounds)[2][2] = nullptr;
    int extraParts[9][2] = {}; // (angle, type) after the nine standard parts; type 0 = none
};

class CUnitWarrior : public CMeleeUnit
{
  public:
    explicit CUnitWarrior(int owner);
    void onAttacked(CUnit* unit, CBuilding* building) override;
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

  protected:
    int DueStrike(int frameCount) override;
    void ClearStrikes() override { struck = false; }
    bool struck = false; // this cycle's strike came (not saved: the cycle ends on it)
};

class CUnitKnight : public CMeleeUnit
{
  public:
    explicit CUnitKnight(int owner);
    void onAttacked(CUnit* unit, CBuilding* building) override;
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    uint8_t firstStrike = 0;
    uint8_t secondStrike = 0;
    uint8_t fallSound = 0;

  protected:
    int DueStrike(int frameCount) override;
    void ClearStrikes() override { firstStrike = secondStrike = 0; }
    void DeathStep() override;
};

// The common hit-sound table of the foot soldiers, and the knight's.
extern const int FootHitSounds[10][2][2];
extern const int KnightHitSounds[10][2][2];
