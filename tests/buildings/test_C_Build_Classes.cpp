// The factory and the player building classes: constants, stages, hit points, towers, walls, traps,
// docks and keeps.
#include "tests/units/UnitWorld.h"

#include "buildings/C_Build_Commands.h"
#include "buildings/C_Build_Keep.h"
#include "buildings/C_Build_Tower.h"
#include "buildings/C_Build_Trap.h"
#include "buildings/C_Build_Wall.h"

#include <vector>

namespace test_C_Build_Classes
{
// Fixture on UnitWorld whose helpers record each building they make in the inherited buildings
// list. Place uses the factory's result without a null check, and it is only called with casts the
// factory accepts.
class BuildClassTest : public UnitWorld
{
  protected:
    // Asks the owner's factory for the cast with zero for the other arguments. A null result from
    // an unknown cast is returned but not recorded, so the caller can assert on it.
    CBuilding* Create(int cast, int owner = 0)
    {
        CBuilding* b = Players[owner].CreateBuilding(cast, 0, 0, 0);
        if (b) buildings.push_back(b);
        return b;
    }
    // The position is set before PlaceOnMap so the footprint lands at (x, y). With finish,
    // AddBuildProgress(0, true) completes the building at once. Without it, the building stays a
    // construction site at its starting progress of 0.1.
    CBuilding* Place(int cast, int owner, int x, int y, bool finish = true)
    {
        CBuilding* b = Create(cast, owner);
        b->x = x;
        b->y = y;
        b->PlaceOnMap();
        if (finish) b->AddBuildProgress(0.0f, true);
        return b;
    }
    // Forgets a building a ruin took over.
    void Release(CBuilding* b)
    {
        for (size_t i = 0; i < buildings.size(); i++)
            if (buildings[i] == b) buildings.erase(buildings.begin() + static_cast<long>(i));
    }
    // Marks the technology as fully researched by writing progress 100 directly, with no building,
    // cost or event. Code that reads the research sees it as done on its next call.
    static void Research(int player, int id) { Players[player].technologies[id].progress = 100.0f; }
};
} // namespace test_C_Build_Classes
using namespace test_C_Build_Classes;

// Each row is created for player 3 and checked against the factory's constants. Every new building
// starts unplaced at (-1, -1), on animation frame 0 and at progress 0.1.
TEST_F(BuildClassTest, FactoryMakesEveryCastWithItsConstants)
{
    struct Case
    {
        int cast, width, height, model, fireCapacity;
        uint32_t icon;
    };
    // Each row holds cast, width, height, model, fire capacity and icon. For example, cast 5 gives
    // a 3 by 2 footprint with model 129, and casts 9 and 12 are the only rows with no fire points.
    const Case cases[] = {{1, 7, 7, 108, 10, 52}, {2, 5, 6, 115, 10, 54}, {3, 5, 5, 122, 9, 55},
                          {4, 4, 4, 150, 9, 58},  {5, 3, 2, 129, 6, 53},  {6, 2, 2, 136, 5, 56},
                          {7, 2, 2, 143, 5, 57},  {8, 4, 5, 157, 9, 59},  {9, 1, 1, 196, 0, 62},
                          {11, 4, 4, 164, 6, 60}, {12, 1, 1, 201, 0, 63}, {13, 6, 6, 203, 11, 64},
                          {15, 4, 5, 179, 10, 65}};
    for (const Case& c : cases)
    {
        CBuilding* b = Create(c.cast, 3);
        ASSERT_NE(b, nullptr) << c.cast;
        EXPECT_EQ(b->GetBuildingCast(), c.cast);
        EXPECT_EQ(b->owner, 3);
        EXPECT_EQ(b->x, -1);
        EXPECT_EQ(b->y, -1);
        EXPECT_EQ(b->animFrame, 0.0f);
        EXPECT_EQ(b->GetWidth(), c.width) << c.cast;
        EXPECT_EQ(b->GetHeight(), c.height) << c.cast;
        EXPECT_EQ(b->model, static_cast<uint32_t>(c.model)) << c.cast;
        EXPECT_EQ(b->firePointCapacity, c.fireCapacity) << c.cast;
        EXPECT_EQ(b->GetIconIndex(), c.icon) << c.cast;
        EXPECT_EQ(b->buildProgress, 0.1f);
    }
    // Casts outside the table, cast 0 and a negative cast all make the factory return null.
    for (int cast : {0, 14, 16, 17, 19, -1})
        EXPECT_EQ(Players[0].CreateBuilding(cast, 0, 0, 0), nullptr) << cast;
    // Cast 18 is checked with 25 as the last factory argument and is refused as well.
    EXPECT_EQ(Players[0].CreateBuilding(18, 0, 0, 25), nullptr);
}

