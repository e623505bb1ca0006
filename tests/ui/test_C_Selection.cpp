// The selection: kinds, the store's invariants, hover records, clicks, orders, formation, groups and
// removal of selected objects.
#include "tests/units/UnitWorld.h"

#include "effects/C_VoiceBank.h"
#include "ui/C_GamePanel.h"
#include "units/C_Unit_Ship.h"

#include <random>
#include <string>
#include <vector>

namespace test_C_Selection
{
// A unit that records the orders it gets.
class CRecordingUnit : public CProbeUnit
{
  public:
    // Forwards owner and size to CProbeUnit and keeps the cast that GetUnitCast returns, so one
    // class stands in for every unit kind these tests use.
    CRecordingUnit(int owner, int unitCast, int unitSize = 1) : CProbeUnit(owner, unitSize), cast(unitCast) {}
    int GetUnitCast() override { return cast; }
    // Every cast except workers and priests counts as military here.
    bool IsMilitary() override { return cast != UNIT_WORKER && cast != UNIT_PRIEST; }
    bool IsCarryingGoods() override { return carrying; }
    // Only catapults and transport ships count as machines.
    bool IsMachine() override { return cast == UNIT_CATAPULT || cast == UNIT_TRANSPORTSHIP; }
    // Records each order instead of acting on it, so tests can read which unit got an order, where
    // it points and with which action.
    void SetOrder(CUnit* unit, CBuilding* b, CBuilding* r, int x, int y, int action) override
    {
        orders.push_back({unit, b, r, x, y, action});
    }
    struct Order
    {
        CUnit* unit;
        CBuilding* building;
        CBuilding* resource;
        int x, y, action;
    };
    int cast;
    // A test sets this to make the unit report carried goods, which turns a storage hover into a
    // return order.
    bool carrying = false;
    std::vector<Order> orders;
};

// Attaches a game panel to the global Selection and zeroes the per-sound play counters, so a test
// can check panel state and count how often each interface sound played.
class SelectionTest : public UnitWorld
{
  protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        // Selection is global and outlives each test, so it is emptied here and again in TearDown.
        Selection.Clear();
        Selection.panel = &panel;
        for (int& n : InterfaceSoundCount)
            n = 0;
    }
    void TearDown() override
    {
        Selection.Clear();
        Selection.panel = nullptr;
        // The hover records are reset too, so no unit or building pointer from one test stays in
        // them.
        Selection.left = Selection.right = {};
        panel.Shutdown();
        UnitWorld::TearDown();
    }
    // Creates a recording unit, appends it to its owner's unit list with listIndex matching its
    // slot, and puts it on the map at the given block.
    CRecordingUnit* Unit(int owner, int cast, int x, int y, int size = 1)
    {
        auto* unit = new CRecordingUnit(owner, cast, size);
        CPlayer& p = Players[owner];
        unit->listIndex = p.unitCount;
        p.unitList[p.unitCount++] = unit;
        unit->blockX = x;
        unit->blockY = y;
        unit->SetOnMap(true);
        return unit;
    }
    CGamePanel panel;
};

// Tally of the selected units, as the counts must be.
void ExpectCountsMatch(const CSelection& s)
{
    // 36 cast slots and 3 stances; stances run from 1 to 3 and are counted at index stance - 1.
    int casts[36] = {}, stances[3] = {};
    for (int i = 0; i < s.unitCount; i++)
    {
        casts[s.units[i]->GetUnitCast()]++;
        stances[s.units[i]->stance - 1]++;
    }
    for (int c = 0; c < 36; c++)
        ASSERT_EQ(s.castCounts[c], casts[c]) << c;
    for (int k = 0; k < 3; k++)
        ASSERT_EQ(s.stanceCounts[k], stances[k]) << k;
}
} // namespace test_C_Selection
using namespace test_C_Selection;

