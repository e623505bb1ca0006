// Class-table answers and the fighting routines many unit classes share.
#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_3DObject.h"
#include "engine/C_Localizer.h"
#include "engine/GlobalFunc.h"
#include "units/C_UnitClass.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_Technology.h"

#include "engine/C_Startup.h"

namespace
{
// The building cast compared against GetBuildingCast in the tower checks below.
constexpr int TowerCast = 6;
// The wait before retrying an unreachable target.
constexpr uint32_t RetryMs = 500;

// Gives the centre block of a unit's footprint; for example, size 2 at (5,5) gives (6,6).
void CentreOf(CUnit* unit, int* x, int* y)
{
    *x = unit->blockX + unit->GetSize() / 2;
    *y = unit->blockY + unit->GetSize() / 2;
}

// The owner test first: it reads the unit's first bytes only, and in a crowd most units are friends.
bool LiveHostileUnit(CUnit* self, CUnit* unit) { return unit && unit != self && !unit->IsFriendlyTo(self->owner) && unit->IsAlive(); }
// A building counts only if it is alive and not friendly to this unit's owner.
bool LiveHostileBuilding(CUnit* self, CBuilding* b) { return b && b->IsAlive() && !b->IsFriendlyTo(self->owner); }
} // namespace

// The class row is looked up by cast, and speed and model start from it. Subclass constructors may
// overwrite them.
CClassUnit::CClassUnit(int cast, int unitOwner) : CUnit(-1, -1, unitOwner), cls(*FindUnitClass(cast))
{
    speed = cls.speed;
    model = cls.model;
}

const char* CClassUnit::GetName()
{
    // Returns the localized text when the row has a name key, and the fixed name otherwise.
    return cls.nameKey ? TheLocalizer.GetText(cls.nameKey, false) : cls.fixedName;
}

int CClassUnit::GetAttack(int* base, int* bonus)
{
    // Stats are recomputed from cast and owner on each call, so research shows at once. Either out
    // pointer may be null, and the result is base plus bonus.
    const TUnitStats s = ComputeUnitStats(cls.cast, owner);
    if (base) *base = s.attack;
    if (bonus) *bonus = s.attackBonus;
    return s.attack + s.attackBonus;
}

// Same scheme as GetAttack: the result is base range plus bonus range.
int CClassUnit::GetRange(int* base, int* bonus)
{
    const TUnitStats s = ComputeUnitStats(cls.cast, owner);
    if (base) *base = s.range;
    if (bonus) *bonus = s.rangeBonus;
    return s.range + s.rangeBonus;
}

float CClassUnit::GetAttackRate()
{
    // Bloodbath research raises the rate by 30 percent, but only for classes flagged rateRises;
    // for example, 1.0 becomes 1.3.
    if (cls.rateRises && HasResearched(owner, TC_BLOODBATH)) return cls.attackRate * 1.3f;
    return cls.attackRate;
}

int CClassUnit::ModelFrames(int modelIndex)
{
    // Falls back to 20 frames when no models are loaded or the index is out of range. A model
    // reporting 0 frames counts as 1, so frame-end checks still trigger.
    if (!Objects3D || modelIndex < 0 || modelIndex >= ModelSlotCount) return 20;
    const int n = Objects3D[modelIndex].frameCount;
    return n > 0 ? n : 1;
}

bool CClassUnit::IsComputerOwned() const
{
    // The owner index is range-checked before Players is read.
    return owner >= 0 && owner < PlayerCount && Players[owner].kind == PLAYER_COMPUTER;
}

void CClassUnit::KeepPost()
{
    // An existing post is never overwritten. A new one is taken only when patrolling, or when
    // guarding in defensive stance.
    if (defenseBlock[0] != -1) return;
    if (orderState == ORDER_PATROL || (stance == STANCE_DEFENSIVE && orderState == ORDER_GUARD))
    {
        defenseBlock[0] = blockX;
        defenseBlock[1] = blockY;
    }
}

