/*
 * Exercises the unit's command scheduler and its movement. SetCommand derives the target kind,
 * ranges and range point. PerformAction decides, per pass and against the clock, when the command
 * handler runs. UpdateActionBuffer walks the stored path one sub-step at a time, calling
 * onEnterBlock at each block and handing control back to the command on arrival or when a step is
 * blocked. Tick drives one unit through both scheduler passes and one movement step. CTracker
 * records the blocks it enters so path order can be checked.
 */
#include "tests/units/UnitWorld.h"

#include <algorithm>

#include <memory>
#include <utility>
#include <vector>

namespace
{
using ActionBuffer = UnitWorld;

// Drives one unit alone: both passes of the scheduler, then one movement step.
void Tick(CUnit* u)
{
    u->PerformAction(0);
    u->PerformAction(1);
    u->UpdateActionBuffer(1);
}

// Records the blocks a walker steps onto.
class CTracker : public CProbeUnit
{
  public:
    using CProbeUnit::CProbeUnit;
    // Records each entered block and never asks the walk to stop, so the whole path is taken.
    void onEnterBlock(int x, int y, bool* stop) override
    {
        entered.push_back({x, y});
        *stop = false;
    }
    std::vector<std::pair<int, int>> entered;
};

CTracker* Tracker(int owner, int x, int y)
{
    // Lists and places a tracker the way UnitWorld::Probe does for a placed probe.
    CTracker* unit = new CTracker(owner);
    CPlayer& p = Players[owner];
    unit->listIndex = p.unitCount;
    p.unitList[p.unitCount++] = unit;
    unit->blockX = x;
    unit->blockY = y;
    unit->SetOnMap(true);
    return unit;
}
} // namespace

TEST_F(ActionBuffer, SetCommandDerivesTypeTargetsAndRanges)
{
    CProbeUnit* u = Probe(0, 4, 4);
    CProbeUnit* other = Probe(1, 10, 4);
    CTestBuilding* house = Building(1, 5, 12, 12, 3, 2);
    CTestBuilding* tree = Building(-1, 0, 20, 20);
    u->range = 5;
    u->minimum = 2;
    struct Case
    {
        const char* what;
        CUnit* unit;
        CBuilding* building;
        CBuilding* resource;
        int ranged;
        int type, minRange, maxRange, pointX, pointY;
        CBuilding* commandBuilding;
    };
    const Case cases[] = {
        {"block", nullptr, nullptr, nullptr, 0, TARGET_BLOCK, 0, 0, 7, 8, nullptr},
        {"unit", other, nullptr, nullptr, 1, TARGET_UNIT, 2, 5, 10, 4, nullptr},
        {"building pads 3 x 2 by 1", nullptr, house, nullptr, 1, TARGET_BUILDING, 3, 6, 13, 13, house},
        {"building beats unit", other, house, nullptr, 1, TARGET_BUILDING, 3, 6, 13, 13, house},
        {"resource beats building", other, house, tree, 0, TARGET_RESOURCE, 0, 0, 7, 8, tree},
    };
    for (const Case& c : cases)
    {
        // A waypoint and a timeout are planted before every call to show that SetCommand clears
        // both.
        u->PushWaypoint(1, 1);
        u->timeout = 77;
        // A target type of -1 lets SetCommand choose from the pointers: resource first, then
        // building, then unit, else block. With ranged 1 it takes the probe's minimum 2 and range
        // 5; with ranged 0 both ranges stay 0.
        u->SetCommand(c.unit, c.building, c.resource, 7, 8, CMD_ATTACK, -1, 0, c.ranged);
        EXPECT_EQ(u->targetType, c.type) << c.what;
        EXPECT_EQ(u->minRange, c.minRange) << c.what;
        EXPECT_EQ(u->maxRange, c.maxRange) << c.what;
        EXPECT_EQ(u->rangePoint[0], c.pointX) << c.what;
        EXPECT_EQ(u->rangePoint[1], c.pointY) << c.what;
        EXPECT_EQ(u->commandBuilding, c.commandBuilding) << c.what;
        EXPECT_EQ(u->waypointCount, 0) << c.what;
        EXPECT_EQ(u->timeout, 0u) << c.what;
        EXPECT_EQ(u->bufferState, 1) << c.what;
    }
    // A fresh order clears the standing order and the attacker; a continuation keeps them.
    for (int threaded = 0; threaded < 2; threaded++)
    {
        u->orderState = ORDER_GUARD;
        u->attacker = other;
        // Threaded 0 is a fresh order and threaded 1 a continuation.
        u->SetCommand(nullptr, nullptr, nullptr, 3, 3, CMD_MOVETO, TARGET_BLOCK, threaded, 0);
        EXPECT_EQ(u->orderState, threaded ? ORDER_GUARD : ORDER_NONE);
        EXPECT_EQ(u->attacker, threaded ? other : nullptr);
    }
    // Even as a continuation, a patrol sets its own order and records the unit's current block as
    // the origin, x 4 here.
    u->SetCommand(nullptr, nullptr, nullptr, 9, 9, CMD_PATROL, TARGET_BLOCK, 1, 0);
    EXPECT_EQ(u->orderState, ORDER_PATROL);
    EXPECT_EQ(u->patrolOrigin[0], 4);
}

