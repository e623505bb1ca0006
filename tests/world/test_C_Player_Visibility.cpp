/*
 * Exercises CPlayer's view state: the fog-of-war level at each map corner and its column form, and
 * the sight counts added and removed by units and buildings. It also covers area exploration with
 * its corner colours, ClearView, and the attack alerts kept on a grid of 16-block cells. The
 * fixture mounts a temporary folder holding a one-line locale file so the attacked message can be
 * formatted. It also starts the message log and a 64-slot particle pool, turns fog on and sets an
 * 8 by 8 map. LocalPlayerIndex is 0, player 1 is a computer player and player 2, named Grim,
 * supplies the attackers. TearDown frees players and pools, unmounts and deletes the folder, and
 * puts Config and the map size back to their starting values.
 */
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "effects/C_Particles.h"
#include "engine/GlobalFunc_Screen.h"
#include "world/C_RangeTable.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

namespace test_C_Player_Visibility
{
// The minimap markers in the particle pool.
int Markers()
{
    // Scans the whole pool capacity, counting live particles of the minimap marker type.
    int n = 0;
    for (int i = 0; i < Particles.capacity; i++)
        if (Particles.IsLive(i) && Particles[i].type == PT_MINIMAP_MARKER) n++;
    return n;
}

bool HasMarkerAt(int x, int y)
{
    // Converts the map position to minimap coordinates, then looks for a live marker at exactly
    // that point with an exact float comparison.
    float point[2];
    GlobalFunc::MapToMinimap(static_cast<float>(x), static_cast<float>(y), point);
    for (int i = 0; i < Particles.capacity; i++)
        if (Particles.IsLive(i) && Particles[i].type == PT_MINIMAP_MARKER && Particles[i].x == point[0] &&
            Particles[i].y == point[1])
            return true;
    return false;
}

class VisibilityTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = MakeTempFolder("view");
        ASSERT_FALSE(dir.empty());
        dir += "/";
        // The attacked message has %s for the attacker owner's name; the tests later expect the %d
        // to be left as written.
        WriteText(dir + "Locale/English/test.txt", "MSG_BEINGATTACKED, \"Attacked by %s (%d)\"\r\n");
        MountDataFile(dir.c_str(), 0);
        TheLocalizer.Init(64);
        ASSERT_TRUE(TheLocalizer.LoadFile("Locale\\English\\test.txt"));
        MessageLog.Init();
        Particles.InitPool(64);
        LocalPlayerIndex = 0;
        Config.FogOfWar = 1;
        // With fog on, SpareValue picks the fog mode; 2 is also what TearDown restores.
        Config.SpareValue = 2;
        SetMapSize(8, 8);
        for (int i = 0; i < PlayerCount; i++)
            Players[i].Init(i, i, i == 1 ? PLAYER_COMPUTER : PLAYER_LOCAL, nullptr);
        Players[2].name = "Grim";
    }
    void TearDown() override
    {
        for (CPlayer& p : Players)
            p.Free();
        Particles.Shutdown();
        plat::ClearTestClock();
        MessageLog.Free();
        TheLocalizer.Clear();
        MountDataFile("", 0);
        std::filesystem::remove_all(dir);
        Config.FogOfWar = 1;
        Config.SpareValue = 2;
        SetMapSize(0, 0);
    }
    static void SetMapSize(int w, int h)
    {
        TheMap.width = w;
        TheMap.height = h;
    }

    std::string dir;
};
} // namespace test_C_Player_Visibility
using namespace test_C_Player_Visibility;

