#include "tests/units/ClassWorld.h"

#include "units/C_Unit_Worker.h"
#include "world/C_Technology.h"

namespace test_C_Unit_Worker_Work
{
// A tree, rock or gold mine that gives one unit a stroke while it has any.
class CStock : public CTestBuilding
{
  public:
    CStock(int x, int y, int resourceKind, int w = 1, int h = 1)
        : CTestBuilding(x, y, -1, 10, w, h), kind(resourceKind)
    {
        health = 100.0f;
        buildProgress = 100.0f;
    }
    int GetResourceKind() override { return kind; }
    int GetResourceAmount() override { return amount; }
    int TakeResource() override
    {
        if (amount <= 0) return 0;
        amount--;
        return 1;
    }
    int kind;
    int amount = 1000;
};

class CStorage : public CTestBuilding
{
  public:
    CStorage(int x, int y, int owner) : CTestBuilding(x, y, owner, 2)
    {
        health = 100.0f;
        buildProgress = 100.0f;
    }
    bool IsStorage() override { return true; }
};

class WorkerWork : public ClassWorld
{
  protected:
    CUnitWorker* Worker(int owner, int x, int y) { return static_cast<CUnitWorker*>(Spawn(UNIT_WORKER, owner, x, y)); }
    template <class T, class... A> T* Add(A... args)
    {
        T* b = new T(args...);
        buildings.push_back(b);
        for (int i = 0; i < b->GetWidth(); i++)
            for (int j = 0; j < b->GetHeight(); j++)
                TheMap.Block(b->x + i, b->y + j).building = b;
        return b;
    }
    // Steps until the worker heads for storage (at most limit).
    static int StepsToFullLoad(CUnitWorker* worker, int limit)
    {
        for (int s = 1; s <= limit; s++)
        {
            worker->AnimateFrame(1);
            if (worker->command == CMD_FINDSTORAGE) return s;
        }
        return -1;
    }
};
} // namespace test_C_Unit_Worker_Work
using namespace test_C_Unit_Worker_Work;

TEST_F(WorkerWork, HarvestToAFullLoadAndUnload)
{
    struct Case
    {
        int kind;
        std::vector<int> research;
        int startLoad;
        int steps;
        int load;
    };
    const Case cases[] = {
        {2, {}, 0, 167, 10},                                // 0.6 a step, ten strokes of 10 frames
        {2, {TC_HARVEST_WOOD_3, TC_CARRY_1}, 0, 130, 12},  // 0.93, capacity 12
        {3, {}, 0, 125, 10},                                // 0.8
        {2, {}, 9, 17, 10},                                 // the stroke that fills the load leaves
        {4, {}, 0, 56, 10},                                 // gold at step 6, then every 5; one more stroke
        {4, {}, 9, 11, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " load " << c.startLoad);
        Objects3D[9].frameCount = 10;
        Objects3D[10].frameCount = 10;
        for (CTechnology& t : Players[1].technologies)
            t.progress = 0.0f;
        for (int t : c.research)
            Players[1].technologies[t].progress = 100.0f;
        CStorage* storage = Add<CStorage>(4, 5, 1);
        CStock* stock = Add<CStock>(6, 5, c.kind);
        CUnitWorker* worker = Worker(1, 5, 5);
        worker->SetOrder(nullptr, nullptr, stock, 6, 5, CMD_HARVEST);
        worker->carriedAmount = c.startLoad;
        ASSERT_TRUE(worker->PerformAction(0));
        ASSERT_EQ(worker->animation, c.kind == 2 ? ANIM_CHOPTREE : c.kind == 3 ? ANIM_MINESTONE : ANIM_MINEGOLD);
        worker->frame = 0.0f; // chopping keeps the frame it had
        EXPECT_EQ(StepsToFullLoad(worker, 400), c.steps);
        EXPECT_EQ(worker->carriedAmount, c.load);
        EXPECT_TRUE(TheMap.Block(worker->blockX, worker->blockY).unit == worker); // out of any mine

        // To the storage next door, unloaded into the stock, back to the harvest point.
        const int before = c.kind == 2 ? Players[1].wood : c.kind == 3 ? Players[1].stone : Players[1].gold;
        for (int pass = 0; pass < 4 && worker->command != CMD_RETURNTOHARVESTPOINT; pass++)
            worker->PerformAction(1);
        const int after = c.kind == 2 ? Players[1].wood : c.kind == 3 ? Players[1].stone : Players[1].gold;
        EXPECT_EQ(after - before, c.load);
        EXPECT_EQ(worker->carriedAmount, 0);
        EXPECT_EQ(worker->command, CMD_RETURNTOHARVESTPOINT);
        EXPECT_EQ(storage->IsStorage(), true);

        worker->SetOnMap(false);
        TearDown();
        SetUp();
    }
}