void CClassUnit::ReturnToPost()
{
    if (defenseBlock[0] == -1) return;
    if (orderState == ORDER_GUARD)
    {
        // A guard already on its post forgets the post; otherwise it walks back. attacker is
        // cleared either way, because ReactToHit ignores hits while attacker is set.
        if (defenseBlock[0] == blockX && defenseBlock[1] == blockY)
            defenseBlock[0] = defenseBlock[1] = -1;
        else
            SetCommand(nullptr, nullptr, nullptr, defenseBlock[0], defenseBlock[1], CMD_MOVETODEFENSEPOS, TARGET_BLOCK,
                       1, 0);
        attacker = nullptr;
    }
    else if (orderState == ORDER_PATROL)
    {
        // SetCommand(Patrol) takes the unit's block as the origin; the patrol keeps its own ends.
        const int farX = patrolOrigin[0], farY = patrolOrigin[1];
        // The patrol resumes toward its destination. The far end is restored after SetCommand, and
        // the post and attacker are cleared.
        SetCommand(nullptr, nullptr, nullptr, patrolDestination[0], patrolDestination[1], CMD_PATROL, TARGET_BLOCK, 1, 0);
        patrolOrigin[0] = farX;
        patrolOrigin[1] = farY;
        defenseBlock[0] = defenseBlock[1] = -1;
        attacker = nullptr;
    }
}

// Shared by many classes: facingOffset goes to every TurnToward call, and siege enables
// attack-ground orders.
void CClassUnit::FighterAction(float facingOffset, bool siege)
{
    if ((targetType == TARGET_UNIT && !commandUnit) || (targetType == TARGET_BUILDING && !commandBuilding))
    {
        Stop();
        return;
    }
    if (!IsTargetInRange())
    {
        if (command == CMD_PATROL || command == CMD_MOVETODEFENSEPOS)
        {
            // A patrol or post return within 3 whole blocks of the command block counts as
            // arrival: the post is cleared and the unit stops.
            if (DistanceX10(blockX, blockY, commandBlock[0], commandBlock[1]) / 10 < 4)
            {
                defenseBlock[0] = defenseBlock[1] = -1;
                Stop();
                return;
            }
        }
        StartMove();
        return;
    }
    moving = 0;
    targetUnit = nullptr;
    targetBuilding = nullptr;
    switch (command)
    {
    case CMD_ATTACKGROUND:
        // Non-siege units stop on an attack-ground order. Siege units fall through with no unit or
        // building set and later face rangePoint.
        if (!siege)
        {
            Stop();
            return;
        }
        [[fallthrough]];
    case CMD_ATTACK:
        if (commandUnit)
            targetUnit = commandUnit;
        else
            targetBuilding = commandBuilding;
        animation = ANIM_ATTACK;
        break;
    case CMD_PATROL:
    {
        // The shuttle: back to the origin; the end just reached becomes the far end of the next leg.
        const int reachedX = patrolDestination[0], reachedY = patrolDestination[1];
        SetCommand(nullptr, nullptr, nullptr, patrolOrigin[0], patrolOrigin[1], CMD_PATROL, TARGET_BLOCK, 1, 0);
        patrolOrigin[0] = reachedX;
        patrolOrigin[1] = reachedY;
        break;
    }
    case CMD_GARRISONSHIP:
    {
        CUnit* ship = commandUnit;
        command = CMD_NONE;
        if (ship) EnterBuilding(ship);
        return;
    }
    default:
        Stop();
        return;
    }
    if (targetBuilding)
        TurnToward(true, static_cast<float>(targetBuilding->x) + targetBuilding->GetWidth() * 0.5f,
                   static_cast<float>(targetBuilding->y) + targetBuilding->GetHeight() * 0.5f, facingOffset);
    else if (targetUnit)
        TurnToward(true, targetUnit->centre[0], targetUnit->centre[1], facingOffset);
    else if (siege && animation == ANIM_ATTACK)
        // The ordered block: a walk into range leaves the route's end in the command block.
        TurnToward(true, static_cast<float>(rangePoint[0]) + 0.5f, static_cast<float>(rangePoint[1]) + 0.5f,
                   facingOffset);
    StartAnimation();
}

// Tower archers live in their tower, not in the owner's unit list.
CUnit* CClassUnit::FirstArcherOf(CBuilding* building)
{
    if (!building) return nullptr;
    CUnit* inside = nullptr;
    // Asks for at most one unit and returns null when the tower holds none.
    return building->GetTowerUnits(&inside, 1) > 0 ? inside : nullptr;
}

