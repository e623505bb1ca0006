// Hits, production, destruction and saved records of the building base class.
#include "tests/units/UnitWorld.h"

#include "buildings/C_Build_Tower.h"
#include "buildings/C_Decoration.h"
#include "world/C_MapView.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "tests/support/TestFiles.h"

#include <cstring>
#include <string>
#include <vector>

namespace test_C_Building
{
// A building whose hit points and damage factors the test sets.
class CHitProbe : public CBuilding
{
  public:
    // Progress starts at 100, so the probe counts as complete. The overrides return the test's hit
    // points and factors.
    CHitProbe() : CBuilding(2, 2, 0) { buildProgress = 100.0f; }
    int GetMaxHitPoints() override { return maxHitPoints; }
    float GetDamageFactorClose() override { return factors[0]; }
    float GetDamageFactorRanged() override { return factors[1]; }
    float GetDamageFactorSiege() override { return factors[2]; }
    // Records each hit kind, so the test can see OnHitEffect run once per hit.
    void OnHitEffect(int kind) override { effects.push_back(kind); }
    int maxHitPoints = 1000;
    // Close, ranged and siege factors, in that order.
    float factors[3] = {0.5f, 0.0f, 1.0f};
    std::vector<int> effects;
};

class BuildingTest : public UnitWorld
{
  protected:
    // A complete building of the cast for the owner at (x, y), made by the factory and placed.
    CBuilding* Make(int cast, int owner, int x, int y)
    {
        // The position is set before PlaceOnMap, then AddBuildProgress(0, true) finishes the
        // building at once; it is tracked in the fixture's list.
        CBuilding* b = Players[owner].CreateBuilding(cast, 0, 0, 0);
        b->x = x;
        b->y = y;
        b->PlaceOnMap();
        b->AddBuildProgress(0.0f, true);
        buildings.push_back(b);
        return b;
    }
    // Pointer into the global tech tree, used as a production entry.
    static TTechTreeItem* Row(int i) { return &TechTreeItems[i]; }
    // Room for ten units: a keep in the far corner.
    void Housing() { Make(11, 0, Size - 4, Size - 4); }
};

std::vector<unsigned char> Save(CBuilding* b)
{
    // Writes into a save object opened with null and returns the bytes written, from body up to
    // position.
    CSaveGame out;
    out.OpenForSave(nullptr);
    b->SaveGame(&out);
    return std::vector<unsigned char>(out.body, out.body + out.position);
}

bool Load(CBuilding* b, const std::vector<unsigned char>& bytes)
{
    CSaveGame in;
    in.mode = 1;
    // The buffer is one byte larger than the record, so even an empty record gets one; reading
    // starts at position 0.
    in.body = new unsigned char[bytes.size() + 1];
    if (!bytes.empty()) std::memcpy(in.body, bytes.data(), bytes.size());
    in.size = static_cast<int>(bytes.size());
    in.position = 0;
    b->LoadGame(&in);
    // Any refused record must report the read-error status and no other.
    if (in.error)
    {
        EXPECT_STREQ(in.status, CSaveGame::StatusReadError);
    }
    return !in.error;
}

// Writes v little-endian over four bytes starting at at; for example, 346 = 0x15A becomes 5A 01 00
// 00.
void PutU32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}
} // namespace test_C_Building
using namespace test_C_Building;

// 555 of 1000 hit points. Kind 1 removes 100 x 0.5, leaving 505, or 50.5. Kind 2 at factor 0 still
// rewrites health from the truncated 555 as 55.5 and reports a change. Kind 4 removes all 100,
// giving 45.5. Kinds 6 and 9 act like 1 and 4, and kinds 0, 5 and 10 change nothing.
TEST_F(BuildingTest, HitAppliesTheFactorOfItsKind)
{
    struct Case
    {
        int kind;
        float health; // expected
        bool changed;
    };
    // hp = trunc(1000 x 55.55 %) = 555; damage 100; factors 0.5 / 0 / 1.
    const Case cases[] = {{0, 55.55f, false}, {1, 50.5f, true},   {2, 55.5f, true},   {4, 45.5f, true},
                          {5, 55.55f, false}, {6, 50.5f, true},   {9, 45.5f, true},   {10, 55.55f, false}};
    for (const Case& c : cases)
    {
        CHitProbe b;
        b.health = 55.55f;
        EXPECT_EQ(b.Hit(nullptr, 100, c.kind, 0), c.changed) << c.kind;
        EXPECT_FLOAT_EQ(b.health, c.health) << c.kind;
        ASSERT_EQ(b.effects.size(), 1u) << "every kind runs the hit effect";
        EXPECT_EQ(b.effects[0], c.kind);
    }
}

