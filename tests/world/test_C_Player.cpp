/*
 * Exercises CPlayer's unit and building lists and their per-type, per-category and game counters,
 * along with its availability rules, population capacity, resource spending, idle selection,
 * defeat, network records, starvation, and its two-pass action scheduler with its time budget. The
 * fixture mounts a temporary folder holding a small locale file, sets the test clock to 1000 and
 * the map to 8 by 8, and makes player 0 local, player 1 computer and the rest disabled; teardown
 * frees the players and restores those globals. CActingUnit and AddActing put counting units
 * straight into a list so tests can drive the scheduler. SaveAll and LoadAll write and read the
 * reference table and then the player sections in the same order. WriteWithBody, Word and PutWord
 * let a test patch a save's body and rebuild its header and CRC.
 */
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/GlobalFunc.h"
#include "net/C_NetMessage.h"
#include "platform/P_System.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "net/C_Multiplayer.h"
#include "tests/support/NetPeer.h"
#include "ui/C_Selection.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace test_C_Player
{
// Counts its performed actions; each takes the clock forward by tick ms and, when repeating, is
// given again as a continuation.
class CActingUnit : public CUnit
{
  public:
    // Built with position -1,-1 for the given owner and marked placed.
    explicit CActingUnit(int owner) : CUnit(-1, -1, owner) { placed = 1; }
    // Each advance of the test clock by tick uses up part of the player's scheduling budget; with
    // repeat set, a new pending command for pass 1 is set, so the second pass finds the unit again
    // on a later call.
    void onPerformAction() override
    {
        performed++;
        if (tick) plat::SetTestClock(plat::GetTickCount() + tick);
        // The eighth argument is the pass, as in Pend.
        if (repeat) SetCommand(nullptr, nullptr, nullptr, 0, 0, 0, 0, 1, 0);
    }
    // A pending command for the given pass.
    void Pend(int pass)
    {
        SetCommand(nullptr, nullptr, nullptr, 0, 0, 0, 0, pass, 0);
    }
    // Times the scheduler called onPerformAction.
    int performed = 0;
    // Milliseconds added to the test clock per action; 0 leaves the clock alone.
    uint32_t tick = 0;
    bool repeat = false;
};

// Appends to unitList directly, so no per-type, category or game counter changes. The caller must
// keep unitCount below the list's size, since nothing here checks it.
CActingUnit* AddActing(CPlayer& p)
{
    CActingUnit* unit = new CActingUnit(p.index);
    // listIndex must equal the slot, because removal and the scheduler cursors work by index.
    unit->listIndex = p.unitCount;
    p.unitList[p.unitCount++] = unit;
    return unit;
}

class PlayerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = MakeTempFolder("player");
        ASSERT_FALSE(dir.empty());
        dir += "/";
        // Only the keys the tests log are defined; the expected message texts below are these
        // strings.
        WriteText(dir + "Locale/English/test.txt",
                  "MSG_WOODNEEDED, \"wood\"\r\nMSG_STONENEEDED, \"stone\"\r\nMSG_GOLDNEEDED, \"gold\"\r\n"
                  "MSG_PLAYERDEFEATED, \"%s lost %d\"\r\nMSG_PEOPLESTARVING, \"starving\"\r\n"
                  "MSG_NOIDLESLAVE, \"no worker\"\r\nMSG_NOIDLEUNIT, \"no unit\"\r\n");
        MountDataFile(dir.c_str(), 0);
        TheLocalizer.Init(64);
        // The file is named with backslashes and relative to the mounted folder.
        ASSERT_TRUE(TheLocalizer.LoadFile("Locale\\English\\test.txt"));
        MessageLog.Init();
        // Ticks the tests expect, such as lastHitTick and lastStarvingTick of 1000, come from this
        // start value.
        plat::SetTestClock(1000);
        // The save test expects loadedWidth and loadedHeight of 8 from this size.
        TheMap.width = TheMap.height = 8;
        LocalPlayerIndex = 0;
        // Only player 0 is local, so only its messages reach the log; player 1 is the computer
        // player that DefeatingAComputerPlayer uses.
        for (int i = 0; i < PlayerCount; i++)
            Players[i].Init(i, i, i == 0 ? PLAYER_LOCAL : (i == 1 ? PLAYER_COMPUTER : PLAYER_DISABLED),
                            nullptr);
    }
    void TearDown() override
    {
        for (CPlayer& p : Players)
            p.Free();
        Selection.Clear();
        plat::ClearTestClock();
        MessageLog.Free();
        TheLocalizer.Clear();
        // Unmounted before the folder is deleted; the map size goes back to 0 afterwards.
        MountDataFile("", 0);
        std::filesystem::remove_all(dir);
        TheMap.width = TheMap.height = 0;
    }
    std::string LastMessage() const
    {
        // An empty string when the log holds no entry, so comparisons never read past the log.
        return MessageLog.count ? MessageLog.entries[MessageLog.count - 1].text : "";
    }

    std::string dir;
};