TEST_F(VisibilityTest, FogOfWarLevels)
{
    CPlayer& p = Players[0];
    const int level = 201, dim = 100, half = 150; // 201 x 50 / 100 = 100; (201 + 100) / 2 = 150
    // Marks every corner of the 8 by 8 map explored at level and gives every block one unit of
    // sight, so each case hides only the blocks it needs.
    auto reset = [&]
    {
        std::memset(p.explored, 0, sizeof(p.explored));
        for (int x = 0; x <= 8; x++)
            for (int y = 0; y <= 8; y++)
                p.explored[x * MapCornerSize + y] = level;
        p.explored[8 * MapCornerSize + 3] = 7; // the corner beyond the last block: never read
        p.MarkViewWritten();
        std::memset(p.unitSight, 0, sizeof(p.unitSight));
        std::memset(p.buildingSight, 0, sizeof(p.buildingSight));
        for (int x = 0; x < 8; x++)
            for (int y = 0; y < 8; y++)
                p.unitSight[x * MapMaxSize + y] = 1;
        p.MarkViewWritten();
    };
    auto hide = [&](int x, int y) { p.unitSight[x * MapMaxSize + y] = 0; };
    struct Case
    {
        const char* what;
        int x, y;
        std::function<void()> setup;
        int off, mode0, mode1, mode2;
    };
    // Expected values are for fog off, then for modes 0, 1 and 2. Corner (x, y) reads block (x, y)
    // clamped into the map, along with its eight neighbours. Mode 0 gives dim only when that block
    // is unseen, mode 1 also gives half when a side block is unseen, and mode 2 also when a
    // diagonal is. Building sight counts as seen. At x = 8 the level comes from the clamped block,
    // which is why the 7 stored at corner (8, 3) never shows.
    const Case cases[] = {
        {"seen", 3, 3, [] {}, level, level, level, level},
        {"seen by a building only", 3, 3,
         [&]
         {
             hide(3, 3);
             p.buildingSight[3 * MapMaxSize + 3] = 1;
             p.MarkViewWritten();
         },
         level, level, level, level},
        {"side unseen", 3, 3, [&] { hide(4, 3); }, level, level, half, half},
        {"upper side unseen", 3, 3, [&] { hide(3, 2); }, level, level, half, half},
        {"only a diagonal unseen", 3, 3, [&] { hide(4, 4); }, level, level, level, half},
        {"other diagonal unseen", 3, 3, [&] { hide(2, 4); }, level, level, level, half},
        {"not seen", 3, 3, [&] { hide(3, 3); }, level, dim, dim, dim},
        {"edge: x = width reads the last block", 8, 3, [] {}, level, level, level, level},
        {"edge: last block, side unseen", 8, 3, [&] { hide(6, 3); }, level, level, half, half},
        {"edge: last block unseen", 8, 3, [&] { hide(7, 3); }, level, dim, dim, dim},
        {"corner block, diagonal unseen", 7, 7, [&] { hide(6, 6); }, level, level, level, half},
        {"far corner 8,8", 8, 8, [&] { hide(6, 7); }, level, level, half, half},
        {"origin", 0, 0, [&] { hide(1, 1); }, level, level, level, half},
    };
    for (const Case& c : cases)
    {
        const int expected[4] = {c.off, c.mode0, c.mode1, c.mode2};
        for (int variant = 0; variant < 4; variant++)
        {
            reset();
            c.setup();
            // Variant 0 turns fog off; variants 1 to 3 turn it on with SpareValue 0, 1 and 2.
            Config.FogOfWar = variant == 0 ? 0 : 1;
            Config.SpareValue = variant == 0 ? 2 : variant - 1;
            EXPECT_EQ(p.GetFogOfWarLevel(c.x, c.y), expected[variant]) << c.what << ", variant " << variant;
            // For corners 0 to 8 of column x, the column form must give the same bytes as the
            // single-corner call.
            uint8_t column[MapCornerSize] = {};
            p.GetFogOfWarColumn(c.x, 0, 8, column);
            for (int y = 0; y <= 8; y++)
                EXPECT_EQ(column[y], p.GetFogOfWarLevel(c.x, y)) << c.what << ", variant " << variant << ", y " << y;
        }
    }
    // Fog off: an explored block is visible whatever the sight; fog on: sight decides.
    reset();
    // Block (2, 2) keeps its explored level but loses all sight.
    hide(2, 2);
    Config.FogOfWar = 0;
    EXPECT_TRUE(p.IsBlockVisible(2, 2));
    EXPECT_TRUE(p.IsBlockExploredAndVisible(2, 2));
    Config.FogOfWar = 1;
    EXPECT_FALSE(p.IsBlockVisible(2, 2));
    EXPECT_FALSE(p.IsBlockExploredAndVisible(2, 2));
    // Block (1, 1) keeps its sight but is unexplored, so it is visible but not
    // explored-and-visible.
    p.explored[1 * MapCornerSize + 1] = 0;
    EXPECT_TRUE(p.IsBlockVisible(1, 1));
    EXPECT_FALSE(p.IsBlockExploredAndVisible(1, 1));
}

