// The computer player: initialisation, attack choice, plan limits, the timers, affordability,
// workers, training order, the saved section and its damaged forms.
#include "tests/units/UnitWorld.h"

#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "script/C_ComputerAI.h"
#include "script/C_ComputerAI_Services.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "tests/support/TestFiles.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// Records what the computer player asks of buildings.
class RecordingServices : public CComputerAIServices
{
  public:
    // Records the unit cast of each requested row in call order instead of queueing anything, and
    // reports success so the computer player treats each request as accepted; the training tests
    // compare this list against the expected order.
    bool AddToProductionQueue(CBuilding*, TTechTreeItem* row) override
    {
        trained.push_back(static_cast<int>(row->unitCast));
        return true;
    }
    std::vector<int> trained;
};

// Writes in save mode into a buffer of 1 << 20 bytes and returns only the first `position` bytes,
// so the result holds exactly what SaveGame wrote and nothing after it.
Bytes Save(CComputerAI& ai)
{
    CSaveGame save;
    save.mode = 0;
    save.size = 1 << 20;
    save.body = new unsigned char[save.size];
    ai.SaveGame(&save);
    return Bytes(save.body, save.body + save.position);
}

// Counts as loaded only when LoadGame returns true, sets no error flag and consumes every byte. A
// section with unread bytes left over is refused just like a damaged one.
bool Load(CComputerAI& ai, const Bytes& bytes)
{
    CSaveGame load;
    load.mode = 1;
    load.size = static_cast<int>(bytes.size());
    load.body = new unsigned char[bytes.size() + 1];
    std::memcpy(load.body, bytes.data(), bytes.size());
    const bool ok = ai.LoadGame(&load);
    return ok && !load.error && load.position == load.size;
}

class ComputerAITest : public UnitWorld
{
  protected:
    // The original services pointer is stored before the recorder replaces it, so TearDown can put
    // it back; the reference base starts empty for each test.
    void SetUp() override
    {
        UnitWorld::SetUp();
        saved = ComputerAIServices;
        ComputerAIServices = &services;
        TheReferenceBase.Clear();
    }
    void TearDown() override
    {
        // Battle plans any test created are deleted for every player before the services and the
        // world are restored.
        for (CPlayer& p : Players)
            p.computerAI.DeleteBattlePlans();
        ComputerAIServices = saved;
        TheReferenceBase.Clear();
        UnitWorld::TearDown();
    }
    // Makes a finished building and also appends it to the owner's `buildingList`, which a bare
    // Building call here does not touch; several expectations differ between listed and unlisted
    // buildings.
    CTestBuilding* Listed(int owner, int cast, int x, int y, int w = 1, int h = 1)
    {
        CTestBuilding* b = Building(owner, cast, x, y, w, h);
        b->buildProgress = 100.0f;
        CPlayer& p = Players[owner];
        p.buildingList[p.buildingCount++] = b;
        return b;
    }
    // Every unit and building allowed and researched, rich stores.
    void Unlock(int p)
    {
        CPlayer& me = Players[p];
        for (auto& a : me.unitAllowed)
            a = 1;
        for (auto& a : me.buildingAllowed)
            a = 1;
        for (CTechnology& t : me.technologies)
        {
            t.enabled = 1;
            t.progress = 100.0f;
        }
        // Marks every building type as owned once, alongside the allowed units, allowed buildings
        // and finished technologies set above.
        for (int t = 0; t < BuildingCastCount; t++)
            me.buildingsByType[t] = 1;
        me.wood = me.stone = me.gold = 1000000;
    }
    RecordingServices services;
    CComputerAIServices* saved = nullptr;
};