void CClassUnit::Flee(CUnit* unit, CBuilding* building, bool whileWalking)
{
    // A walking unit ignores the flee request unless whileWalking is set.
    if (animation == ANIM_WALK && !whileWalking) return;
    int x, y;
    if (LiveHostileUnit(this, unit))
    {
        attacker = unit;
        CentreOf(unit, &x, &y);
    }
    else if (LiveHostileBuilding(this, building))
    {
        // For a building, the attacker is its first tower archer. This is null for an empty tower,
        // and RunAway then just stops the unit.
        attacker = FirstArcherOf(building);
        x = building->x + building->GetWidth() / 2;
        y = building->y + building->GetHeight() / 2;
    }
    else
        return;
    // The attacker's centre becomes the command block that RunAway passes to the path finder.
    SetCommand(nullptr, nullptr, nullptr, x, y, CMD_RUNAWAY, TARGET_BLOCK, 1, 0);
}

bool CClassUnit::RunAway()
{
    if (!attacker)
    {
        Stop();
        return false;
    }
    // The attacker's sight range sets two path limits, sight+1 and sight*2; for example, sight 6
    // gives 7 and 12.
    const int sight = attacker->GetSightRange();
    ThePathFinder.SetUnit(owner, this);
    int end[2] = {blockX, blockY};
    const int count = ThePathFinder.FindPath(blockX, blockY, commandBlock[0], commandBlock[1], GetSize(),
                                             GetMovementLayer(), sight + 1, sight * 2, nullptr, nullptr, 0, 0,
                                             TPathDirections(pathSteps), end);
    // With no route found, the unit stops and reports failure.
    if (count <= 0)
    {
        Stop();
        return false;
    }
    // The flight ends where the route ends, not back at the attacker.
    commandBlock[0] = end[0];
    commandBlock[1] = end[1];
    // The step count is capped at MaxUnitPathSteps, and currentStep starts at that capped count.
    pathStepCount = count > MaxUnitPathSteps ? MaxUnitPathSteps : count;
    currentStep = pathStepCount;
    subStepsLeft = 0;
    blockedRetries = 0;
    moving = 1;
    // The command is cleared, so after the run the unit has no order to resume.
    command = CMD_NONE;
    return true;
}

// Makes no effect unless every footprint block at (x,y) is on the map, unblocked and free of other
// units; one failing block skips everything.
void CClassUnit::Hooves(int x, int y)
{
    const int size = GetSize();
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++)
        {
            if (!TheMap.IsOnMap(x + i, y + j)) return;
            const TMapBlock& block = TheMap.Block(x + i, y + j);
            if (block.blocked || (block.unit && block.unit != this)) return;
        }
    const int hidden = IsVisibleToLocalPlayer() ? 0 : 1;
    const float ground = TheMap.GetHeight(centre[0], centre[1]);
    // Scatters each effect by up to half a block around the centre, assuming RandomInt(100) gives
    // 0 to 99.
    auto near = [](float c) { return c + static_cast<float>(RandomInt(100) - 50) * 0.01f; };
    // Ground below -8 gets four rings at the surface height. Winter maps get 40 dust puffs, and
    // all other maps get 10 smoke puffs.
    if (ground < -8.0f)
    {
        for (int n = 0; n < 4; n++)
            Particles.AddWaterRing(hidden, near(centre[0]), TheMap.GetSurfaceHeight(centre[0], centre[1]),
                                   near(centre[1]), false);
    }
    else if (TheMap.theme == MAPTHEME_WINTER)
    {
        for (int n = 0; n < 40; n++)
            Particles.AddDust(hidden, near(centre[0]), ground, near(centre[1]),
                              static_cast<float>(RandomInt(5) + 8) * 0.5f, 6.0f);
    }
    else
    {
        for (int n = 0; n < 10; n++)
            Particles.AddSmoke(hidden, near(centre[0]), ground, near(centre[1]), static_cast<float>(RandomInt(5) + 8),
                               4.0f);
    }
}

