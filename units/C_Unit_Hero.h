// The heroes: Tezko, Brutok and Varlock on foot with fire weapons, and the mounted hero.
#pragma once

#include "units/C_Unit_Giant.h"

// The hero fires one shot per attack cycle from a fixed frame through Fire. Subclasses change the
// shot frame, the weapon, the per-step hook and whether the frame wraps.
class CFootHero : public CClassUnit
{
  public:
    CFootHero(int cast, int owner);

    bool AnimateFrame(int steps) override;
    void StartAnimation() override;
    void PlayHitSound(int kind) override;
    void SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command) override;
    // The hero gives up or waits depending on whether a ranged action is set.
    void onTargetUnreachable() override { GiveUpOrWait(rangedAction != 0); }
    void onPerformAction() override { FighterAction(0.0f); }
    void onEnterBlock(int x, int y, bool* stop) override { PatrolScan(x, y, stop, true, false); }
    void onAttacked(CUnit* unit, CBuilding* building) override { FightBack(unit, building); }
    void onTargetLost(CUnit* unit, CBuilding* building) override { RunOut(unit, building); }
    void onEnemySighted(CUnit* enemy) override { Sighting(enemy, 1); }
    void onIdle() override { IdleSearch(1); }
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    // shotFlag is 1 from Shoot until the cycle ends or the target is lost. It is saved as a byte,
    // and values above 1 are rejected on load.
    uint8_t shotFlag = 0;

  protected:
    // This tests the integer part of the frame, so the shot is due while the frame lies in the
    // range from 1 up to but not including 2.
    virtual bool AtShotFrame() { return static_cast<int>(frame) == 1; }
    virtual void Fire(const float* aim);
    // EveryStep is called at the start of every animation step, before the animation's own work.
    virtual void EveryStep() {}
    void AttackStep();
    void Shoot();

    // These are set in the constructor from consecutive class models.
    int modelStand, modelWalk, modelAttack;
    float walkAdvance = 0.5f;
    bool wraps = true; // the frame wraps back by the frame count at the end of a cycle
    // bothTargetsLine points at a string literal, set in the constructor and replaced by
    // subclasses.
    const char* bothTargetsLine;
};

class CUnitTezko : public CFootHero
{
  public:
    explicit CUnitTezko(int owner);
    void Render() override;
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;
    // The speech bubble's image: 0 when none shows.
    int BubbleImage() const;

    int32_t gestureCounter = 0;
    int32_t gestureVariant = 0;

  protected:
    // Any frame from 3 on is due. shotFlag still limits the shot to one per cycle.
    bool AtShotFrame() override { return frame >= 3.0f; }
    void Fire(const float* aim) override;
    void EveryStep() override;
};

class CUnitBrutok : public CFootHero
{
  public:
    explicit CUnitBrutok(int owner);
    // Brutok stops when it loses a target instead of running out as the other foot heroes do.
    void onTargetLost(CUnit* unit, CBuilding* building) override { StopOnLost(unit, building); }
};

class CUnitVarlock : public CFootHero
{
  public:
    explicit CUnitVarlock(int owner);
};

class CUnitHeroCavalry : public CBlowMelee
{
  public:
    explicit CUnitHeroCavalry(int owner);
    bool AnimateFrame(int steps) override;
    void StartAnimation() override;
    void RenderCorpse(float weight, float secondWeight, int alpha) override;
    void PlayHitSound(int kind) override;
    void onAttacked(CUnit* unit, CBuilding* building) override { FightBack(unit, building); }
    void onTargetLost(CUnit* unit, CBuilding* building) override { StopOnLost(unit, building); }
    void onEnterBlock(int x, int y, bool* stop) override;
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    // Both flags are reset when the die animation starts, so each death plays each sound once.
    uint8_t fallSound = 0;
    uint8_t thudSound = 0;

  protected:
    // The one blow of a loop is due once the frame reaches the loop's frame count, in the same
    // step AttackStep wraps the frame and clears strikes.
    int DueStrike(int frameCount) override { return frame >= static_cast<float>(frameCount) ? 0 : -1; }
    void DeathStep() override;
};