TEST_F(WorkerWork, GoldMinerComesOutOnlyWhereThereIsRoom)
{
    CStock* mine = Add<CStock>(10, 10, 4, 2, 2);
    CUnitWorker* worker = Worker(1, 9, 10);
    worker->SetOrder(nullptr, nullptr, mine, 10, 10, CMD_HARVEST);
    ASSERT_TRUE(worker->PerformAction(0));
    ASSERT_EQ(worker->animation, ANIM_MINEGOLD);
    EXPECT_EQ(TheMap.Block(9, 10).unit, nullptr); // inside
    // Every block around the mine taken.
    std::vector<CUnit*> crowd;
    for (int x = 9; x <= 12; x++)
        for (int y = 9; y <= 12; y++)
            if (x == 9 || x == 12 || y == 9 || y == 12) crowd.push_back(Target(2, x, y));
    worker->carriedAmount = 10;
    worker->AnimateFrame(10);
    EXPECT_EQ(worker->animation, ANIM_MINEGOLD);
    EXPECT_EQ(worker->carriedAmount, 10); // keeps its load and tries again
    crowd[0]->SetOnMap(false);
    worker->AnimateFrame(5);
    EXPECT_EQ(worker->command, CMD_FINDSTORAGE);
    EXPECT_EQ(TheMap.Block(worker->blockX, worker->blockY).unit, worker);
    for (CUnit* u : crowd)
        u->SetOnMap(false);
}

TEST_F(WorkerWork, ForgottenMineLetsTheMinerOut)
{
    for (int load : {0, 4})
    {
        SCOPED_TRACE(load);
        CStock* mine = Add<CStock>(10, 10, 4, 2, 2);
        CUnitWorker* worker = Worker(1, 9, 10);
        worker->SetOrder(nullptr, nullptr, mine, 10, 10, CMD_HARVEST);
        ASSERT_TRUE(worker->PerformAction(0));
        worker->carriedAmount = load;
        worker->ForgetBuilding(mine);
        worker->AnimateFrame(6);
        EXPECT_NE(worker->animation, ANIM_MINEGOLD);
        EXPECT_EQ(TheMap.Block(worker->blockX, worker->blockY).unit, worker);
        EXPECT_EQ(worker->command, load ? CMD_FINDSTORAGE : CMD_FINDRESOURCE);
        worker->SetOnMap(false);
        TearDown();
        SetUp();
    }
}

TEST_F(WorkerWork, SearchRangeByOwner)
{
    Add<CStock>(25, 5, 2);
    for (int owner : {0, 1})
    {
        SCOPED_TRACE(owner); // 0 local (range 15), 1 computer (75)
        CUnitWorker* worker = Worker(owner, 5, 5);
        worker->carriedKind = 2;
        worker->SetCommand(nullptr, nullptr, nullptr, 5, 5, CMD_FINDRESOURCE, TARGET_RESOURCE, 1, 0);
        worker->PerformAction(1);
        EXPECT_EQ(worker->command == CMD_HARVEST, owner == 1);
        worker->SetOnMap(false);
    }
}