void CClassUnit::FightBack(CUnit* unit, CBuilding* building)
{
    // The unit is freed to answer only while attacking a non-tower building, not standing its
    // ground, and hit by a unit or a non-tower building.
    ReactToHit(unit, building,
               command == CMD_ATTACK && targetBuilding && targetBuilding->GetBuildingCast() != TowerCast &&
                   stance != STANCE_STANDGROUND && (unit || (building && building->GetBuildingCast() != TowerCast)));
}

void CClassUnit::ReactToHit(CUnit* unit, CBuilding* building, bool freed, uint8_t ranged)
{
    // A standing unit counts as idle; freeing also forgets the old attacker and counts as idle.
    bool idle = animation == ANIM_STAND;
    if (freed)
    {
        attacker = nullptr;
        idle = true;
    }
    // A unit already answering an attacker, or standing its ground, ignores the hit.
    if (attacker || stance == STANCE_STANDGROUND) return;
    // A unit whose command building is a tower keeps to that order.
    if (commandBuilding && commandBuilding->GetBuildingCast() == TowerCast) return;
    // A busy unit reacts only if it is computer-owned and not already attacking.
    if (!idle && (animation == ANIM_ATTACK || !IsComputerOwned())) return;
    int x, y;
    if (LiveHostileUnit(this, unit))
    {
        // Only a unit attacker is remembered; hits from buildings leave attacker null.
        attacker = unit;
        CentreOf(unit, &x, &y);
        SetCommand(unit, nullptr, nullptr, x, y, CMD_ATTACK, TARGET_UNIT, 1, ranged);
    }
    else if (LiveHostileBuilding(this, building))
    {
        SetCommand(nullptr, building, nullptr, building->x + building->GetWidth() / 2,
                   building->y + building->GetHeight() / 2, CMD_ATTACK, TARGET_BUILDING, 1, ranged);
    }
    else
        return;
    // After any reaction, the post is recorded so the unit can return to it later.
    KeepPost();
}

void CClassUnit::GiveUpOrWait(bool giveUpAttack)
{
    switch (command)
    {
    case CMD_ATTACK:
        if (giveUpAttack)
        {
            command = CMD_NONE;
            break;
        }
        [[fallthrough]];
    case CMD_GARRISONSHIP:
        targetUnit = commandUnit;
        // The unit waits and retries only while the target's own command is CMD_MOVETOGARRISON;
        // otherwise it stops.
        if (targetUnit && targetUnit->command == CMD_MOVETOGARRISON)
        {
            bufferState = 1;
            SetTimeout(RetryMs);
        }
        else
            Stop();
        break;
    case CMD_PATROL:
    case CMD_MOVETODEFENSEPOS:
        // The unit retries at 4 or more whole blocks away; nearer, nothing changes.
        if (DistanceX10(blockX, blockY, commandBlock[0], commandBlock[1]) / 10 >= 4)
        {
            bufferState = 1;
            SetTimeout(RetryMs);
        }
        break;
    default:
        break;
    }
    // The animation is restarted after every case, including a dropped attack.
    StartAnimation();
}