// The column form agrees with the corner form everywhere: random levels and sight on maps of
// several sizes, in every fog mode, over whole and partial columns.
TEST_F(VisibilityTest, FogColumnsMatchCorners)
{
    CPlayer& p = Players[0];
    // A fixed seed gives the same random layouts on every run.
    std::mt19937 rng(31);
    const int sizes[][2] = {{1, 1}, {8, 8}, {30, 20}, {256, 256}};
    for (const auto& size : sizes)
    {
        SetMapSize(size[0], size[1]);
        // Corners run one past the last block on each axis; at least a third of them are left at
        // 0.
        for (int x = 0; x <= size[0]; x++)
            for (int y = 0; y <= size[1]; y++)
                p.explored[x * MapCornerSize + y] = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng());
        for (int x = 0; x < size[0]; x++)
            for (int y = 0; y < size[1]; y++)
            {
                p.unitSight[x * MapMaxSize + y] = rng() % 3 == 0 ? 0 : 1;
                p.buildingSight[x * MapMaxSize + y] = rng() % 5 == 0 ? 1 : 0;
                p.MarkViewWritten();
            }
        for (int variant = 0; variant < 4; variant++)
        {
            Config.FogOfWar = variant == 0 ? 0 : 1;
            Config.SpareValue = variant == 0 ? 2 : variant - 1;
            // Alone, then sweeps keeping the seen flags: rows changing every column, whole columns.
            for (int sweep = 0; sweep < 3; sweep++)
            {
                // A fresh kept state for each sweep, carried from one column to the next within
                // it.
                TFogSeenColumns kept;
                for (int x = 0; x <= size[0]; x++)
                {
                    const bool part = sweep < 2;
                    // In the two partial sweeps, every third column starts halfway down and the
                    // next one ends halfway, so consecutive calls see changing row ranges. Only
                    // rows y0 to y1 are compared.
                    const int y0 = part && x % 3 == 1 ? size[1] / 2 : 0, y1 = part && x % 3 == 2 ? size[1] / 2 : size[1];
                    uint8_t column[MapCornerSize] = {};
                    // Sweep 0 passes no kept state; sweeps 1 and 2 pass the shared one.
                    p.GetFogOfWarColumn(x, y0, y1, column, sweep > 0 ? &kept : nullptr);
                    for (int y = y0; y <= y1; y++)
                        ASSERT_EQ(column[y], p.GetFogOfWarLevel(x, y)) << size[0] << " x " << size[1] << ", variant "
                                                                        << variant << ", sweep " << sweep << ", corner "
                                                                        << x << "," << y;
                }
            }
        }
    }
}