TEST_F(SelectionTest, KindsInOrder)
{
    struct Case
    {
        std::vector<int> casts;
        int owner;
        int kind;
    };
    // One demon gives SK_DEMON but two give SK_MILITARY. A catapult with a demolishman is siege,
    // while a catapult with a warrior is military. A worker mixed with a warrior is military, and
    // another owner's unit is foreign.
    const Case cases[] = {
        {{UNIT_WORKER, UNIT_WORKER}, 0, SK_WORKERS},
        {{UNIT_CATAPULT, UNIT_DEMOLISHMAN}, 0, SK_SIEGE},
        {{UNIT_CATAPULT, UNIT_WARRIOR}, 0, SK_MILITARY},
        {{UNIT_TRANSPORTSHIP}, 0, SK_TRANSPORTSHIPS},
        {{UNIT_WARGALLEY, UNIT_WARGALLEY}, 0, SK_WARGALLEYS},
        {{UNIT_PRIEST}, 0, SK_PRIESTS},
        {{UNIT_SETTLER}, 0, SK_SETTLERS},
        {{UNIT_KING}, 0, SK_KINGS},
        {{UNIT_DEMON}, 0, SK_DEMON},
        {{UNIT_DEMON, UNIT_DEMON}, 0, SK_MILITARY},
        {{UNIT_WORKER, UNIT_WARRIOR}, 0, SK_MILITARY},
        {{UNIT_WARRIOR}, 1, SK_FOREIGN},
    };
    // x advances across every case and wraps at Size, so each new unit goes on the next block of
    // row 1.
    int x = 0;
    for (const Case& c : cases)
    {
        Selection.Clear();
        for (int cast : c.casts)
            Selection.AddUnit(Unit(c.owner, cast, x++ % Size, 1), 0);
        EXPECT_EQ(Selection.GetSelectionKind(), c.kind) << c.casts[0] << " x" << c.casts.size();
    }
    Selection.Clear();
    EXPECT_EQ(Selection.GetSelectionKind(), SK_NONE);
    // Owner 0 gives the player's own building, while owner 1 and owner -1 both count as foreign.
    Selection.SelectBuilding(Building(0, 5, 20, 20));
    EXPECT_EQ(Selection.GetSelectionKind(), SK_OWNBUILDING);
    Selection.SelectBuilding(Building(1, 5, 22, 20));
    EXPECT_EQ(Selection.GetSelectionKind(), SK_FOREIGN);
    Selection.SelectBuilding(Building(-1, 10, 24, 20));
    EXPECT_EQ(Selection.GetSelectionKind(), SK_FOREIGN);
}

TEST_F(SelectionTest, RandomAddRemoveKeepsInvariants)
{
    // 40 units: the first 32 are player 0's and the rest player 1's, cycling through five casts
    // and the three stances.
    std::vector<CRecordingUnit*> pool;
    const int casts[] = {UNIT_WORKER, UNIT_WARRIOR, UNIT_ARCHER, UNIT_CATAPULT, UNIT_PRIEST};
    for (int i = 0; i < 40; i++)
    {
        CRecordingUnit* u = Unit(i < 32 ? 0 : 1, casts[i % 5], i % Size, 2 + i / Size);
        u->stance = 1 + i % 3;
        pool.push_back(u);
    }
    CBuilding* house = Building(0, 5, 20, 20);
    // A fixed seed makes the 2000 steps the same on every run.
    std::mt19937 random(7);
    // Mirrors, in order, what the selection must hold after each step.
    std::vector<CUnit*> model;
    for (int step = 0; step < 2000; step++)
    {
        CRecordingUnit* u = pool[random() % pool.size()];
        // 0 to 5 adds or toggles, 6 to 8 removes, and 9 selects the building, which drops all
        // units.
        const int op = static_cast<int>(random() % 10);
        Selection.waypointCount = 3;
        if (op < 6)
        {
            const int toggle = static_cast<int>(random() % 2);
            Selection.AddUnit(u, toggle);
            const bool had = std::find(model.begin(), model.end(), u) != model.end();
            // A toggling add of a selected unit removes it; a plain add of a selected unit changes
            // nothing.
            if (had && toggle)
                model.erase(std::find(model.begin(), model.end(), u));
            else if (!had && static_cast<int>(model.size()) < MaxSelectedUnits)
            {
                // A new unit is taken only below MaxSelectedUnits, and a unit of another owner
                // first clears the whole selection.
                if (!model.empty() && model[0]->owner != u->owner) model.clear();
                model.push_back(u);
            }
        }
        else if (op < 9)
        {
            Selection.RemoveUnit(u);
            auto it = std::find(model.begin(), model.end(), u);
            if (it != model.end()) model.erase(it);
        }
        else
        {
            Selection.SelectBuilding(house);
            model.clear();
            EXPECT_EQ(Selection.building, house);
        }
        // After every step the units must match the model slot by slot, no building may be
        // selected alongside units, all units share one owner, and the cached counts match a
        // recount.
        ASSERT_EQ(Selection.unitCount, static_cast<int>(model.size())) << step;
        for (size_t i = 0; i < model.size(); i++)
            ASSERT_EQ(Selection.units[i], model[i]) << step;
        if (Selection.unitCount > 0)
        {
            ASSERT_EQ(Selection.building, nullptr);
            for (int i = 1; i < Selection.unitCount; i++)
                ASSERT_EQ(Selection.units[i]->owner, Selection.units[0]->owner);
        }
        ExpectCountsMatch(Selection);
    }
}