void CClassUnit::PatrolScan(int x, int y, bool* stop, bool rangedOn, bool contact)
{
    *stop = false;
    // The sight range serves both the ring scan and the distance-from-post check.
    const int sight = GetSightRange();
    if (command == CMD_PATROL)
    {
        const CRangeTable* table = SightTable(sight);
        // The scan walks the sight table backward from its end and stops at the first entry under
        // 10*sight-30 tenths; for sight 6, that is 30.
        const int least = 10 * sight - 30;
        for (int n = table ? table->count - 1 : -1; n >= 0 && table->entries[n].distance >= least; n--)
        {
            const int bx = blockX + table->entries[n].dx, by = blockY + table->entries[n].dy;
            if (!TheMap.IsOnMap(bx, by)) continue;
            CUnit* unit = TheMap.Block(bx, by).unit;
            if (!LiveHostileUnit(this, unit)) continue;
            // The first live hostile found is attacked from the unit's current block, and the post
            // is kept.
            SetCommand(unit, nullptr, nullptr, blockX, blockY, CMD_ATTACK, TARGET_UNIT, 1, rangedOn ? 1 : 0);
            KeepPost();
            return;
        }
    }
    // Once the unit, with an order state, gets more than its sight range from its post, it goes
    // back to the post.
    if (orderState != ORDER_NONE && defenseBlock[0] != -1 &&
        DistanceX10(x, y, defenseBlock[0], defenseBlock[1]) / 10 > sight)
    {
        ReturnToPost();
        return;
    }
    // Contact checks run only for a unit with contact set that is attacking or computer-owned.
    if (!contact || !(command == CMD_ATTACK || IsComputerOwned())) return;
    const int size = GetSize();
    // A hostile standing in the footprint at the block being entered is engaged at once, and *stop
    // halts the move.
    for (int j = 0; j < size; j++)
        for (int i = 0; i < size; i++)
        {
            if (!TheMap.IsOnMap(x + i, y + j)) continue;
            CUnit* unit = TheMap.Block(x + i, y + j).unit;
            if (!LiveHostileUnit(this, unit)) continue;
            targetUnit = commandUnit = unit;
            targetBuilding = nullptr;
            targetType = TARGET_UNIT;
            moving = 0;
            animation = ANIM_ATTACK;
            TurnToward(true, unit->centre[0], unit->centre[1], 0.0f);
            StartAnimation();
            *stop = true;
            return;
        }
}

void CClassUnit::Sighting(CUnit* enemy, uint8_t ranged, bool renewAlways)
{
    if (!enemy) return;
    // If the enemy is already the attack target, the command is renewed only for ranged units,
    // with renewAlways set, or when the unit is not yet attacking.
    if (command == CMD_ATTACK && targetType == TARGET_UNIT && commandUnit == enemy)
    {
        if (ranged || renewAlways || animation != ANIM_ATTACK)
            SetCommand(enemy, nullptr, nullptr, blockX, blockY, CMD_ATTACK, TARGET_UNIT, 1, ranged);
        return;
    }
    int ex, ey;
    CentreOf(enemy, &ex, &ey);
    // Enemies whose centre lies beyond sight range are ignored.
    if (DistanceX10(ex, ey, blockX, blockY) / 10 > GetSightRange()) return;
    // Only idle or patrolling units that are not standing their ground react.
    if (!(command == CMD_NONE || command == CMD_PATROL) || stance == STANCE_STANDGROUND) return;
    onAttacked(enemy, nullptr);
    // A patroller takes an attack order and keeps its post. Otherwise bufferState is cleared and
    // the action runs at once.
    if (orderState == ORDER_PATROL)
    {
        SetCommand(enemy, nullptr, nullptr, blockX, blockY, CMD_ATTACK, TARGET_UNIT, 1, ranged);
        KeepPost();
    }
    else
    {
        bufferState = 0;
        onPerformAction();
    }
}

void CClassUnit::IdleSearch(uint8_t ranged)
{
    if (stance == STANCE_STANDGROUND) return;
    // In defensive stance, an idle unit switches to guarding so that KeepPost records its post.
    if (stance == STANCE_DEFENSIVE) orderState = ORDER_GUARD;
    CUnit* unit;
    CBuilding* building;
    FindEnemyInRange(SightTable(GetSightRange()), &unit, &building, 0);
    // A unit in sight is preferred over a building. With neither, the unit goes back to its post
    // and no new post is kept.
    if (unit)
        SetCommand(unit, nullptr, nullptr, blockX, blockY, CMD_ATTACK, TARGET_UNIT, 1, ranged);
    else if (building)
        SetCommand(nullptr, building, nullptr, blockX, blockY, CMD_ATTACK, TARGET_BUILDING, 1, ranged);
    else
    {
        ReturnToPost();
        return;
    }
    KeepPost();
}

void CClassUnit::RunOut(CUnit* unit, CBuilding* building)
{
    // Losing the current target switches to ANIM_LOST, which plays out before stopping.
    if ((unit && unit == targetUnit) || (building && building == targetBuilding)) animation = ANIM_LOST;
}

void CClassUnit::StopOnLost(CUnit* unit, CBuilding* building)
{
    // Losing the current target stops the unit at once.
    if ((unit && unit == targetUnit) || (building && building == targetBuilding)) Stop();
}