TEST_F(VisibilityTest, SightCountsPairAndNeverWrap)
{
    SetMapSize(32, 32);
    // Entry 5 is built with a reach of 7. The global FalloffRanges points at this local set for
    // the test and is put back at the end.
    CRangeTable falloff[6];
    falloff[5].BuildWithFalloff(1, 7);
    CRangeTable* savedFalloff = FalloffRanges;
    FalloffRanges = falloff;
    CPlayer& p = Players[0];

    // The footprint covers blocks 10 to 11 by 10 to 12, six blocks; its sight reaches six blocks
    // past each edge but not seven.
    p.AddBuildingSight(10, 10, 11, 12, 1);
    int covered = 0;
    for (int x = 0; x < 32; x++)
        for (int y = 0; y < 32; y++)
            covered += p.buildingSight[x * MapMaxSize + y];
    EXPECT_EQ(p.buildingSight[10 * MapMaxSize + 10], 1);
    EXPECT_EQ(p.buildingSight[11 * MapMaxSize + 12], 1);
    EXPECT_EQ(p.buildingSight[4 * MapMaxSize + 11], 1);  // six blocks left of the footprint
    EXPECT_EQ(p.buildingSight[3 * MapMaxSize + 11], 0);  // seven: outside
    EXPECT_EQ(p.buildingSight[11 * MapMaxSize + 18], 1); // six below
    // The lower bound is the footprint plus six-deep strips on four sides. The upper bound is the
    // full 14 by 15 box around it, which must not be fully covered.
    EXPECT_GT(covered, 6 + 4 * 6 * 2);
    EXPECT_LT(covered, 14 * 15);
    // Removing with -1 must undo the add exactly, leaving every block at 0.
    p.AddBuildingSight(10, 10, 11, 12, -1);
    for (int i = 0; i < MapBlockCount; i++)
        ASSERT_EQ(p.buildingSight[i], 0) << i;

    // Near the map's edge the cells outside are skipped.
    p.AddBuildingSight(0, 0, 1, 1, 1);
    p.AddBuildingSight(0, 0, 1, 1, -1);
    for (int i = 0; i < MapBlockCount; i++)
        ASSERT_EQ(p.buildingSight[i], 0) << i;

    // 300 overlapping unit sights: the block stays visible until the last one leaves.
    CRangeTable disc;
    disc.Build(0, 3, false, nullptr);
    // Three hundred adds show that a block's count holds more than 255.
    for (int i = 0; i < 300; i++)
        p.AddUnitSight(5, 5, &disc, 1);
    EXPECT_EQ(p.unitSight[5 * MapMaxSize + 5], 300);
    EXPECT_TRUE(p.IsBlockVisible(5, 5));
    for (int i = 0; i < 299; i++)
        p.AddUnitSight(5, 5, &disc, -1);
    EXPECT_TRUE(p.IsBlockVisible(5, 5));
    p.AddUnitSight(5, 5, &disc, -1);
    EXPECT_FALSE(p.IsBlockVisible(5, 5));
    p.AddUnitSight(5, 5, &disc, -1); // an unpaired removal stops at zero
    EXPECT_EQ(p.unitSight[5 * MapMaxSize + 5], 0);
    FalloffRanges = savedFalloff;
}

namespace test_C_Player_Visibility
{
// A 2 by 2 building. The tests place it on blocks (6, 6) to (7, 7) so that exploration and sight
// writes meet a whole footprint.
class WideBuilding : public CBuilding
{
  public:
    WideBuilding() : CBuilding(6, 6, 0) {}
    int GetWidth() override { return 2; }
    int GetHeight() override { return 2; }
};
} // namespace test_C_Player_Visibility