TEST_F(ActionBuffer, PerformActionGating)
{
    CProbeUnit* u = Probe(0, 4, 4);
    struct Case
    {
        const char* what;
        int pass, threaded, enabled;
        uint32_t now, timeout;
        bool performs;
    };
    // A fresh command runs only in pass 0, and a continuation only in pass 1. The timeout is
    // compared by wrapping difference, so 0x100 is still ahead at 0xFFFFFF00, and 0xFFFFFF00 is
    // already past at 0x200.
    const Case cases[] = {
        {"fresh, first pass", 0, 0, 1, 1000, 0, true},
        {"fresh, second pass", 1, 0, 1, 1000, 0, false},
        {"continuation, second pass", 1, 1, 1, 1000, 0, true},
        {"continuation, first pass", 0, 1, 1, 1000, 0, false},
        {"disabled", 0, 0, 0, 1000, 0, false},
        {"timeout ahead", 0, 0, 1, 1000, 1500, false},
        {"timeout reached", 0, 0, 1, 1500, 1500, true},
        {"timeout ahead across the wrap", 0, 0, 1, 0xFFFFFF00u, 0x100u, false},
        {"timeout reached across the wrap", 0, 0, 1, 0x200u, 0xFFFFFF00u, true},
    };
    for (const Case& c : cases)
    {
        plat::SetTestClock(c.now);
        // Each case reissues the command so that bufferState is 1 going in.
        u->SetCommand(nullptr, nullptr, nullptr, 4, 4, CMD_NONE, TARGET_NONE, c.threaded, 0);
        u->enabled = static_cast<uint8_t>(c.enabled);
        u->timeout = c.timeout;
        const int before = u->performed;
        EXPECT_EQ(u->PerformAction(c.pass), c.performs) << c.what;
        EXPECT_EQ(u->performed - before, c.performs ? 1 : 0) << c.what;
        EXPECT_EQ(u->bufferState, c.performs ? 0 : 1) << c.what;
        if (c.performs) { EXPECT_EQ(u->timeout, 0u) << c.what; }
    }
    // An unplaced unit drops the command.
    CProbeUnit* off = Probe(0, -1, -1);
    off->SetCommand(nullptr, nullptr, nullptr, 0, 0, CMD_ATTACK, TARGET_BLOCK, 0, 0);
    EXPECT_FALSE(off->PerformAction(0));
    EXPECT_EQ(off->bufferState, 0);
    EXPECT_EQ(off->performed, 0);
}

TEST_F(ActionBuffer, AHandlerWaitingHalfASecondPerformsTwiceASecond)
{
    CProbeUnit* u = Probe(0, 4, 4);
    // The handler requeues itself as a continuation and waits 500 ms, so pass-1 calls in between
    // are refused until the clock reaches the timeout.
    u->perform = [](CProbeUnit* self)
    {
        self->SetCommand(nullptr, nullptr, nullptr, 4, 4, CMD_ATTACK, TARGET_BLOCK, 1, 0);
        self->SetTimeout(500);
    };
    u->SetCommand(nullptr, nullptr, nullptr, 4, 4, CMD_ATTACK, TARGET_BLOCK, 0, 0);
    // Steps of 50 ms from 1000 to 2950 land exactly on each 500 ms mark, so four runs fit before
    // 3000.
    for (uint32_t t = 1000; t < 3000; t += 50)
    {
        plat::SetTestClock(t);
        u->PerformAction(0);
        u->PerformAction(1);
    }
    EXPECT_EQ(u->performed, 4); // 1000, 1500, 2000, 2500
}