// The castle is placed unfinished. Each case writes progress directly, and AddBuildProgress(0,
// false) re-picks the stage model. Each stage begins strictly above its threshold: 25.0 keeps 109,
// 25.01 moves to 110, 50.0 stays 110, 75.0 is 111 and 75.5 is 112.
TEST_F(BuildClassTest, StagesAreStrict)
{
    CBuilding* castle = Place(1, 0, 2, 2, false);
    struct Case
    {
        float progress;
        uint32_t model;
    };
    for (const Case& c : {Case{25.0f, 109}, Case{25.01f, 110}, Case{50.0f, 110}, Case{75.0f, 111}, Case{75.5f, 112}})
    {
        castle->buildProgress = c.progress;
        castle->AddBuildProgress(0.0f, false);
        EXPECT_EQ(castle->model, c.model) << c.progress;
    }
    // Adding 1000 clamps progress to exactly 100 and restores the factory's model 108. The call
    // returns false both here and again once the castle is complete.
    EXPECT_FALSE(castle->AddBuildProgress(1000.0f, false));
    EXPECT_EQ(castle->buildProgress, 100.0f);
    EXPECT_EQ(castle->model, 108u);
    EXPECT_FALSE(castle->AddBuildProgress(1.0f, false)) << "complete";
}

// With TC_FF_WALL researched, the castle reports 1200 maximum hit points while only at 10 percent
// progress.
TEST_F(BuildClassTest, HitPointsAndSiegeFactorFollowResearch)
{
    CBuilding* castle = Create(1);
    castle->buildProgress = 10.0f;
    Research(0, TC_FF_WALL);
    EXPECT_EQ(castle->GetMaxHitPoints(), 1200);
    // The tower's factor for hit kind 4 starts at 1.0 and drops to 0.7 once TC_BUILD_D_2 is
    // researched.
    CBuilding* tower = Create(6);
    EXPECT_FLOAT_EQ(tower->GetDamageFactor(4), 1.0f);
    Research(0, TC_BUILD_D_2);
    EXPECT_FLOAT_EQ(tower->GetDamageFactor(4), 0.7f);
    // TechTreeItems is global, so the row's factor is saved and restored for later tests. While
    // the factor is 0.2, the factor for kind 9 comes out as exactly zero.
    const float saved = TechTreeItems[29].factor[2];
    TechTreeItems[29].factor[2] = 0.2f;
    EXPECT_EQ(tower->GetDamageFactor(9), 0.0f);
    TechTreeItems[29].factor[2] = saved;
}

// Finishing the tower inside Place already mans it with one archer. SetArcherCount clamps into
// 1..5, so 7 becomes 5 and 0 becomes 1.
TEST_F(BuildClassTest, TowerArchersStayBetweenOneAndFive)
{
    CBuildingTower* tower = static_cast<CBuildingTower*>(Place(6, 0, 10, 10));
    EXPECT_EQ(tower->GetArcherCount(), 1) << "finishNow still mans the tower";
    EXPECT_GT(tower->archerSight, 0);
    tower->SetArcherCount(7);
    EXPECT_EQ(tower->GetArcherCount(), 5);
    tower->SetArcherCount(0);
    EXPECT_EQ(tower->GetArcherCount(), 1);
}