TEST_F(ComputerAITest, InitSetsNumbersTimersQueuesAndTownRadius)
{
    // Players 0 and 7 give different offsets, because each timer's start depends on the player
    // index. For player 7 the worker timer is 23, repair 110, constructions 268 and towers 78.
    for (int p : {0, 7})
    {
        CComputerAI& ai = Players[p].computerAI;
        // A unit placed in the guard role before Init is used to show what Init does with roles it
        // already holds.
        ai.roles[ROLE_GUARD].Add(Probe(p, 3, 3));
        ai.Init(p);
        for (int i = 0; i < StrategicNumberCount; i++)
            EXPECT_EQ(ai.strategicNumbers[i], StrategicNumberDefaults[i]) << i;
        EXPECT_EQ(ai.strategicNumbers[37], 1);
        EXPECT_EQ(ai.timers[TIMER_WORKER], p + 16);
        EXPECT_EQ(ai.timers[TIMER_REPAIR], 2 * (p + 48));
        EXPECT_EQ(ai.timers[TIMER_CONSTRUCTIONS], 20 * p + 128);
        EXPECT_EQ(ai.timers[TIMER_TOWERS], 2 * p + 64);
        EXPECT_EQ(ai.townRadius, 5);
        EXPECT_EQ(ai.hasKeep, 0);
        EXPECT_EQ(ai.researchQueues[0].count, 0);
        EXPECT_EQ(ai.researchQueues[4].count, 0);
        ASSERT_EQ(ai.researchQueues[7].count, 2);
        EXPECT_EQ(ai.researchQueues[7].values[0], 27u);
        EXPECT_EQ(ai.researchQueues[1].count, 11);
        EXPECT_EQ(ai.researchQueues[1].values[10], 8u);
        // The probe was taken in again, once, as military.
        EXPECT_EQ(ai.roles[ROLE_GUARD].count, 0);
        EXPECT_EQ(ai.roles[ROLE_MILITARY].count, 1);
        EXPECT_FLOAT_EQ(ai.attackWeights[15], 2.0f);
        EXPECT_FLOAT_EQ(ai.attackWeights[5], 0.0f);
        EXPECT_EQ(ai.storagePlace[0], -1);
    }
    // A keep (centre 11, 11) and barracks whose centre is 9 blocks off.
    Listed(0, 11, 10, 10, 3, 3);
    // The barracks' centre is (20, 11), 9 blocks from the keep's centre (11, 11) along x, so the
    // town radius grows from the default 5 to 9.
    Listed(0, 2, 19, 10, 3, 3);
    CComputerAI& ai = Players[0].computerAI;
    ai.Init(0);
    EXPECT_EQ(ai.hasKeep, 1);
    EXPECT_EQ(ai.homeX, 11);
    EXPECT_EQ(ai.townRadius, 9);
    int x, y;
    ai.GetHomePosition(&x, &y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 11);
}

// Players initialised from one shared map scan end as each initialised alone; a script command
// run between two of them (a compile-time command of a map script) makes the next scan again.
TEST_F(ComputerAITest, SharedMapScanMatchesEachPlayersOwnScan)
{
    Listed(0, 11, 10, 10, 3, 3);
    Listed(2, 11, 2, 25, 3, 3);
    Building(1, 2, 26, 12, 3, 3); // another owner's town building widens the radius too
    Building(-1, 10, 20, 3);
    const std::vector<CBuilding*> towersOf0 = {Building(0, 6, 5, 4), Building(0, 6, 5, 20, 2, 2),
                                               Building(0, 6, 14, 2)};
    Building(0, 6, 14, 3)->x = 13; // its block is not its origin: nobody lists it
    Building(2, 6, 7, 7);
    Building(3, 6, 30, 30);

    // Holds just the fields Init derives from the map scan, compared with the defaulted ==, so the
    // run with the shared scan and the run with each player's own scan can be matched field by
    // field.
    struct TState
    {
        int hasKeep, homeX, homeY, townRadius;
        std::vector<CBuilding*> towers;
        bool operator==(const TState&) const = default;
    };
    auto state = [](int p)
    {
        const CComputerAI& ai = Players[p].computerAI;
        return TState{ai.hasKeep, ai.homeX, ai.homeY, ai.townRadius,
                      std::vector<CBuilding*>(ai.towers.entries, ai.towers.entries + ai.towers.count)};
    };
    // One scan object is passed to all players in turn. The second loop then initialises each
    // player again without it, and each result must equal the shared one.
    CComputerAIMapScan scan;
    std::vector<TState> shared;
    for (int p = 0; p < PlayerCount; p++)
    {
        Players[p].computerAI.Init(p, &scan);
        shared.push_back(state(p));
    }
    for (int p = 0; p < PlayerCount; p++)
    {
        Players[p].computerAI.Init(p);
        EXPECT_TRUE(state(p) == shared[p]) << p;
    }
    EXPECT_EQ(shared[0].towers, towersOf0);                            // the blocks' column order
    EXPECT_EQ(shared[0].townRadius, DistanceX10(11, 11, 30, 30) / 10); // player 3's tower
    EXPECT_EQ(shared[2].hasKeep, 1);

    // This tower is added after the scan was filled. It shows up for player 3 below only if the
    // scan is made again after the script command.
    CBuilding* late = Building(3, 6, 1, 1);
    const std::string folder = MakeTempFolder("aiscan");
    // The compile-time #ADD_WOOD raises player 4's wood by one, from 1000 to 1001, which proves a
    // script command really ran before the next Init.
    WriteText(folder + "/wood.ai", "#PROCESS @P { #ADD_WOOD !1 }\r\n#EXECUTE @P\r\n");
    Players[4].script.Init(4);
    ASSERT_TRUE(Players[4].script.Compile((folder + "/wood.ai").c_str()));
    ASSERT_EQ(Players[4].wood, 1001);
    Players[4].script.Reset();
    std::filesystem::remove_all(folder);
    Players[3].computerAI.Init(3, &scan);
    // The new tower at column 1 is listed before the tower at (30, 30), following the column order
    // of the blocks.
    ASSERT_EQ(Players[3].computerAI.towers.count, 2);
    EXPECT_EQ(Players[3].computerAI.towers.entries[0], late);
}