// Rewrites a save file with a changed body (header and CRC made anew).
void WriteWithBody(const std::string& path, const std::vector<unsigned char>& body)
{
    // A fixed 20-byte header followed by four CRC bytes, so the body starts at offset 24, as
    // DamagedSectionsAreRefused assumes.
    std::vector<unsigned char> f = {'V', 'O', 'R', 'N', 'K', 'S', 'A',  'V',  'E',  'G',
                                    'A', 'M', 'E', ' ', ' ', ' ', 0x00, 0x01, 0x00, 0x01};
    // CRC-32 of the body alone, from zlib's initial value, stored least significant byte first.
    uLong crc = crc32(crc32(0L, Z_NULL, 0), body.data(), static_cast<uInt>(body.size()));
    for (int i = 0; i < 4; i++)
        f.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    f.insert(f.end(), body.begin(), body.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
}

uint32_t Word(const std::vector<unsigned char>& b, size_t at)
{
    // Little-endian read. The top byte is cast to uint32_t before shifting by 24 so that a byte of
    // 0x80 or more does not shift into an int's sign bit; for example, bytes 00 F0 FF FF give
    // 0xFFFFF000.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void PutWord(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    // Inverse of Word: writes v least significant byte first over four existing bytes.
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
} // namespace test_C_Player
using namespace test_C_Player;

TEST_F(PlayerTest, CountersPerCast)
{
    enum
    {
        W,
        M,
        R,
        C,
        K,
        P,
        S,
        NONE
    };
    struct Case
    {
        int cast, category;
        bool lowersOnRemove;
    };
    // Each cast names the one category it raises. Casts 30, 31 and 33 raise melee and keep it
    // raised after removal.
    const Case cases[] = {{1, W, true},  {2, M, true},  {3, R, true},   {4, K, true},   {5, P, true},
                          {6, C, true},  {7, S, true},  {9, R, true},   {10, M, true},  {11, S, true},
                          {12, M, true}, {13, C, true}, {30, M, false}, {31, M, false}, {33, M, false}};
    CPlayer& p = Players[0];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cast);
        int before[CATEGORY_COUNT];
        // A snapshot is taken so that each case is checked as a difference, whatever earlier cases
        // left behind.
        std::memcpy(before, p.categoryCount, sizeof(before));
        const int created = p.gameCounters[COUNTER_UNITS_CREATED], lost = p.gameCounters[COUNTER_UNITS_LOST];
        CUnit* unit = p.AddUnit(c.cast, 2, 3);
        ASSERT_NE(unit, nullptr);
        for (int k = 0; k < CATEGORY_COUNT; k++)
            EXPECT_EQ(p.categoryCount[k], before[k] + (k == c.category ? 1 : 0)) << "category " << k;
        EXPECT_EQ(p.unitsByType[c.cast], 1);
        EXPECT_EQ(p.gameCounters[COUNTER_UNITS_CREATED], created + 1);
        // RemoveUnit returns the new unit count, which is 0 because the list held only this unit.
        EXPECT_EQ(p.RemoveUnit(unit), 0);
        for (int k = 0; k < CATEGORY_COUNT; k++)
            EXPECT_EQ(p.categoryCount[k], before[k] + (k == c.category && !c.lowersOnRemove ? 1 : 0));
        EXPECT_EQ(p.unitsByType[c.cast], 0);
        EXPECT_EQ(p.gameCounters[COUNTER_UNITS_LOST], lost + 1);
        // RemoveUnit does not free the unit, so the test deletes it.
        delete unit;
    }
    // The twelve lowering casts return to their starting counts, so melee ends at 3, one for each
    // of 30, 31 and 33.
    EXPECT_EQ(p.categoryCount[CATEGORY_MELEE], 3); // the heroes and the king stay counted
}

// The cast kinds come from the class constants; Init takes the draws that making and dropping a
// unit of every cast takes.
TEST_F(PlayerTest, CastKindsMatchTheClassesAndTheirCreationDraws)
{
    // Player 2 is disabled. reportUnknownTypes is turned off while every cast number is probed and
    // turned back on afterwards.
    CPlayer& p = Players[2];
    p.reportUnknownTypes = 0;
    for (int cast = 0; cast < UnitCastCount; cast++)
    {
        std::unique_ptr<CUnit> probe(p.CreateUnit(cast));
        // A cast for which CreateUnit gives null must have militaryType 0.
        EXPECT_EQ(p.militaryType[cast], probe && probe->IsMilitary() ? 1 : 0) << cast;
    }
    for (int cast = 0; cast < BuildingCastCount; cast++)
    {
        std::unique_ptr<CBuilding> probe(p.CreateBuilding(cast, 0, 0, 0));
        EXPECT_EQ(p.productionType[cast], probe && probe->IsProductionBuilding() ? 1 : 0) << cast;
    }
    p.reportUnknownTypes = 1;

    // The random state is recorded after one creation and deletion of every unit and building cast
    // from a fixed seed. Init from the same seed must end at the same state, so it makes exactly
    // the draws that creating those objects makes.
    SeedRandom(12345);
    p.reportUnknownTypes = 0;
    for (int cast = 0; cast < UnitCastCount; cast++)
        delete p.CreateUnit(cast);
    for (int cast = 0; cast < BuildingCastCount; cast++)
        delete p.CreateBuilding(cast, 0, 0, 0);
    p.reportUnknownTypes = 1;
    const uint32_t probed = GetRandomState();
    SeedRandom(12345);
    p.Init(2, 2, PLAYER_DISABLED, nullptr);
    EXPECT_EQ(GetRandomState(), probed);
}

TEST_F(PlayerTest, ListLimitsAndSwapRemoval)
{
    CPlayer& p = Players[0];
    std::vector<CUnit*> units;
    // Fills the list to MaxPlayerUnits; the next add returns null and the count stays at 256.
    for (int i = 0; i < MaxPlayerUnits; i++)
        units.push_back(p.AddUnit(2, -1, -1));
    EXPECT_EQ(p.AddUnit(2, -1, -1), nullptr);
    EXPECT_EQ(p.unitCount, 256);

    // A conversion into a full list is refused and the list stays whole.
    CUnit* stranger = Players[2].AddUnit(3, -1, -1);
    // The stranger is still in player 2's list here; the refusal changes neither list nor
    // unitsConverted.
    EXPECT_FALSE(p.AddConvertedUnit(stranger));
    EXPECT_EQ(p.unitCount, 256);
    EXPECT_EQ(p.unitsConverted, 0);

    // Swap removal: the last unit takes the slot and its index.
    EXPECT_EQ(p.RemoveUnit(units[10]), 255);
    EXPECT_EQ(p.unitList[10], units[255]);
    EXPECT_EQ(units[255]->listIndex, 10);
    // units[10] is no longer at slot 10, so removing it again changes no count.
    EXPECT_EQ(p.RemoveUnit(units[10]), 255); // not listed any more: nothing changes
    EXPECT_EQ(p.unitsByType[2], 255);
    delete units[10];

    // The stranger is taken out of player 2 first; 0 is player 2's new count.
    ASSERT_EQ(Players[2].RemoveUnit(stranger), 0);
    EXPECT_TRUE(p.AddConvertedUnit(stranger));
    // A converted unit is appended at the end, at index 255 after the earlier removal.
    EXPECT_EQ(stranger->listIndex, 255);
    EXPECT_EQ(p.unitsByType[3], 1);
    EXPECT_EQ(p.categoryCount[CATEGORY_RANGED], 0); // conversions count no category
    EXPECT_EQ(p.unitsConverted, 1);
}