TEST_F(SelectionTest, HoverRecordsByKindAndPending)
{
    CRecordingUnit* worker = Unit(0, UNIT_WORKER, 5, 5);
    CRecordingUnit* warrior = Unit(0, UNIT_WARRIOR, 6, 5);
    CRecordingUnit* priest = Unit(0, UNIT_PRIEST, 7, 5);
    CRecordingUnit* enemy = Unit(1, UNIT_WARRIOR, 8, 5);
    CRecordingUnit* ship = Unit(0, UNIT_TRANSPORTSHIP, 9, 5);
    CRecordingUnit* wounded = Unit(0, UNIT_WARRIOR, 10, 5);
    wounded->energy = 50;
    ship->energy = 40;
    CTestBuilding* storage = Building(0, 7, 20, 20);
    CTestBuilding* site = Building(0, 5, 22, 20);
    CTestBuilding* hostile = Building(1, 5, 24, 20);
    // storage is complete, site is a building site at 30 progress, and hostile belongs to player
    // 1.
    storage->buildProgress = 100.0f;
    storage->health = 100.0f;
    site->buildProgress = 30.0f;
    site->health = 30.0f;
    struct Storage : CTestBuilding
    {
        using CTestBuilding::CTestBuilding;
    };
    (void)hostile;

    // Fields: the selected unit; the own and foreign unit and building under the cursor; the
    // pending command; whether technology 54 is finished; the expected left and right actions and
    // cursors; and the expected right-hand unit.
    struct Case
    {
        const char* name;
        CUnit* selected;
        CUnit* own;
        CUnit* other;
        CBuilding* ownBuilding;
        CBuilding* otherBuilding;
        int pending;
        bool tech54;
        int leftAction, leftCursor, rightAction, rightCursor;
        CUnit* rightUnit;
    };
    // In this table a right action of -1 with cursor 3 means no right action; the checks below
    // turn it into the -2 and cursor 0 that the selection stores.
    const Case cases[] = {
        {"worker on complete damaged building", worker, nullptr, nullptr, storage, nullptr, 0, false, -1, 3, -1, 3,
         nullptr},
        {"worker on site", worker, nullptr, nullptr, site, nullptr, 0, false, -1, 3, 5, 7, nullptr},
        {"worker on damaged ship: garrison", worker, ship, nullptr, nullptr, nullptr, 0, false, -1, 3, 10, 12, ship},
        {"warrior on enemy", warrior, nullptr, enemy, nullptr, nullptr, 0, false, -1, 3, 1, 4, enemy},
        {"warrior on hostile building", warrior, nullptr, nullptr, nullptr, hostile, 0, false, -1, 3, 1, 4, nullptr},
        {"warrior on ship", warrior, ship, nullptr, nullptr, nullptr, 0, false, -1, 3, 10, 12, ship},
        {"priest heals", priest, wounded, nullptr, nullptr, nullptr, 0, false, -1, 3, 14, 14, wounded},
        {"priest on enemy without 54", priest, nullptr, enemy, nullptr, nullptr, 0, false, -1, 3, -2, 0, nullptr},
        {"priest on enemy with 54", priest, wounded, enemy, nullptr, nullptr, 0, true, -1, 3, 1, 4, enemy},
        {"priest on building without 54", priest, nullptr, nullptr, nullptr, hostile, 0, false, -1, 3, 1, 4, nullptr},
        {"foreign selection", enemy, nullptr, enemy, nullptr, nullptr, 0, false, -1, 3, -2, 0, nullptr},
        {"pending attack", warrior, wounded, enemy, nullptr, nullptr, 1, false, 1, 4, -2, 0, nullptr},
        {"pending patrol", warrior, nullptr, nullptr, nullptr, nullptr, 3, false, 3, 11, -2, 0, nullptr},
        {"pending place", worker, nullptr, nullptr, nullptr, nullptr, 6, false, 6, 7, -2, 0, nullptr},
        {"pending heal unmatched", warrior, wounded, nullptr, nullptr, nullptr, 14, false, -1, 3, -2, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        Selection.Clear();
        Selection.AddUnit(c.selected, 0);
        // Technology 54's progress is set in every case, so a case that finishes it does not carry
        // over to the next.
        Players[0].technologies[54].progress = c.tech54 ? 100.0f : 0.0f;
        // The hovered block is (3, 4) in every case, so the left record must always carry x 3.
        Selection.UpdateHoverAction(c.own, c.other, c.ownBuilding, c.otherBuilding, nullptr, c.pending, 3, 4);
        EXPECT_EQ(Selection.left.action, c.leftAction) << c.name;
        EXPECT_EQ(Selection.left.cursor, c.leftCursor) << c.name;
        EXPECT_EQ(Selection.right.action, c.rightAction == -1 ? -2 : c.rightAction) << c.name;
        EXPECT_EQ(Selection.right.cursor, c.rightCursor == 3 ? 0 : c.rightCursor) << c.name;
        EXPECT_EQ(Selection.right.unit, c.rightUnit) << c.name;
        EXPECT_EQ(Selection.left.x, 3) << c.name;
    }

    // Return goods only when a selected worker carries something.
    storage->health = 100.0f;
    // A fully built building that reports itself as storage, for the return-goods check.
    struct CStore : CTestBuilding
    {
        using CTestBuilding::CTestBuilding;
        bool IsStorage() override { return true; }
    } store(20, 24, 0, 7);
    store.buildProgress = store.health = 100.0f;
    Selection.Clear();
    Selection.AddUnit(worker, 0);
    // With nothing carried the right action is -2; once carrying is set, the same hover gives
    // action 9 and cursor 10.
    Selection.UpdateHoverAction(nullptr, nullptr, &store, nullptr, nullptr, 0, 20, 24);
    EXPECT_EQ(Selection.right.action, -2);
    worker->carrying = true;
    Selection.UpdateHoverAction(nullptr, nullptr, &store, nullptr, nullptr, 0, 20, 24);
    EXPECT_EQ(Selection.right.action, 9);
    EXPECT_EQ(Selection.right.cursor, 10);

    // A fogged block: the left record does nothing; no block at all: neither does anything.
    Config.FogOfWar = 1;
    // With fog on, block (30, 30) leaves the left record at action 0 and cursor 0, even with an
    // own worker under the cursor.
    Selection.UpdateHoverAction(worker, nullptr, nullptr, nullptr, nullptr, 0, 30, 30);
    EXPECT_EQ(Selection.left.action, 0);
    EXPECT_EQ(Selection.left.cursor, 0);
    Config.FogOfWar = 0;
    // -1, -1 is no block at all, so both records fall to action 0.
    Selection.UpdateHoverAction(worker, nullptr, nullptr, nullptr, nullptr, 0, -1, -1);
    EXPECT_EQ(Selection.left.action, 0);
    EXPECT_EQ(Selection.right.action, 0);
}

TEST_F(SelectionTest, RightClicksQueueWaypointsAndOrdersVisitThemInOrder)
{
    CRecordingUnit* a = Unit(0, UNIT_WARRIOR, 10, 10);
    CRecordingUnit* b = Unit(0, UNIT_WARRIOR, 11, 10);
    Selection.AddUnit(a, 0);
    Selection.AddUnit(b, 0);
    // 64 shift right-clicks keep only 63 waypoints, and queuing gives no unit an order.
    for (int i = 0; i < 64; i++)
    {
        Selection.UpdateHoverAction(nullptr, nullptr, nullptr, nullptr, nullptr, 0, i % Size, i / Size);
        Selection.OnRightClick(true);
    }
    EXPECT_EQ(Selection.waypointCount, 63);
    EXPECT_TRUE(a->orders.empty());

    // Empties the queue by hand before queuing A, B and C.
    Selection.waypointCount = 0;
    const int queued[3][2] = {{1, 1}, {2, 2}, {3, 3}}; // A, B, C
    for (const auto& p : queued)
    {
        Selection.UpdateHoverAction(nullptr, nullptr, nullptr, nullptr, nullptr, 0, p[0], p[1]);
        Selection.OnRightClick(true);
    }
    Selection.UpdateHoverAction(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 20, 21);
    const int particlesBefore = Particles.ParticleCount();
    // A plain right click gives each selected unit one order with action -2 to the clicked block.
    // It also copies the queue plus that block to the unit as four waypoints.
    Selection.OnRightClick(false);
    for (CRecordingUnit* u : {a, b})
    {
        ASSERT_EQ(u->orders.size(), 1u);
        EXPECT_EQ(u->orders[0].action, -2);
        EXPECT_EQ(u->orders[0].x, 20);
        ASSERT_EQ(u->waypointCount, 4);
        // Popped from the top: A, B, C, then the order point.
        const int expected[4][2] = {{1, 1}, {2, 2}, {3, 3}, {20, 21}};
        for (int k = 0; k < 4; k++)
        {
            // The unit keeps its waypoints as a stack whose top is at waypointCount - 1, so the
            // k-th point to visit is at index waypointCount - 1 - k.
            EXPECT_EQ(u->waypoints[u->waypointCount - 1 - k][0], expected[k][0]);
            EXPECT_EQ(u->waypoints[u->waypointCount - 1 - k][1], expected[k][1]);
        }
        EXPECT_EQ(u->moving, 1);
    }
    // Once handed over, the selection's queue is empty, and a marker particle has been spawned for
    // the order.
    EXPECT_EQ(Selection.waypointCount, 0);
    EXPECT_GT(Particles.ParticleCount(), particlesBefore) << "an order marker";

    // An armed command under the cursor is cancelled by a right click: no order.
    Selection.pendingCommand = 1;
    // Pending command 1 and panel command mode 2 are armed; a right click over an enemy cancels
    // both, and a keeps its single order.
    panel.commandMode = 2;
    CRecordingUnit* enemy = Unit(1, UNIT_WARRIOR, 25, 25);
    Selection.UpdateHoverAction(nullptr, enemy, nullptr, nullptr, nullptr, 1, 25, 25);
    Selection.OnRightClick(false);
    EXPECT_EQ(Selection.pendingCommand, 0);
    EXPECT_EQ(panel.commandMode, 0);
    EXPECT_EQ(a->orders.size(), 1u);

    // The target of its own group's order stops and gets none.
    Selection.UpdateHoverAction(b, nullptr, nullptr, nullptr, nullptr, 0, 11, 10);
    // The record holds x, y, target unit, building, a further pointer, action and cursor. With b
    // as the target of action 1, a gets its second order while b gets none and stops moving.
    Selection.IssueCommand({11, 10, b, nullptr, nullptr, 1, 0});
    EXPECT_EQ(a->orders.size(), 2u);
    EXPECT_EQ(b->orders.size(), 1u);
    EXPECT_EQ(b->moving, 0);
}

// Boarding a ship: the ship sails to meet the first land unit, stopping beside that unit's island.
TEST_F(SelectionTest, BoardingOrderSendsTheShipToTheLandUnitsIsland)
{
    CRecordingUnit* w = Unit(0, UNIT_WARRIOR, 10, 10);
    // Region 7 on the warrior's block is the island where the ship must meet it.
    TheMap.Block(10, 10).regionId = 7;
    // A real transport ship, registered in player 0's unit list the same way Unit does it, because
    // its own boarding code is under test.
    auto* ship = new CUnitTransportShip(0);
    CPlayer& p = Players[0];
    ship->listIndex = p.unitCount;
    p.unitList[p.unitCount++] = ship;
    ship->blockX = ship->blockY = 20;
    ship->SetOnMap(true);
    Selection.AddUnit(w, 0);
    // Action 10 at the ship's block, with the ship as target, gives it the move-to-garrison
    // command aimed at the warrior's block (10, 10).
    Selection.IssueCommand({20, 20, ship, nullptr, nullptr, 10, 0});
    EXPECT_EQ(ship->meetingRegion, 7);
    EXPECT_EQ(ship->command, CMD_MOVETOGARRISON);
    EXPECT_EQ(ship->commandBlock[0], 10);
    EXPECT_EQ(ship->commandBlock[1], 10);
}

TEST_F(SelectionTest, RallyPointDefendAndFailedPlacing)
{
    struct CRallyBuilding : CTestBuilding
    {
        using CTestBuilding::CTestBuilding;
        bool CanSetRallyPoint() override { return true; }
    } barracks(20, 20, 0, 2);
    barracks.buildProgress = 100.0f;
    Selection.SelectBuilding(&barracks);
    Selection.UpdateHoverAction(nullptr, nullptr, &barracks, nullptr, nullptr, 0, 5, 6);
    // With the barracks selected, a right click sets its rally point to the hovered block (5, 6),
    // plays sound 163 once and leaves no pending command.
    Selection.OnRightClick(false);
    EXPECT_EQ(barracks.rallyX, 5);
    EXPECT_EQ(barracks.rallyY, 6);
    EXPECT_EQ(InterfaceSoundCount[163], 1);
    EXPECT_EQ(Selection.pendingCommand, 0);

    CRecordingUnit* guard = Unit(0, UNIT_WARRIOR, 10, 10);
    CRecordingUnit* enemy = Unit(1, UNIT_WARRIOR, 12, 10);
    Selection.Clear();
    Selection.AddUnit(guard, 0);
    Selection.pendingCommand = 4;
    const int messages = MessageLog.count;
    // Defend, pending 4, aimed at an enemy is refused with one red message; no unit is followed
    // and the command ends.
    Selection.IssueCommand({12, 10, enemy, nullptr, nullptr, 4, 5});
    ASSERT_EQ(MessageLog.count, messages + 1);
    EXPECT_EQ(MessageLog.entries[messages].colour, 0xFF0000u);
    EXPECT_EQ(guard->followedUnit, nullptr);
    EXPECT_EQ(Selection.pendingCommand, 0);

    CRecordingUnit* friendUnit = Unit(0, UNIT_WORKER, 13, 10);
    Selection.pendingCommand = 4;
    ASSERT_EQ(guard->stance, STANCE_STANDGROUND);
    const int idles = guard->idles;
    // Aimed at an own unit, defend makes the guard follow it, switches it from stand-ground to
    // aggressive and raises idles by one. The selection then reports all units guarding, with
    // aggressive as the common stance.
    Selection.IssueCommand({13, 10, friendUnit, nullptr, nullptr, 4, 5});
    EXPECT_EQ(guard->followedUnit, friendUnit);
    EXPECT_EQ(guard->stance, STANCE_AGGRESSIVE);
    EXPECT_EQ(guard->idles, idles + 1);
    EXPECT_TRUE(Selection.AllUnitsGuarding());
    EXPECT_EQ(Selection.GetCommonStance(), STANCE_AGGRESSIVE);

    // Placing with nothing to place: yellow refusal, sound 164, the command ends.
    Selection.pendingCommand = 6;
    Selection.IssueCommand({13, 10, nullptr, nullptr, nullptr, 6, 7});
    EXPECT_EQ(MessageLog.entries[MessageLog.count - 1].colour, 0xFFFF00u);
    EXPECT_EQ(InterfaceSoundCount[164], 1);
    EXPECT_EQ(Selection.pendingCommand, 0);
    EXPECT_TRUE(guard->orders.empty());
}

TEST_F(SelectionTest, FormationIsGreedyAndPlacesLargeUnitsOnEvenCells)
{
    CRecordingUnit* a = Unit(0, UNIT_WARRIOR, 10, 10);
    CRecordingUnit* b = Unit(0, UNIT_WARRIOR, 10, 11);
    CRecordingUnit* c = Unit(0, UNIT_WARRIOR, 20, 10);
    for (CUnit* u : {a, b, c})
        Selection.AddUnit(u, 0);
    // a takes offset (0, 0) and b, one block below it, takes (0, -1). c, ten blocks away, still
    // takes (-1, 0), a cell beside a.
    Selection.ComputeFormation();
    EXPECT_EQ(a->formationOffset[0], 0);
    EXPECT_EQ(a->formationOffset[1], 0);
    EXPECT_EQ(b->formationOffset[0], 0);
    EXPECT_EQ(b->formationOffset[1], -1);
    EXPECT_EQ(c->formationOffset[0], -1);
    EXPECT_EQ(c->formationOffset[1], 0);

    Selection.Clear();
    CRecordingUnit* small = Unit(0, UNIT_WARRIOR, 10, 20);
    CRecordingUnit* large = Unit(0, UNIT_CATAPULT, 12, 20, 2);
    Selection.AddUnit(small, 0);
    Selection.AddUnit(large, 0);
    // The size-2 catapult gets (0, -2), an even offset, while the warrior keeps (0, 0).
    Selection.ComputeFormation();
    EXPECT_EQ(small->formationOffset[0], 0);
    EXPECT_EQ(small->formationOffset[1], 0);
    EXPECT_EQ(large->formationOffset[0], 0);
    EXPECT_EQ(large->formationOffset[1], -2);

    // 25 large units: every one placed on distinct cells inside the grid.
    Selection.Clear();
    for (int i = 0; i < 25; i++)
        Selection.AddUnit(Unit(0, UNIT_CATAPULT, (i % 5) * 3, 24 + (i / 5), 2), 0);
    Selection.ComputeFormation();
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < Selection.unitCount; i++)
    {
        const auto p = std::make_pair(Selection.units[i]->formationOffset[0], Selection.units[i]->formationOffset[1]);
        // Each size-2 unit needs an even x offset, and each pair is checked against all earlier
        // ones for duplicates.
        EXPECT_EQ(p.first % 2, 0);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), p), 0);
        seen.push_back(p);
    }
}

