// Units that do not fight: they flee when hit, stand when idle and run their own special command.
#pragma once

#include "units/C_UnitClass.h"

class CCivilianUnit : public CClassUnit
{
  public:
    CCivilianUnit(int cast, int owner) : CClassUnit(cast, owner) {}

    // The class's own command (GoToKeep, FoundKeep) is searched on the next action step (target None);
    // everything else keeps the derived target type.
    void SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command) override;
    void onAttacked(CUnit* unit, CBuilding* building) override { Flee(unit, building); }
    void onIdle() override;
    void DodgeProjectile(void*, bool) override {}

    // Flight from a live hostile attacker: Runaway from its centre block (nothing while walking).
    void Flee(CUnit* unit, CBuilding* building);

  protected:
    // The Runaway step: a route away from the attacker, then the command ends while the route is walked.
    void RunAway();
    // In range: targets cleared, GarrisonShip boards, anything else stops; then the facing and the
    // animation. Out of range: a route.
    void ArriveOrWalk();
    void FaceTarget();

    int ownCommand = -100;
};

// Body parts of a torn unit fly from its centre at the surface + 40: one random angle a, the n-th part
// at a + offset (0, 50, 100, 150, 200, 220, 250, 300, 350, then the extra offsets) and at a distance of
// nearest + RandomInt(spread).
void ThrowBodyParts(CUnit* unit, const int* types, int count, const int (*extra)[2], int extraCount, int nearest,
                    int spread);

// Draws a model of the unit at the given frame and height (corpses and wrecks); alpha 0..255, with
// the given colour mode (the damage look's vertex step, 0 none).
void RenderUnitModel(CUnit* unit, int modelIndex, float frame, float height, int alpha, int colourMode = 0);

// The last frame of a model (the frame count less one; 19 without loaded models).
float LastModelFrame(int modelIndex);

// Machine hit sounds (ships and the settler): (first, count) per hit kind 0..9.
extern const int MachineHitSounds[10][2];
