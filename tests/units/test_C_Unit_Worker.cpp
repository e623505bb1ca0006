/*
 * Checks the worker unit against the UnitWorld fixture: carry capacity and harvest rates from
 * research, stroke-by-stroke repair payment, dropping a load when ordered onto another resource
 * kind, fleeing when attacked, and save and load of its class data. Two local test types supply
 * what the worker queries: a building that reports a chosen resource kind and a unit that reports
 * itself as a machine with a settable repair cost. Each test sets the Players[0] state it relies
 * on before calling the worker.
 */
#include "tests/units/UnitWorld.h"

#include "units/C_Unit_Worker.h"
#include "world/C_SaveGame.h"
#include "world/C_Technology.h"

#include <vector>

namespace
{
// Unowned test building (owner -1) whose only behaviour is reporting the resource kind given at
// construction.
class CResource : public CTestBuilding
{
  public:
    CResource(int x, int y, int resourceKind) : CTestBuilding(x, y, -1, 17), kind(resourceKind) {}
    int GetResourceKind() override { return kind; }
    int kind;
};

// Probe unit that answers as a machine and hands out its cost array as the wood, stone and gold
// cost of one repair stroke, in that order.
class CMachine : public CProbeUnit
{
  public:
    explicit CMachine(int owner) : CProbeUnit(owner) {}
    bool IsMachine() override { return true; }
    void GetRepairCost(float* w, float* s, float* g) override
    {
        *w = cost[0];
        *s = cost[1];
        *g = cost[2];
    }
    float cost[3] = {0.0f, 0.0f, 0.0f};
};

using WorkerWorld = UnitWorld;
} // namespace

TEST_F(WorkerWorld, ResearchRates)
{
    struct Case
    {
        std::vector<int> done;
        std::vector<int> nearly; // progress 99.99: not complete
        int capacity;
        float wood, stone, gold;
    };
    // 99.99 progress counts as unresearched: in the fourth row only TC_CARRY_1 counts, giving
    // capacity 12 and base rates, while in the third TC_CARRY_3 still lifts capacity to 20 with
    // TC_CARRY_2 unfinished.
    const Case cases[] = {
        {{}, {}, 10, 0.6f, 0.8f, 0.2f},
        {{TC_CARRY_1, TC_HARVEST_WOOD_1, TC_MINE_1}, {}, 12, 0.66f, 0.92f, 0.23f},
        {{TC_CARRY_1, TC_CARRY_3}, {TC_CARRY_2}, 20, 0.6f, 0.8f, 0.2f},
        {{TC_CARRY_1}, {TC_CARRY_2, TC_MINE_2}, 12, 0.6f, 0.8f, 0.2f},
        {{TC_CARRY_2, TC_HARVEST_WOOD_3, TC_MINE_2, TC_MINE_1}, {}, 15, 0.93f, 1.16f, 0.29f},
        {{TC_HARVEST_WOOD_2}, {TC_HARVEST_WOOD_3}, 10, 0.75f, 0.8f, 0.2f},
    };
    for (const Case& c : cases)
    {
        // Every technology is reset per row so one row's research cannot leak into the next.
        for (CTechnology& t : Players[0].technologies)
            t.progress = 0.0f;
        for (int id : c.done)
            Players[0].technologies[id].progress = 100.0f;
        for (int id : c.nearly)
            Players[0].technologies[id].progress = 99.99f;
        CUnitWorker worker(0);
        EXPECT_EQ(worker.GetCarryCapacity(), c.capacity);
        // Kinds 2, 3 and 4 are wood, stone and gold, matching the expected fields; floats are
        // compared exactly.
        EXPECT_EQ(worker.GetHarvestRate(2), c.wood);
        EXPECT_EQ(worker.GetHarvestRate(3), c.stone);
        EXPECT_EQ(worker.GetHarvestRate(4), c.gold);
    }
}

TEST_F(WorkerWorld, RepairPaymentSequence)
{
    CUnitWorker worker(0);
    CMachine machine(0);
    Players[0].wood = Players[0].stone = Players[0].gold = 5;

    // 0.3 stone a stroke: the first stroke buys one stone and is free, the next three pay from the credit.
    machine.cost[1] = 0.3f;
    // The expected credit is reduced with the same float subtraction the test expects the worker
    // to produce, so exact equality holds.
    float expected = 1.0f;
    ASSERT_TRUE(worker.PayRepairStroke(&machine));
    EXPECT_EQ(worker.repairCredit[1], 1.0f);
    EXPECT_EQ(Players[0].stone, 4);
    for (int i = 0; i < 3; i++)
    {
        expected -= 0.3f;
        ASSERT_TRUE(worker.PayRepairStroke(&machine));
        EXPECT_EQ(worker.repairCredit[1], expected);
        EXPECT_EQ(Players[0].stone, 4);
    }
    ASSERT_TRUE(worker.PayRepairStroke(&machine)); // 0.1 left: buys again
    EXPECT_EQ(Players[0].stone, 3);

    // Wood is bought before an empty gold stock refuses the stroke; the wood purchase stays.
    CUnitWorker other(0);
    machine.cost[0] = 0.5f;
    machine.cost[1] = 0.0f;
    machine.cost[2] = 0.5f;
    Players[0].gold = 0;
    EXPECT_FALSE(other.PayRepairStroke(&machine));
    EXPECT_EQ(other.repairCredit[0], 1.0f);
    EXPECT_EQ(Players[0].wood, 4);
    // Gold credit stays zero because the empty gold stock bought nothing.
    EXPECT_EQ(other.repairCredit[2], 0.0f);
    // Refusing again takes no further wood from the stock.
    EXPECT_FALSE(other.PayRepairStroke(&machine));
    EXPECT_EQ(Players[0].wood, 4);
}