TEST_F(SelectionTest, GroupsRecallAndSecondPressCentres)
{
    CRecordingUnit* a = Unit(0, UNIT_WARRIOR, 3, 3);
    CRecordingUnit* b = Unit(0, UNIT_WARRIOR, 4, 3);
    a->centre[0] = 3.5f;
    a->centre[1] = 3.5f;
    Selection.AddUnit(a, 0);
    Selection.AddUnit(b, 0);
    // Key 2 stores a and b; the selection is then cleared and the camera set to (16, 16).
    Selection.AssignGroup(2);
    Selection.Clear();
    TheMap.centreX = TheMap.centreY = 16.0f;
    Selection.SelectGroup(2);
    EXPECT_EQ(Selection.unitCount, 2);
    EXPECT_EQ(TheMap.centreX, 16.0f) << "first press only selects";
    // A second press of the same key, with that group already selected, moves the camera to a's
    // centre, 3.5, 3.5.
    Selection.SelectGroup(2);
    EXPECT_EQ(Selection.unitCount, 2);
    EXPECT_EQ(TheMap.centreX, 3.5f);
    EXPECT_EQ(TheMap.centreY, 3.5f);

    Selection.Clear();
    TheMap.centreX = 16.0f;
    Selection.SelectGroup(5);
    EXPECT_EQ(Selection.unitCount, 0);
    EXPECT_EQ(TheMap.centreX, 16.0f) << "an unassigned digit does nothing";

    // Reassigning a key takes it from the old holders.
    Selection.AddUnit(b, 0);
    Selection.AssignGroup(2);
    EXPECT_EQ(a->groupKey, 0);
    EXPECT_EQ(b->groupKey, 2);
}

