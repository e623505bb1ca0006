// A unit class with its own behaviour: the class-table answers plus the fighting routines the
// classes share (C_Unit_Fighting.cpp).
#pragma once

#include "units/C_Unit.h"
#include "units/C_UnitClassTable.h"

class CClassUnit : public CUnit
{
  public:
    CClassUnit(int cast, int owner);

    const char* GetName() override;
    int GetIconIndex() override { return cls.icon; }
    float GetMaxHitPoints() override { return ComputeUnitStats(cls.cast, owner).hitPoints; }
    bool IsMilitary() override { return cls.military; }
    bool IsRangedAttacker() override { return cls.ranged; }
    int GetUnitCast() override { return cls.cast; }
    int GetMovementLayer() override { return cls.layer; }
    int GetSize() override { return cls.size; }
    bool IsMachine() override { return cls.machine; }
    bool IsLiving() override { return cls.living; }
    int GetHitEffectKind() override { return cls.hitEffect; }
    bool CanStarve() override { return cls.canStarve; }
    TUnitRecord GetExtraRecord1() override { return {197, 0}; }
    TUnitRecord GetExtraRecord2() override { return {197, 0}; }
    TUnitRecord GetExtraRecord3() override { return {197, 0}; }
    int GetAttack(int* base, int* bonus) override;
    int GetRange(int* base, int* bonus) override;
    int GetSightRange() override { return ComputeUnitStats(cls.cast, owner).sight; }
    int GetMinRange() override { return ComputeUnitStats(cls.cast, owner).minRange; }
    float GetDamageTakenCloseCombat() override { return ComputeUnitStats(cls.cast, owner).factor[0]; }
    float GetDamageTakenRanged() override { return ComputeUnitStats(cls.cast, owner).factor[1]; }
    float GetDamageTakenSiege() override { return ComputeUnitStats(cls.cast, owner).factor[2]; }
    float GetAttackRate() override;
    void GetRepairCost(float* wood, float* stone, float* gold) override;
    void Render() override;
    // The mounted body: damage look 16, 8, 4 below 50, 25, 5 percent.
    void RenderMounted();
    // The corpse's two layers: the corpse model faded by b, the die model's last frame faded by a
    // (nothing for a torn unit); corpse model -1 = none.
    void RenderCorpseModels(int dieModel, int corpseModel, float a, float b);
    // The same standing at the height and tilted by pitch and roll (a machine on a slope).
    void RenderCorpseModelsTilted(int dieModel, int corpseModel, float a, float b, float height, float pitch,
                                  float roll);

    // Shared fighting routines.
    void KeepPost();
    void ReturnToPost();
    // The attack command: route, strike position or the next leg of a patrol. The siege form also
    // takes AttackGround and, with neither target, aims at the destination block.
    void FighterAction(float facingOffset, bool siege = false);
    // Non-fighters run from the attacker (or the building's first archer).
    void Flee(CUnit* unit, CBuilding* building, bool whileWalking = false);
    // The Runaway route: away from the command block, between the attacker's sight + 1 and twice it.
    // False (and Stop) when there is no attacker or no route.
    bool RunAway();
    // Dust, smoke or water rings under the feet when the footprint at (x, y) is free.
    void Hooves(int x, int y);
    static CUnit* FirstArcherOf(CBuilding* building);
    void FightBack(CUnit* unit, CBuilding* building);
    // The reaction to a hit once the class decided whether a unit attacking a building is freed.
    void ReactToHit(CUnit* unit, CBuilding* building, bool freed, uint8_t ranged = 0);
    // The route ended short of the target; the Attack case gives up when its flag (the ranged-action
    // flag, or the idle flag for the melee classes) is set.
    void GiveUpOrWait(bool giveUpAttack);
    // Patrol scan of the outer three sight blocks, the leash, then (when contact) the footprint check.
    void PatrolScan(int x, int y, bool* stop, bool rangedOn, bool contact);
    // Enemy in sight; the melee classes renew an attack only outside the Attack animation.
    void Sighting(CUnit* enemy, uint8_t ranged, bool renewAlways = false);
    // Idle search for an enemy within sight, else back to the post.
    void IdleSearch(uint8_t ranged);
    void RunOut(CUnit* unit, CBuilding* building);
    void StopOnLost(CUnit* unit, CBuilding* building);
    // The frame count of a model (20 without loaded models).
    static int ModelFrames(int modelIndex);
    bool IsComputerOwned() const;

    const TUnitClassRow& cls;
};

// The unit of a class with its own behaviour, or null when the cast has none.
CUnit* CreateClassUnit(int cast, int owner);
// The same for the ships, the King, the settler, the demon, the heroes, the giant and the undead.
CUnit* CreateRosterUnit(int cast, int owner);