TEST_F(VisibilityTest, ExploreAreaLightsFootprintsAndRecoloursLocally)
{
    // Every corner gets a white shade and a zero colour, so any recolour shows up as scaled white.
    SetMapSize(16, 16);
    for (int i = 0; i < MapCornerCount; i++)
    {
        TheMap.CornerShade[i] = 0xFFFFFF;
        TheMap.cornerColour[i] = 0;
    }
    WideBuilding keep;
    // Each of the four footprint blocks points at the keep; these links are cleared at the end of
    // the test.
    for (int x = 6; x < 8; x++)
        for (int y = 6; y < 8; y++)
            TheMap.Block(x, y).building = &keep;
    CRangeTable table;
    table.Build(0, 2, false, nullptr); // (0, 0), its sides and diagonals
    // Nine entries, for the centre, four sides and four diagonals, each set to intensity 180.
    ASSERT_EQ(table.count, 9);
    for (int i = 0; i < table.count; i++)
        table.entries[i].intensity = 180;

    Players[0].ExploreArea(5, 6, &table); // reaches blocks (6, 5..7); (6, 6) and (6, 7) are the keep's
    const int corner77 = 7 * MapCornerSize + 7;
    EXPECT_EQ(Players[0].explored[corner77], 180); // out of range, lit through the footprint
    EXPECT_EQ(Players[0].explored[5 * MapCornerSize + 6], 180);
    // Corner 8 lies past the footprint's last block, so it stays unexplored: the footprint lights
    // only corners 6 and 7 on each axis.
    EXPECT_EQ(Players[0].explored[8 * MapCornerSize + 6], 0);
    EXPECT_EQ(TheMap.cornerColour[corner77], GlobalFunc::ScaleColor(0xFFFFFF, 90)); // unseen: half the level

    // Another player's exploration leaves the colours alone; negatives are skipped.
    Players[3].ExploreArea(0, 0, &table);
    EXPECT_EQ(Players[3].explored[0], 180);
    EXPECT_EQ(Players[3].explored[1 * MapCornerSize + 1], 180);
    EXPECT_EQ(TheMap.cornerColour[0], 0u);
    // Levels only rise.
    for (int i = 0; i < table.count; i++)
        table.entries[i].intensity = 90;
    Players[0].ExploreArea(5, 6, &table);
    EXPECT_EQ(Players[0].explored[5 * MapCornerSize + 6], 180);
    // Corners run to width and height inclusive.
    Players[0].ExploreArea(16, 16, &table);
    EXPECT_EQ(Players[0].explored[16 * MapCornerSize + 16], 90);
    EXPECT_EQ(Players[0].explored[15 * MapCornerSize + 15], 90);
    EXPECT_EQ(Players[0].explored[17 * MapCornerSize + 16], 0);

    // The refresh recolours the outer four blocks of the range from the fog level, for the local
    // player only; whole recolours everything.
    Config.FogOfWar = 0;
    CRangeTable wide;
    wide.Build(0, 6, false, nullptr); // last distance 58: the outer ring starts at 18
    const int corner86 = 8 * MapCornerSize + 6, corner66 = 6 * MapCornerSize + 6;
    // Corner (8, 6) lies in the outer band of the wide range around (6, 6), and corner (6, 6) is
    // its centre.
    Players[0].explored[corner86] = 120;
    Players[0].MarkViewWritten();
    TheMap.cornerColour[corner86] = 0;
    TheMap.cornerColour[corner66] = 0;
    // Player 3 is not the local player, so even a whole refresh leaves the colour unchanged.
    Players[3].RefreshFogColours(6, 6, &wide, true);
    EXPECT_EQ(TheMap.cornerColour[corner86], 0u);
    // A partial refresh recolours only the outer band, so the centre keeps its 0.
    Players[0].RefreshFogColours(6, 6, &wide, false);
    EXPECT_EQ(TheMap.cornerColour[corner86], GlobalFunc::ScaleColor(0xFFFFFF, 120)); // distance 20
    EXPECT_EQ(TheMap.cornerColour[corner66], 0u);                                    // distance 0
    // A whole refresh reaches the centre and recolours it from the level 180 left by the first
    // exploration.
    Players[0].RefreshFogColours(6, 6, &wide, true);
    EXPECT_EQ(TheMap.cornerColour[corner66], GlobalFunc::ScaleColor(0xFFFFFF, 180));
    // Unhooks the stack building from the map before it goes out of scope.
    for (int x = 6; x < 8; x++)
        for (int y = 6; y < 8; y++)
            TheMap.Block(x, y).building = nullptr;
}

