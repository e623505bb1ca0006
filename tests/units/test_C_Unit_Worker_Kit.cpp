// On a kit map, through the selection's right click and the in-game controller's world update:
// a worker sent to a tree and one sent into the gold mine harvest, carry their loads to the start
// keep, and go back for more.
#include <gtest/gtest.h>

#include <cstdlib>

#include "buildings/C_Building.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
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
bool OnMap(CUnit* unit)
{
    return TheMap.IsOnMap(unit->blockX, unit->blockY) && TheMap.Block(unit->blockX, unit->blockY).unit == unit;
}

// The player's right click on a resource with one worker selected.
void SendTo(CUnit* worker, CBuilding* resource) { ASSERT_TRUE(OrderHarvest(worker, resource)); }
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

// On a kit map: an enemy warrior that attacks the start keep from its far side, out of sight of
// the owner's idle soldiers but with the keep within their sight, draws the aggressive and the
// defensive soldiers onto it; one standing its ground stays.
TEST(SoldiersOnKit, AttackOnTheKeepDrawsIdleSoldiers)
{
    if (!OpenKitGame("soldierskit")) GTEST_SKIP() << "the kit is not built or no display";
    uint32_t clock = 100000;
    plat::SetTestClock(clock);
    ASSERT_TRUE(LoadKitMap("Mire.world", 9));
    CPlayer& local = Players[LocalPlayerIndex];
    CBuilding* keep = nullptr;
    for (int i = 0; i < local.buildingCount; i++)
        if (local.buildingList[i]->GetBuildingCast() == BC_KEEP) keep = local.buildingList[i];
    ASSERT_NE(keep, nullptr);
    const int kx = keep->x + keep->GetWidth() / 2, ky = keep->y + keep->GetHeight() / 2;
    int enemyOwner = -1;
    for (int p = 0; p < PlayerCount && enemyOwner < 0; p++)
        if (p != LocalPlayerIndex && Players[p].kind == PLAYER_COMPUTER) enemyOwner = p;
    ASSERT_GE(enemyOwner, 0);

    // The enemy right beside the keep on one side, the soldiers on the other, the keep between.
    CUnit* enemy = nullptr;
    CUnit* soldiers[3] = {nullptr, nullptr, nullptr};
    const int stances[3] = {STANCE_AGGRESSIVE, STANCE_DEFENSIVE, STANCE_STANDGROUND};
    for (int side = 0; side < 4 && !soldiers[2]; side++)
    {
        const int dx = side == 0 ? 1 : side == 1 ? -1 : 0, dy = side == 2 ? 1 : side == 3 ? -1 : 0;
        int ex = 0, ey = 0;
        const int reach = keep->GetWidth() / 2 + 1;
        if (!FindFreeArea(kx - dx * reach, ky - dy * reach, 1, 1, 1, &ex, &ey)) continue;
        CUnit* probe = local.AddUnit(UNIT_WARRIOR, ex, ey);
        if (!probe) continue;
        const int sight = probe->GetSightRange();
        probe->SetOnMap(false);
        local.RemoveUnit(probe);
        delete probe;
        int placed = 0;
        CUnit* made[3] = {nullptr, nullptr, nullptr};
        for (int k = 0; k < 3; k++)
        {
            int sx = 0, sy = 0;
            if (!FindFreeArea(kx + dx * (sight - 1) + dy * (k - 1), ky + dy * (sight - 1) + dx * (k - 1), 1, 1, 1, &sx,
                              &sy))
                break;
            if (DistanceX10(sx, sy, kx, ky) / 10 > sight || DistanceX10(sx, sy, ex, ey) / 10 <= sight) break;
            made[k] = local.AddUnit(UNIT_WARRIOR, sx, sy);
            if (!made[k]) break;
            made[k]->stance = stances[k];
            placed++;
        }
        if (placed < 3)
        {
            for (CUnit* u : made)
                if (u)
                {
                    u->SetOnMap(false);
                    local.RemoveUnit(u);
                    delete u;
                }
            continue;
        }
        for (int k = 0; k < 3; k++) soldiers[k] = made[k];
        enemy = Players[enemyOwner].AddUnit(UNIT_WARRIOR, ex, ey);
    }
    ASSERT_NE(soldiers[2], nullptr) << "no side of the keep with room";
    ASSERT_NE(enemy, nullptr);
    for (CUnit* s : soldiers) ASSERT_EQ(s->command, CMD_NONE);
    enemy->SetOrder(nullptr, keep, nullptr, keep->x, keep->y, CMD_ATTACK);

    bool drawn[3] = {false, false, false};
    for (int step = 0; step < 1500 && !(drawn[0] && drawn[1]); step++)
    {
        clock += 28;
        plat::SetTestClock(clock);
        CtrlGame.worldSteps = 1;
        CtrlGame.UpdateUnitsAndBuildings(false);
        for (int k = 0; k < 3; k++)
            if (soldiers[k]->command == CMD_ATTACK && soldiers[k]->commandUnit == enemy) drawn[k] = true;
    }
    EXPECT_LT(keep->health, 100.0f) << "the keep was attacked";
    EXPECT_TRUE(drawn[0]) << "aggressive";
    EXPECT_TRUE(drawn[1]) << "defensive";
    EXPECT_FALSE(drawn[2]) << "stand ground";

    plat::ClearTestClock();
    CloseKitGame();
}