TEST_F(PlayerTest, SchedulerCursors)
{
    CPlayer& p = Players[0];
    CActingUnit* u[4];
    for (CActingUnit*& unit : u)
        unit = AddActing(p);
    CActingUnit* dead = AddActing(p);
    // Energy 0 makes the unit dead. Its pending pass-0 command is never performed.
    dead->energy = 0.0f;
    dead->Pend(0);
    // u[1] is pending on pass 0. u[2] is pending on pass 1 and sets pass 1 again each time it
    // acts.
    u[1]->Pend(0);
    u[2]->Pend(1);
    u[2]->repeat = true;

    // Pass 0 stops after the unit that performed.
    EXPECT_TRUE(p.ScheduleUnitActions());
    EXPECT_EQ(u[1]->performed, 1);
    EXPECT_EQ(p.firstPassCursor, 2);
    // The rest of pass 0, then pass 1 up to the one repeated action.
    EXPECT_FALSE(p.ScheduleUnitActions());
    EXPECT_EQ(u[2]->performed, 1);
    EXPECT_EQ(p.firstPassCursor, 0);
    EXPECT_EQ(p.secondPassCursor, 3);
    // Pass 1 continues after it and resets at the end of the list; the dead unit is never asked.
    EXPECT_FALSE(p.ScheduleUnitActions());
    EXPECT_EQ(u[2]->performed, 1);
    EXPECT_EQ(p.secondPassCursor, 0);
    EXPECT_FALSE(p.ScheduleUnitActions());
    EXPECT_EQ(u[2]->performed, 2);
    EXPECT_EQ(p.secondPassCursor, 3);
    EXPECT_EQ(dead->performed, 0);
    EXPECT_EQ(u[1]->performed, 1);
}

TEST_F(PlayerTest, RemovalWithTheSchedulerCursorPastTheList)
{
    // The map's release takes units out by hand and leaves the scheduler's cursor past the list.
    CPlayer& p = Players[0];
    CUnit* u[3];
    for (CUnit*& unit : u)
        unit = p.AddUnit(2, -1, -1);
    // Cursor 7 lies beyond a list of three.
    p.firstPassCursor = 7;
    // Removing slot 0 moves u[2] into it. The cursor is pulled back to the new count of 2, so it
    // never points past the list.
    EXPECT_EQ(p.RemoveUnit(u[0]), 2);
    EXPECT_EQ(p.firstPassCursor, 2);
    for (int i = 0; i < p.unitCount; i++)
    {
        ASSERT_NE(p.unitList[i], nullptr);
        EXPECT_EQ(p.unitList[i]->listIndex, i);
    }
    EXPECT_EQ(p.unitList[0], u[2]);
    EXPECT_EQ(p.unitList[1], u[1]);
    delete u[0];
}

TEST_F(PlayerTest, SchedulerBudget)
{
    // Player 3 has a fresh order on each of four units; each takes 1 ms, so the 3 ms budget allows
    // three, and the other players are done at once.
    plat::SetTestClock(5000);
    std::vector<CActingUnit*> acting;
    for (int i = 0; i < 4; i++)
    {
        acting.push_back(AddActing(Players[3]));
        acting.back()->tick = 1;
        acting.back()->Pend(0);
    }
    CActingUnit* other = AddActing(Players[5]);
    other->Pend(0);
    // Every player is scheduled, not just player 3.
    ScheduleAllUnitActions();
    int performed = 0;
    for (CActingUnit* unit : acting)
        performed += unit->performed;
    EXPECT_EQ(performed, 3);
    // The cursor stops after the third unit, so the fourth is not reached in this call.
    EXPECT_EQ(Players[3].firstPassCursor, 3);
    EXPECT_EQ(other->performed, 1);
}

TEST_F(PlayerTest, UnitAvailability)
{
    CPlayer& p = Players[0];
    // All casts are allowed by the map, so only buildings and technologies decide.
    std::memset(p.unitAllowed, 1, sizeof(p.unitAllowed));
    auto build = [&](std::initializer_list<int> casts)
    {
        // Each case starts from no buildings and no research, so earlier cases leave nothing
        // behind.
        std::memset(p.buildingsByType, 0, sizeof(p.buildingsByType));
        for (int c : casts)
            p.buildingsByType[c] = 1;
    };
    auto research = [&](std::initializer_list<int> ids)
    {
        for (CTechnology& t : p.technologies)
            t.progress = 0.0f;
        for (int id : ids)
            p.technologies[id].progress = 100.0f;
    };
    struct Case
    {
        int cast;
        std::initializer_list<int> buildings, technologies;
        bool available;
    };
    // For example, cast 4 needs buildings 4 and 1, and 4 alone fails. Cast 10 needs buildings 4
    // and 2 plus all of technologies 13, 16 and 19. Casts 0, -1 and 36 are out of range.
    const Case cases[] = {{1, {11}, {}, true},
                          {1, {2}, {}, false},
                          {2, {2}, {}, true},
                          {3, {2}, {}, true},
                          {3, {11}, {}, false},
                          {4, {4, 1}, {}, true},
                          {4, {4}, {}, false},
                          {5, {8}, {}, true},
                          {6, {2}, {30}, true},
                          {6, {2}, {}, false},
                          {9, {2}, {31}, true},
                          {9, {}, {31}, false},
                          {10, {4, 2}, {13, 16, 19}, true},
                          {10, {4, 2}, {13, 16}, false},
                          {12, {3, 1}, {54, 55}, true},
                          {12, {3, 1}, {54}, false},
                          {13, {4, 2}, {30, 28, 16, 19}, true},
                          {13, {4, 2}, {30, 28, 16}, false},
                          // Never, whatever is built and researched.
                          {7, {1, 2, 3, 4, 8, 11, 13}, {}, false},
                          {8, {1, 2, 4, 11}, {}, false},
                          {11, {13}, {}, false},
                          {30, {11}, {}, false},
                          {33, {11}, {}, false},
                          {34, {11}, {}, false},
                          {20, {15}, {}, false},
                          {0, {11}, {}, false},
                          {-1, {11}, {}, false},
                          {36, {11}, {}, false}};
    for (const Case& c : cases)
    {
        build(c.buildings);
        research(c.technologies);
        EXPECT_EQ(p.IsUnitAvailable(c.cast), c.available) << "cast " << c.cast;
    }
    // Not allowed by the map: never.
    build({11});
    // Even with building 11 in place, the map's ban wins.
    p.unitAllowed[1] = 0;
    EXPECT_FALSE(p.IsUnitAvailable(1));
}