TEST_F(BuildingTest, KillWithoutAttackerCountsForNobody)
{
    CBuilding* b = Make(5, 1, 4, 4); // house of player 1
    const int before = Players[0].gameCounters[COUNTER_BUILDINGS_DESTROYED];
    // A kind 4 hit with no attacker kills the house, and player 0's destroyed counter does not
    // move because nobody is credited.
    EXPECT_TRUE(b->Hit(nullptr, 100000, 4, 0));
    EXPECT_EQ(b->health, 0.0f);
    EXPECT_EQ(Players[0].gameCounters[COUNTER_BUILDINGS_DESTROYED], before);
    // The dead house leaves its owner's list and its block, and a further hit returns false.
    EXPECT_FALSE(Players[1].HasBuilding(b));
    EXPECT_EQ(TheMap.Block(4, 4).building, nullptr);
    EXPECT_FALSE(b->Hit(nullptr, 10, 4, 0)) << "a destroyed building ignores hits";
    // The ruin owns it now.
    for (size_t i = 0; i < buildings.size(); i++)
        if (buildings[i] == b) buildings.erase(buildings.begin() + static_cast<long>(i));
    Particles.Reset();
}

// 99.9 plus 1000 clamps to exactly 100 with a false return; at 100 the next repair also returns
// false.
TEST_F(BuildingTest, RepairStopsAtExactlyHundred)
{
    CBuilding* b = Make(5, 0, 4, 4);
    b->health = 99.9f;
    EXPECT_FALSE(b->Repair(1000.0f));
    EXPECT_EQ(b->health, 100.0f);
    EXPECT_FALSE(b->Repair(1.0f)) << "undamaged";
}

TEST_F(BuildingTest, QueueRefusesTheTwentyNinthUncharged)
{
    CBuilding* b = Make(2, 0, 4, 4);
    Players[0].wood = Players[0].gold = Players[0].stone = 100000;
    // Fills the queue to MaxProductionQueue, 28 by the test's name. The next add is refused before
    // any wood is charged.
    for (int i = 0; i < MaxProductionQueue; i++)
        ASSERT_TRUE(b->AddToProductionQueue(Row(1)));
    const int wood = Players[0].wood;
    EXPECT_FALSE(b->AddToProductionQueue(Row(1)));
    EXPECT_EQ(Players[0].wood, wood);
    EXPECT_EQ(b->queueCount, MaxProductionQueue);
}

TEST_F(BuildingTest, ShiftQueuesFiveAndStopsAtTheFirstShortage)
{
    CBuilding* b = Make(2, 0, 4, 4);
    // 160 wood pays for three at 50, leaving 160 - 150 = 10. The shift order asks for five but
    // stops at the fourth, which cannot be paid.
    Players[0].wood = 160; // three warriors of 50
    EXPECT_TRUE(b->ExecutePanelCommand(Row(1), -1, -1, 0, true));
    EXPECT_EQ(b->queueCount, 3);
    EXPECT_EQ(Players[0].wood, 10);
}

// An update of 1 starts the entry and counts it in training. 1000 finishes it, making the unit and
// lowering training. The next update hands the unit out and empties the queue.
TEST_F(BuildingTest, ProductionMakesTheUnitAndKeepsCountsBalanced)
{
    CBuilding* b = Make(2, 0, 4, 4);
    Housing();
    Players[0].wood = 1000;
    ASSERT_TRUE(b->AddToProductionQueue(Row(1)));
    const int units = Players[0].unitCount;
    b->UpdateProduction(1);
    EXPECT_EQ(b->prodState, static_cast<uint32_t>(PS_PRODUCING));
    EXPECT_EQ(Players[0].unitsInTraining, 1);
    b->UpdateProduction(1000);
    ASSERT_NE(b->finishedUnit, nullptr);
    EXPECT_EQ(Players[0].unitsInTraining, 0);
    EXPECT_EQ(Players[0].unitCount, units + 1);
    b->UpdateProduction(1);
    EXPECT_EQ(b->finishedUnit, nullptr);
    EXPECT_EQ(b->queueCount, 0);
    EXPECT_EQ(Players[0].unitsInTraining, 0);
    EXPECT_EQ(Players[0].inTrainingByType[2], 0);
}

