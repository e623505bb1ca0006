// The trap: hidden on one block until it goes off.
#pragma once

#include "buildings/C_Build_Player.h"

class CBuildingTrap : public CPlayerBuilding
{
  public:
    static constexpr int SprungModel = 202;

    CBuildingTrap(int x, int y, int owner) : CPlayerBuilding(x, y, owner, BC_TRAP) {}

    bool AddBuildProgress(float amount, bool finishNow) override;
    bool IsConvertible() override { return false; }
    bool IsTownBuilding() override { return false; }
    int GetShadowKind() override { return 0; }
    bool GivesSight() override { return false; }
    bool ShowsOnMinimap() override { return false; }
    void OnHitEffect(int kind) override;
    bool Animate(int ticks) override;
    // Operation 1: goes off under a living enemy.
    void GoOff() override;
    // Operation 2: a unit that traps cannot catch blasts it (the caller destroys the trap).
    void OnTrapEntered(CUnit* unit) override;
    // Operation 3: the owner, everybody with the switch on, and everybody once it went off.
    bool IsTrapVisibleTo(int player) override;
    bool IsTrapArmed() override { return IsComplete() && model != SprungModel; }
    // Standing only: the model, then the grid patch on its block.
    void Render(float sink) override;
    int GetWinterModel() override { return -1; }

    // Shows every player's traps (not read from the configuration; off at start).
    static bool ShowAllTraps;
};