// A scan fed the buildings the whole-map pass met on their origin blocks lists what a scan of
// the blocks lists: owners' buildings, town buildings, wide ones once, none of the resources.
TEST_F(ComputerAITest, ScanFromWholeMapPassMatchesScanOfBlocks)
{
    Listed(0, 11, 10, 10, 3, 3);
    Building(1, 2, 26, 12, 3, 3);
    Building(-1, 10, 20, 3);
    Building(-1, 10, 0, 31);
    Building(0, 6, 5, 20, 2, 2);
    Building(0, 6, 14, 2);
    Building(0, 6, 14, 3)->x = 13; // its block is not its origin
    Building(7, 11, 29, 29, 3, 3);
    Building(3, 6, 0, 0);

    std::vector<CBuilding*> origins;
    // Collects the buildings met on their origin blocks during the whole-map pass. `fed` is built
    // from that list, while `scanned` does its own scan of the blocks.
    TheMap.UpdateWholeMap(false, &origins);
    CComputerAIMapScan fed, scanned;
    fed.TakeOrigins(origins);
    auto points = [](const std::vector<TMapPoint>& list) {
        std::vector<std::pair<int, int>> out;
        for (const TMapPoint& p : list)
            out.emplace_back(p.x, p.y);
        return out;
    };
    ASSERT_EQ(fed.TownCentres().size(), 6u);
    EXPECT_EQ(points(fed.TownCentres()), points(scanned.TownCentres()));
    for (int p = 0; p < PlayerCount; p++)
        EXPECT_EQ(fed.BuildingsOf(p), scanned.BuildingsOf(p)) << p;
    // Player 0 has four buildings placed here: the keep and three towers. Only three are listed,
    // because the tower moved to x = 13 is left out.
    EXPECT_EQ(fed.BuildingsOf(0).size(), 3u);
}

TEST_F(ComputerAITest, HomeWithoutKeepIsTheMostWatchedBlockOrTheCentre)
{
    CComputerAI& ai = Players[2].computerAI;
    ai.Init(2);
    // With no block watched at all, the home falls back to the middle of the map.
    std::memset(Players[2].unitSight, 0, sizeof(Players[2].unitSight));
    int x, y;
    ai.GetHomePosition(&x, &y);
    EXPECT_EQ(x, Size / 2);
    EXPECT_EQ(y, Size / 2);
    // `unitSight` is indexed as x * 256 + y, so these two writes mark blocks (4, 9) and (9, 1)
    // with the same value.
    Players[2].unitSight[4 * 256 + 9] = 2;
    Players[2].unitSight[9 * 256 + 1] = 2; // ties keep the first in x-outer order
    Players[2].MarkViewWritten();
    ai.GetHomePosition(&x, &y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 9);
}