TEST_F(ActionBuffer, TargetInRange)
{
    CProbeUnit* u = Probe(0, 4, 4);
    u->range = 5;
    CProbeUnit* target = Probe(1, 4, 4 + 1);
    for (int moving = 0; moving < 2; moving++)
        for (int d = 1; d <= 8; d++)
        {
            target->SetOnMap(false);
            target->blockY = 4 + d;
            target->SetOnMap(true);
            target->moving = static_cast<uint8_t>(moving);
            u->SetCommand(target, nullptr, nullptr, 0, 0, CMD_ATTACK, TARGET_UNIT, 1, 1);
            // With range 5, a standing target counts out to distance 6 and a moving one to 7.
            EXPECT_EQ(u->IsTargetInRange(), d <= (moving ? 7 : 6)) << "d " << d << " moving " << moving;
        }
    // A ranged block target goes straight to the distance test.
    u->SetCommand(nullptr, nullptr, nullptr, 4, 10, CMD_ATTACKGROUND, TARGET_BLOCK, 1, 1);
    // Block (4, 10) is 6 away and in range; (4, 11) is 7 away and out of range.
    EXPECT_TRUE(u->IsTargetInRange());
    u->SetCommand(nullptr, nullptr, nullptr, 4, 11, CMD_ATTACKGROUND, TARGET_BLOCK, 1, 1);
    EXPECT_FALSE(u->IsTargetInRange());

    struct Gap
    {
        float gap;
        int moving;
        bool touching;
    };
    for (const Gap& g : {Gap{0.29f, 0, true}, Gap{0.31f, 0, false}, Gap{0.89f, 1, true}, Gap{0.91f, 1, false}})
    {
        // The centres are one block plus the gap apart along x. A standing target touches below a
        // gap of 0.3, a moving one below 0.9.
        target->centre[0] = u->centre[0] + 1.0f + g.gap;
        target->centre[1] = u->centre[1];
        target->moving = static_cast<uint8_t>(g.moving);
        EXPECT_EQ(u->IsTouchingUnit(target), g.touching) << g.gap;
    }
    // A computer's boarding order without its ship.
    CProbeUnit* sailor = Probe(1, 20, 20);
    // No unit is passed, so the boarding order has no ship and is never in range.
    sailor->SetCommand(nullptr, nullptr, nullptr, 20, 21, CMD_GARRISONSHIP, TARGET_UNIT, 1, 0);
    EXPECT_FALSE(sailor->IsTargetInRange());
}

TEST_F(ActionBuffer, StopLeavesAWalkerWalking)
{
    CProbeUnit* u = Probe(0, 4, 4);
    u->idles = 0; // placing stops the unit once
    u->animation = ANIM_WALK;
    u->pathStepCount = 3;
    // A walking unit keeps its animation, its path and its idle count.
    u->Stop();
    EXPECT_EQ(u->animation, ANIM_WALK);
    EXPECT_EQ(u->idles, 0);
    EXPECT_EQ(u->pathStepCount, 3);
    u->animation = ANIM_ATTACK;
    // Any other animation drops to stand, calls onIdle once and sets idleFlag.
    u->Stop();
    EXPECT_EQ(u->animation, ANIM_STAND);
    EXPECT_EQ(u->idles, 1);
    EXPECT_EQ(u->idleFlag, 1);
}

// ---- Movement ----

TEST_F(ActionBuffer, SubStepsFollowTheSpeedInSinglePrecision)
{
    struct Case
    {
        int cast, straight, diagonal;
    };
    // Sub-steps are the distance over the speed, truncated in float. Speed 0.055 gives 1 / 0.055 =
    // 18.2, so 18 straight, and 1.414 / 0.055 = 25.7, so 25 diagonal. In double, 1 / 0.1f would be
    // 9.99999985 and truncate to 9, while float rounds it to 10, which the table expects.
    const Case cases[] = {{2, 10, 14}, {4, 18, 25}, {5, 16, 23}, {6, 5, 8},   {7, 12, 17},
                          {11, 20, 28}, {13, 8, 11}, {21, 5, 7},  {33, 14, 20}, {34, 20, 28}};
    for (const Case& c : cases)
        for (int diagonal = 0; diagonal < 2; diagonal++)
        {
            CUnit* u = Players[0].AddUnit(c.cast, 10, 10);
            ASSERT_NE(u, nullptr);
            // No command of its own (an idle priest polls for the wounded).
            u->bufferState = 0;
            u->timeout = 0;
            u->command = CMD_NONE;
            // Code 2 steps east; code 3, used for the diagonal case, also moves x from 10 to 11.
            u->pathSteps[0] = diagonal ? 3 : 2;
            u->pathStepCount = 1;
            u->currentStep = 1;
            u->subStepsLeft = 0;
            u->UpdateActionBuffer(1);
            EXPECT_EQ(u->subStepsLeft, diagonal ? c.diagonal : c.straight) << c.cast;
            EXPECT_EQ(u->blockX, 11) << c.cast;
            // Each unit is taken off the map, delisted and deleted, so the next cast starts on an
            // empty (10, 10).
            u->SetOnMap(false);
            Players[0].RemoveUnit(u);
            delete u;
        }
}