// ClearView clears only what was written since the last clear: every writer of the view grids
// and alerts, near each edge and inside, leaves nothing behind it.
TEST_F(VisibilityTest, ClearViewClearsWhatEveryWriterWrote)
{
    SetMapSize(64, 64);
    // FalloffRanges points at a local set whose entry 5 has a reach of 7, and is restored at the
    // end.
    CRangeTable falloff[FalloffRangeCount];
    falloff[5].BuildWithFalloff(1, 7);
    CRangeTable* savedFalloff = FalloffRanges;
    FalloffRanges = falloff;
    CRangeTable disc;
    disc.BuildWithFalloff(0, 5);
    WideBuilding keep; // blocks (6, 6) .. (7, 7), player 0
    for (int x = 6; x < 8; x++)
        for (int y = 6; y < 8; y++)
            TheMap.Block(x, y).building = &keep;
    // Checks every byte of the three view grids and of the alert cells for zero.
    auto allClear = [](const CPlayer& p)
    {
        auto zero = [](const void* grid, size_t size)
        {
            const auto* bytes = static_cast<const uint8_t*>(grid);
            for (size_t i = 0; i < size; i++)
                if (bytes[i]) return false;
            return true;
        };
        return zero(p.explored, sizeof p.explored) && zero(p.unitSight, sizeof p.unitSight) &&
               zero(p.buildingSight, sizeof p.buildingSight) && zero(p.attackAlerts, sizeof p.attackAlerts);
    };
    struct Writer
    {
        const char* name;
        std::function<void(CPlayer&, int, int)> write;
    };
    // Some writers ignore the place. The footprint exploration always works at (5, 5), ExploreAll
    // covers the whole map, and construction sight comes from the keep's own footprint.
    const Writer writers[] = {
        {"ExploreArea", [&](CPlayer& p, int x, int y) { p.ExploreArea(x, y, &disc); }},
        {"ExploreArea over a footprint", [&](CPlayer& p, int, int) { p.ExploreArea(5, 5, &disc); }},
        {"ExploreRectangle", [](CPlayer& p, int x, int y) { p.ExploreRectangle(x - 3, y - 2, x + 3, y + 70, 90); }},
        {"ExploreAll", [](CPlayer& p, int, int) { p.ExploreAll(); }},
        {"AddUnitSight", [&](CPlayer& p, int x, int y) { p.AddUnitSight(x, y, &disc, 2); }},
        {"AddBuildingSight", [](CPlayer& p, int x, int y) { p.AddBuildingSight(x, y, x + 1, y + 2, 1); }},
        {"construction sight", [&](CPlayer&, int, int) { keep.UpdateConstructionSight(1); }},
        {"attack alerts", [](CPlayer& p, int x, int y)
         {
             // The unit is clamped to block 63, since the place (64, 64) is a corner one past the
             // last block.
             CUnit* victim = p.AddUnit(2, x < 63 ? x : 63, y < 63 ? y : 63);
             ASSERT_NE(victim, nullptr);
             p.OnUnitAttacked(victim, nullptr, false);
         }},
    };
    // Places cover the origin, the last block, spots near the top and left edges, and the far
    // corner at width and height.
    const int places[][2] = {{0, 0}, {63, 63}, {30, 2}, {2, 50}, {64, 64}};
    CPlayer& p = Players[0];
    for (const Writer& writer : writers)
        for (const auto& place : places)
        {
            SCOPED_TRACE(std::string(writer.name) + " at " + std::to_string(place[0]) + "," + std::to_string(place[1]));
            // Init must leave everything zero before each write, so anything left after ClearView
            // came from that writer.
            p.Init(0, 0, PLAYER_LOCAL, nullptr);
            ASSERT_TRUE(allClear(p));
            writer.write(p, place[0], place[1]);
            p.ClearView();
            EXPECT_TRUE(allClear(p));
        }
    // All of them between two clears.
    p.Init(0, 0, PLAYER_LOCAL, nullptr);
    // Every writer except ExploreAll runs at every place before a single clear, so ClearView must
    // handle overlapping writes.
    for (const Writer& writer : writers)
        if (std::strcmp(writer.name, "ExploreAll") != 0)
            for (const auto& place : places)
                writer.write(p, place[0], place[1]);
    p.ClearView();
    EXPECT_TRUE(allClear(p));
    p.Init(0, 0, PLAYER_LOCAL, nullptr);
    for (int x = 6; x < 8; x++)
        for (int y = 6; y < 8; y++)
            TheMap.Block(x, y).building = nullptr;
    FalloffRanges = savedFalloff;
}