TEST_F(ComputerAITest, AttackPlayerChoosesByWeightDistanceAndWay)
{
    Players[1].kind = PLAYER_COMPUTER;
    Listed(1, 11, 2, 2, 3, 3); // home 3, 3
    CComputerAI& ai = Players[1].computerAI;
    ai.Init(1);
    // The alliance is set both ways, so the nearest barracks belongs to an ally and is not chosen.
    Players[2].ally[1] = Players[1].ally[2] = 1;
    Listed(2, 2, 6, 6);                    // an ally's barracks, nearest
    Players[3].kind = PLAYER_DISABLED;
    Listed(3, 2, 6, 7);
    Players[4].kind = PLAYER_DEFEATED;
    Listed(4, 2, 7, 6);
    Listed(5, 9, 5, 5);                    // wall: weight 0
    Listed(5, 5, 5, 6);                    // house: weight 0
    CTestBuilding* tower = Listed(5, 6, 20, 20);
    // A player argument of -1 leaves the choice of target player to the computer player. The
    // distant tower is the only candidate left with a weight.
    EXPECT_TRUE(ai.AttackPlayer(-1));
    ASSERT_EQ(ai.battlePlans.count, 1);
    EXPECT_EQ(ai.battlePlans.plans[0]->targetBuilding, tower);
    EXPECT_EQ(ai.battlePlans.plans[0]->targetPlayer, 5);
    ai.DeleteBattlePlans();

    // Docks across the water: only with a war galley.
    for (int x = 0; x < Size; x++)
        for (int y = 24; y < Size; y++)
            TheMap.Block(x, y).regionId = 1;
    // Emptying player 5's list leaves the docks, in region 1 across the water, as its only
    // building.
    Players[5].buildingCount = 0;
    CTestBuilding* docks = Listed(5, 13, 2, 28);
    EXPECT_FALSE(ai.AttackPlayer(5));
    EXPECT_EQ(ai.battlePlans.count, 0);
    ai.roles[ROLE_MILITARY].Add(Probe(1, -1, -1)); // cast 0: not a galley
    EXPECT_FALSE(ai.AttackPlayer(5));
    CUnit* galley = Spawn(UNIT_WARGALLEY, 1, 10, 10);
    ai.roles[ROLE_MILITARY].Add(galley);
    EXPECT_TRUE(ai.AttackPlayer(5));
    EXPECT_EQ(ai.battlePlans.plans[0]->targetBuilding, docks);

    // Two plans at most; plan numbers outside the list do nothing.
    EXPECT_TRUE(ai.AddBattlePlanAttackArea(5, 5, 3, -1));
    // A third plan is refused whichever way it is requested, and the count stays at two.
    EXPECT_FALSE(ai.AddBattlePlanAttackArea(5, 5, 3, -1));
    EXPECT_FALSE(ai.AddBattlePlanAttackBuilding(tower));
    EXPECT_FALSE(ai.AttackPlayer(5));
    EXPECT_EQ(ai.battlePlans.count, 2);
    ai.DeleteBattlePlan(2);
    ai.DeleteBattlePlan(-1);
    EXPECT_EQ(ai.battlePlans.count, 2);
    // A new plan copies its first limit from strategic number 26 and its recruit limit from number
    // 31.
    EXPECT_EQ(ai.battlePlans.plans[1]->limits[0], ai.strategicNumbers[26]);
    EXPECT_EQ(ai.battlePlans.plans[1]->recruitLimit, ai.strategicNumbers[31]);
    // Deleting plan 0 moves the area plan down into slot 0.
    ai.DeleteBattlePlan(0);
    EXPECT_EQ(ai.battlePlans.count, 1);
    EXPECT_EQ(ai.battlePlans.plans[0]->targetType, BATTLETARGET_AREA);
}

TEST_F(ComputerAITest, TimersRunTheirJobsOnTheirSteps)
{
    for (int p : {0, 7})
    {
        CComputerAI& ai = Players[p].computerAI;
        ai.Init(p);
        // The first step on which each timer runs, in timer index order; these must agree with the
        // values Init sets.
        const std::vector<int> start = {p + 16, p + 16, p + 48, 2 * (p + 48), p + 8, 2 * (p + 16),
                                        p + 8,  p + 6,  20 * p + 128, 2 * p + 64, p + 16};
        for (int step = 1; step <= 300; step++)
        {
            // The three request flags are cleared before each step, so the flags read afterwards
            // show only what that step asked for.
            ai.requestFlags[REQUEST_TRAIN] = ai.requestFlags[REQUEST_BUILD] = ai.requestFlags[REQUEST_RESEARCH] = 0;
            int before[AITimerCount];
            std::memcpy(before, ai.timers, sizeof(before));
            ai.Update();
            for (int t = 0; t < AITimerCount; t++)
            {
                // A timer is due on its start step and on every period after it.
                const bool due = step >= start[t] && (step - start[t]) % AITimerPeriods[t] == 0;
                // A timer that ran was reloaded, so its value rose. The second clause matters only
                // for a period of 1, where reloading from 1 gives 1 again.
                const bool ran = ai.timers[t] > before[t] || (before[t] == 1 && ai.timers[t] == AITimerPeriods[t]);
                EXPECT_EQ(ran, due) << "p " << p << " timer " << t << " step " << step;
            }
            // The train flag can be raised either by the train timer every 8 steps or by the
            // worker timer every 16 steps.
            const bool trainDue = (step >= start[TIMER_TRAIN] && (step - start[TIMER_TRAIN]) % 8 == 0) ||
                                  (step >= start[TIMER_WORKER] && (step - start[TIMER_WORKER]) % 16 == 0);
            EXPECT_EQ(ai.requestFlags[REQUEST_TRAIN] != 0, trainDue) << step;
            EXPECT_EQ(ai.requestFlags[REQUEST_BUILD] != 0,
                      step >= start[TIMER_BUILD] && (step - start[TIMER_BUILD]) % 48 == 0);
        }
    }
}

