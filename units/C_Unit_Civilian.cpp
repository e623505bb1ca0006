// The operations the non-fighting classes share: flight, standing idle, their own command.
#include "units/C_Unit_Civilian.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_3DObject.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"

// (first sound, count) per hit kind; kinds 0 and 5 play nothing.
const int MachineHitSounds[10][2] = {{0, 0},   {118, 3}, {121, 3}, {121, 3}, {124, 3},
                                     {0, 0},   {127, 2}, {129, 1}, {129, 1}, {124, 3}};

namespace
{
// Angle offsets for the first nine body parts; ThrowBodyParts never throws more than nine.
constexpr int PartAngles[9] = {0, 50, 100, 150, 200, 220, 250, 300, 350};
} // namespace

void CCivilianUnit::SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int newCommand)
{
    // The class's own command gets target None, so its target is searched on the next action step.
    // Other commands pass -1 and keep the derived type.
    if (newCommand == ownCommand)
        SetCommand(unit, building, resource, x, y, newCommand, TARGET_NONE, 0, 0);
    else
        SetCommand(unit, building, resource, x, y, newCommand, -1, 0, 0);
}

void CCivilianUnit::onIdle()
{
    animation = ANIM_STAND;
    StartAnimation();
}

void CCivilianUnit::Flee(CUnit* unit, CBuilding* building)
{
    // A unit that is already walking starts no new flight.
    if (animation == ANIM_WALK) return;
    int x, y;
    if (unit && unit != this && unit->IsAlive() && !unit->IsFriendlyTo(owner))
    {
        attacker = unit;
        x = unit->blockX + unit->GetSize() / 2;
        y = unit->blockY + unit->GetSize() / 2;
    }
    else if (building && building->IsAlive() && !building->IsFriendlyTo(owner))
    {
        CUnit* inside = nullptr;
        // A tower's first unit inside becomes the attacker; with none, RunAway finds no attacker
        // and stops.
        attacker = building->GetTowerUnits(&inside, 1) > 0 ? inside : nullptr;
        x = building->x + building->GetWidth() / 2;
        y = building->y + building->GetHeight() / 2;
    }
    else
        return;
    // The command block is the attacker's centre, which RunAway routes away from.
    SetCommand(nullptr, nullptr, nullptr, x, y, CMD_RUNAWAY, TARGET_BLOCK, 1, 0);
}

void CCivilianUnit::RunAway()
{
    // With no attacker to flee from, the unit only stops.
    if (!attacker)
    {
        Stop();
        return;
    }
    const int sight = attacker->GetSightRange();
    ThePathFinder.SetUnit(owner, this);
    int end[2] = {blockX, blockY};
    const int count = ThePathFinder.FindPath(blockX, blockY, commandBlock[0], commandBlock[1], GetSize(),
                                             GetMovementLayer(), sight + 1, 2 * sight, nullptr, nullptr, 0, 0,
                                             TPathDirections(pathSteps), end);
    if (count > 0)
    {
        // The flight ends where the route ends, not back at the attacker.
        commandBlock[0] = end[0];
        commandBlock[1] = end[1];
        // The route is capped at MaxUnitPathSteps.
        pathStepCount = count > MaxUnitPathSteps ? MaxUnitPathSteps : count;
        currentStep = pathStepCount;
        subStepsLeft = 0;
        blockedRetries = 0;
        moving = 1;
    }
    else
        moving = 0;
    // Stop ends the command; moving stays set when a route was found, so the route is still
    // walked.
    Stop();
}

void CCivilianUnit::FaceTarget()
{
    if (targetBuilding)
        TurnToward(true, static_cast<float>(targetBuilding->x) + targetBuilding->GetWidth() * 0.5f,
                   static_cast<float>(targetBuilding->y) + targetBuilding->GetHeight() * 0.5f, 0.0f);
    else if (targetUnit)
        TurnToward(true, targetUnit->centre[0], targetUnit->centre[1], 0.0f);
}

void CCivilianUnit::ArriveOrWalk()
{
    if (!IsTargetInRange())
    {
        StartMove();
        return;
    }
    moving = 0;
    targetUnit = nullptr;
    targetBuilding = nullptr;
    if (command == CMD_GARRISONSHIP && commandUnit)
    {
        CUnit* ship = commandUnit;
        command = CMD_NONE;
        EnterBuilding(ship);
    }
    else
        Stop();
    FaceTarget();
    StartAnimation();
}

void ThrowBodyParts(CUnit* unit, const int* types, int count, const int (*extra)[2], int extraCount, int nearest,
                    int spread)
{
    const int hidden = unit->IsVisibleToLocalPlayer() ? 0 : 1;
    const float x = unit->centre[0], y = unit->centre[1];
    const float z = TheMap.GetHeight(x, y) + 40.0f;
    const int a = RandomInt(360);
    // At most nine parts, one for each entry of PartAngles.
    for (int i = 0; i < count && i < 9; i++)
        Particles.AddBodyPart(hidden, x, z, y, static_cast<float>(a + PartAngles[i]),
                              static_cast<float>(nearest + RandomInt(spread)), types[i]);
    for (int i = 0; i < extraCount; i++)
        Particles.AddBodyPart(hidden, x, z, y, static_cast<float>(a + extra[i][0]),
                              static_cast<float>(nearest + RandomInt(spread)), extra[i][1]);
}

float LastModelFrame(int modelIndex) { return static_cast<float>(CClassUnit::ModelFrames(modelIndex) - 1); }

void RenderUnitModel(CUnit* unit, int modelIndex, float shownFrame, float height, int alpha, int colourMode)
{
    // Without loaded models, or for an index outside the slots, nothing is drawn.
    if (!Objects3D || modelIndex < 0 || modelIndex >= ModelSlotCount) return;
    C3DObject& object = Objects3D[modelIndex];
    // The unit's model and frame and the object's alpha are swapped in only for this draw and
    // restored after it.
    const int savedModel = unit->model;
    const float savedFrame = unit->frame;
    const int savedAlpha = object.alpha;
    unit->model = modelIndex;
    unit->frame = shownFrame;
    object.alpha = alpha;
    unit->RenderBodyWithStep(height, colourMode, 0.0f, 0.0f);
    object.alpha = savedAlpha;
    unit->model = savedModel;
    unit->frame = savedFrame;
}