namespace test_C_Player_Visibility
{
// Units for the alert tests. Alert cells are 16 blocks square and indexed as cell x times 16 plus
// cell y.
struct AlertWorld
{
    CUnit* victim;      // player 0 (local), block (20, 20): cell (1, 1)
    CUnit* neighbour;   // player 0, block (40, 20): cell (2, 1)
    CUnit* aiVictim;    // player 1 (computer)
    CUnit* attacker;    // player 2
    CUnit* ownAttacker; // player 0
};

AlertWorld MakeAlertWorld()
{
    AlertWorld w;
    w.victim = Players[0].AddUnit(2, 20, 20);
    w.neighbour = Players[0].AddUnit(2, 40, 20);
    w.aiVictim = Players[1].AddUnit(2, 20, 20);
    w.attacker = Players[2].AddUnit(2, 21, 20);
    w.ownAttacker = Players[0].AddUnit(2, 22, 20);
    return w;
}
} // namespace test_C_Player_Visibility

TEST_F(VisibilityTest, AttackAlertsAcrossClockValues)
{
    SetMapSize(64, 64);
    // The second start is 65,536 ms below the 32-bit limit, so later offsets wrap the clock past
    // zero and every tick comparison must still hold.
    for (uint32_t start : {1000u, 0xFFFF0000u})
    {
        SCOPED_TRACE(start);
        // Each start begins with fresh players, message log and particles.
        for (int i = 0; i < PlayerCount; i++)
            Players[i].Init(i, i, i == 1 ? PLAYER_COMPUTER : PLAYER_LOCAL, nullptr);
        MessageLog.Init();
        Particles.Reset();
        AlertWorld w = MakeAlertWorld();
        CPlayer& local = Players[0];
        // Sets the test clock to start plus offset; all times below are offsets from start.
        auto at = [&](uint32_t offset) { plat::SetTestClock(start + offset); };

        at(0);
        local.OnUnitAttacked(w.victim, w.attacker, true);
        EXPECT_EQ(MessageLog.count, 1);
        EXPECT_STREQ(MessageLog.entries[0].text, "Attacked by Grim (%d)");
        EXPECT_EQ(MessageLog.entries[0].colour, 0xFF0000u);
        EXPECT_EQ(Markers(), 1);
        const TAttackAlert& cell = local.attackAlerts[1 * 16 + 1];
        EXPECT_EQ(cell.tick, start);
        EXPECT_EQ(cell.unit, w.victim);
        EXPECT_EQ(cell.attacker, w.attacker);
        const TAttackAlert& primed = local.attackAlerts[2 * 16 + 1];
        // The neighbouring cell is primed half of the 60,000 ms window in the past with the same
        // attacker, so an attack there soon after stays silent.
        EXPECT_EQ(primed.tick, start - 30000);
        EXPECT_EQ(primed.attacker, w.attacker);
        EXPECT_EQ(local.attackAlerts[3 * 16 + 1].tick, 0u); // two cells away
        EXPECT_TRUE(local.WasAttackedRecently(20, 20));

        // A repeat inside the window is silent but renews the tick.
        at(50000);
        local.OnUnitAttacked(w.victim, w.attacker, true);
        EXPECT_EQ(MessageLog.count, 1);
        EXPECT_EQ(cell.tick, start + 50000);
        // Next door within half a window of the renewal: silent.
        at(50000 + 30000);
        local.OnUnitAttacked(w.neighbour, w.attacker, true);
        EXPECT_EQ(MessageLog.count, 1);
        // Back in the first cell more than a window after its last renewal (at 80000, as a
        // neighbour of the cell just hit, half a window back): rings again.
        at(80000 - 30000 + 60001);
        local.OnUnitAttacked(w.victim, w.attacker, true);
        EXPECT_EQ(MessageLog.count, 2);
        EXPECT_GE(Markers(), 1); // the pool keeps one marker per place
        // The first cell was last renewed at 110,001. Exactly 60,000 ms later it still counts as
        // recent, and one millisecond more ends it.
        at(110001 + 60000);
        EXPECT_TRUE(local.WasAttackedRecently(20, 20));
        at(110001 + 60001);
        EXPECT_FALSE(local.WasAttackedRecently(20, 20));
        // Hit by one of its own: the tick moves, nothing is said.
        local.OnUnitAttacked(w.victim, w.ownAttacker, true);
        EXPECT_EQ(MessageLog.count, 2);
        EXPECT_TRUE(local.WasAttackedRecently(20, 20));

        // The computer player: window 5,000 ms, told only of another owner's attacker, no message.
        // Told, its warrior turns on the attacker.
        CPlayer& ai = Players[1];
        // Reports whether the computer's unit was ordered to attack the attacker, then clears the
        // order so the next check starts fresh.
        auto told = [&w]() {
            const bool turned = w.aiVictim->command == CMD_ATTACK && w.aiVictim->commandUnit == w.attacker;
            w.aiVictim->command = CMD_NONE;
            w.aiVictim->commandUnit = nullptr;
            return turned;
        };
        at(300000);
        ai.OnUnitAttacked(w.aiVictim, w.attacker, true);
        EXPECT_TRUE(told());
        // This is 4,000 ms after the attack that gave the order, inside the 5,000 ms window, so no
        // new order.
        at(304000);
        ai.OnUnitAttacked(w.aiVictim, w.attacker, true);
        EXPECT_FALSE(told());
        // Each later step comes 5,001 ms after the one before, so the window alone cannot silence
        // it. Notify off, then a same-owner attacker, then a normal attack decide each outcome.
        at(309001);
        ai.OnUnitAttacked(w.aiVictim, w.attacker, false); // notify off
        EXPECT_FALSE(told());
        at(314002);
        CUnit* friendly = Players[1].AddUnit(3, 20, 21);
        ai.OnUnitAttacked(w.aiVictim, friendly, true);
        EXPECT_FALSE(told());
        at(319003);
        ai.OnUnitAttacked(w.aiVictim, w.attacker, true);
        EXPECT_TRUE(told());
        EXPECT_EQ(MessageLog.count, 2);
        EXPECT_EQ(ai.attackAlerts[1 * 16 + 1].unit, nullptr); // words are stored for the local player only

        // A dead attacker disappears from every player's cells.
        at(400000);
        local.OnUnitAttacked(w.victim, w.attacker, true);
        // Cell (2, 2) is a diagonal neighbour of the victim's cell and carries the primed
        // attacker.
        ASSERT_EQ(local.attackAlerts[2 * 16 + 2].attacker, w.attacker);
        // RemoveUnit must clear the attacker from every player's cells, which also ends the recent
        // attack at (20, 20); the test then deletes the unit itself.
        Players[2].RemoveUnit(w.attacker);
        for (const CPlayer& p : Players)
            for (const TAttackAlert& c : p.attackAlerts)
                ASSERT_NE(c.attacker, w.attacker);
        EXPECT_FALSE(local.WasAttackedRecently(20, 20));
        delete w.attacker;
    }
}

TEST_F(VisibilityTest, BuildingAlertsUseTheFootprintCentre)
{
    SetMapSize(64, 64);
    plat::SetTestClock(5000);
    CBuilding* barracks = Players[0].AddBuilding(2, 31, 15);
    CUnit* attacker = Players[2].AddUnit(2, 30, 30);
    Players[0].OnBuildingAttacked(barracks, attacker, true);
    const TAttackAlert& cell = Players[0].attackAlerts[2 * 16 + 1]; // centre (31 + 2, 15 + 3) / 16
    EXPECT_EQ(cell.building, barracks);
    EXPECT_EQ(cell.tick, 5000u);
    // The minimap marker goes at the footprint centre, not at the building's origin.
    EXPECT_TRUE(HasMarkerAt(33, 18));
    barracks->buildProgress = 100.0f;
    // Removing the building must clear both the building link and the tick of its cell.
    Players[0].RemoveBuilding(barracks);
    EXPECT_EQ(cell.building, nullptr);
    EXPECT_EQ(cell.tick, 0u);
    barracks->RemoveFromMap();
    delete barracks;
}
