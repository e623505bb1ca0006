/*
 * Checks the melee unit classes through the MeleeWorld fixture. The factory must return a
 * CUnitWarrior or CUnitKnight for those casts and no CMeleeUnit for a catapult. Strikes must land
 * on fixed steps of the attack animation however the steps are batched into AnimateFrame calls.
 * onAttacked, onEnterBlock, onPerformAction and onTargetUnreachable must pick or keep a command by
 * stance, owner kind, animation and distance. Each table-driven test spawns fresh units per case
 * and takes them off the map afterwards so the next case finds its blocks free, and the last test
 * pins the byte layout of the saved class data.
 */
#include "tests/units/ClassWorld.h"

TEST_F(MeleeWorld, FactoryMakesTheMeleeClasses)
{
    EXPECT_NE(dynamic_cast<CUnitWarrior*>(Spawn(UNIT_WARRIOR, 1, 3, 3)), nullptr);
    EXPECT_NE(dynamic_cast<CUnitKnight*>(Spawn(UNIT_KNIGHT, 1, 5, 3)), nullptr);
    // A catapult is spawned to show that the factory does not give every cast the melee base
    // class.
    EXPECT_EQ(dynamic_cast<CMeleeUnit*>(Spawn(UNIT_CATAPULT, 1, 7, 3)), nullptr);
}