// A computer player's failed search notes the time for its kind; a later find clears it.
TEST_F(WorkerWork, ComputerNotesTheKindItDidNotFind)
{
    uint32_t* notFound = Players[1].computerAI.notFoundTicks;
    CUnitWorker* worker = Worker(1, 5, 5);
    auto search = [worker](uint32_t kind) {
        worker->carriedKind = kind;
        worker->SetCommand(nullptr, nullptr, nullptr, 5, 5, CMD_FINDRESOURCE, TARGET_RESOURCE, 1, 0);
        worker->PerformAction(1);
    };
    plat::SetTestClock(5000);
    search(3);
    EXPECT_EQ(worker->command, CMD_NONE);
    EXPECT_EQ(notFound[1], 5000u);
    EXPECT_EQ(notFound[0], 0u);
    EXPECT_EQ(notFound[2], 0u);
    Add<CStock>(9, 5, 3);
    plat::SetTestClock(6000);
    search(3);
    EXPECT_EQ(worker->command, CMD_HARVEST);
    EXPECT_EQ(notFound[1], 0u);
    // A local player's worker leaves the computer player's record alone.
    CUnitWorker* local = Worker(0, 20, 20);
    local->carriedKind = 4;
    local->SetCommand(nullptr, nullptr, nullptr, 20, 20, CMD_FINDRESOURCE, TARGET_RESOURCE, 1, 0);
    local->PerformAction(1);
    EXPECT_EQ(Players[0].computerAI.notFoundTicks[2], 0u);
}

TEST_F(WorkerWork, RepairStopsWhenTheStockIsEmpty)
{
    class CDamaged : public CStorage
    {
      public:
        using CStorage::CStorage;
        void GetRepairCost(float* w, float* s, float* g) override
        {
            *w = 0.0f;
            *s = 0.3f;
            *g = 0.0f;
        }
    };
    Objects3D[2].frameCount = 5;
    Config.SpareMultiplier1 = 1;
    for (int owner : {0, 1})
    {
        SCOPED_TRACE(owner);
        CDamaged* house = Add<CDamaged>(6, 5, owner);
        house->health = 50.0f;
        Players[owner].stone = 1;
        CUnitWorker* worker = Worker(owner, 5, 5);
        worker->SetOrder(nullptr, house, nullptr, 6, 5, CMD_REPAIR);
        ASSERT_TRUE(worker->PerformAction(0));
        ASSERT_EQ(worker->animation, ANIM_REPAIR);
        worker->AnimateFrame(7 * 4); // four strokes: the buy, then three paid from the credit
        EXPECT_EQ(Players[owner].stone, 0);
        EXPECT_GT(house->health, 50.0f);
        worker->AnimateFrame(7);
        // The local player's worker gives up; a computer's keeps trying.
        EXPECT_EQ(worker->animation == ANIM_REPAIR, owner == 1);
        worker->SetOnMap(false);
    }
}

// A computer player's worker that carries goods far from every warehouse marks its block for a new
// storage (the route's length is the distance); a builder with nothing left to build leaves the
// builders.
TEST_F(WorkerWork, ComputerWorkerNotesStoragePlacesAndEndsItsBuilding)
{
    struct Case
    {
        int workerX, storageDistance;
        bool noted;
    };
    for (const Case& c : {Case{5, 10, false}, Case{20, 10, true}, Case{20, 30, false}, Case{12, 5, true}})
    {
        SCOPED_TRACE(testing::Message() << "x " << c.workerX << " SN20 " << c.storageDistance);
        CComputerAI& ai = Players[1].computerAI;
        ai.Init(1);
        ai.strategicNumbers[20] = c.storageDistance;
        Add<CStorage>(2, 5, 1);
        CUnitWorker* worker = Worker(1, c.workerX, 5);
        worker->carriedKind = 2;
        worker->carriedAmount = 10;
        worker->SetOrder(nullptr, nullptr, nullptr, c.workerX, 5, CMD_FINDSTORAGE);
        worker->PerformAction(0);
        EXPECT_EQ(worker->command, CMD_RETURNGOODS);
        EXPECT_EQ(ai.storagePlace[0], c.noted ? c.workerX : -1);
        EXPECT_EQ(ai.storagePlace[1], c.noted ? 5 : -1);
        worker->SetOnMap(false);
        TearDown();
        SetUp();
    }
    CComputerAI& ai = Players[1].computerAI;
    ai.Init(1);
    CUnitWorker* builder = Worker(1, 8, 8);
    ai.roles[ROLE_BUILDER].Add(builder);
    builder->SetOrder(nullptr, nullptr, nullptr, 8, 8, CMD_FINDUNCOMPLETEDBUILDING);
    builder->PerformAction(0);
    EXPECT_EQ(builder->command, CMD_NONE);
    EXPECT_FALSE(ai.roles[ROLE_BUILDER].Contains(builder));
    EXPECT_TRUE(ai.roles[ROLE_IDLE].Contains(builder));
    builder->SetOnMap(false);
}