// A finished research raises the owner's script event with the technology's id, for a human and a
// computer player alike.
TEST_F(BuildingTest, FinishedResearchRaisesTheScriptEvent)
{
    const std::string folder = MakeTempFolder("researchevent");
    // Each event adds one to R for technology 12 and to W for technology 13.
    WriteText(folder + "/tech.ai", "#EVENT (~TECHNOLOGY_RESEARCHED !12) { #EVAL $R = $R + !1 }\r\n"
                                   "#EVENT (~TECHNOLOGY_RESEARCHED !13) { #EVAL $W = $W + !1 }\r\n");
    for (int owner : {0, 1})
    {
        CScript& script = Players[owner].script;
        script.Init(owner);
        ASSERT_TRUE(script.Compile((folder + "/tech.ai").c_str())) << script.resultText.c_str();
        CBuilding* b = Make(4, owner, 4 + 6 * owner, 4);
        CTechnology& t = Players[owner].technologies[12];
        // A technology without a row gets the row at FirstTechnologyRow + 12, so StartResearch has
        // one to read.
        if (!t.row) t.row = &TechTreeItems[FirstTechnologyRow + 12];
        t.StartResearch(b);
        // Links the research to the building, so UpdateProduction advances and finishes it.
        b->research = &t;
        b->UpdateProduction(1000000);
        EXPECT_EQ(t.progress, 100.0f) << owner;
        EXPECT_EQ(b->research, nullptr) << owner;
        // Unknown identifiers read as 0, so W stays 0 if its event never ran.
        auto value = [&script](const char* name)
        {
            const int i = script.FindIdentifier(name);
            return i < 0 ? 0 : script.identifiers[i].value;
        };
        EXPECT_EQ(value("R"), 1) << owner;
        EXPECT_EQ(value("W"), 0) << owner;
        // Reset before the next owner, so neither script keeps the other's state.
        script.Reset();
    }
}

// Every block without a building is blocked, so the finished unit has nowhere to stand and the
// entry waits holding it.
TEST_F(BuildingTest, NoFreeBlockKeepsTheUnitWaitingAndCancelLowersNothingTwice)
{
    CBuilding* b = Make(2, 0, 4, 4);
    Housing();
    for (int x = 0; x < Size; x++)
        for (int y = 0; y < Size; y++)
            if (!TheMap.Block(x, y).building) TheMap.Block(x, y).blocked = 1;
    ASSERT_TRUE(b->AddToProductionQueue(Row(1)));
    b->UpdateProduction(1000);
    b->UpdateProduction(1);
    EXPECT_EQ(b->prodState, static_cast<uint32_t>(PS_UNIT_WAITING));
    ASSERT_NE(b->finishedUnit, nullptr);
    const int lost = Players[0].gameCounters[COUNTER_UNITS_LOST];
    // Cancel index 0 with no row discards the waiting unit and returns the queue and both training
    // counts to 0, and no unit is counted lost.
    b->ExecutePanelCommand(nullptr, -1, 0, 0, false);
    EXPECT_EQ(b->finishedUnit, nullptr);
    EXPECT_EQ(b->queueCount, 0);
    EXPECT_EQ(Players[0].unitsInTraining, 0);
    EXPECT_EQ(Players[0].inTrainingByType[2], 0);
    EXPECT_EQ(Players[0].gameCounters[COUNTER_UNITS_LOST], lost) << "a cancelled unit is no loss";
}

