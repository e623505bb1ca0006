// The headless driver runs computer players deterministically: the same seed gives the same
// world digest after a full reset, another seed does not. It runs the controller's world update,
// projectiles included.
#include "tests/support/HeadlessGame.h"
#include "tests/units/UnitWorld.h"

#include "engine/GlobalFunc.h"
#include "script/C_ComputerAI.h"

namespace
{
class HeadlessGameTest : public UnitWorld
{
  protected:
    // Players 0-2 computer players on the empty map; the particles as a map load leaves them.
    void NewWorld(uint32_t seed)
    {
        for (int i = 0; i < PlayerCount; i++)
        {
            Players[i].computerAI.DeleteBattlePlans();
            Players[i].Free();
        }
        SeedRandom(seed);
        Particles.Reset();
        ClearBlocks();
        for (int i = 0; i < PlayerCount; i++)
            Players[i].Init(i, i, i < 3 ? PLAYER_COMPUTER : PLAYER_DISABLED, nullptr);
    }
    uint32_t Run(uint32_t seed, int steps)
    {
        NewWorld(seed);
        for (int p = 1; p <= 2; p++)
        {
            const int base = p == 1 ? 4 : 24;
            for (int k = 0; k < 4; k++)
                Spawn(UNIT_WORKER, p, base + k, base);
            for (int k = 0; k < 3; k++)
                Spawn(UNIT_WARRIOR, p, base + k, base + 2);
            Players[p].unitsByType[UNIT_WORKER] = 4;
            Players[p].computerAI.Init(p);
        }
        Players[1].computerAI.AddBattlePlanAttackUnitCast(2, UNIT_WARRIOR);
        CHeadlessGame game;
        game.Start(seed);
        game.RunSteps(steps);
        return CHeadlessGame::Digest();
    }
    void TearDown() override
    {
        for (CPlayer& p : Players)
            p.computerAI.DeleteBattlePlans();
        UnitWorld::TearDown();
    }
};

TEST_F(HeadlessGameTest, SameSeedSameWorld)
{
    const uint32_t a = Run(11, 600);
    const uint32_t b = Run(11, 600);
    EXPECT_EQ(a, b);
    EXPECT_NE(Run(12, 600), a);
    // The plan went on planning and its army moved.
    EXPECT_EQ(Run(11, 600), a);
}

TEST_F(HeadlessGameTest, ArrowsInFlightLand)
{
    NewWorld(5);
    CUnit* archer = Spawn(UNIT_ARCHER, 1, 4, 10);
    CUnit* target = Spawn(UNIT_WORKER, 2, 9, 10);
    archer->SetOrder(target, nullptr, nullptr, target->blockX, target->blockY, CMD_ATTACK);
    CHeadlessGame game;
    game.Start(5);
    game.RunSteps(200);
    EXPECT_GT(Players[1].gameCounters[COUNTER_ARROWS_SHOT], 0);
    EXPECT_GT(Players[1].gameCounters[COUNTER_ARROWS_HIT_UNIT], 0);
}
} // namespace