TEST_F(ActionBuffer, PathsAreReadFromTheEnd)
{
    CTracker* u = Tracker(0, 5, 5);
    const uint8_t codes[] = {4, 2, 0}; // goal first: the walk reads north, east, south
    for (int i = 0; i < 3; i++)
        u->pathSteps[i] = codes[i];
    // Both counters start at 3, one past the last code, so pathSteps[2] is walked first.
    u->pathStepCount = u->currentStep = 3;
    u->moving = 1;
    // Runs until the path count reaches zero, with 100 updates as a cap.
    for (int i = 0; i < 100 && u->pathStepCount; i++)
        u->UpdateActionBuffer(1);
    const std::vector<std::pair<int, int>> expected = {{5, 4}, {6, 4}, {6, 5}};
    EXPECT_EQ(u->entered, expected);
    EXPECT_EQ(u->blockX, 6);
    EXPECT_EQ(u->blockY, 5);
    EXPECT_EQ(u->performed, 1); // arrival performs
    EXPECT_EQ(u->moving, 0);
}

TEST_F(ActionBuffer, WaypointsThenTheOrderPoint)
{
    CTracker* u = Tracker(0, 2, 2);
    u->perform = WalkOrArrive;
    u->SetCommand(nullptr, nullptr, nullptr, 2, 14, CMD_MOVETO, TARGET_BLOCK, 0, 0);
    u->PushWaypoint(2, 14); // the order point first, then the queued points from the last queued
    u->PushWaypoint(2, 10);
    u->PushWaypoint(8, 8);
    u->PushWaypoint(8, 2);
    std::vector<std::pair<int, int>> reached;
    // Stops once the unit stands on the order point and is no longer moving, with 3000 ticks as a
    // cap.
    for (int i = 0; i < 3000 && !(u->blockX == 2 && u->blockY == 14 && !u->moving); i++)
    {
        Tick(u);
        const std::pair<int, int> at{u->blockX, u->blockY};
        // Each waypoint is logged once on arrival; ticks spent standing on it add nothing.
        if ((at == std::pair<int, int>{8, 2} || at == std::pair<int, int>{8, 8} || at == std::pair<int, int>{2, 10}) &&
            (reached.empty() || reached.back() != at))
            reached.push_back(at);
    }
    const std::vector<std::pair<int, int>> expected = {{8, 2}, {8, 8}, {2, 10}};
    EXPECT_EQ(reached, expected);
    EXPECT_EQ(u->blockX, 2);
    EXPECT_EQ(u->blockY, 14);
}

TEST_F(ActionBuffer, BlockersForceAReplanOrAWait)
{
    CTracker* u = Tracker(0, 5, 5);
    u->perform = WalkOrArrive;
    CProbeUnit* blocker = Probe(1, 6, 5);
    u->SetCommand(nullptr, nullptr, nullptr, 8, 5, CMD_MOVETO, TARGET_BLOCK, 0, 0);
    // Three east steps take the walker from (5, 5) to (8, 5), and the first one lands on the
    // blocker at (6, 5).
    u->pathSteps[0] = u->pathSteps[1] = u->pathSteps[2] = 2;
    u->pathStepCount = u->currentStep = 3;
    // No command is pending, so only the walk runs in these updates.
    u->bufferState = 0;

    // A moving blocker: the walker waits with its path and stops showing as moving after 20 tries.
    blocker->moving = 1;
    for (int i = 0; i < 25; i++)
        u->UpdateActionBuffer(1);
    EXPECT_EQ(u->blockX, 5);
    EXPECT_EQ(u->pathStepCount, 3);
    EXPECT_EQ(u->moving, 0);
    EXPECT_GE(u->blockedRetries, 20);

    // A standing blocker: the path is dropped and the command comes back to plan a new one.
    blocker->moving = 0;
    // Against a standing blocker, one update drops the path and requeues the command as a threaded
    // move, so WalkOrArrive plans a way around it.
    u->UpdateActionBuffer(1);
    EXPECT_EQ(u->pathStepCount, 0);
    EXPECT_EQ(u->bufferState, 1);
    EXPECT_EQ(u->threadedMove, 1);
    for (int i = 0; i < 500 && !(u->blockX == 8 && u->blockY == 5 && !u->moving); i++)
        Tick(u);
    EXPECT_EQ(u->blockX, 8);
    EXPECT_EQ(u->blockY, 5);
}