// A population limit of 0 stops the entry before training starts; two updates log only one
// message.
TEST_F(BuildingTest, PopulationMessageOnceAndUnitLimitWaits)
{
    CBuilding* b = Make(2, 0, 4, 4);
    Players[0].populationLimit = 0;
    ASSERT_TRUE(b->AddToProductionQueue(Row(1)));
    const int before = MessageLog.count;
    b->UpdateProduction(1);
    b->UpdateProduction(1);
    EXPECT_EQ(b->prodState, static_cast<uint32_t>(PS_POPULATION_LIMIT));
    EXPECT_EQ(MessageLog.count, before + 1);
    EXPECT_EQ(Players[0].unitsInTraining, 0);

    // A full unit list: the finished entry waits at 100 with the counts untouched.
    Housing();
    Players[0].populationLimit = 256;
    // Resetting prodState to PS_IDLE lets the next update start training now that there is
    // housing.
    b->prodState = PS_IDLE;
    b->UpdateProduction(1);
    EXPECT_EQ(Players[0].unitsInTraining, 1);
    // Unplaced probes fill the unit list to MaxPlayerUnits.
    while (Players[0].unitCount < MaxPlayerUnits)
        Probe(0, -1, -1);
    // The entry reaches 100, but no unit can be made, so training stays at 1 until Destroy lowers
    // it.
    b->UpdateProduction(1000);
    b->UpdateProduction(1000);
    EXPECT_EQ(b->prodProgress, 100.0f);
    EXPECT_EQ(b->finishedUnit, nullptr);
    EXPECT_EQ(Players[0].unitsInTraining, 1);
    b->Destroy();
    EXPECT_EQ(Players[0].unitsInTraining, 0) << "destroyed before its unit was made";
    // The ruin owns the building now, so it is dropped from the list and the particle pool is
    // emptied.
    for (size_t i = 0; i < buildings.size(); i++)
        if (buildings[i] == b) buildings.erase(buildings.begin() + static_cast<long>(i));
    Particles.Reset();
}

// Completion gives the first archer; row 3 trains the second, which goes straight into the tower
// and clears both training counts.
TEST_F(BuildingTest, TowerArcherDeliveryLowersTheTrainingCount)
{
    CBuilding* tower = Make(6, 0, 10, 10);
    Housing();
    EXPECT_EQ(tower->GetArcherCount(), 1) << "completion adds the first archer";
    ASSERT_TRUE(tower->AddToProductionQueue(Row(3)));
    tower->UpdateProduction(1);
    EXPECT_EQ(Players[0].unitsInTraining, 1);
    tower->UpdateProduction(1000);
    EXPECT_EQ(tower->GetArcherCount(), 2);
    EXPECT_EQ(tower->queueCount, 0);
    EXPECT_EQ(Players[0].unitsInTraining, 0);
    EXPECT_EQ(Players[0].inTrainingByType[8], 0);
}

// Index 5 is past the single entry, so there is no refund and the entry stays.
TEST_F(BuildingTest, CancelIndexBeyondTheQueueIsIgnored)
{
    CBuilding* b = Make(2, 0, 4, 4);
    ASSERT_TRUE(b->AddToProductionQueue(Row(1)));
    const int wood = Players[0].wood;
    b->ExecutePanelCommand(nullptr, -1, 5, 0, false);
    EXPECT_EQ(Players[0].wood, wood);
    EXPECT_EQ(b->queueCount, 1);
}

// (5, 5) lies inside the barracks' 5 by 6 footprint at (4, 4), so the rally point is cleared to
// (-1, -1).
TEST_F(BuildingTest, RallyPointOnOwnBlockClears)
{
    CBuilding* b = Make(2, 0, 4, 4);
    b->SetRallyPoint(20, 20);
    EXPECT_EQ(b->rallyX, 20);
    b->SetRallyPoint(5, 5);
    EXPECT_EQ(b->rallyX, -1);
    EXPECT_EQ(b->rallyY, -1);
}

// The 3 by 2 house at (5, 5) covers (6, 6) and takes that block from player 1's wall. The wall
// leaves its owner's list, though its health still reads 100; its ruin owns it now.
TEST_F(BuildingTest, PlacingOverAnotherBuildingDestroysIt)
{
    CBuilding* wall = Make(9, 1, 6, 6);
    CBuilding* house = Players[0].CreateBuilding(5, 0, 0, 0);
    buildings.push_back(house);
    house->x = 5;
    house->y = 5;
    house->PlaceOnMap();
    EXPECT_EQ(TheMap.Block(6, 6).building, house);
    EXPECT_EQ(wall->health, 100.0f);
    EXPECT_FALSE(Players[1].HasBuilding(wall));
    for (size_t i = 0; i < buildings.size(); i++)
        if (buildings[i] == wall) buildings.erase(buildings.begin() + static_cast<long>(i));
    Particles.Reset();
}