TEST_F(PlayerTest, BuildingAvailability)
{
    CPlayer& p = Players[0];
    // All buildings are allowed by the map, and each case sets only building 11 (keep), building 4
    // (blacksmith) and at most one technology.
    std::memset(p.buildingAllowed, 1, sizeof(p.buildingAllowed));
    struct Case
    {
        int cast;
        bool keep, blacksmith;
        int technology;
        bool available;
    };
    // For example, cast 3 needs the blacksmith together with technology 10, while cast 1 is
    // available with technology 53 but not with technology 9, even with both buildings.
    const Case cases[] = {
        {1, false, false, 53, true},  {8, false, false, 53, true}, {12, false, false, 53, true},
        {1, true, true, 9, false},    {2, false, false, 9, true},  {4, false, false, 9, true},
        {2, true, true, 10, false},   {3, false, true, 10, true},  {3, false, false, 10, false},
        {3, false, true, 9, false},   {5, true, false, -1, true},  {7, true, false, -1, true},
        {5, false, true, 10, false},  {6, false, false, 10, true}, {9, false, false, 10, true},
        {11, false, false, 10, true}, {11, true, true, 53, false}, {13, true, true, 10, false},
        {15, true, true, 53, false},  {10, true, true, 10, false}, {18, true, true, 10, false},
        {0, true, true, 10, false},   {19, true, true, 10, false}, {-1, true, true, 10, false}};
    for (const Case& c : cases)
    {
        std::memset(p.buildingsByType, 0, sizeof(p.buildingsByType));
        p.buildingsByType[11] = c.keep;
        p.buildingsByType[4] = c.blacksmith;
        for (CTechnology& t : p.technologies)
            t.progress = 0.0f;
        if (c.technology >= 0) p.technologies[c.technology].progress = 100.0f;
        EXPECT_EQ(p.IsBuildingAvailable(c.cast), c.available)
            << "cast " << c.cast << " tech " << c.technology;
    }
    p.technologies[10].progress = 99.99f; // only exactly 100 counts
    EXPECT_FALSE(p.IsBuildingAvailable(6));
}

TEST_F(PlayerTest, Population)
{
    CPlayer& p = Players[0];
    struct Case
    {
        int houses, keeps, limit, units, training;
        int capacity;
        bool full, hard;
    };
    // Houses add 5 and keeps 10, capped at populationLimit. So 2 houses and 1 keep give 20, 60
    // houses give 300 capped to 256, and 10 keeps give 100 capped to 12. Full means units plus
    // training reach the capacity: 4 + 1 = 5 is full at capacity 5, while 19 is not full at 20.
    // Hard means the sum reaches populationLimit itself: 99 + 1 = 100.
    const Case cases[] = {
        {0, 0, 256, 0, 0, 0, true, false},    {1, 0, 256, 4, 0, 5, false, false},
        {1, 0, 256, 4, 1, 5, true, false},    {2, 1, 256, 19, 0, 20, false, false},
        {3, 2, 256, 35, 0, 35, true, false},  {60, 0, 256, 100, 0, 256, false, false},
        {60, 0, 100, 99, 1, 100, true, true}, {60, 0, 100, 101, 0, 100, true, true}, // past the limit
        {0, 10, 12, 11, 0, 12, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.houses << " houses " << c.keeps << " keeps " << c.units << " units");
        p.buildingsByType[5] = c.houses;
        p.buildingsByType[11] = c.keeps;
        p.populationLimit = c.limit;
        p.unitCount = c.units; // counts only; the list is not read
        p.unitsInTraining = c.training;
        // Starts as the opposite of the expected value, to show that IsPopulationFull writes hard
        // every time.
        bool hard = !c.hard;
        EXPECT_EQ(p.GetPopulationCapacity(), c.capacity);
        EXPECT_EQ(p.IsPopulationFull(&hard), c.full);
        EXPECT_EQ(hard, c.hard);
    }
    // Restores a count that matches the empty list.
    p.unitCount = 0;
}

TEST_F(PlayerTest, SpendResourcesColumnsAndMessages)
{
    CPlayer& p = Players[0];
    p.wood = 1000;
    p.stone = 1000;
    p.gold = 1000;
    // With false, the call only checks; nothing is taken.
    EXPECT_TRUE(p.SpendResources(400, 600, 500, false));
    EXPECT_EQ(p.wood + p.stone + p.gold, 3000);
    // The arguments are taken from wood, stone and gold in that order: 1000 - 400, 1000 - 600 and
    // 1000 - 500.
    EXPECT_TRUE(p.SpendResources(400, 600, 500, true));
    EXPECT_EQ(p.wood, 600);
    EXPECT_EQ(p.stone, 400);
    EXPECT_EQ(p.gold, 500);
    // Wood is checked first and only the first shortfall is logged. The later calls move the
    // shortfall to stone and then to gold, and a failed call takes nothing.
    EXPECT_FALSE(p.SpendResources(601, 401, 501, true));
    EXPECT_EQ(LastMessage(), "wood");
    EXPECT_FALSE(p.SpendResources(0, 401, 501, true));
    EXPECT_EQ(LastMessage(), "stone");
    EXPECT_FALSE(p.SpendResources(0, 0, 501, true));
    EXPECT_EQ(LastMessage(), "gold");
    EXPECT_EQ(p.wood, 600);
    const int messages = MessageLog.count;
    EXPECT_FALSE(Players[1].SpendResources(5000, 0, 0, true)); // not the local player: silent
    EXPECT_EQ(MessageLog.count, messages);
}