TEST_F(ComputerAITest, AffordabilityAtTheEdgesAndTheTwentySecondBlock)
{
    Unlock(1);
    CComputerAI& ai = Players[1].computerAI;
    ai.Init(1);
    CPlayer& me = Players[1];
    const TCostTriple knight = ai.unitCosts[UNIT_KNIGHT];
    ASSERT_GT(knight.gold, 0);
    // SN11 = 20 %: exactly enough, then one short.
    me.wood = knight.wood * 5;
    me.stone = knight.stone * 5;
    me.gold = knight.gold * 5;
    EXPECT_FALSE(ai.CanAffordUnit(UNIT_KNIGHT)); // no train flag
    ai.requestFlags[REQUEST_TRAIN] = 1;
    EXPECT_TRUE(ai.CanAffordUnit(UNIT_KNIGHT));
    // One gold short of five times the knight's cost fails; wood and stone stay exactly enough.
    me.gold = knight.gold * 5 - 1;
    EXPECT_FALSE(ai.CanAffordUnit(UNIT_KNIGHT));
    me.wood = me.stone = me.gold = 1000000;

    ai.requestFlags[REQUEST_BUILD] = 1;
    EXPECT_TRUE(ai.CanAffordBuilding(2));
    // A failed place search blocks the type for 20,000 ms, across the clock's wrap too.
    for (uint32_t now : {5000u, 0xFFFFF000u})
    {
        plat::SetTestClock(now);
        // The failure is stamped at `now`, and the block must last exactly 20,000 ms. From
        // 0xFFFFF000 the clock wraps, so now + 20000 reads as 15904, and the unsigned difference
        // is still 20000.
        ai.placeFailTicks[2] = now;
        plat::SetTestClock(now + 19999);
        EXPECT_FALSE(ai.CanAffordBuilding(2)) << now;
        plat::SetTestClock(now + 20000);
        EXPECT_TRUE(ai.CanAffordBuilding(2)) << now;
    }

    // The tick is saved as its age: loaded on a clock that restarted, it still blocks.
    plat::SetTestClock(0xFFFFF000u);
    // The failure is 5000 ms old when saved. After loading on a clock reading 100, 15000 ms of the
    // block remain, so it ends at 15100.
    ai.placeFailTicks[2] = 0xFFFFF000u - 5000;
    const Bytes bytes = Save(ai);
    plat::SetTestClock(100);
    ASSERT_TRUE(Load(ai, bytes));
    plat::SetTestClock(100 + 14999);
    EXPECT_FALSE(ai.CanAffordBuilding(2));
    plat::SetTestClock(100 + 15000);
    EXPECT_TRUE(ai.CanAffordBuilding(2));
}