// Casts are placed on row 20 at x advanced by each width (0, 7, 12 and so on), so footprints never
// overlap. A record saved, loaded into a fresh building and saved again must give the same bytes.
TEST_F(BuildingTest, SavedRecordsLoadBackEqual)
{
    Players[0].wood = Players[0].gold = Players[0].stone = 100000;
    const int casts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 15};
    int x = 0;
    for (int cast : casts)
    {
        CBuilding* b = Make(cast, 0, x, 20);
        x += b->GetWidth();
        b->health = 40.0f;
        b->scriptId = 7;
        b->rallyX = 3;
        if (b->IsProductionBuilding()) b->AddToProductionQueue(Row(0));
        const std::vector<unsigned char> bytes = Save(b);
        // The copy is not tracked by the fixture, so it is deleted here.
        CBuilding* copy = Players[0].CreateBuilding(cast, 0, 0, 0);
        ASSERT_TRUE(Load(copy, bytes)) << cast;
        EXPECT_EQ(Save(copy), bytes) << cast;
        EXPECT_EQ(copy->GetArcherCount(), b->GetArcherCount());
        delete copy;
    }
}

// Each case overwrites one 32-bit field of a good barracks record with a value the loader must
// refuse, such as a queue count of 29 or an owner of 8.
TEST_F(BuildingTest, DamagedRecordsAreRefused)
{
    CBuilding* b = Make(2, 0, 4, 4);
    b->AddToProductionQueue(Row(1));
    const std::vector<unsigned char> good = Save(b);
    // Offsets: owner 16, model 30, queue count 38, first row 42, unit 50, state 54, research 70/74,
    // fire capacity 78, count 82, first fire record 90 (its particle at +20).
    struct Case
    {
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {{16, 8},  {16, 0xFFFFFFFE}, {30, 346}, {38, 29}, {42, 100}, {50, 12345}, {54, 6},
                          {70, 8},  {74, 61},         {78, 9},   {82, 11}, {90 + 20, 70000}};
    for (const Case& c : cases)
    {
        std::vector<unsigned char> bad = good;
        PutU32(bad, c.at, c.value);
        CBuilding* copy = Players[0].CreateBuilding(2, 0, 0, 0);
        EXPECT_FALSE(Load(copy, bad)) << c.at;
        delete copy;
    }
    // Cut at 60 bytes, the record ends between the state field at 54 and the research fields at
    // 70.
    std::vector<unsigned char> shortRecord(good.begin(), good.begin() + 60);
    CBuilding* copy = Players[0].CreateBuilding(2, 0, 0, 0);
    EXPECT_FALSE(Load(copy, shortRecord));
    delete copy;
}

TEST_F(BuildingTest, ClosingGateHitsWhatStandsInItAndTheViewSeesTheLastHit)
{
    CBuilding* gate = CreateDecoration(37, false); // five blocks along x
    ASSERT_NE(gate, nullptr);
    buildings.push_back(gate);
    gate->x = 4;
    gate->y = 4;
    gate->PlaceOnMap();
    gate->Activate(1); // open: units may walk in
    CProbeUnit* inside = Probe(1, 6, 4);
    inside->maxHitPoints = 10000.0f;
    inside->factors[0] = 1.0f;
    CProbeUnit* beside = Probe(1, 6, 5);
    plat::SetTestClock(4321);
    // Closing with Activate(2) hits what stands in the gate's blocks. The probe at (6, 4) loses 5
    // percent and plays sound 1, while the probe at (6, 5) is untouched.
    gate->Activate(2);
    EXPECT_FLOAT_EQ(inside->energy, 95.0f) << "500 of 10000";
    EXPECT_EQ(inside->lastSound, 1);
    EXPECT_EQ(beside->lastSound, 0);
    EXPECT_FLOAT_EQ(beside->energy, 100.0f);
    // The gate hit itself with kind 6: no damage, but the view's alarm knows when.
    EXPECT_FLOAT_EQ(gate->health, 100.0f);
    // The clock value at the close, 4321, becomes the gate's last hit tick.
    EXPECT_EQ(MapViewServices->BuildingLastHitTick(gate), 4321u);
    CBuilding* house = Make(5, 0, 10, 10);
    EXPECT_EQ(MapViewServices->BuildingLastHitTick(house), 0u) << "never hit";
    plat::SetTestClock(9000);
    // A hit at clock 9000 records 9000, where a building never hit reads 0.
    house->Hit(nullptr, 10, 4, 0);
    EXPECT_EQ(MapViewServices->BuildingLastHitTick(house), 9000u);
}

// A defeated player's construction site taken over by a unit beside it changes owner as one: counted
// under construction, listed once and counted built only when finished; cancelled, it gives back
// nothing (never paid by its new owner) and stays in no list.
TEST_F(BuildingTest, TakenOverSiteKeepsItsConstructionState)
{
    // Player 1 is defeated, so its site can be claimed by a unit of player 0.
    Players[1].kind = PLAYER_DEFEATED;
    Players[0].wood = Players[0].gold = Players[0].stone = 1000;
    for (bool cancel : {false, true})
    {
        SCOPED_TRACE(cancel);
        CBuilding* site = Players[1].CreateBuilding(2, 0, 0, 0);
        // The two passes use x 6 and x 16, further apart than the 5-wide barracks, so the sites
        // never overlap.
        site->x = cancel ? 16 : 6;
        site->y = 6;
        site->PlaceOnMap();
        buildings.push_back(site);
        const int cast = site->GetBuildingCast();
        const int built = Players[0].buildingsByType[cast], listed = Players[0].buildingCount;
        ASSERT_EQ(Players[1].underConstructionByType[cast], 1);
        // A player 0 probe standing just left of the site claims it.
        Probe(0, site->x - 1, 6)->ClaimAbandoned();
        ASSERT_EQ(site->owner, 0);
        EXPECT_FALSE(Players[0].HasBuilding(site));
        EXPECT_EQ(Players[0].underConstructionByType[cast], 1);
        EXPECT_EQ(Players[0].buildingsByType[cast], built);
        EXPECT_EQ(Players[1].underConstructionByType[cast], 0);
        if (!cancel)
        {
            site->AddBuildProgress(0.0f, true);
            EXPECT_EQ(Players[0].buildingCount, listed + 1);
            EXPECT_TRUE(Players[0].HasBuilding(site));
            EXPECT_EQ(Players[0].buildingsByType[cast], built + 1);
            EXPECT_EQ(Players[0].underConstructionByType[cast], 0);
            continue;
        }
        const int wood = Players[0].wood, stone = Players[0].stone, gold = Players[0].gold;
        // Cancel value -2 on the taken site refunds nothing to player 0.
        site->ExecutePanelCommand(nullptr, -1, -2, 0, false);
        buildings.pop_back(); // the ruin owns it
        EXPECT_EQ(Players[0].wood, wood);
        EXPECT_EQ(Players[0].stone, stone);
        EXPECT_EQ(Players[0].gold, gold);
        EXPECT_EQ(Players[0].buildingCount, listed);
        EXPECT_FALSE(Players[0].HasBuilding(site));
        EXPECT_EQ(Players[0].underConstructionByType[cast], 0);
    }
}

// Cancelling a construction site on a full particle pool: the panel command finishes on a live
// building (ASan), which is deleted at the next removal point.
TEST_F(BuildingTest, CancelOnAFullPoolKeepsTheSiteForItsCaller)
{
    // The site is not added to the fixture's list; the pool's released list deletes it.
    CBuilding* site = Players[0].CreateBuilding(2, 0, 0, 0);
    site->x = site->y = 6;
    site->PlaceOnMap();
    // Allocates until Alloc fails, so the pool is full.
    while (Particles.Alloc(0) >= 0)
    {
    }
    const int wood = Players[0].wood;
    // Cancel still succeeds and refunds. The site goes onto the released list as its one entry,
    // and DeleteReleased then frees it.
    EXPECT_TRUE(site->ExecutePanelCommand(nullptr, -1, -2, 0, false));
    EXPECT_GT(Players[0].wood, wood);
    EXPECT_EQ(Particles.ReleasedCount(), 1);
    Particles.DeleteReleased();
    EXPECT_EQ(Particles.ReleasedCount(), 0);
}

// Shift queues five tower archers: only those the tower has room for are queued and paid, and all
// of them arrive; a full tower takes no order and no money.
TEST_F(BuildingTest, TowerArchersQueuedOnlyWhileThereIsRoom)
{
    // One of five archer places is taken, so the tower has room for four.
    CBuilding* tower = Make(6, 0, 10, 10);
    Housing();
    ASSERT_EQ(tower->GetArcherCount(), 1);
    Players[0].wood = Players[0].gold = Players[0].stone = 10000;
    const TTechTreeItem* row = Row(3);
    // Shift asks for five, but only four are queued and paid, at four times the row's wood and
    // gold.
    EXPECT_TRUE(tower->ExecutePanelCommand(Row(3), -1, -1, 0, true));
    EXPECT_EQ(tower->queueCount, 4);
    EXPECT_EQ(Players[0].wood, 10000 - 4 * static_cast<int>(row->wood));
    EXPECT_EQ(Players[0].gold, 10000 - 4 * static_cast<int>(row->gold));
    // Up to 20 updates of 1000 deliver all four. The full tower then takes no order and no money.
    for (int i = 0; i < 20 && tower->queueCount > 0; i++)
        tower->UpdateProduction(1000);
    EXPECT_EQ(tower->queueCount, 0);
    EXPECT_EQ(tower->GetArcherCount(), 5);
    const int wood = Players[0].wood, gold = Players[0].gold;
    tower->ExecutePanelCommand(Row(3), -1, -1, 0, true);
    EXPECT_EQ(tower->queueCount, 0);
    EXPECT_EQ(Players[0].wood, wood);
    EXPECT_EQ(Players[0].gold, gold);
}

// A destroyed tower of the local player leaves its first archer's sight for a while (a unit-sight
// record of the archer's range), other buildings the footprint's.
TEST_F(BuildingTest, DestroyedTowerLeavesItsArchersSight)
{
    // Fog of war is on for the sight records and switched back off at the end.
    Config.FogOfWar = 1;
    for (int cast : {6, 2})
    {
        SCOPED_TRACE(cast);
        Particles.Reset();
        CBuilding* b = Make(cast, 0, 10, 10);
        CUnit* archer = nullptr;
        // Only a building that reports a tower unit yields that archer's sight range; the barracks
        // gives -1.
        const int range = b->GetTowerUnits(&archer, 1) > 0 ? archer->GetSightRange() : -1;
        b->Destroy();
        buildings.pop_back(); // the ruin owns it
        int unitSight = -1, buildingSight = 0;
        // Counts active particles: the tower leaves one unit-sight record sized by the range and
        // no building sight, and the barracks leaves one building-sight record.
        for (int n = 0; n < Particles.activeCount; n++)
        {
            const TParticle& p = Particles[static_cast<int>(Particles.activeList[n])];
            if (p.type == PT_UNIT_SIGHT) unitSight = static_cast<int>(p.size);
            if (p.type == PT_BUILDING_SIGHT) buildingSight++;
        }
        EXPECT_EQ(unitSight, cast == 6 ? range : -1);
        EXPECT_EQ(buildingSight, cast == 6 ? 0 : 1);
    }
    Config.FogOfWar = 0;
}

// Attackers aim at a docks site above the water, at a finished building at its model's height.
TEST_F(BuildingTest, DocksSiteIsAimedAtAboveTheWater)
{
    // For unplaced new buildings at starting progress, the docks aim point is 25 up and the
    // barracks' is at 0.
    for (int cast : {13, 2})
    {
        CBuilding* b = Players[0].CreateBuilding(cast, 0, 0, 0);
        buildings.push_back(b);
        float at[3];
        b->GetTargetPosition(at);
        EXPECT_FLOAT_EQ(at[1], cast == 13 ? 25.0f : 0.0f) << cast;
    }
}