TEST_F(PlayerTest, IdleSelection)
{
    CPlayer& p = Players[0];
    // w0, soldier, w1 and busy sit at slots 0 to 3. Only cast 1 counts as a worker, and command 5
    // makes a unit busy.
    CUnit* w0 = p.AddUnit(1, 2, 3);
    CUnit* soldier = p.AddUnit(2, 4, 4);
    CUnit* w1 = p.AddUnit(1, 5, 6);
    CUnit* busy = p.AddUnit(1, 7, 7);
    busy->command = 5;
    soldier->command = 3; // 3 counts as idle
    auto selected = [] { return Selection.FirstUnit(); };
    auto select = [](CUnit* unit)
    {
        Selection.Clear();
        Selection.AddUnit(unit, 0);
    };

    p.SelectNextIdleWorker();
    EXPECT_EQ(selected(), w0);
    // The view centres on the middle of the unit's cell: 2 + 0.5 and 3 + 0.5.
    EXPECT_EQ(TheMap.centreX, 2.5f);
    EXPECT_EQ(TheMap.centreY, 3.5f);
    p.SelectNextIdleWorker();
    EXPECT_EQ(selected(), w1);
    p.SelectNextIdleWorker(); // the last idle worker is selected: wrap to the first
    EXPECT_EQ(selected(), w0);
    select(soldier);
    // The search starts after the selected unit's slot even when that unit is not a worker, so
    // soldier at slot 1 leads to w1.
    p.SelectNextIdleWorker();
    EXPECT_EQ(selected(), w1);

    select(w0);
    // Any idle cast counts here, so the unit after w0 is the soldier.
    p.SelectNextIdleUnit();
    EXPECT_EQ(selected(), soldier);
    w1->placed = 0; // off the map
    p.SelectNextIdleUnit();
    EXPECT_EQ(selected(), w0); // w1 away, busy busy: wrap
    w1->placed = 1;

    w0->command = 5;
    w1->command = 5;
    // With no idle worker, a message is logged and the selection is left alone.
    p.SelectNextIdleWorker();
    EXPECT_EQ(LastMessage(), "no worker");
    EXPECT_EQ(selected(), w0); // unchanged
}

TEST_F(PlayerTest, BuildingCounters)
{
    CPlayer& p = Players[0];
    struct Case
    {
        int cast;
        bool counted; // walls and traps are not built or lost
    };
    // Casts 9 and 12 are not counted as built or lost, and cast 9 is never listed.
    for (const Case c : {Case{2, true}, Case{9, false}, Case{12, false}, Case{5, true}})
    {
        SCOPED_TRACE(c.cast);
        const int built = p.gameCounters[COUNTER_BUILDINGS_BUILT],
                  lost = p.gameCounters[COUNTER_BUILDINGS_LOST];
        CBuilding* b = p.AddBuilding(c.cast, -1, -1);
        // A building counts under construction only once this call is made.
        p.AddBuildingUnderConstruction(b);
        EXPECT_EQ(p.underConstructionByType[c.cast], 1);
        CBuilding* unfinished = p.AddBuilding(c.cast, -1, -1);
        p.AddBuildingUnderConstruction(unfinished);
        b->buildProgress = 100.0f;
        // Completion moves b from the under-construction count to buildingsByType, while the
        // unfinished one stays counted as under construction.
        p.OnBuildingCompleted(b);
        EXPECT_EQ(p.buildingsByType[c.cast], 1);
        EXPECT_EQ(p.underConstructionByType[c.cast], 1);
        EXPECT_EQ(p.HasBuilding(b), c.cast != 9) << "walls are not listed";
        EXPECT_EQ(p.gameCounters[COUNTER_BUILDINGS_BUILT], built + (c.counted ? 1 : 0));
        p.RemoveBuilding(unfinished);
        EXPECT_EQ(p.underConstructionByType[c.cast], 0);
        EXPECT_EQ(p.buildingsByType[c.cast], 1);
        p.RemoveBuilding(b);
        EXPECT_EQ(p.buildingsByType[c.cast], 0);
        EXPECT_FALSE(p.HasBuilding(b));
        // Both removals count as lost for counted casts, the finished building and the unfinished
        // one alike.
        EXPECT_EQ(p.gameCounters[COUNTER_BUILDINGS_LOST], lost + (c.counted ? 2 : 0));
        delete b;
        delete unfinished;
    }
    EXPECT_EQ(p.buildingCount, 0);
    EXPECT_EQ(p.GetProductionBuildingCount(), 0);
    p.buildingsByType[2] = 2;
    p.buildingsByType[5] = 7; // houses produce nothing
    p.buildingsByType[15] = 1;
    // Casts 2 (2 buildings) and 15 (1 building) are production buildings; cast 5 is not, so the
    // total is 3.
    EXPECT_EQ(p.GetProductionBuildingCount(), 3);
    p.unitsByType[1] = 4; // workers are no soldiers
    p.unitsByType[2] = 3;
    p.unitsByType[32] = 1;
    // Three of cast 2 and one of cast 32 make 4, since cast 1 is not military.
    EXPECT_EQ(p.GetMilitaryUnitCount(), 4);
}

TEST_F(PlayerTest, DefeatingAComputerPlayer)
{
    CPlayer& ai = Players[1];
    ai.name = "Orc";
    CUnit* soldier = ai.AddUnit(2, -1, -1);
    CUnit* worker = ai.AddUnit(1, -1, -1);
    CBuilding* house = ai.AddBuilding(5, -1, -1);
    CBuilding* barracks = ai.AddBuilding(2, -1, -1);
    CBuilding* castle = ai.AddBuilding(1, -1, -1);
    // Each building must go through construction and completion to enter buildingList.
    for (CBuilding* b : {house, barracks, castle})
    {
        ai.AddBuildingUnderConstruction(b);
        b->buildProgress = 100.0f;
        ai.OnBuildingCompleted(b);
    }
    ASSERT_EQ(ai.buildingCount, 3);
    EXPECT_FALSE(Players[0].IsFriendlyTo(1));
    // Defeat kills the soldier but not the worker. It keeps the house in the list, drops the other
    // two and makes the player allied both ways with the local player.
    ai.SetDefeated();
    EXPECT_EQ(ai.kind, PLAYER_DEFEATED);
    EXPECT_EQ(soldier->energy, 0.0f);
    EXPECT_EQ(worker->energy, 100.0f);
    EXPECT_EQ(ai.buildingCount, 1);
    EXPECT_EQ(ai.buildingList[0], house);
    EXPECT_EQ(ai.gameCounters[COUNTER_BUILDINGS_LOST], 0);
    EXPECT_EQ(ai.gameCounters[COUNTER_UNITS_LOST], -1);
    EXPECT_TRUE(Players[0].IsFriendlyTo(1));
    EXPECT_TRUE(ai.IsFriendlyTo(0));
    EXPECT_EQ(Players[0].ally[1], 1);
    EXPECT_EQ(LastMessage(), "Orc lost %d");
    // The destroyed ones went to their ruins.
    delete house;
}