// A gold miner inside the mine is off the map: not placed, so group recall leaves it alone, and
// its owner's sight around it is given back once going in and taken again once coming out.
TEST_F(WorkerWork, GoldMinerInsideTheMineIsOffTheMap)
{
    CStock* mine = Add<CStock>(10, 10, 4, 2, 2);
    CUnitWorker* worker = Worker(0, 9, 10);
    worker->groupKey = 4;
    const uint16_t before = Players[0].unitSight[9 * 256 + 10];
    ASSERT_GT(before, 0);
    worker->SetOrder(nullptr, nullptr, mine, 10, 10, CMD_HARVEST);
    ASSERT_TRUE(worker->PerformAction(0));
    ASSERT_EQ(worker->animation, ANIM_MINEGOLD);
    EXPECT_EQ(worker->placed, 0);
    EXPECT_EQ(Players[0].unitSight[9 * 256 + 10], before - 1);
    Selection.SelectGroup(4);
    EXPECT_EQ(Selection.unitCount, 0);
    worker->carriedAmount = worker->GetCarryCapacity();
    for (int i = 0; i < 200 && worker->command != CMD_FINDSTORAGE; i++)
        worker->AnimateFrame(1);
    ASSERT_EQ(worker->command, CMD_FINDSTORAGE);
    EXPECT_EQ(worker->placed, 1);
    EXPECT_EQ(TheMap.Block(worker->blockX, worker->blockY).unit, worker);
    EXPECT_EQ(Players[0].unitSight[worker->blockX * 256 + worker->blockY], before);
    worker->SetOnMap(false);
    EXPECT_EQ(Players[0].unitSight[9 * 256 + 10], before - 1);
}

// A computer player's soldier dodges a projectile at dodge level 100; its worker never does.
TEST_F(WorkerWork, WorkersNeverDodge)
{
    Players[1].kind = PLAYER_COMPUTER;
    Players[1].computerAI.dodgeLevel = 100;
    for (int cast : {UNIT_WARRIOR, UNIT_WORKER})
    {
        SCOPED_TRACE(cast);
        CUnit* unit = Spawn(cast, 1, 12 + cast, 12);
        ASSERT_EQ(unit->command, CMD_NONE);
        unit->DodgeProjectile(nullptr, false);
        EXPECT_EQ(unit->moving != 0, cast == UNIT_WARRIOR);
    }
}

// A worker torn apart throws the nine standard body parts, as every foot unit does.
TEST_F(WorkerWork, TornApartWorkerThrowsNineBodyParts)
{
    Config.Blood = Config.UnitDamage = 1;
    Config.ParticleDetail = 2;
    CUnit* worker = Spawn(UNIT_WORKER, 1, 12, 12);
    worker->shattered = 1;
    worker->animation = ANIM_DIE;
    worker->StartAnimation();
    int parts = 0;
    for (uint32_t type = PT_BODY_PART; type < PT_BODY_PART + 12; type++)
        parts += CountParticles(type);
    EXPECT_EQ(parts, 9);
}