TEST_F(MeleeWorld, StrikeSchedule)
{
    // cast picks the unit, frames sets the model's frame count, perCall is how many steps each
    // AnimateFrame call covers, and steps lists the step counter's value expected in target->hits,
    // one entry per strike.
    struct Case
    {
        int cast;
        int frames;
        int perCall;
        // Warrior with 20 frames: going from 10.0 to 20.0 at 0.5 a step takes 20 steps, and each
        // further cycle of 20 frames takes 40 steps, giving 20, 60, 100. With 31 frames the first
        // strike needs 42 steps and the next would fall at 104, past the loop.
        std::vector<int> steps;
    };
    // Warrior: from 10.0 at 0.5 a step, one strike when the frame reaches the count, then a whole cycle.
    // Knight: from 4.0, strikes on reaching 8.0 and 17.0 in every cycle.
    const Case cases[] = {
        {UNIT_WARRIOR, 20, 1, {20, 60, 100}},
        {UNIT_WARRIOR, 31, 1, {42}},
        {UNIT_WARRIOR, 20, 50, {50, 100, 100}},
        {UNIT_KNIGHT, 20, 1, {8, 26, 48, 66, 88}},
        {UNIT_KNIGHT, 36, 1, {8, 26, 80, 98}},
        {UNIT_KNIGHT, 20, 50, {50, 50, 50, 100, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cast " << c.cast << " frames " << c.frames << " per call " << c.perCall);
        // The step counter is restarted for each case because the expected lists count from zero.
        step = 0;
        CUnit* unit = Spawn(c.cast, 1, 5, 5);
        CTargetUnit* target = Target(2, 6, 5);
        Objects3D[c.cast == UNIT_WARRIOR ? 15 : 53].frameCount = c.frames;
        Engage(unit, target);
        // This is checked first so that a failed engagement stops the case instead of reporting an
        // empty hit list.
        ASSERT_EQ(unit->animation, ANIM_ATTACK);
        // In the batched branch the counter is raised before the call, so every strike inside one
        // call is recorded with the counter at that call's end. For example, the warrior's strikes
        // at 20, 60 and 100 become 50, 100, 100.
        while (step < 100)
        {
            if (c.perCall == 1)
            {
                step++;
                unit->AnimateFrame(1);
            }
            else
            {
                step += c.perCall;
                unit->AnimateFrame(c.perCall);
            }
        }
        EXPECT_EQ(target->hits, c.steps);
        EXPECT_EQ(target->attackedBy, unit);
        EXPECT_EQ(target->lastSound, 1);
        // Taking both units off the map frees their blocks for the next case, which spawns on the
        // same ground.
        unit->SetOnMap(false);
        target->SetOnMap(false);
    }
}

TEST_F(MeleeWorld, TurningUnitMakesNoProgressAndFirstStrikeIgnoresRange)
{
    Objects3D[15].frameCount = 20;
    CUnit* unit = Spawn(UNIT_WARRIOR, 1, 5, 5);
    CTargetUnit* target = Target(2, 6, 5);
    Engage(unit, target);
    // Setting shownDirection 45 away from direction leaves the unit turning, so even a 50-step
    // call must leave the frame untouched and land no strike.
    unit->shownDirection = unit->direction + 45;
    const float frame = unit->frame;
    unit->AnimateFrame(50);
    EXPECT_EQ(unit->frame, frame);
    EXPECT_TRUE(target->hits.empty());

    // The target steps away before the first strike: it still lands.
    unit->shownDirection = unit->direction;
    Shift(target, 12, 5);
    // Twenty steps at 0.5 take the frame from 10.0 to the count of 20, which is the first strike.
    // The 40 steps after that make one whole cycle up to the next strike.
    unit->AnimateFrame(20);
    EXPECT_EQ(target->hits.size(), 1u);
    // Out of range the next strike does not come.
    unit->AnimateFrame(40);
    EXPECT_EQ(target->hits.size(), 1u);
}

TEST_F(MeleeWorld, HitReactions)
{
    // reacts means onAttacked replaced the command with an attack on the attacker, unit or tower.
    // Otherwise the command building stays the one attacked beforehand and no command unit is set.
    struct Case
    {
        int cast;
        int stance;
        int ownerKind;
        int animation;
        int targetBuilding; // building cast attacked, 0 none
        bool byTower;
        bool reacts;
    };
    // A computer-owned aggressive warrior that is standing or walking strikes back, while a
    // stand-ground one and a local walking one do not. While attacking, a local warrior leaves a
    // house but not a tower and ignores a tower's shots, whereas a knight answers a tower even
    // mid-attack or when defensive.
    const Case cases[] = {
        {UNIT_WARRIOR, STANCE_AGGRESSIVE, PLAYER_COMPUTER, ANIM_STAND, 0, false, true},
        {UNIT_WARRIOR, STANCE_STANDGROUND, PLAYER_COMPUTER, ANIM_STAND, 0, false, false},
        {UNIT_WARRIOR, STANCE_AGGRESSIVE, PLAYER_LOCAL, ANIM_WALK, 0, false, false},
        {UNIT_WARRIOR, STANCE_AGGRESSIVE, PLAYER_COMPUTER, ANIM_WALK, 0, false, true},
        {UNIT_WARRIOR, STANCE_AGGRESSIVE, PLAYER_COMPUTER, ANIM_ATTACK, 0, false, false},
        {UNIT_WARRIOR, STANCE_AGGRESSIVE, PLAYER_LOCAL, ANIM_ATTACK, 1, false, true},  // house: switches
        {UNIT_WARRIOR, STANCE_AGGRESSIVE, PLAYER_LOCAL, ANIM_ATTACK, 6, false, false}, // keeps the tower
        {UNIT_WARRIOR, STANCE_AGGRESSIVE, PLAYER_LOCAL, ANIM_ATTACK, 1, true, false},  // hit by a tower
        {UNIT_KNIGHT, STANCE_AGGRESSIVE, PLAYER_LOCAL, ANIM_ATTACK, 1, true, true},
        {UNIT_KNIGHT, STANCE_DEFENSIVE, PLAYER_COMPUTER, ANIM_STAND, 0, true, true},
        {UNIT_KNIGHT, STANCE_STANDGROUND, PLAYER_LOCAL, ANIM_ATTACK, 1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cast " << c.cast << " stance " << c.stance << " kind " << c.ownerKind
                                        << " anim " << c.animation << " building " << c.targetBuilding
                                        << " tower " << c.byTower);
        // Player 1 owns every spawned unit here, so its kind is what the PLAYER_LOCAL and
        // PLAYER_COMPUTER rows vary.
        Players[1].kind = c.ownerKind;
        CUnit* unit = Spawn(c.cast, 1, 5, 5);
        CUnit* enemy = Target(2, 9, 5);
        CBuilding* tower = Building(2, 6, 12, 12);
        unit->stance = c.stance;
        CBuilding* attacked = nullptr;
        if (c.targetBuilding)
        {
            attacked = Building(2, c.targetBuilding, 6, 6);
            // The command and the unit's targetBuilding are both set so the unit is already
            // mid-attack on that building when it is hit.
            unit->SetCommand(nullptr, attacked, nullptr, 6, 6, CMD_ATTACK, TARGET_BUILDING, 0, 0);
            unit->targetBuilding = attacked;
        }
        unit->animation = c.animation;
        // Exactly one attacker is passed, a unit or the tower, as byTower selects.
        unit->onAttacked(c.byTower ? nullptr : enemy, c.byTower ? tower : nullptr);
        if (c.reacts)
        {
            EXPECT_EQ(unit->command, CMD_ATTACK);
            EXPECT_EQ(unit->commandUnit, c.byTower ? nullptr : enemy);
            EXPECT_EQ(unit->commandBuilding, c.byTower ? tower : nullptr);
        }
        else
        {
            EXPECT_EQ(unit->commandBuilding, attacked);
            EXPECT_EQ(unit->commandUnit, nullptr);
        }
        unit->SetOnMap(false);
        enemy->SetOnMap(false);
        ClearBlocks();
    }
}

TEST_F(MeleeWorld, PatrolSeesTheOuterRingAndKeepsItsEnds)
{
    Players[1].kind = PLAYER_LOCAL;
    CUnit* unit = Spawn(UNIT_WARRIOR, 1, 5, 5);
    const int sight = unit->GetSightRange();
    // The cases put the enemy sight-5 and sight-2 blocks away, so at least 6 keeps the nearer
    // distance positive.
    ASSERT_GE(sight, 6);
    unit->SetOrder(nullptr, nullptr, nullptr, 25, 5, CMD_PATROL);
    ASSERT_EQ(unit->orderState, ORDER_PATROL);

    struct Case
    {
        int distance;
        bool attacks;
    };
    // Only the enemy at sight-2, in the outer ring, starts an attack; the nearer one leaves the
    // patrol as it was.
    for (const Case c : {Case{sight - 5, false}, Case{sight - 2, true}})
    {
        SCOPED_TRACE(c.distance);
        CUnit* enemy = Target(2, 5, 5 + c.distance);
        bool stop = true;
        // The unit is treated as stepping into block (6,5). stop starts true, so the expectation
        // shows that the handler cleared it in both cases.
        unit->onEnterBlock(6, 5, &stop);
        EXPECT_FALSE(stop);
        EXPECT_EQ(unit->command, c.attacks ? CMD_ATTACK : CMD_PATROL);
        EXPECT_EQ(unit->commandUnit, c.attacks ? enemy : nullptr);
        enemy->SetOnMap(false);
    }
    EXPECT_EQ(unit->defenseBlock[0], 5); // the post is where the chase began
    EXPECT_EQ(unit->defenseBlock[1], 5);

    // Chased beyond sight of the post, the unit goes back onto the same two ends.
    Shift(unit, 5 + sight, 5);
    bool stop = false;
    // At 5+sight, the unit is beyond sight of the post at x 5, so the chase is dropped.
    // defenseBlock goes back to -1 and the patrol resumes between 5 and 25.
    unit->onEnterBlock(6 + sight, 5, &stop);
    EXPECT_EQ(unit->command, CMD_PATROL);
    EXPECT_EQ(unit->defenseBlock[0], -1);
    EXPECT_EQ(unit->patrolDestination[0], 25);
    EXPECT_EQ(unit->patrolOrigin[0], 5);

    // At the far end the patrol turns round on the exact ends.
    Shift(unit, 25, 5);
    // At x 25, onPerformAction swaps the ends exactly: 25 becomes the origin and 5 the
    // destination.
    unit->onPerformAction();
    EXPECT_EQ(unit->command, CMD_PATROL);
    EXPECT_EQ(unit->patrolDestination[0], 5);
    EXPECT_EQ(unit->patrolOrigin[0], 25);
}

TEST_F(MeleeWorld, GiveUpOrWait)
{
    // waits means onTargetUnreachable set bufferState to 1 and a timeout 500 ms after
    // plat::GetTickCount instead of giving up.
    struct Case
    {
        int command;
        bool flag; // idle flag for the melee classes
        int distance;
        bool shipComing;
        int endCommand;
        bool waits;
    };
    // An attack gives up unless the other unit is moving to garrison, and a ship garrison waits
    // only in that case. A patrol waits 8 blocks out but not 3, and a move to the defence position
    // waits at 4.
    const Case cases[] = {
        {CMD_ATTACK, true, 8, false, CMD_NONE, false},
        {CMD_ATTACK, false, 8, false, CMD_NONE, false},
        {CMD_ATTACK, false, 8, true, CMD_ATTACK, true},
        {CMD_GARRISONSHIP, false, 8, true, CMD_GARRISONSHIP, true},
        {CMD_GARRISONSHIP, false, 8, false, CMD_NONE, false},
        {CMD_PATROL, false, 8, false, CMD_PATROL, true},
        {CMD_PATROL, false, 3, false, CMD_PATROL, false},
        {CMD_MOVETODEFENSEPOS, false, 4, false, CMD_MOVETODEFENSEPOS, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " flag " << c.flag << " distance "
                                        << c.distance << " ship " << c.shipComing);
        CUnit* unit = Spawn(UNIT_WARRIOR, 1, 5, 5);
        // The attack target belongs to player 2, while the unit to garrison on belongs to player
        // 1, the unit's own owner.
        CProbeUnit* other = Probe(c.command == CMD_ATTACK ? 2 : 1, 20, 20);
        // A ship on its way is modelled by giving the other unit CMD_MOVETOGARRISON.
        other->command = c.shipComing ? CMD_MOVETOGARRISON : CMD_NONE;
        const bool withUnit = c.command == CMD_ATTACK || c.command == CMD_GARRISONSHIP;
        // Attack and ship garrison aim at the other unit; the other commands aim at the block
        // distance columns east of the unit.
        unit->SetCommand(withUnit ? other : nullptr, nullptr, nullptr, 5 + c.distance, 5, c.command,
                         withUnit ? TARGET_UNIT : TARGET_BLOCK, 1, 0);
        unit->idleFlag = c.flag;
        // bufferState is cleared first so that a 1 afterwards can only come from the handler.
        unit->bufferState = 0;
        unit->onTargetUnreachable();
        EXPECT_EQ(unit->command, c.endCommand);
        EXPECT_EQ(unit->bufferState, c.waits ? 1 : 0);
        EXPECT_EQ(unit->timeout, c.waits ? plat::GetTickCount() + 500 : 0u);
        unit->SetOnMap(false);
        other->SetOnMap(false);
    }
}

TEST_F(MeleeWorld, ClassDataRoundTrip)
{
    CUnitWarrior warrior(1);
    warrior.strikeCounter = 0x01020304;
    const std::vector<unsigned char> w = SaveClass(&warrior);
    // 0x01020304 saves as 4, 3, 2, 1, so strikeCounter is written low byte first in four bytes.
    EXPECT_EQ(w, (std::vector<unsigned char>{4, 3, 2, 1}));

    CUnitKnight knight(1);
    knight.strikeCounter = 7;
    knight.firstStrike = 1;
    knight.fallSound = 1;
    const std::vector<unsigned char> k = SaveClass(&knight);
    // Four counter bytes are followed by three one-byte fields, and the middle one is the unset
    // secondStrike.
    EXPECT_EQ(k, (std::vector<unsigned char>{7, 0, 0, 0, 1, 0, 1}));

    // Mode 1, together with a body buffer and its size, sets up a CSaveGame to read the knight's
    // saved bytes back.
    CSaveGame in;
    in.mode = 1;
    in.body = new unsigned char[k.size()];
    std::memcpy(in.body, k.data(), k.size());
    in.size = static_cast<int>(k.size());
    CUnitKnight loaded(1);
    loaded.LoadClassData(&in);
    EXPECT_FALSE(in.error);
    EXPECT_EQ(loaded.strikeCounter, 7u);
    EXPECT_EQ(loaded.firstStrike, 1);
    EXPECT_EQ(loaded.secondStrike, 0);
    EXPECT_EQ(loaded.fallSound, 1);
}
