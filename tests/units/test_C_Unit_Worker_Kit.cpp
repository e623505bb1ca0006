// On a kit map, through the selection's right click and the in-game controller's world update:
// a worker sent to a tree and one sent into the gold mine harvest, carry their loads to the start
// keep, and go back for more.
#include <gtest/gtest.h>

#include <cstdlib>

#include "buildings/C_Building.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "platform/P_System.h"
#include "tests/support/KitGame.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Selection.h"
#include "units/C_Unit_Worker.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"

namespace
{
// The nearest resource of the kind to (x, y), or null.
CBuilding* NearestResource(int kind, int x, int y)
{
    CBuilding* best = nullptr;
    int bestDistance = 1 << 30;
    for (int bx = 0; bx < TheMap.width; bx++)
        for (int by = 0; by < TheMap.height; by++)
        {
            CBuilding* b = TheMap.Block(bx, by).building;
            if (!b || b->GetBuildingCast() != 10 || b->GetResourceKind() != kind || b->GetResourceAmount() == 0) continue;
            const int d = std::abs(bx - x) + std::abs(by - y);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = b;
            }
        }
    return best;
}

bool OnMap(CUnit* unit)
{
    return TheMap.IsOnMap(unit->blockX, unit->blockY) && TheMap.Block(unit->blockX, unit->blockY).unit == unit;
}

// The player's right click on a resource with one worker selected.
void SendTo(CUnit* worker, CBuilding* resource)
{
    Selection.Clear();
    Selection.AddUnit(worker, 0);
    Selection.UpdateHoverAction(nullptr, nullptr, nullptr, nullptr, resource, 0, resource->x, resource->y);
    ASSERT_EQ(Selection.right.action, 7);
    Selection.OnRightClick(false);
    Selection.Clear();
}
} // namespace

TEST(WorkerOnKit, TreeAndGoldMineHarvestedIntoTheKeep)
{
    if (!OpenKitGame("workerkit")) GTEST_SKIP() << "the kit is not built or no display";
    uint32_t clock = 100000;
    plat::SetTestClock(clock);
    ASSERT_TRUE(LoadKitMap("Mire.world", 9));
    ASSERT_GE(LocalPlayerIndex, 0);
    CPlayer& local = Players[LocalPlayerIndex];
    CUnitWorker* workers[2] = {nullptr, nullptr};
    for (int i = 0, n = 0; i < local.unitCount && n < 2; i++)
        if (local.unitList[i]->GetUnitCast() == UNIT_WORKER && local.unitList[i]->placed)
            workers[n++] = static_cast<CUnitWorker*>(local.unitList[i]);
    ASSERT_NE(workers[1], nullptr);
    // The kit's start keep takes the loads.
    CBuilding* keep = nullptr;
    for (int i = 0; i < local.buildingCount; i++)
        if (local.buildingList[i]->GetBuildingCast() == BC_KEEP) keep = local.buildingList[i];
    ASSERT_NE(keep, nullptr);
    ASSERT_TRUE(keep->IsStorage());

    CBuilding* tree = NearestResource(2, workers[0]->blockX, workers[0]->blockY);
    CBuilding* mine = NearestResource(4, workers[1]->blockX, workers[1]->blockY);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(mine, nullptr) << "the kit maps have a gold mine near each start";
    SendTo(workers[0], tree);
    SendTo(workers[1], mine);
    EXPECT_EQ(workers[0]->command, CMD_HARVEST);
    EXPECT_EQ(workers[1]->command, CMD_HARVEST);

    const int wood = local.wood, gold = local.gold;
    bool minerWasInside = false, minerOutAgain = false;
    int step = 0;
    for (; step < 6000 && (local.wood < wood + 20 || local.gold < gold + 20); step++)
    {
        clock += 28;
        plat::SetTestClock(clock);
        CtrlGame.worldSteps = 1;
        CtrlGame.UpdateUnitsAndBuildings(false);
        if (workers[1]->animation == ANIM_MINEGOLD && !OnMap(workers[1])) minerWasInside = true;
        if (minerWasInside && OnMap(workers[1])) minerOutAgain = true;
    }
    // Two full loads each: the workers went back after the first.
    EXPECT_GE(local.wood, wood + 20) << "after " << step << " steps";
    EXPECT_GE(local.gold, gold + 20) << "after " << step << " steps";
    EXPECT_TRUE(minerWasInside);
    EXPECT_TRUE(minerOutAgain);

    Selection.Clear();
    plat::ClearTestClock();
    CloseKitGame();
}

// As a player does it: the kit's gold mine drawn in a frame is picked under the pointer (hover,
// harvest action), a right click sends the selected worker in, and gold comes home.
TEST(WorkerOnKitGoldMine, PointedAtAndRightClickedBringsGoldHome)
{
    if (!OpenKitGame("workergold")) GTEST_SKIP() << "the kit is not built or no display";
    uint32_t clock = 100000;
    plat::SetTestClock(clock);
    ASSERT_TRUE(LoadKitMap("Mire.world", 9));
    CPlayer& local = Players[LocalPlayerIndex];
    CUnitWorker* worker = nullptr;
    for (int i = 0; i < local.unitCount && !worker; i++)
        if (local.unitList[i]->GetUnitCast() == UNIT_WORKER && local.unitList[i]->placed)
            worker = static_cast<CUnitWorker*>(local.unitList[i]);
    ASSERT_NE(worker, nullptr);
    CBuilding* mine = NearestResource(4, worker->blockX, worker->blockY);
    ASSERT_NE(mine, nullptr);
    const float cx = mine->x + mine->GetWidth() * 0.5f, cy = mine->y + mine->GetHeight() * 0.5f;
    ExploreAround(static_cast<int>(cx), static_cast<int>(cy));
    PoseCamera(cx, cy);
    Selection.Clear();
    Selection.AddUnit(worker, 0);
    TheMapView.input.command = Selection.pendingCommand;
    DrawMapFrame(0, 0);
    int lo[2] = {0, 0}, hi[2] = {0, 0};
    mine->Get3DObject()->GetScreenRect(mine->position[0], mine->position[1], mine->position[2], 0, lo, hi);
    DrawMapFrame((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2);
    EXPECT_EQ(TheMap.hooveredBuilding, mine);
    ASSERT_EQ(Selection.right.resource, mine);
    ASSERT_EQ(Selection.right.action, 7);
    Selection.OnRightClick(false);
    Selection.Clear();
    EXPECT_EQ(worker->command, CMD_HARVEST);

    const int gold = local.gold;
    int step = 0;
    for (; step < 4000 && local.gold <= gold; step++)
    {
        clock += 28;
        plat::SetTestClock(clock);
        CtrlGame.worldSteps = 1;
        CtrlGame.UpdateUnitsAndBuildings(false);
    }
    EXPECT_GT(local.gold, gold) << "after " << step << " steps";

    plat::ClearTestClock();
    CloseKitGame();
}