TEST_F(SelectionTest, RemovedUnitLeavesSelectionHoverAndPanel)
{
    CRecordingUnit* a = Unit(0, UNIT_WARRIOR, 3, 3);
    CRecordingUnit* b = Unit(0, UNIT_WARRIOR, 4, 3);
    Selection.AddUnit(a, 0);
    Selection.AddUnit(b, 0);
    Selection.UpdateHoverAction(a, nullptr, nullptr, nullptr, nullptr, 0, 3, 3);
    // Before the removal, the panel's ungarrison target, the left hover record and the selection
    // all point at a.
    panel.unitToUngarrison = a;
    // Removing a from its player clears each of those references before it is deleted, and b stays
    // selected.
    Players[0].RemoveUnit(a);
    delete a;
    EXPECT_EQ(Selection.unitCount, 1);
    EXPECT_EQ(Selection.left.unit, nullptr);
    EXPECT_EQ(panel.unitToUngarrison, nullptr);
    // Three frames of hover updates and rendering after the delete must run without reaching a.
    for (int frame = 0; frame < 3; frame++)
    {
        Selection.UpdateHoverAction(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 5, 5);
        Selection.Render();
    }
    // A plain left click on the empty block (5, 5) clears the selection.
    Selection.OnLeftClick(false);
    EXPECT_EQ(Selection.unitCount, 0);

    CTestBuilding* house = Building(0, 5, 20, 20);
    Selection.SelectBuilding(house);
    Selection.UpdateHoverAction(nullptr, nullptr, house, nullptr, nullptr, 0, 20, 20);
    // Removing a selected, hovered building drops it from both the selection and the left record.
    Selection.OnBuildingRemoved(house);
    EXPECT_EQ(Selection.building, nullptr);
    EXPECT_EQ(Selection.left.building, nullptr);
}