TEST_F(PlayerTest, NetworkMessages)
{
    CPlayer& local = Players[0];
    Players[3].kind = PLAYER_MULTIPLAYER; // the sender's player
    CUnit* a = Players[3].AddUnit(2, -1, -1);
    CUnit* b = Players[0].AddUnit(3, -1, -1);
    ASSERT_NE(a, nullptr);
    b->placed = 1; // hits land on units on the map
    // Builds a kind-3 record whose payload is six little-endian words: ap, ai, tp, ti, 17 and 0.
    auto hit = [](int sender, int ap, int ai, int tp, int ti)
    {
        TNetMessage m = {};
        m.address = sender;
        m.kind = 3;
        const int words[] = {ap, ai, tp, ti, 17, 0};
        for (int i = 0; i < 6; i++)
            for (int k = 0; k < 4; k++)
                m.payload[i * 4 + k] = static_cast<uint8_t>(static_cast<uint32_t>(words[i]) >> (8 * k));
        return m;
    };
    // Each record is refused for one bad field: ai -1, ap 8, ai 1 (player 3 has only slot 0), ti 1
    // (player 0 has only slot 0), tp -1, or a sender of 8 or -1.
    const TNetMessage refused[] = {hit(3, 3, -1, 0, 0), hit(3, 8, 0, 0, 0),  hit(3, 3, 1, 0, 0),
                                   hit(3, 3, 0, 0, 1),  hit(3, 3, 0, -1, 0), hit(8, 3, 0, 0, 0),
                                   hit(-1, 3, 0, 0, 0)};
    for (const TNetMessage& m : refused)
        local.OnNetworkMessage(m);
    EXPECT_EQ(b->lastHitTick, 0u);
    b->energy = 0.0f; // dead target
    local.OnNetworkMessage(hit(3, 3, 0, 0, 0));
    EXPECT_EQ(b->lastHitTick, 0u);
    b->energy = 100.0f;
    local.OnNetworkMessage(hit(3, 3, 0, 0, 0));
    // lastHitTick takes the test clock's value of 1000 when a hit is applied.
    EXPECT_EQ(b->lastHitTick, 1000u); // applied (kind 0 does no damage)

    // The sent hit carries owners and list indices; it reaches a client of this host.
    {
        const int port = nettest::FreePort();
        Config.WinsockPort = port;
        ASSERT_TRUE(Multiplayer.InitAsHost());
        nettest::TRawPeer peer;
        ASSERT_TRUE(nettest::AcceptPeer(Multiplayer, peer, (uint16_t)port));
        // The first unit's owner (0) goes in word 0, the second's (3) in word 2, and the two
        // numbers in words 4 and 5.
        local.SendUnitHitMessage(b, a, 5, 6);
        TNetMessage got = {};
        ASSERT_TRUE(peer.Read(&got));
        EXPECT_EQ(got.address, 1); // a record leaving the host names its receiver
        EXPECT_EQ(got.kind, 3);
        EXPECT_EQ(got.payload[0], 0);
        EXPECT_EQ(got.payload[8], 3);
        EXPECT_EQ(got.payload[16], 5);
        EXPECT_EQ(got.payload[20], 6);
        peer.Close();
        Multiplayer.Shutdown();
    }

    // Texts: read only inside the record, kept to a bounded length, shown and emptied by kind 2.
    TNetMessage text = {};
    text.address = 2;
    text.kind = 1;
    std::memcpy(text.payload, "Hello", 6);
    local.OnNetworkMessage(text);
    text.address = 9;
    // Sender 9 is ignored, so slot 2 still holds only "Hello" before the next record.
    local.OnNetworkMessage(text);
    text.address = 2;
    std::memset(text.payload, 'x', sizeof(text.payload)); // no terminator
    local.OnNetworkMessage(text);
    // With no terminator, reading stops at the payload's end, which appends all of its bytes (64
    // characters here) after "Hello".
    EXPECT_EQ(std::string(local.networkText[2].c_str()), "Hello" + std::string(64, 'x'));
    for (int i = 0; i < 100; i++)
        local.OnNetworkMessage(text);
    // Appending stops growing the text at MaxNetworkText.
    EXPECT_EQ(local.networkText[2].Length(), MaxNetworkText);
    TNetMessage show = {};
    show.address = 2;
    show.kind = 2;
    local.OnNetworkMessage(show);
    // Kind 2 logs "Network message:" followed by the sender's text, then empties it.
    EXPECT_EQ(LastMessage().substr(0, 21), "Network message:Hello");
    EXPECT_EQ(local.networkText[2].Length(), 0);
}

TEST_F(PlayerTest, StarvingBeyondCapacity)
{
    CPlayer& p = Players[0];
    p.buildingsByType[5] = 1; // capacity 5
    std::vector<CUnit*> units;
    for (int i = 0; i < 7; i++)
        units.push_back(p.AddUnit(2, -1, -1));
    // Seven units against a capacity of 5 leave an excess of 2, so two units start starving. The
    // call sets lastStarvingTick to the clock and logs once.
    p.UpdateStarving(20);
    int starving = 0;
    for (CUnit* u : units)
        starving += u->starving > 0.0f;
    EXPECT_EQ(starving, 2);
    EXPECT_EQ(LastMessage(), "starving");
    EXPECT_EQ(p.lastStarvingTick, 1000u);
    const int messages = MessageLog.count;
    // 59999 ms after the last message is still inside the minute, so nothing is logged.
    plat::SetTestClock(1000 + 59999);
    p.UpdateStarving(20);
    EXPECT_EQ(MessageLog.count, messages); // at most one message a minute
    plat::SetTestClock(1000 + 60000 + 59999);
    p.UpdateStarving(20);
    EXPECT_EQ(MessageLog.count, messages + 1);
    // More room: only the first unit starves, the second recovers and nobody else starves.
    p.buildingsByType[5] = 0;
    p.buildingsByType[11] = 3; // room for 30, but the limit keeps the capacity at 6: excess 1
    p.populationLimit = 6;
    // One call with 20 lowers the second unit's value by 2.0, while the first unit, inside the
    // excess of 1, keeps starving.
    const float second = units[1]->starving;
    p.UpdateStarving(20);
    EXPECT_EQ(units[1]->starving, second - 2.0f);
    for (size_t i = 2; i < units.size(); i++)
        EXPECT_EQ(units[i]->starving, 0.0f) << i;
    // Room for all: everybody recovers fully, then the walk stops (tick 0).
    p.populationLimit = 256;
    int calls = 0;
    // The 1000-call limit keeps a walk that never clears lastStarvingTick from hanging the test.
    while (p.lastStarvingTick != 0 && calls < 1000)
    {
        p.UpdateStarving(20);
        calls++;
    }
    EXPECT_EQ(p.lastStarvingTick, 0u);
    for (CUnit* u : units)
        EXPECT_EQ(u->starving, 0.0f);
}

