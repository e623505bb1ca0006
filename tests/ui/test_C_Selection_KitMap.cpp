// On a kit map drawn headless: a click on one of the local player's soldiers selects it, a right click
// on the ground orders it there, and it walks toward the block.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "platform/P_System.h"
#include "tests/support/KitGame.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"

namespace
{
void Frame(int cursorX, int cursorY)
{
    TheMapView.input.command = Selection.pendingCommand;
    DrawMapFrame(cursorX, cursorY);
}
} // namespace

TEST(SelectionOnKit, ClickSelectsAndRightClickMoves)
{
    if (!OpenKitGame("selectionmap")) GTEST_SKIP() << "the kit is not built or no display";
    plat::SetTestClock(100000);
    ASSERT_TRUE(LoadKitMap("Mire.world", 9));
    ASSERT_GE(LocalPlayerIndex, 0);
    CPlayer& local = Players[LocalPlayerIndex];
    // The kit maps start with a keep and workers; a warrior joins them on free ground near the first one.
    CUnit* worker = nullptr;
    for (int i = 0; i < local.unitCount && !worker; i++)
        if (local.unitList[i]->GetUnitCast() == UNIT_WORKER && local.unitList[i]->placed) worker = local.unitList[i];
    ASSERT_NE(worker, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(FindFreeArea(worker->blockX, worker->blockY + 2, 1, 1, 6, &x, &y));
    CUnit* unit = local.AddUnit(UNIT_WARRIOR, x, y);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->placed);
    ExploreAround(unit->blockX, unit->blockY);
    PoseCamera(unit->centre[0], unit->centre[1]);
    Selection.Clear();

    Frame(0, 0);
    int lo[2] = {0, 0}, hi[2] = {0, 0};
    unit->Get3DObject()->GetScreenRect(unit->drawnPosition[0], unit->drawnPosition[1], unit->drawnPosition[2], 0,
                                       lo, hi);
    Frame((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2);
    ASSERT_NE(Selection.left.unit, nullptr);
    Selection.OnLeftClick(false);
    ASSERT_EQ(Selection.unitCount, 1);
    CUnit* selected = Selection.FirstUnit();
    EXPECT_EQ(selected->owner, LocalPlayerIndex);

    // The ground some way off: a free block under the pointer, then a right click there.
    int tx = -1, ty = -1;
    for (int dx = 300; dx >= 100 && tx < 0; dx -= 50)
    {
        Frame((lo[0] + hi[0]) / 2 + dx, (lo[1] + hi[1]) / 2);
        const TMapPoint h = TheMap.HooveredBlock;
        if (h.x >= 0 && Selection.right.action == -2 && !TheMap.Block(h.x, h.y).unit && !TheMap.Block(h.x, h.y).building &&
            !TheMap.Block(h.x, h.y).blocked && TheMap.Block(h.x, h.y).waterLevel == 0)
        {
            tx = h.x;
            ty = h.y;
        }
    }
    ASSERT_GE(tx, 0) << "no free ground right of the soldier";
    const int startDistance = std::abs(selected->blockX - tx) + std::abs(selected->blockY - ty);
    Selection.OnRightClick(false);
    EXPECT_EQ(selected->command, CMD_MOVETO);
    EXPECT_EQ(selected->waypointCount > 0 || selected->commandBlock[0] == tx, true);
    for (int step = 0; step < 400; step++)
    {
        plat::SetTestClock(100000 + 28 * (step + 1));
        UpdateUnitsAndBuildings(1);
    }
    const int endDistance = std::abs(selected->blockX - tx) + std::abs(selected->blockY - ty);
    EXPECT_LT(endDistance, startDistance) << "from " << startDistance;

    Selection.Clear();
    plat::ClearTestClock();
    CloseKitGame();
}