TEST_F(ComputerAITest, WorkersAreSharedOutByTheNumbers)
{
    CComputerAI& ai = Players[1].computerAI;
    ai.Init(1);
    for (int i = 0; i < 10; i++)
        ai.AddUnit(Spawn(UNIT_WORKER, 1, 2 + i, 2));
    Players[1].unitsByType[UNIT_WORKER] = 10;
    ASSERT_EQ(ai.roles[ROLE_IDLE].count, 10);
    ai.AllocateWorkers();
    // With the default strategic numbers, the ten idle workers split into 6 for wood, 2 for stone
    // and 2 for gold.
    EXPECT_EQ(ai.roles[ROLE_LUMBERJACK].count, 6);
    EXPECT_EQ(ai.roles[ROLE_STONEMINER].count, 2);
    EXPECT_EQ(ai.roles[ROLE_GOLDMINER].count, 2);
    EXPECT_EQ(ai.roles[ROLE_LUMBERJACK].entries[0]->resourceKind, 2);
    EXPECT_EQ(ai.roles[ROLE_LUMBERJACK].entries[0]->command, CMD_FINDRESOURCE);

    // No wood found: no lumberjacks for 20 s, then as before.
    plat::SetTestClock(50000);
    // Wood is marked as not found at 50000. At 69999 (19999 ms later) no lumberjacks are assigned,
    // while the stone share stays at 2.
    ai.notFoundTicks[0] = 50000;
    plat::SetTestClock(69999);
    ai.AllocateWorkers();
    EXPECT_EQ(ai.roles[ROLE_LUMBERJACK].count, 0);
    EXPECT_EQ(ai.roles[ROLE_STONEMINER].count, 2);
    plat::SetTestClock(70000);
    for (int i = 0; i < ai.roles[ROLE_IDLE].count; i++)
        ai.roles[ROLE_IDLE].entries[i]->resourceKind = 0; // nothing left to deliver
    ai.AllocateWorkers();
    // Once the 20,000 ms have passed, the mark is cleared to 0 and the wood share comes back.
    EXPECT_EQ(ai.notFoundTicks[0], 0u);
    EXPECT_EQ(ai.roles[ROLE_LUMBERJACK].count, 6);

    // A doubled or dead unit is refused.
    Config.Logging = 1;
    CUnit* w = ai.roles[ROLE_LUMBERJACK].entries[0];
    ai.roles[ROLE_LUMBERJACK].Remove(w);
    ai.AddUnit(w);
    // The second AddUnit of the same worker is refused, so the idle role holds it once.
    ai.AddUnit(w);
    EXPECT_EQ(ai.roles[ROLE_IDLE].count, 1);
    Config.Logging = 0;
}

TEST_F(ComputerAITest, TrainingFollowsTheRatioOrder)
{
    Unlock(1);
    CComputerAI& ai = Players[1].computerAI;
    ai.Init(1);
    // One listed building for each of casts 1, 2, 8, 11 and 15, placed at x = 2 * cast along the
    // top row.
    for (int cast : {1, 2, 8, 11, 15})
        Listed(1, cast, 2 * cast, 1);
    int* sn = ai.strategicNumbers;
    // With these strategic numbers at zero, UpdateTraining requests nothing.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 33, 34, 35})
        sn[i] = 0;
    ai.UpdateTraining();
    EXPECT_TRUE(services.trained.empty());

    // Infantry and archers tie at 0: table order; cavalry at 1/2 comes after.
    sn[1] = 4;
    sn[2] = 4;
    sn[3] = 2;
    ai.roles[ROLE_MILITARY].Add(Spawn(UNIT_LIGHTCAVALRY, 1, 20, 20));
    ai.UpdateTraining();
    EXPECT_EQ(services.trained, (std::vector<int>{UNIT_KNIGHT, UNIT_CROSSBOWMAN, UNIT_HEAVYCAVALRY}));

    // A later strictly smaller ratio swaps forward; the swap carries infantry behind the archers.
    services.trained.clear();
    sn[3] = 10; // cavalry 1/10 < infantry 1/4
    ai.roles[ROLE_MILITARY].Add(Spawn(UNIT_WARRIOR, 1, 21, 20));
    ai.roles[ROLE_MILITARY].Add(Spawn(UNIT_ARCHER, 1, 22, 20));
    ai.UpdateTraining();
    EXPECT_EQ(services.trained, (std::vector<int>{UNIT_HEAVYCAVALRY, UNIT_CROSSBOWMAN, UNIT_KNIGHT}));

    // A cast without a type-table row trains nothing.
    EXPECT_EQ(ai.TrainUnit(0), nullptr);
    EXPECT_EQ(ai.TrainUnit(16), nullptr);
}

