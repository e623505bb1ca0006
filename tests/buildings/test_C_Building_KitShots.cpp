// Archers shooting at the kit's building models in a headless game on a kit map: a site at each
// stage of its construction, a wall being laid and a trap are met by the arrows and damaged.
#include "tests/support/HeadlessGame.h"
#include "tests/support/KitGameTest.h"

#include "buildings/C_Building.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <gtest/gtest.h>

namespace test_C_Building_KitShots
{
// Archer k is placed near (x - 5, y + k), so the three archers stand in a short column beside the
// target.
constexpr int Archers = 3;

class ShotsOnKitModels : public KitGameTest
{
};

// Returns false once the target no longer occupies block (x, y), as well as for a block off the
// map.
bool Standing(const CBuilding* target, int x, int y)
{
    return TheMap.IsOnMap(x, y) && TheMap.Block(x, y).building == target;
}
} // namespace test_C_Building_KitShots
using namespace test_C_Building_KitShots;

TEST_F(ShotsOnKitModels, ArchersDamageSitesAtEveryStageAndTraps)
{
    struct Case
    {
        const char* what;
        int cast;
        float progress; // 100: finished
    } cases[] = {
        {"house site at 10 %", BC_HOUSE, 10.0f}, {"house site at 35 %", BC_HOUSE, 35.0f},
        {"house site at 60 %", BC_HOUSE, 60.0f}, {"house site at 85 %", BC_HOUSE, 85.0f},
        {"barracks site at 5 %", BC_BARRACKS, 5.0f}, {"wall being laid", BC_WALL, 20.0f},
        {"trap", BC_TRAP, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case loads the kit map again and starts a new game, so damage from one case cannot
        // carry into the next.
        ASSERT_TRUE(LoadKitMap("Green Valley.world", 5));
        CHeadlessGame game;
        game.Start(5);
        CPlayer& local = Players[LocalPlayerIndex];
        CPlayer& enemy = Players[LocalPlayerIndex == 0 ? 1 : 0];
        ASSERT_FALSE(enemy.IsFriendlyTo(LocalPlayerIndex));
        CBuilding* keep = nullptr;
        for (int i = 0; i < local.buildingCount; i++)
            if (local.buildingList[i]->GetBuildingCast() == BC_KEEP) keep = local.buildingList[i];
        ASSERT_NE(keep, nullptr);

        // The enemy's target on free ground near the keep; the archers a few blocks off.
        CBuilding* target = enemy.CreateBuilding(c.cast, 0, 0, 0);
        ASSERT_NE(target, nullptr);
        // The building just made at (0, 0) exists only to read its footprint size. It is deleted,
        // and the real target is placed with AddBuilding on free ground of that size.
        const int w = target->GetWidth(), h = target->GetHeight();
        delete target;
        int x = 0, y = 0;
        // Searches within 12 blocks of a point 10 blocks right of and 6 below the keep's corner.
        ASSERT_TRUE(FindFreeArea(keep->x + 10, keep->y + 6, w, h, 12, &x, &y));
        target = enemy.AddBuilding(c.cast, x, y);
        ASSERT_NE(target, nullptr);
        // Progress 100 or more finishes the building outright. Otherwise the stored progress is
        // kept, and the AddBuildProgress call adds nothing to it.
        if (c.progress >= 100.0f)
            target->AddBuildProgress(0.0f, true);
        else
        {
            target->buildProgress = c.progress;
            target->AddBuildProgress(0.0f, false);
        }
        const float health = target->health;
        // Requires more than one hit point of remaining health, so a lower health value can still
        // show damage.
        ASSERT_GT(target->GetMaxHitPoints() * health * 0.01f, 1.0f);
        for (int k = 0; k < Archers; k++)
        {
            int ax = 0, ay = 0;
            ASSERT_TRUE(FindFreeArea(x - 5, y + k, 1, 1, 4, &ax, &ay));
            CUnit* archer = local.AddUnit(UNIT_ARCHER, ax, ay);
            ASSERT_NE(archer, nullptr);
            archer->SetOrder(nullptr, target, nullptr, x, y, CMD_ATTACK);
        }

        const int shot = local.gameCounters[COUNTER_ARROWS_SHOT];
        bool damaged = false;
        // Runs at most 60 simulated seconds, one second at a time, and stops at the first damage
        // or once the target leaves its block.
        for (int s = 0; s < 60 && !damaged; s++)
        {
            game.RunUntilMs(game.ElapsedMs() + 1000);
            damaged = !Standing(target, x, y) || target->health < health;
        }
        EXPECT_TRUE(damaged) << local.gameCounters[COUNTER_ARROWS_SHOT] - shot << " arrows shot, "
                             << local.gameCounters[COUNTER_ARROWS_HIT_BUILDING] << " met the model";
        EXPECT_GT(local.gameCounters[COUNTER_ARROWS_SHOT], shot);
        // Tears the game down inside the loop, because the next case loads the map again.
        TearDown();
    }
}