// The enemy targets the tower's second archer, and an arrow is fired with that archer as its
// owner. Cutting the tower back to one archer removes archers[1], and neither reference may still
// point at it.
TEST_F(BuildClassTest, RemovedArcherIsForgottenByItsTargetsAndArrows)
{
    CBuildingTower* tower = static_cast<CBuildingTower*>(Place(6, 0, 10, 10));
    tower->SetArcherCount(2);
    CUnit* archer = tower->archers[1];
    CProbeUnit* enemy = Probe(1, 14, 14);
    enemy->SetCommand(archer, nullptr, nullptr, 10, 10, CMD_ATTACK, TARGET_UNIT, 0, 0);
    const int arrow = Particles.AddArrow(0, archer, enemy, 11, 50, 11, 14.5f, 10, 14.5f, 0);
    ASSERT_GE(arrow, 0);
    tower->SetArcherCount(1);
    EXPECT_NE(enemy->targetUnit, archer);
    EXPECT_NE(Particles[arrow].ownerUnit, archer);
    // Steps the particles after the removal, so the arrow is updated with whatever owner it now
    // holds.
    Particles.Update(50);
}

// Each case places its neighbour walls first and the wall at (5, 5) last. Shape 1 needs exactly
// (4, 5) and (6, 5), and shape 2 exactly (5, 4) and (5, 6). One, three or four neighbours give
// shape 0.
TEST_F(BuildClassTest, WallsJoinOnlyInExactPairs)
{
    struct Case
    {
        std::vector<std::pair<int, int>> others;
        int shape;
    };
    const Case cases[] = {
        {{}, 0},
        {{{4, 5}, {6, 5}}, 1},
        {{{5, 4}, {5, 6}}, 2},
        {{{4, 5}, {6, 5}, {5, 4}}, 0},
        {{{4, 5}, {6, 5}, {5, 4}, {5, 6}}, 0},
        {{{4, 5}}, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<CBuilding*> placed;
        for (auto [wx, wy] : c.others)
            placed.push_back(Place(9, 0, wx, wy));
        CBuilding* wall = Place(9, 0, 5, 5);
        EXPECT_EQ(static_cast<CBuildingWall*>(wall)->shape, c.shape);
        // Every wall is taken off the map, so the next case starts with no neighbours.
        wall->RemoveFromMap();
        for (CBuilding* b : placed)
            b->RemoveFromMap();
    }
    // At the map edge the missing neighbour counts as no wall.
    Place(9, 0, 1, 0);
    // At (0, 0) the only x neighbour is (1, 0), so the pair is incomplete and the shape stays 0.
    CBuilding* edge = Place(9, 0, 0, 0);
    EXPECT_EQ(static_cast<CBuildingWall*>(edge)->shape, 0);
}

// Only the middle piece has both x neighbours and takes shape 1. Removing it makes the outer
// pieces recompute; both stay at shape 0 with the single-piece model 196.
TEST_F(BuildClassTest, RemovingTheMiddleOfThreeLeavesSingles)
{
    CBuildingWall* a = static_cast<CBuildingWall*>(Place(9, 0, 4, 8));
    CBuildingWall* b = static_cast<CBuildingWall*>(Place(9, 0, 5, 8));
    CBuildingWall* c = static_cast<CBuildingWall*>(Place(9, 0, 6, 8));
    EXPECT_EQ(b->shape, 1);
    b->RemoveFromMap();
    EXPECT_EQ(a->shape, 0);
    EXPECT_EQ(c->shape, 0);
    EXPECT_EQ(a->model, 196u);
}

// The trap at (8, 8) leaves its block unblocked and is visible only to its owner, player 0.
TEST_F(BuildClassTest, TrapFreesItsBlockAndShowsOnlyToItsOwner)
{
    CBuilding* trap = Place(12, 0, 8, 8);
    EXPECT_EQ(TheMap.Block(8, 8).blocked, 0);
    EXPECT_TRUE(trap->IsTrapVisibleTo(0));
    EXPECT_FALSE(trap->IsTrapVisibleTo(1));
    // An enemy that traps catch: killed, the block blocked, the trap seen by all.
    CProbeUnit* victim = Probe(1, 8, 8);
    // The enemy's CheckTraps reports a catch. The block becomes blocked, player 1 can now see the
    // trap, and its model moves from 201 to 202.
    EXPECT_TRUE(victim->CheckTraps());
    EXPECT_EQ(TheMap.Block(8, 8).blocked, 1);
    EXPECT_TRUE(trap->IsTrapVisibleTo(1));
    EXPECT_EQ(trap->model, 202u);
    // A unit of the owner sets nothing off.
    CBuilding* own = Place(12, 0, 12, 12);
    CProbeUnit* friendly = Probe(0, 12, 12);
    // A unit of the trap's owner is not caught, and that trap keeps model 201.
    EXPECT_FALSE(friendly->CheckTraps());
    EXPECT_EQ(own->model, 201u);
    // A unit that traps cannot catch blasts it.
    CBuilding* other = Place(12, 0, 16, 16);
    CProbeUnit* machine = Probe(1, 16, 16);
    // With living false the probe is not caught, yet afterwards the trap is gone from its block.
    machine->living = false;
    EXPECT_FALSE(machine->CheckTraps());
    EXPECT_EQ(TheMap.Block(16, 16).building, nullptr);
    // The trap now belongs to its ruin, so the fixture stops tracking it, and the particle pool is
    // emptied.
    Release(other);
    Particles.Reset();
}

// Each case fills the 6 by 6 footprint at (20, 20) in loop order. The first deep blocks get water
// level 8, the next shallow get 6, the next seven get 7, and any blocks left over get 0.
TEST_F(BuildClassTest, DocksNeedDeepAndShallowWater)
{
    struct Case
    {
        int deep, shallow, seven, land;
        bool placed;
    };
    // Six blocks at level 8, or six at level 6, are refused; seven of each are placed. Level 7
    // blocks do not make up for a missing level 6 block. One level 0 block among 28 at 8 and 7 at
    // 6 refuses the docks.
    const Case cases[] = {{6, 30, 0, 0, false}, {7, 7, 22, 0, true}, {29, 7, 0, 0, true},
                          {7, 6, 23, 0, false}, {28, 7, 0, 1, false}};
    for (const Case& c : cases)
    {
        CBuilding* docks = Create(13);
        docks->x = 20;
        docks->y = 20;
        int n = 0;
        for (int i = 0; i < 6; i++)
            for (int j = 0; j < 6; j++, n++)
            {
                int level = 8;
                if (n >= c.deep) level = 6;
                if (n >= c.deep + c.shallow) level = 7;
                if (n >= c.deep + c.shallow + c.seven) level = 0;
                TheMap.Block(20 + i, 20 + j).waterLevel = static_cast<int16_t>(level);
            }
        EXPECT_EQ(docks->CanPlace(0, 1, false, false), c.placed) << c.deep << "/" << c.shallow;
    }
    // At x = Size - 3 the six-wide footprint runs three blocks past the map edge.
    CBuilding* edge = Create(13);
    edge->x = Size - 3;
    edge->y = 20;
    EXPECT_FALSE(edge->CanPlace(0, 1, false, false)) << "partly off the map";
}

// The placed keep owns a flame particle. After TC_TRONGHOLD is researched, UpdateStrongholdState
// swaps in model 172, frees the flame and sets the index to -1.
TEST_F(BuildClassTest, StrongholdFreesItsFlameOnce)
{
    CBuildingKeep* keep = static_cast<CBuildingKeep*>(Place(11, 0, 4, 4));
    const int flame = keep->flameParticle;
    ASSERT_GE(flame, 0);
    Research(0, TC_TRONGHOLD);
    keep->UpdateStrongholdState();
    EXPECT_EQ(keep->model, 172u);
    EXPECT_EQ(keep->flameParticle, -1);
    EXPECT_FALSE(Particles.IsLive(flame));
    // The new smoke may reuse the freed index. A second UpdateStrongholdState and OnDestroyed then
    // see only -1 and must leave that particle alive.
    const int other = Particles.AddSmoke(0, 1, 1, 1, 1, 1);
    keep->UpdateStrongholdState();
    keep->OnDestroyed();
    EXPECT_TRUE(Particles.IsLive(other)) << "no second free of a reused index";
}

// An unfinished house counts as under construction. Completing it through progress moves it to the
// built count and the player's list and logs one message; finishing inside Place logs none.
TEST_F(BuildClassTest, HouseCompletionCountsAndMessages)
{
    CBuilding* house = Place(5, 0, 3, 3, false);
    EXPECT_EQ(Players[0].underConstructionByType[5], 1);
    const int messages = MessageLog.count;
    house->AddBuildProgress(1000.0f, false);
    EXPECT_EQ(Players[0].buildingsByType[5], 1);
    EXPECT_EQ(Players[0].underConstructionByType[5], 0);
    EXPECT_TRUE(Players[0].HasBuilding(house));
    EXPECT_EQ(MessageLog.count, messages + 1);
    CBuilding* quiet = Place(5, 0, 8, 3);
    EXPECT_TRUE(quiet->IsComplete());
    EXPECT_EQ(MessageLog.count, messages + 1) << "finishNow shows no message";
}

namespace test_C_Build_Classes
{
// GetBuildingButtons fills a fixed array of MaxPanelButtons; only the first n entries it reports
// are kept.
std::vector<TPanelButton> Buttons(CBuilding* b)
{
    TPanelButton out[MaxPanelButtons];
    const int n = GetBuildingButtons(b, out, MaxPanelButtons);
    return std::vector<TPanelButton>(out, out + n);
}

// True when any button matches both the kind and the value.
bool Has(const std::vector<TPanelButton>& list, int kind, int value)
{
    for (const TPanelButton& b : list)
        if (b.kind == kind && b.value == value) return true;
    return false;
}
} // namespace test_C_Build_Classes

// Ample resources, every unit allowed and every technology enabled, so only the building's own
// state decides the buttons.
TEST_F(BuildClassTest, PanelShowsWhatTheStateAllows)
{
    Players[0].wood = Players[0].gold = Players[0].stone = 100000;
    for (uint8_t& allowed : Players[0].unitAllowed)
        allowed = 1;
    for (CTechnology& t : Players[0].technologies)
        t.enabled = 1;
    // Under construction: cancel only.
    CBuilding* site = Place(2, 0, 2, 2, false);
    std::vector<TPanelButton> list = Buttons(site);
    ASSERT_EQ(list.size(), 1u);
    // The site's single button carries value -2, the same value the cancel calls to
    // ExecutePanelCommand pass, and key 27.
    EXPECT_EQ(list[0].value, -2);
    EXPECT_EQ(list[0].key, 27);

    // Keep: a running stronghold research leaves only the king's button.
    CBuildingKeep* keep = static_cast<CBuildingKeep*>(Place(11, 0, 20, 20));
    list = Buttons(keep);
    EXPECT_TRUE(Has(list, PB_UNIT, 1));
    // The king is a local object, so the keep's king and the technology's building are reset below
    // before it goes out of scope.
    CProbeUnit king(0);
    keep->king = &king;
    Players[0].technologies[TC_TRONGHOLD].building = keep;
    list = Buttons(keep);
    // With a king present and the stronghold research running in this keep, the only button left
    // has value 18.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].value, 18);
    Players[0].technologies[TC_TRONGHOLD].building = nullptr;
    keep->king = nullptr;

    // A busy queue hides the technologies but not the units, and Escape cancels.
    CBuilding* barracks = Place(2, 0, 8, 2);
    // Queues the row FindUnitRow gives for unit 2, so the barracks has a busy queue.
    barracks->AddToProductionQueue(&TechTreeItems[FindUnitRow(2)]);
    list = Buttons(barracks);
    EXPECT_TRUE(Has(list, PB_UNIT, 2));
    EXPECT_FALSE(Has(list, PB_TECHNOLOGY, TC_HORSERIDE));
    EXPECT_TRUE(Has(list, PB_COMMAND, 0));
    EXPECT_TRUE(Has(list, PB_COMMAND, 13));
}

// Unit 12 must be available first: an alchemy building stands and TC_PYRO and TC_EXPLSIVE are
// researched.
TEST_F(BuildClassTest, CastleKeyMQueuesTheDemolitionMan)
{
    Players[0].wood = Players[0].gold = Players[0].stone = 100000;
    for (uint8_t& allowed : Players[0].unitAllowed)
        allowed = 1;
    for (CTechnology& t : Players[0].technologies)
        t.enabled = 1;
    CBuilding* castle = Place(1, 0, 2, 2);
    Place(3, 0, 12, 2); // alchemy
    Research(0, TC_PYRO);
    Research(0, TC_EXPLSIVE);
    ASSERT_TRUE(Players[0].IsUnitAvailable(12));
    // The 'm' hotkey on the castle queues exactly one entry, whose row is for unit cast 12.
    ASSERT_TRUE(ExecuteBuildingHotkey(castle, 'm', false));
    ASSERT_EQ(castle->queueCount, 1);
    EXPECT_EQ(castle->queue[0]->unitCast, 12u);
}