TEST_F(SelectionTest, LeftClicksSelectToggleAndKeepTheCap)
{
    std::vector<CUnit*> own;
    // 27 own warriors, so two remain unselected once 25 fill the selection.
    for (int i = 0; i < 27; i++)
        own.push_back(Unit(0, UNIT_WARRIOR, i % Size, 5 + i / Size));
    CUnit* enemy = Unit(1, UNIT_WARRIOR, 10, 10);
    CTestBuilding* house = Building(0, 5, 20, 20);
    struct Case
    {
        const char* name;
        std::vector<CUnit*> before;
        CUnit* clicked;
        CBuilding* building;
        int action;
        bool shift;
        std::vector<CUnit*> after;
        CBuilding* selected;
    };
    // The first 25 warriors, which these cases treat as a full selection.
    const std::vector<CUnit*> full(own.begin(), own.begin() + 25);
    // At 25, shift neither adds nor removes, and a plain click replaces the selection. A foreign
    // selection is replaced even with shift, and action 0 in the left record leaves the selection
    // as it was.
    const Case cases[] = {
        {"plain click replaces", {own[0], own[1]}, own[2], nullptr, -1, false, {own[2]}, nullptr},
        {"shift adds", {own[0], own[1]}, own[2], nullptr, -1, true, {own[0], own[1], own[2]}, nullptr},
        {"shift removes", {own[0], own[1]}, own[0], nullptr, -1, true, {own[1]}, nullptr},
        {"25: shift adds nothing", full, own[25], nullptr, -1, true, full, nullptr},
        {"25: shift removes nothing", full, own[0], nullptr, -1, true, full, nullptr},
        {"25: plain click selects alone", full, own[25], nullptr, -1, false, {own[25]}, nullptr},
        {"foreign selection goes even with shift", {enemy}, own[3], nullptr, -1, true, {own[3]}, nullptr},
        {"a building replaces the units", {own[0]}, nullptr, house, -1, false, {}, house},
        {"nothing to do there", {own[0]}, own[4], nullptr, 0, false, {own[0]}, nullptr},
    };
    for (const Case& c : cases)
    {
        Selection.Clear();
        for (CUnit* u : c.before)
            Selection.AddUnit(u, 0);
        // The left record is set directly: block (5, 5), the clicked unit or building, no further
        // pointer, the case's action and cursor 3.
        Selection.left = {5, 5, c.clicked, c.building, nullptr, c.action, 3};
        Selection.OnLeftClick(c.shift);
        ASSERT_EQ(Selection.unitCount, static_cast<int>(c.after.size())) << c.name;
        for (size_t i = 0; i < c.after.size(); i++)
            EXPECT_EQ(Selection.units[i], c.after[i]) << c.name << " " << i;
        EXPECT_EQ(Selection.building, c.selected) << c.name;
        ExpectCountsMatch(Selection);
    }
}