TEST_F(WorkerWorld, OrderOnAnotherKindDropsTheLoad)
{
    struct Case
    {
        int carried;
        int ordered;
        int amountAfter;
    };
    // Same kind keeps the load of 7; a different kind empties it; the return flag is cleared
    // either way.
    for (const Case c : {Case{2, 2, 7}, Case{2, 3, 0}, Case{4, 4, 7}})
    {
        CUnitWorker worker(0);
        worker.carriedKind = static_cast<uint32_t>(c.carried);
        worker.carriedAmount = 7;
        worker.returnFlag = 1;
        CResource resource(10, 10, c.ordered);
        // The order targets the resource (third argument) with no unit or building target.
        worker.SetOrder(nullptr, nullptr, &resource, 10, 10, CMD_HARVEST);
        EXPECT_EQ(worker.carriedAmount, c.amountAfter);
        EXPECT_EQ(worker.carriedKind, static_cast<uint32_t>(c.ordered));
        EXPECT_EQ(worker.returnFlag, 0);
    }
}

TEST_F(WorkerWorld, RunsFromAnAttackerUnlessWalking)
{
    Players[0].Init(0, 0, PLAYER_LOCAL, nullptr);
    CUnit* worker = Players[0].CreateUnit(UNIT_WORKER);
    ASSERT_NE(dynamic_cast<CUnitWorker*>(worker), nullptr);
    CPlayer& p = Players[0];
    // The unit is entered in the player's list by hand, keeping listIndex equal to its slot.
    worker->listIndex = p.unitCount;
    p.unitList[p.unitCount++] = worker;
    worker->blockX = worker->blockY = 5;
    worker->SetOnMap(true);
    // Enemy three blocks east of the worker, at (8, 5).
    CProbeUnit* enemy = Probe(1, 8, 5);

    worker->animation = ANIM_WALK;
    worker->onAttacked(enemy, nullptr);
    EXPECT_EQ(worker->command, CMD_NONE);

    worker->animation = ANIM_STAND;
    worker->onAttacked(enemy, nullptr);
    EXPECT_EQ(worker->command, CMD_RUNAWAY);
    EXPECT_EQ(worker->attacker, enemy);
    // The run order's block x equals the enemy's x of 8.
    EXPECT_EQ(worker->commandBlock[0], 8);
}

TEST_F(WorkerWorld, ClassDataInFieldOrderAndRefusesDamage)
{
    CUnitWorker worker(0);
    worker.carriedKind = 3;
    worker.carriedAmount = 9;
    worker.harvestPoint[0] = 4;
    worker.harvestPoint[1] = 6;
    worker.returnFlag = 1;
    worker.repairCredit[1] = 0.7f;
    CSaveGame out;
    out.OpenForSave(nullptr);
    worker.SaveClassData(&out);
    ASSERT_EQ(out.position, 29); // kind, amount, harvest point, return flag, three credits
    std::vector<unsigned char> bytes(out.body, out.body + out.position);

    // Builds a loading save from a copy of the bytes and reports success as the absence of an
    // error flag.
    auto load = [](std::vector<unsigned char> data, CUnitWorker* into) {
        CSaveGame in;
        in.mode = 1;
        in.body = new unsigned char[data.size()];
        std::copy(data.begin(), data.end(), in.body);
        in.size = static_cast<int>(data.size());
        into->LoadClassData(&in);
        return !in.error;
    };
    CUnitWorker loaded(0);
    ASSERT_TRUE(load(bytes, &loaded));
    EXPECT_EQ(loaded.carriedKind, 3u);
    EXPECT_EQ(loaded.carriedAmount, 9);
    EXPECT_EQ(loaded.harvestPoint[1], 6);
    EXPECT_EQ(loaded.returnFlag, 1);
    EXPECT_EQ(loaded.repairCredit[1], 0.7f);

    bytes[0] = 9; // no such resource kind
    CUnitWorker damaged(0);
    EXPECT_FALSE(load(bytes, &damaged));
    // Cut to 20 bytes so the read runs short of the 29 written; the load must fail.
    bytes.resize(20);
    EXPECT_FALSE(load(bytes, &damaged));
}