namespace test_C_Player
{
std::string SavePath(const std::string& dir)
{
    return dir + "player.save";
}

// Saves the reference table and the eight player sections.
void SaveAll(const std::string& path)
{
    // The table is rebuilt from every player's units, with buildings added by hand, and written
    // before any player section, in the order LoadAll reads.
    TheReferenceBase.Clear();
    for (CPlayer& p : Players)
        p.AddReferences();
    for (CPlayer& p : Players)
        for (int i = 0; i < p.buildingCount; i++)
            TheReferenceBase.AddBuildingReference(p.buildingList[i]);
    CSaveGame save;
    ASSERT_TRUE(save.OpenForSave(path.c_str()));
    TheReferenceBase.SaveGame(&save);
    for (CPlayer& p : Players)
        p.SaveGame(&save);
    save.Close();
    // Write errors show up in save.error only after Close.
    ASSERT_FALSE(save.error) << save.status;
}

// Loads as the load driver does; false with the stream's status on a refusal.
bool LoadAll(const std::string& path, std::string* status)
{
    // Every player is reset as local first, so the load does not depend on the fixture's player
    // kinds.
    for (int i = 0; i < PlayerCount; i++)
        Players[i].Init(i, i, PLAYER_LOCAL, nullptr);
    CSaveGame load;
    if (!load.OpenForLoad(path.c_str()))
    {
        *status = load.status;
        return false;
    }
    bool ok = TheReferenceBase.LoadGame(&load);
    // Stops at the first player that refuses.
    for (int i = 0; ok && i < PlayerCount; i++)
        ok = Players[i].LoadGame(&load);
    *status = load.status;
    // The status is copied before this check, so a file with bytes left over fails without
    // changing the status.
    ok = ok && load.position == load.size;
    load.Close();
    return ok;
}
} // namespace test_C_Player

TEST_F(PlayerTest, SaveRoundTripAcrossClockWrap)
{
    // The clock sits 4096 ms below the 32-bit wrap.
    plat::SetTestClock(0xFFFFF000u);
    CPlayer& p = Players[2];
    p.name = "Bertha";
    p.colourScheme = 5;
    p.wood = 11;
    p.gold = 22;
    p.stone = 33;
    p.lastStarvingTick = 0xFFFFF000u - 4096;
    p.unitsByType[7] = 9;
    p.gameCounters[COUNTER_ARROWS_SHOT] = 77;
    p.historyCount = 3;
    p.history[2] = {4, 5};
    p.firstPassCursor = 2;
    p.explored[3 * MapCornerSize + 8] = 200; // corner at the far edge of row 3
    // A sight count of 300 does not fit in a byte, so it is stored as 255.
    p.unitSight[4 * MapMaxSize + 7] = 300;   // saved as 255
    p.buildingSight[0] = 2;
    p.MarkViewWritten();
    p.unitAllowed[35] = 1;
    p.buildingAllowed[18] = 1;
    p.technologies[5].progress = 100.0f;
    p.AddUnit(2, 1, 1);
    p.AddUnit(5, 2, 2);
    CBuilding* keep = p.AddBuilding(11, -1, -1);
    keep->buildProgress = 100.0f;
    p.OnBuildingCompleted(keep);
    SaveAll(SavePath(dir));

    std::vector<unsigned char> file = ReadBytes(SavePath(dir));
    // The section follows the reference table and players 0 and 1: find it by its name.
    const std::string needle = std::string("\x07\0\0\0Bertha\0", 11);
    auto at = std::search(file.begin(), file.end(), needle.begin(), needle.end());
    ASSERT_NE(at, file.end());
    const size_t base = static_cast<size_t>(at - file.begin()) + 11;
    EXPECT_EQ(Word(file, base + 16), 0xFFFFF000u); // starving tick relative to the clock: -4096
    // The file stores wood, stone and gold in that order, at offsets 25, 29 and 33.
    EXPECT_EQ(Word(file, base + 25), 11u);         // wood, stone, gold in the file
    EXPECT_EQ(Word(file, base + 29), 33u);
    EXPECT_EQ(Word(file, base + 33), 22u);

    for (CPlayer& q : Players)
        q.Free();
    delete keep;
    // After the wrap, the saved offset of -4096 is subtracted from 0x800 in unsigned arithmetic,
    // and the signed difference from the clock is 4096 again.
    plat::SetTestClock(0x00000800u); // the clock wrapped
    std::string status;
    ASSERT_TRUE(LoadAll(SavePath(dir), &status)) << status;
    CPlayer& r = Players[2];
    EXPECT_STREQ(r.name.c_str(), "Bertha");
    EXPECT_EQ(r.loadedWidth, 8);
    EXPECT_EQ(r.loadedHeight, 8);
    EXPECT_EQ(r.colourScheme, 5);
    EXPECT_EQ(r.wood, 11);
    EXPECT_EQ(r.gold, 22);
    EXPECT_EQ(r.stone, 33);
    EXPECT_EQ(static_cast<int32_t>(plat::GetTickCount() - r.lastStarvingTick), 4096);
    EXPECT_EQ(r.unitsByType[7], 9);
    EXPECT_EQ(r.unitsByType[2], 1);
    EXPECT_EQ(r.gameCounters[COUNTER_ARROWS_SHOT], 77);
    EXPECT_EQ(r.historyCount, 3u);
    // historyCapacity comes back as 512, whatever historyCount is.
    EXPECT_EQ(r.historyCapacity, 512u);
    EXPECT_EQ(r.history[2].others, 5);
    EXPECT_EQ(r.firstPassCursor, 2);
    EXPECT_EQ(r.explored[3 * MapCornerSize + 8], 200);
    EXPECT_EQ(r.unitSight[4 * MapMaxSize + 7], 255);
    EXPECT_EQ(r.buildingSight[0], 2);
    EXPECT_EQ(r.unitAllowed[35], 1);
    EXPECT_EQ(r.buildingAllowed[18], 1);
    EXPECT_EQ(r.technologies[5].progress, 100.0f);
    ASSERT_EQ(r.unitCount, 2);
    EXPECT_EQ(r.unitList[1]->GetUnitCast(), 5);
    EXPECT_EQ(r.unitList[1]->listIndex, 1);
    ASSERT_EQ(r.buildingCount, 1);
    EXPECT_EQ(r.buildingList[0]->GetBuildingCast(), 11);
    // A player counts as its own ally; player 3 is not one.
    EXPECT_EQ(r.ally[2], 1);
    EXPECT_EQ(r.ally[3], 0);
    // The loaded building belongs to nobody's map here.
    delete r.buildingList[0];

    // A player without a recent starving message keeps none.
    EXPECT_EQ(Players[3].lastStarvingTick, 0u);
}

