// The fog as drawn against its rule over a seeded whole game on the kit: every corner's colour is
// its shade scaled by the local player's fog level there, whatever made the sight come or go.
#include "tests/support/HeadlessGame.h"
#include "tests/support/KitGameTest.h"

#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The corners drawn otherwise than the rule; the first of them in `first`.
int DriftedCorners(std::string& first)
{
    const CPlayer& local = Players[LocalPlayerIndex];
    int drifted = 0;
    for (int x = 0; x <= TheMap.width; x++)
        for (int y = 0; y <= TheMap.height; y++)
        {
            const int i = x * MapCornerSize + y;
            const int level = local.GetFogOfWarLevel(x, y);
            if (TheMap.cornerColour[i] == GlobalFunc::ScaleColor(TheMap.CornerShade[i], level)) continue;
            if (drifted++ == 0)
                first = "corner " + std::to_string(x) + "," + std::to_string(y) + " level " + std::to_string(level) +
                        " explored " + std::to_string(local.explored[i]);
        }
    return drifted;
}

// A worker of the player on the map, the n-th found.
CUnit* Worker(CPlayer& player, int n)
{
    for (int i = 0; i < player.unitCount; i++)
    {
        CUnit* unit = player.unitList[i];
        if (unit->placed && unit->IsAlive() && unit->GetUnitCast() == 1 && n-- == 0) return unit;
    }
    return nullptr;
}

class FogWholeGame : public KitGameTest
{
  protected:
    void TearDown() override
    {
        Config.FogOfWar = fog;
        KitGameTest::TearDown();
    }
    const int fog = Config.FogOfWar;
};

// The local side played by the computer for a simulated minute under the fog, looked at every
// 5 s: units trained and buildings finished as it plays, two workers sent into a gold mine and out
// again, a unit killed (its sight lingers, then goes).
TEST_F(FogWholeGame, DrawnFogFollowsSightThroughAMinuteOfPlay)
{
    Config.Logging = 0;
    ASSERT_TRUE(LoadKitMap("Green Valley.world", 91));
    ASSERT_GE(LocalPlayerIndex, 0);
    CPlayer& local = Players[LocalPlayerIndex];
    Config.FogOfWar = 1; // as a game's start sets it
    TheMap.UpdateShading(0, 0, -1, -1);
    CHeadlessGame game;
    game.Start(91);
    local.kind = PLAYER_COMPUTER;
    local.ReinitComputerAI("Maps\\Scripts\\RandomMap\\standard_veryhard.ai");
    std::string first;
    EXPECT_EQ(DriftedCorners(first), 0) << "at the start: " << first;
    const int units = local.unitCount;
    bool mined = false, killed = false;
    for (uint32_t seconds = 5; seconds <= 60; seconds += 5)
    {
        if (seconds == 15)
        {
            CUnit* worker = Worker(local, 0);
            ASSERT_NE(worker, nullptr);
            CBuilding* mine = NearestResource(4, worker->blockX, worker->blockY);
            ASSERT_NE(mine, nullptr);
            EXPECT_TRUE(OrderHarvest(worker, mine));
            CUnit* other = Worker(local, 1);
            ASSERT_NE(other, nullptr);
            EXPECT_TRUE(OrderHarvest(other, mine));
        }
        if (seconds == 40)
        {
            CUnit* victim = Worker(local, 2);
            ASSERT_NE(victim, nullptr);
            victim->Kill();
            killed = true;
        }
        while (game.ElapsedMs() < seconds * 1000)
        {
            game.Step();
            for (int i = 0; i < local.unitCount && !mined; i++)
                mined = !local.unitList[i]->placed && local.unitList[i]->animation == ANIM_MINEGOLD;
        }
        EXPECT_EQ(DriftedCorners(first), 0) << "after " << seconds << " s: " << first;
    }
    EXPECT_GT(local.gameCounters[COUNTER_UNITS_CREATED], 0);
    EXPECT_GT(local.unitCount, units - 1);
    EXPECT_GT(local.gameCounters[COUNTER_BUILDINGS_BUILT], 0);
    EXPECT_TRUE(mined) << "no worker went into the mine";
    EXPECT_TRUE(killed);
}
} // namespace