// Strategic numbers come from scripts with any value: the computer player's sums never overflow.
TEST_F(ComputerAITest, ExtremeStrategicNumbersKeepTheSumsInRange)
{
    Listed(1, 11, 2, 2, 3, 3);
    CComputerAI& ai = Players[1].computerAI;
    // Each extreme value in turn is written into every strategic number after a fresh Init.
    for (int32_t value : {INT32_MIN, INT32_MAX, -1})
    {
        ai.Init(1);
        for (int i = 0; i < 4; i++)
            Spawn(UNIT_WORKER, 1, 8 + i, 8);
        for (int32_t& sn : ai.strategicNumbers)
            sn = value;
        // The under-construction counts of types 5 and 11 are raised to MaxPlayerBuildings, so
        // they join the extreme numbers in the sums.
        Players[1].underConstructionByType[5] = Players[1].underConstructionByType[11] = MaxPlayerBuildings;
        ai.IsHouseNeeded();
        ai.AllocateWorkers();
        ai.UpdateMilitary();
        // There are no expectations here: the test passes if these calls and 300 updates complete.
        // The counts are reset and the plans deleted before the next value.
        for (int step = 0; step < 300; step++)
            ai.Update();
        Players[1].underConstructionByType[5] = Players[1].underConstructionByType[11] = 0;
        ai.DeleteBattlePlans();
    }
}

TEST_F(ComputerAITest, SectionSavesAgainByteForByteAndDamageIsRefused)
{
    Listed(1, 11, 2, 2, 3, 3);
    CComputerAI& ai = Players[1].computerAI;
    ai.Init(1);
    CUnit* w = Spawn(UNIT_WORKER, 1, 8, 8);
    CUnit* k = Spawn(UNIT_KNIGHT, 1, 9, 8);
    ai.AddUnit(w);
    ai.AddUnit(k);
    TheReferenceBase.AddUnitReference(w);
    TheReferenceBase.AddUnitReference(k);
    ai.SetBuildingDefendProps(2, 1, 2, 0);
    // The failure tick is 100 ms old, so it is saved as a nonzero age.
    ai.placeFailTicks[5] = plat::GetTickCount() - 100;
    ai.AddBattlePlanAttackArea(20, 20, 4, -1);
    ai.battlePlans.plans[0]->units[PLAN_INFANTRY].Add(k);
    // Room is made for three orders before one move order with a single waypoint is added for the
    // knight.
    ai.battlePlans.plans[0]->AllocOrders(3);
    TBattleOrder* order = ai.battlePlans.plans[0]->AddOrder(BATTLEORDER_MOVETO, true);
    order->waypoints[0][0] = 5;
    order->waypointCount = 1;
    order->units.Add(k);
    // One tower request with no tower, which gives the tower-request list a count of one in the
    // section.
    ai.towerRequests.push_back({nullptr, 2, 7, 7});
    const Bytes first = Save(ai);

    // `other` is the same object as `ai`, so the load overwrites the state that was just saved,
    // and saving it again must give identical bytes.
    CComputerAI& other = Players[1].computerAI;
    ASSERT_TRUE(Load(other, first));
    EXPECT_EQ(Save(other), first);
    ASSERT_EQ(other.battlePlans.count, 1);
    EXPECT_EQ(other.battlePlans.plans[0]->orders[0].units.entries[0], k);

    // Offsets: owner 0, plan list after 4+1+8+4+8+44+20+76+152+8.
    const size_t plans = 4 + 1 + 8 + 4 + 8 + 44 + 20 + 76 + 152 + 8;
    struct Case
    {
        size_t at;
        int32_t value;
    };
    // Each case overwrites one 32-bit value at a byte offset of the saved section, and every
    // damaged copy must be refused.
    for (const Case& c : {Case{0, 2}, Case{plans, 3}, Case{plans + 4, 65}, Case{plans + 8, 1}, Case{plans + 16, 0},
                          Case{plans + 16 + 4, 8}, Case{plans + 16 + 8, 9}, Case{plans + 16 + 12, 4},
                          Case{plans + 16 + 20, 1025},
                          // Numbers past what the game makes: a timer, home and storage places, the radius.
                          Case{25, INT32_MIN}, Case{25 + 40, 269}, Case{5, 0x7FFFFFFF}, Case{9, -2},
                          Case{13, -1}, Case{17, 257}, Case{21, INT32_MIN}})
    {
        Bytes damaged = first;
        Put(damaged, c.at, c.value);
        EXPECT_FALSE(Load(other, damaged)) << c.at << " " << c.value;
    }
    Bytes damaged = first;
    // The value written 20 bytes before the end is one more than MaxTowerRequests, and the load
    // must refuse it.
    Put(damaged, first.size() - 20, MaxTowerRequests + 1);
    EXPECT_FALSE(Load(other, damaged));
}
} // namespace