TEST_F(PlayerTest, DamagedSectionsAreRefused)
{
    Players[0].name = "A";
    SaveAll(SavePath(dir));
    std::vector<unsigned char> file = ReadBytes(SavePath(dir));
    // Drops the 20-byte header and the 4-byte CRC.
    std::vector<unsigned char> body(file.begin() + 24, file.end());
    ASSERT_EQ(Word(body, 0), 0u);         // empty reference table
    const size_t section = 4;             // player 0's section
    ASSERT_EQ(Word(body, section), 2u);   // name "A" and its terminator
    const size_t fixed = section + 4 + 2; // after the name
    // Offsets for player 0 with the one-letter name: fixed = 10, history count = 575, capacity =
    // 579, width = 579 + 4 + 4096 + 16 = 4695, and units = 4695 + 8 + 81 + 128 = 4912.
    const size_t historyCount = fixed + 565, historyCapacity = historyCount + 4;
    ASSERT_EQ(Word(body, historyCapacity), 512u);
    const size_t width = historyCapacity + 4 + 512 * 8 + 8 + 8;
    ASSERT_EQ(Word(body, width), 8u);
    const size_t units = width + 8 + 9 * 9 + 8 * 8 * 2;
    ASSERT_EQ(Word(body, units), 0u);

    std::string status;
    ASSERT_TRUE(LoadAll(SavePath(dir), &status)) << status;

    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Each case overwrites one word. Sums over some of these values overflowed, and the cursor
    // case is the word right after the 512 history entries.
    const Case cases[] = {{"history count over capacity", historyCount, 513},
                          {"capacity beyond the body", historyCapacity, 0x10000000},
                          {"width 257", width, 257},
                          {"width 0", width, 0},
                          {"height 257", width + 4, 257},
                          {"257 units", units, 257},
                          {"negative units", units, 0xFFFFFFFF},
                          {"kind 5", fixed + 8, 5},
                          {"index 8", fixed, 8},
                          {"index of another slot", fixed, 1},
                          {"name longer than the body", section, 0x7FFFFFFF},
                          {"empty name", section, 0},
                          {"cursor", fixed + 565 + 8 + 512 * 8, 0xFFFFFFFF},
                          {"unknown unit id", units, 1},
                          // Numbers play never makes: sums over them overflowed.
                          {"population limit -2^31", fixed + 21, 0x80000000},
                          {"wood 2^31-1", fixed + 25, 0x7FFFFFFF},
                          {"units in training -1", fixed + 65, 0xFFFFFFFF},
                          {"houses 2^31-1", fixed + 213 + 4 * 5, 0x7FFFFFFF},
                          {"keeps under construction -2^31", fixed + 289 + 4 * 11, 0x80000000}};
    for (const Case& c : cases)
    {
        std::vector<unsigned char> damaged = body;
        PutWord(damaged, c.at, c.value);
        // The header and CRC are rebuilt, so only the section's own checks can refuse the load.
        WriteWithBody(SavePath(dir), damaged);
        EXPECT_FALSE(LoadAll(SavePath(dir), &status)) << c.what;
        EXPECT_EQ(status, "Error reading file") << c.what;
    }
    // Cut inside the grids.
    WriteWithBody(SavePath(dir),
                  std::vector<unsigned char>(body.begin(), body.begin() + static_cast<long>(width) + 50));
    EXPECT_FALSE(LoadAll(SavePath(dir), &status));
    EXPECT_EQ(status, "Error reading file");
}

TEST_F(PlayerTest, AnIdListedTwiceRefusesTheLoad)
{
    struct Case
    {
        const char* what;
        int player;       // whose list gets the duplicate
        bool building;
    };
    const Case cases[] = {{"unit twice in one player", 0, false},
                          {"unit in two players", 1, false},
                          {"building twice in one player", 0, true},
                          {"building in two players", 1, true}};
    for (const Case& c : cases)
    {
        for (int i = 0; i < PlayerCount; i++)
            Players[i].Init(i, i, PLAYER_LOCAL, nullptr);
        // Each case starts from fresh players, with one unit and one building owned by player 0.
        CUnit* unit = Players[0].AddUnit(2, 1, 1);
        CBuilding* building = Players[0].AddBuilding(11, -1, -1);
        CPlayer& p = Players[c.player];
        if (c.building)
        {
            // The building goes into player 0's list by hand and into the chosen player's list
            // too; in case 0 both are the same list.
            Players[0].buildingList[Players[0].buildingCount++] = building;
            p.buildingList[p.buildingCount++] = building;
        }
        else
            p.unitList[p.unitCount++] = unit;
        SaveAll(SavePath(dir));
        // The lists are put back before the building is deleted, so no list keeps a pointer to it.
        if (c.building)
            Players[0].buildingCount = p.buildingCount = 0;
        else
            p.unitCount--;
        delete building;

        std::string status;
        EXPECT_FALSE(LoadAll(SavePath(dir), &status)) << c.what;
        EXPECT_EQ(status, "Error reading file") << c.what;
        // The refused load leaves the objects to the reference table alone.
        for (CPlayer& q : Players)
            q.unitCount = q.buildingCount = 0;
        TheReferenceBase.DeleteObjects();
    }
}