TEST_F(ActionBuffer, AnOrderGivenMidStepRunsAtTheNextBlock)
{
    CTracker* u = Tracker(0, 5, 5);
    u->pathSteps[0] = u->pathSteps[1] = u->pathSteps[2] = 2;
    u->pathStepCount = u->currentStep = 3;
    u->UpdateActionBuffer(3); // into the first step
    ASSERT_GT(u->subStepsLeft, 0);
    // enabled is 0 while the unit is between blocks, which refuses PerformAction just as the
    // disabled case of the gating test does.
    EXPECT_EQ(u->enabled, 0);
    u->SetCommand(nullptr, nullptr, nullptr, 5, 9, CMD_MOVETO, TARGET_BLOCK, 0, 0);
    EXPECT_FALSE(u->PerformAction(0)); // not while between blocks
    for (int i = 0; i < 20; i++)
        u->UpdateActionBuffer(1);
    // The current step finishes at (6, 5), the rest of the old path is dropped for the new order,
    // and enabled returns to 1.
    EXPECT_EQ(u->blockX, 6);
    EXPECT_EQ(u->pathStepCount, 0);
    EXPECT_EQ(u->enabled, 1);
    EXPECT_TRUE(u->PerformAction(0));
}

TEST_F(ActionBuffer, AbandonedUnitsAreClaimedWhileThereIsRoom)
{
    Players[3].kind = PLAYER_DEFEATED;
    // 254 unplaced probes plus the claimer fill 255 slots, one short of a full list.
    for (int i = 0; i < 254; i++)
        Probe(0, -1, -1);
    CProbeUnit* claimer = Probe(0, 4, 5);
    CProbeUnit* first = Probe(3, 6, 5);
    CProbeUnit* second = Probe(3, 7, 5);
    ASSERT_EQ(Players[0].unitCount, 255);
    // Moving to (5, 5) claims the defeated player's units while the list has room: first takes the
    // last slot, and second stays with player 3.
    claimer->MoveToBlock(5, 5);
    EXPECT_EQ(first->owner, 0);
    EXPECT_EQ(second->owner, 3); // the claimer's list is full now
    EXPECT_EQ(Players[0].unitCount, 256);
    EXPECT_EQ(Players[3].unitCount, 1);
    EXPECT_TRUE(Players[3].HasUnit(second));
}

TEST_F(ActionBuffer, TrapsDestroyedByMachinesKillTheLiving)
{
    CUnit* catapult = Players[0].AddUnit(UNIT_CATAPULT, 10, 10);
    CTestBuilding* trap = Building(1, 12, 11, 11);
    // The catapult is size 2 at (10, 10), so it covers (11, 11). For this machine CheckTraps
    // returns false: the trap is destroyed and its block cleared, and the catapult lives.
    EXPECT_FALSE(catapult->CheckTraps());
    EXPECT_FALSE(trap->IsAlive());
    EXPECT_TRUE(catapult->IsAlive());
    EXPECT_EQ(TheMap.Block(11, 11).building, nullptr);
    buildings.erase(std::find(buildings.begin(), buildings.end(), trap)); // its ruin owns it now

    CUnit* warrior = Players[0].AddUnit(UNIT_WARRIOR, 20, 20);
    Building(1, 12, 20, 20);
    // A living unit killed by the trap is counted for the trap's owner, player 1.
    const int kills = Players[1].gameCounters[COUNTER_UNITS_KILLED];
    EXPECT_TRUE(warrior->CheckTraps());
    EXPECT_FALSE(warrior->IsAlive());
    EXPECT_EQ(warrior->animation, ANIM_DIE);
    EXPECT_EQ(Players[1].gameCounters[COUNTER_UNITS_KILLED], kills + 1);

    CUnit* friendly = Players[1].AddUnit(UNIT_WARRIOR, 25, 25);
    Building(1, 12, 25, 25);
    EXPECT_FALSE(friendly->CheckTraps()); // the trap owner's own units pass
}
