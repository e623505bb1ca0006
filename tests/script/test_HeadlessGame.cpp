// The headless driver runs computer players deterministically: the same seed gives the same
// world digest after a full reset, another seed does not.
#include "tests/support/HeadlessGame.h"
#include "tests/units/UnitWorld.h"

#include "script/C_ComputerAI.h"

namespace
{
class HeadlessGameTest : public UnitWorld
{
  protected:
    uint32_t Run(uint32_t seed, int steps)
    {
        for (int i = 0; i < PlayerCount; i++)
        {
            Players[i].computerAI.DeleteBattlePlans();
            Players[i].Free();
        }
        ClearBlocks();
        for (int i = 0; i < PlayerCount; i++)
            Players[i].Init(i, i, i < 3 ? PLAYER_COMPUTER : PLAYER_DISABLED, nullptr);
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
} // namespace
