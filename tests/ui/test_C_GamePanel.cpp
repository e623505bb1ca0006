// The command panel: its edge, the command table, pages and hotkeys, population colours, switches,
// placing buildings, walls along a drag and skins.
#include "tests/units/UnitWorld.h"

#include "engine/C_D3D8Game.h"
#include "engine/GlobalFunc_Screen.h"
#include "ui/C_CtrlBase.h"
#include "ui/C_GamePanel.h"

#include <string>
#include <tuple>
#include <vector>

namespace test_C_GamePanel
{
// One button a page drew: the slot found from its position, with the icon and hint passed to
// RenderButton. Equality compares all three fields, so whole vectors of draws can be checked with
// one EXPECT_EQ.
struct Drawn
{
    int slot, icon, hint;
    bool operator==(const Drawn& o) const { return slot == o.slot && icon == o.icon && hint == o.hint; }
};

// Records the buttons a page draws, as slots.
class CRecordingPanel : public CGamePanel
{
  public:
    // Compares the button's corner with each slot's stored (x, y). A position that matches no slot
    // records nothing, and one that matched several slots would be recorded once per slot.
    bool RenderButton(int x, int y, int icon, int hint) override
    {
        for (int s = 0; s < SlotCount; s++)
            if (slots[s][0] == x && slots[s][1] == y) drawn.push_back({s, icon, hint});
        // Hands on to the base with its return value, so a recorded page draws and hovers exactly
        // as an unrecorded one.
        return CGamePanel::RenderButton(x, y, icon, hint);
    }
    std::vector<Drawn> drawn;
};

// A probe unit that reports a chosen cast. IsMilitary is true for every cast except UNIT_WORKER,
// so the panel's choice between worker and military pages rests on the cast alone.
class CKindUnit : public CProbeUnit
{
  public:
    CKindUnit(int owner, int unitCast) : CProbeUnit(owner), cast(unitCast) {}
    int GetUnitCast() override { return cast; }
    bool IsMilitary() override { return cast != UNIT_WORKER; }
    int cast;
};

class GamePanelTest : public UnitWorld
{
  protected:
    // Each test starts with an empty selection tied to this panel, so orders ending through the
    // selection reach these ghosts. Interface sound counters start at zero so a test counts only
    // its own sounds, and every block is explored for player 0.
    void SetUp() override
    {
        UnitWorld::SetUp();
        Selection.Clear();
        Selection.panel = &panel;
        // The trailing () value-initialises the array, so every ghost slot past ghostCount is
        // null.
        panel.ghosts = new CBuilding*[CGamePanel::MaxGhosts]();
        MousePosition = {600, 300};
        for (int& n : InterfaceSoundCount)
            n = 0;
        // The explored array has a row stride of 257 whatever Size is. MarkViewWritten follows the
        // direct writes.
        for (int x = 0; x < Size; x++)
            for (int y = 0; y < Size; y++)
                Players[0].explored[x * 257 + y] = 255;
        Players[0].MarkViewWritten();
    }
    void TearDown() override
    {
        // The selection is cleared while it still points at the panel; ghosts are dropped before
        // the world they stand in is torn down.
        Selection.Clear();
        Selection.panel = nullptr;
        panel.DropGhosts();
        UnitWorld::TearDown();
    }
    // Appends a new unit of player 0 to its unit list at block (x, 1), puts it on the map and
    // selects it. The unit is returned so a test can change its command or position.
    CKindUnit* Select(int cast, int x)
    {
        auto* unit = new CKindUnit(0, cast);
        CPlayer& p = Players[0];
        p.unitList[p.unitCount++] = unit;
        unit->blockX = x;
        unit->blockY = 1;
        unit->SetOnMap(true);
        Selection.AddUnit(unit, 0);
        return unit;
    }
    CRecordingPanel panel;
};

// Searches only the building rows, [FirstBuildingRow, FirstTechnologyRow), and returns the first
// row whose buildingCast matches, or nullptr.
TTechTreeItem* RowOfCast(int cast)
{
    for (int r = FirstBuildingRow; r < FirstTechnologyRow; r++)
        if (static_cast<int>(TechTreeItems[r].buildingCast) == cast) return &TechTreeItems[r];
    return nullptr;
}
} // namespace test_C_GamePanel
using namespace test_C_GamePanel;

// Each pair of points lies one pixel apart across the picture's right edge. At x 205 the edge is
// between y 197 and 198, at x 240 between 175 and 176, and at x 275 between 154 and 155. The edge
// rises as x grows, while x 204 is inside even at the bottom row, y 767.
TEST(GamePanelEdge, SlantedEdge)
{
    struct Case
    {
        int x, y;
        bool in;
    };
    const Case cases[] = {{204, 767, true}, {205, 300, false}, {275, 0, true},   {276, 0, false},  {240, 175, true},
                          {240, 176, false}, {205, 197, true}, {205, 198, false}, {275, 154, true}, {275, 155, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CGamePanel::IsOverPanelPicture(c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST(GamePanelPopulation, CountColour)
{
    // The population is under the cap, at the cap and over it. The colour switches exactly at
    // equality: 10 of 10 is already green, and 11 of 10 is red.
    EXPECT_EQ(CGamePanel::PopulationColour(9, 10), 0xFFFFFFu);
    EXPECT_EQ(CGamePanel::PopulationColour(10, 10), 0x00FF00u);
    EXPECT_EQ(CGamePanel::PopulationColour(11, 10), 0xFF0000u);
}

// Each row gives the hovered command, the expected commandMode and pendingCommand after it, and
// the return value. For example, command 5 leaves mode 5 and pending command 7. Only -1 returns
// false and leaves the preset mode 2, pending 1 and three waypoints untouched; every real command
// clears the waypoints.
TEST_F(GamePanelTest, CommandTable)
{
    Select(UNIT_WARRIOR, 1);
    struct Case
    {
        int command, mode, pending;
        bool answer;
    };
    const Case cases[] = {
        {-1, 2, 1, false}, {0, 0, 0, true},   {1, 2, 0, true},  {2, 2, 0, true},   {3, 3, 0, true},  {4, 2, 0, true},
        {5, 5, 7, true},   {6, 6, 8, true},   {7, 7, 1, true},  {8, 8, 3, true},   {9, 9, 4, true},  {10, 10, 2, true},
        {11, 2, 0, true},  {12, 2, 0, true},  {13, 2, 0, true}, {14, 14, 0, true}, {15, 0, 0, true}, {16, 0, 0, true},
        {17, 17, 14, true}, {18, 0, 0, true}, {19, 0, 0, true}, {20, 20, 16, true}, {21, 21, 0, true},
    };
    for (const Case& c : cases)
    {
        // The state is reset before every row, so each command is judged from the same mode 2,
        // pending 1, three waypoints and one ghost.
        panel.commandMode = 2;
        Selection.pendingCommand = 1;
        Selection.waypointCount = 3;
        panel.ghosts[0] = new CTestBuilding(0, 0, 0, 5);
        panel.ghostCount = 1;
        panel.hoveredCommand = c.command;
        // A null hoveredRow means no tech-tree row goes with the command.
        panel.hoveredRow = nullptr;
        EXPECT_EQ(panel.ExecuteUnitCommand(), c.answer) << c.command;
        EXPECT_EQ(panel.commandMode, c.mode) << c.command;
        EXPECT_EQ(Selection.pendingCommand, c.pending) << c.command;
        EXPECT_EQ(Selection.waypointCount, c.command == -1 ? 3 : 0) << c.command;
        // Ungarrisoning and the settler's and king's orders end through the selection, which drops ghosts too.
        const bool dropped = c.command == 0 || c.command == 2 || c.command == 3 || c.command == 14 || c.command == 21 ||
                             c.command == 15 || c.command == 16 || c.command == 18 || c.command == 19;
        EXPECT_EQ(panel.ghostCount, dropped ? 0 : 1) << c.command;
        // Removes any ghost the command left, so the next row starts from exactly the one it
        // creates.
        panel.DropGhosts();
    }
}

// Each case sets a cast and mode and grants only the listed technologies. It then compares the
// drawn buttons (slot, icon, hint), the hotkeys in order as (key1, key2, command) and the mode
// after rendering. For example, a worker with technology 53 gains a fifth button at slot 4 and the
// hotkey 'a' for command 3. A worker in mode 7 draws nothing and falls back to mode 0, while a
// catapult in mode 10 keeps mode 10 and adds the escape key, 27.
TEST_F(GamePanelTest, PagesAndHotkeys)
{
    struct Case
    {
        int cast;
        int mode;
        std::vector<int> technologies;
        std::vector<Drawn> drawn;
        std::vector<std::tuple<char, char, int>> keys;
        int modeAfter;
    };
    const Case cases[] = {
        {UNIT_WORKER, 0, {}, {{0, 95, 0}, {1, 97, 2}, {2, 98, 3}, {3, 108, 7}},
         {{'b', 'B', 2}, {'r', 'R', 6}, {'h', 'H', 5}, {'t', 't', 1}}, 0},
        {UNIT_WORKER, 0, {53}, {{0, 95, 0}, {1, 97, 2}, {2, 98, 3}, {3, 108, 7}, {4, 96, 1}},
         {{'b', 'B', 2}, {'r', 'R', 6}, {'h', 'H', 5}, {'t', 't', 1}, {'a', 'A', 3}}, 0},
        {UNIT_WORKER, 5, {}, {{0, 94, 4}}, {{27, 27, 0}}, 5},
        {UNIT_WORKER, 7, {}, {}, {}, 0},
        {UNIT_WARRIOR, 0, {}, {{0, 99, 23}, {1, 101, 26}, {2, 100, 25}, {3, 108, 7}, {8, 109, 27}, {9, 110, 28},
                               {10, 111, 29}},
         {{'a', 'A', 7}, {'f', 'F', 9}, {'p', 'P', 8}, {'t', 't', 1}, {'r', 'R', 11}, {'d', 'D', 12}, {'s', 'S', 13}},
         0},
        {UNIT_WARRIOR, 10, {}, {{8, 109, 27}, {9, 110, 28}, {10, 111, 29}}, {{'r', 'R', 11}, {'d', 'D', 12}, {'s', 'S', 13}},
         0},
        {UNIT_CATAPULT, 10, {}, {{0, 94, 4}, {8, 109, 27}, {9, 110, 28}, {10, 111, 29}},
         {{27, 27, 0}, {'r', 'R', 11}, {'d', 'D', 12}, {'s', 'S', 13}}, 10},
        {UNIT_PRIEST, 0, {54}, {{0, 107, 22}, {1, 103, 23}, {3, 108, 7}}, {{'h', 'H', 17}, {'a', 'A', 7}, {'t', 't', 1}},
         0},
        {UNIT_PRIEST, 0, {}, {{0, 107, 22}, {3, 108, 7}}, {{'h', 'H', 17}, {'t', 't', 1}}, 0},
        {UNIT_SETTLER, 0, {8}, {{0, 61, 32}, {3, 108, 7}}, {{'s', 'S', 18}, {'t', 't', 1}}, 0},
        {UNIT_KING, 3, {}, {{0, 105, 35}, {3, 108, 7}}, {{'g', 'G', 19}, {'t', 't', 1}}, 0},
        {UNIT_TRANSPORTSHIP, 0, {}, {{0, 104, 30}, {3, 108, 7}}, {{'u', 'U', 15}, {'t', 't', 1}}, 0},
    };
    for (const Case& c : cases)
    {
        const std::string trace = std::to_string(c.cast) + " mode " + std::to_string(c.mode);
        Selection.Clear();
        Select(c.cast, 1);
        // Every technology is zeroed first, so one case's grants never carry into the next.
        for (CTechnology& t : Players[0].technologies)
            t.progress = 0.0f;
        for (int t : c.technologies)
            Players[0].technologies[t].progress = 100.0f;
        panel.commandMode = c.mode;
        panel.drawn.clear();
        // Starting the count at zero lets the hotkeys be compared from index 0.
        panel.hotkeyCount = 0;
        panel.RenderPage();
        EXPECT_EQ(panel.drawn, c.drawn) << trace;
        // This is an ASSERT so the index loop below never reads past the hotkeys that were
        // recorded.
        ASSERT_EQ(panel.hotkeyCount, static_cast<int>(c.keys.size())) << trace;
        for (size_t i = 0; i < c.keys.size(); i++)
        {
            EXPECT_EQ(panel.hotkeys[i].key1, static_cast<uint8_t>(std::get<0>(c.keys[i]))) << trace << " " << i;
            EXPECT_EQ(panel.hotkeys[i].key2, static_cast<uint8_t>(std::get<1>(c.keys[i]))) << trace << " " << i;
            EXPECT_EQ(panel.hotkeys[i].command, std::get<2>(c.keys[i])) << trace << " " << i;
        }
        EXPECT_EQ(panel.commandMode, c.modeAfter) << trace;
    }

    // Stop answers 't' only; the page's keys work through OnHotkey.
    Selection.Clear();
    CKindUnit* warrior = Select(UNIT_WARRIOR, 1);
    panel.commandMode = 0;
    panel.hotkeyCount = 0;
    panel.RenderPage();
    warrior->command = CMD_PATROL;
    // Stop registered 't' as both of its keys, so 'T' matches nothing and OnHotkey returns false.
    EXPECT_FALSE(panel.OnHotkey('T'));
    // 'a' is the warrior page's key for command 7, which sets pending command 1 and mode 7.
    EXPECT_TRUE(panel.OnHotkey('a'));
    EXPECT_EQ(Selection.pendingCommand, 1);
    EXPECT_EQ(panel.commandMode, 7);
    EXPECT_TRUE(panel.OnHotkey('t'));
    EXPECT_EQ(Selection.pendingCommand, 0);

    // The 33rd hotkey is dropped.
    panel.hotkeyCount = 0;
    // The loop makes 33 calls with commands 0 to 32. The list keeps 32, so its last entry is
    // command 31, and call 33 neither grows the list nor overwrites it.
    for (int i = 0; i < 33; i++)
        panel.AddUnitHotkey('a' + i % 26, 0, 0, 0, i, nullptr);
    EXPECT_EQ(panel.hotkeyCount, 32);
    EXPECT_EQ(panel.hotkeys[31].command, 31);
}

TEST_F(GamePanelTest, BuildPagesFollowTechnologiesAndCosts)
{
    // Every building is allowed, technologies 9 and 10 are complete, and one building each of
    // types 4 and 11 stands, before the build page (mode 2) is drawn.
    Select(UNIT_WORKER, 1);
    for (int c = 0; c < BuildingCastCount; c++)
        Players[0].buildingAllowed[c] = 1;
    Players[0].technologies[9].progress = Players[0].technologies[10].progress = 100.0f;
    Players[0].buildingsByType[4] = Players[0].buildingsByType[11] = 1;
    panel.commandMode = 2;
    panel.RenderPage();
    std::vector<int> hints;
    // Only key1 of each hotkey is collected; key2 is not checked here.
    for (int i = 0; i < panel.hotkeyCount; i++)
        hints.push_back(panel.hotkeys[i].key1);
    // Keep ('k') only without technology 8; cancel at slot 8.
    EXPECT_NE(std::find(hints.begin(), hints.end(), 'k'), hints.end());
    EXPECT_EQ(panel.hotkeys[panel.hotkeyCount - 1].key1, 27);

    // An unaffordable building: no press, but its hotkey stays.
    Players[0].wood = Players[0].stone = Players[0].gold = 0;
    panel.hotkeyCount = 0;
    panel.drawn.clear();
    const int slot = 0; // house
    // The mouse sits 5 pixels inside slot 0, so RenderPage's hover test runs on that button. With
    // nothing affordable it sets the hint but leaves hoveredCommand at -1.
    MousePosition = {panel.slots[slot][0] + 5, panel.slots[slot][1] + 5};
    panel.hoveredCommand = -1;
    panel.RenderPage();
    EXPECT_EQ(panel.hoveredCommand, -1);
    EXPECT_EQ(panel.hoveredHint, 8) << "the hint still shows";
    EXPECT_EQ(panel.hotkeys[0].key1, 'h');
    // The key is still consumed (true) even though no ghost appears.
    EXPECT_TRUE(panel.OnHotkey('h'));
    EXPECT_EQ(panel.ghostCount, 0) << "unaffordable: nothing happens";

    Players[0].wood = Players[0].stone = Players[0].gold = 10000;
    // Once affordable, the same key enters mode 4 with pending command 6 and creates one ghost of
    // cast 5.
    EXPECT_TRUE(panel.OnHotkey('h'));
    EXPECT_EQ(panel.commandMode, 4);
    EXPECT_EQ(Selection.pendingCommand, 6);
    EXPECT_EQ(panel.ghostCount, 1);
    EXPECT_EQ(panel.ghosts[0]->GetBuildingCast(), 5);
}

TEST_F(GamePanelTest, PlaceBuildingPaysInOrder)
{
    TTechTreeItem* row = RowOfCast(5);
    ASSERT_NE(row, nullptr);
    panel.chosenRow = row;
    // The player holds exactly twice the row's cost, so of three ghosts at x 4, 7 and 10, only the
    // first two can be paid for, in ghost order. All three ghosts are dropped anyway, sound 163
    // plays once for the batch, and wood ends at exactly 0. PlaceBuilding returns the first
    // building placed.
    Players[0].wood = static_cast<int>(row->wood) * 2;
    Players[0].stone = static_cast<int>(row->stone) * 2;
    Players[0].gold = static_cast<int>(row->gold) * 2;
    for (int i = 0; i < 3; i++)
    {
        panel.ghosts[i] = new CTestBuilding(4 + 3 * i, 4, 0, 5);
        panel.ghostCount++;
    }
    CBuilding* first = panel.PlaceBuilding();
    ASSERT_EQ(first, TheMap.Block(4, 4).building);
    EXPECT_NE(TheMap.Block(7, 4).building, nullptr);
    EXPECT_EQ(TheMap.Block(10, 4).building, nullptr);
    EXPECT_EQ(panel.ghostCount, 0);
    EXPECT_EQ(InterfaceSoundCount[163], 1);
    EXPECT_EQ(Players[0].wood, 0);
    for (int x : {4, 7})
    {
        // The placed buildings go into the fixture's buildings list, as do those placed below.
        buildings.push_back(TheMap.Block(x, 4).building);
        EXPECT_EQ(TheMap.Block(x, 4).building->owner, 0);
    }

    // (fail, pass): the second is returned.
    Players[0].wood = Players[0].stone = Players[0].gold = 100000;
    // A blocked block makes the first ghost fail, so the return value is the first ghost that
    // succeeded, the one at x 22. The block is unblocked afterwards so later placements are
    // unaffected.
    TheMap.Block(20, 20).blocked = 1;
    panel.ghosts[0] = new CTestBuilding(20, 20, 0, 5);
    panel.ghosts[1] = new CTestBuilding(22, 20, 0, 5);
    panel.ghostCount = 2;
    CBuilding* placed = panel.PlaceBuilding();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->x, 22);
    buildings.push_back(placed);
    TheMap.Block(20, 20).blocked = 0;

    // A placed wall clears the wall mark of its block; other buildings leave marks alone.
    for (int cast : {9, 5})
    {
        // The wall (cast 9) is placed at x 25 and cast 5 at x 27. Each block is marked before
        // placing and unmarked after, so only the placement decides the checked value.
        const int x = cast == 9 ? 25 : 27;
        panel.chosenRow = RowOfCast(cast);
        TheMap.Block(x, 25).markedBlocked = 1;
        panel.ghosts[0] = new CTestBuilding(x, 25, 0, cast);
        panel.ghostCount = 1;
        CBuilding* placedHere = panel.PlaceBuilding();
        ASSERT_NE(placedHere, nullptr) << cast;
        buildings.push_back(placedHere);
        EXPECT_EQ(TheMap.Block(x, 25).markedBlocked, cast == 9 ? 0 : 1) << cast;
        TheMap.Block(x, 25).markedBlocked = 0;
    }
}

TEST_F(GamePanelTest, WallsAlongAnLDrag)
{
    struct CWall : CTestBuilding
    {
        // Starts off the map at (-1, -1); shape stays -1 until SetWallShape is called.
        CWall() : CTestBuilding(-1, -1, 0, 9) {}
        void SetWallShape(int s) override { shape = s; }
        int shape = -1;
    };
    // Without a ghost, nothing happens.
    panel.BuildAlongDrag(10, 10, 12, 13);
    EXPECT_EQ(panel.ghostCount, 0);

    panel.ghosts[0] = new CWall;
    panel.ghostCount = 1;
    // The drag (10, 10) to (12, 13) runs along the start's row to the corner (12, 10), then down
    // the end's column. That gives 3 blocks across plus 3 below the corner, 6 in all. The order is
    // start, corner, the block between, end, then the column's inner blocks.
    panel.BuildAlongDrag(10, 10, 12, 13);
    using T = std::vector<std::tuple<int, int, int>>;
    // Ghosts made by the factory keep no shape here: positions, and the shape of the first.
    ASSERT_EQ(panel.ghostCount, 6);
    const T expected = {{10, 10, 0}, {12, 10, 0}, {11, 10, 1}, {12, 13, 0}, {12, 11, 2}, {12, 12, 2}};
    for (int i = 0; i < 6; i++)
    {
        EXPECT_EQ(panel.ghosts[i]->x, std::get<0>(expected[i])) << i;
        EXPECT_EQ(panel.ghosts[i]->y, std::get<1>(expected[i])) << i;
    }
    EXPECT_EQ(static_cast<CWall*>(panel.ghosts[0])->shape, 0);

    // The reverse drag, one block, and shrinking and growing reuse ghosts.
    panel.BuildAlongDrag(12, 13, 10, 10);
    ASSERT_EQ(panel.ghostCount, 6);
    EXPECT_EQ(panel.ghosts[1]->x, 10);
    EXPECT_EQ(panel.ghosts[1]->y, 13);
    EXPECT_EQ(panel.ghosts[2]->x, 11);
    EXPECT_EQ(panel.ghosts[4]->y, 11);
    // Counts follow the block lengths: one block gives 1 ghost, (5, 5) to (9, 5) gives 5, and (0,
    // 0) to (31, 31) gives 32 across plus 31 down, 63.
    panel.BuildAlongDrag(5, 5, 5, 5);
    EXPECT_EQ(panel.ghostCount, 1);
    panel.BuildAlongDrag(5, 5, 9, 5);
    EXPECT_EQ(panel.ghostCount, 5);
    panel.BuildAlongDrag(0, 0, 31, 31);
    EXPECT_EQ(panel.ghostCount, 63);
}

TEST_F(GamePanelTest, SwitchesAndGameMenuButton)
{
    struct CRecordingController : CCtrlBase
    {
        // Mouse-ups are stored negated and key-downs as the key code, so one vector keeps both
        // kinds in order.
        void OnMouseButtonUp(int button) override { events.push_back(-button); }
        void OnKeyDown(uint32_t key) override { events.push_back(static_cast<int>(key)); }
        std::vector<int> events;
    } controller;
    panel.controller = &controller;
    Config.FogOfWar = 0;
    // With fog of war off, switch 4 is not hit: hoveredSwitch is 0 and the click reports false.
    MousePosition = {41 + 5, 177 + 5}; // switch 4
    panel.RenderToggles();
    EXPECT_EQ(panel.hoveredSwitch, 0) << "fog off: switch 4 is not there";
    EXPECT_FALSE(panel.OnToggleClick());
    Config.FogOfWar = 1;
    panel.RenderToggles();
    EXPECT_EQ(panel.hoveredSwitch, 4);
    // PanelFogFilter is global, so its value is saved and put back after the click flips it.
    const uint8_t before = PanelFogFilter;
    EXPECT_TRUE(panel.OnToggleClick());
    EXPECT_NE(PanelFogFilter, before);
    PanelFogFilter = before;
    Config.FogOfWar = 0;

    MousePosition = {224 + 3, 71 + 3};
    panel.RenderToggles();
    EXPECT_EQ(panel.hoveredSwitch, 5);
    EXPECT_EQ(panel.hoveredHint, 40);
    // The game-menu switch (5, hint 40) sends the controller a mouse-up of button 1 then key 121,
    // and sound 255 plays twice.
    EXPECT_TRUE(panel.OnToggleClick());
    EXPECT_EQ(controller.events, (std::vector<int>{-1, 121}));
    EXPECT_EQ(InterfaceSoundCount[255], 2);
    panel.controller = nullptr;
}

TEST_F(GamePanelTest, UnsafeOrMissingSkinsGiveTheDefault)
{
    // Each name is rejected in a different way: it contains a parent step, names a missing folder,
    // is empty, or is an absolute path. The folder falls back to DefaultSkin, but skinName keeps
    // the name exactly as given.
    for (const char* name : {"..\\x", "Nowhere\\", "", "/abs"})
    {
        panel.ChangeSkin(name);
        EXPECT_EQ(panel.skinFolder, CGamePanel::DefaultSkin) << name;
        EXPECT_EQ(panel.skinName, name);
    }
}

TEST_F(GamePanelTest, ClicksTryPortraitsThenTheHoveredCommand)
{
    struct Case
    {
        int units;
        bool shift;
        int mouseX, mouseY;
        int hovered;
        int unitsAfter, modeAfter, sounds;
    };
    // Portrait 1 stands at (50, 240); three units fill only the first row of portraits.
    const Case cases[] = {
        {3, false, 60, 250, 7, 1, 0, 1},  // a portrait: that unit alone, the command not run
        {3, true, 60, 250, 7, 2, 0, 1},   // with Shift the unit leaves the selection
        {3, false, 60, 400, -1, 3, 0, 0}, // nothing under the mouse
        {3, false, 60, 400, 7, 3, 7, 1},  // no portrait there: the hovered command
        {25, false, 10, 560, 9, 1, 0, 1}, // portrait 24 reaches y 562
        {25, false, 10, 600, 9, 25, 9, 1}, // from y 595 on, commands only
    };
    for (const Case& c : cases)
    {
        const std::string trace = std::to_string(c.units) + (c.shift ? " shift " : " ") + std::to_string(c.mouseY);
        Selection.Clear();
        // Units stand on blocks (i % Size, 1), so 25 warriors fit even on a small map.
        for (int i = 0; i < c.units; i++)
            Select(UNIT_WARRIOR, i % Size);
        panel.commandMode = 0;
        panel.hoveredCommand = c.hovered;
        MousePosition = {c.mouseX, c.mouseY};
        TheGame.shift = c.shift;
        InterfaceSoundCount[255] = 0;
        // OnClick reports true in every case, including a click on nothing with no hovered
        // command. A portrait hit consumes the click, so the hovered command does not run and the
        // mode stays 0.
        EXPECT_TRUE(panel.OnClick()) << trace;
        EXPECT_EQ(Selection.unitCount, c.unitsAfter) << trace;
        EXPECT_EQ(panel.commandMode, c.modeAfter) << trace;
        EXPECT_EQ(InterfaceSoundCount[255], c.sounds) << trace;
    }
    TheGame.shift = false;

    // One unit or a building: a click on the portrait centres the view on it.
    Selection.Clear();
    CKindUnit* one = Select(UNIT_WARRIOR, 7);
    // With one unit selected, a click on its portrait sets the map centre to the unit's block.
    MousePosition = {20, 260};
    TheMap.centreX = TheMap.centreY = 0;
    panel.hoveredCommand = -1;
    EXPECT_TRUE(panel.OnClick());
    EXPECT_EQ(TheMap.centreX, static_cast<float>(one->blockX));
    EXPECT_EQ(TheMap.centreY, static_cast<float>(one->blockY));
    // hoveredCommand is still -1, yet a selected building's click centres on (12, 14) and plays
    // sound 255 twice.
    Selection.SelectBuilding(Building(0, 5, 12, 14));
    InterfaceSoundCount[255] = 0;
    EXPECT_TRUE(panel.OnClick());
    EXPECT_EQ(TheMap.centreX, 12.0f);
    EXPECT_EQ(TheMap.centreY, 14.0f);
    EXPECT_EQ(InterfaceSoundCount[255], 2) << "the portrait, then the building's command";
}

// The local transport ship's cargo: the icon under the mouse becomes the unit to unload with the
// unload-one hint, and the command runs the one-unit unload with it; no icon there, no command.
TEST_F(GamePanelTest, CargoIconUnderTheMouseUnloadsThatUnit)
{
    CPlayer& p = Players[0];
    // The ship is made by the player and added to its unit list by hand. The three probes start
    // off the map, at (-1, -1), and are taken aboard in order, so cargo[i] is the i-th icon.
    CUnit* ship = p.CreateUnit(UNIT_TRANSPORTSHIP);
    p.unitList[p.unitCount++] = ship;
    std::vector<CUnit*> cargo;
    for (int i = 0; i < 3; i++)
    {
        CProbeUnit* unit = Probe(0, -1, -1);
        ASSERT_TRUE(ship->TakeAboard(unit));
        cargo.push_back(unit);
    }
    Selection.AddUnit(ship, 0);
    struct Case
    {
        int mouseX, mouseY;
        int unit; // -1: none
    };
    const Case cases[] = {{10, 480, 0}, {50, 480, 1}, {70, 500, 2}, {90, 480, -1}, {50, 530, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mouseX);
        panel.hoveredCommand = -1;
        panel.hoveredHint = -1;
        // Each output is reset for every case, so a miss cannot pass on a previous case's values.
        panel.unitToUngarrison = nullptr;
        MousePosition = {c.mouseX, c.mouseY};
        panel.UpdateCargoHover();
        if (c.unit < 0)
        {
            EXPECT_EQ(panel.hoveredCommand, -1);
            EXPECT_EQ(panel.hoveredHint, -1);
            continue;
        }
        EXPECT_EQ(panel.hoveredCommand, 16);
        EXPECT_EQ(panel.hoveredHint, CGamePanel::UnloadOneHint);
        EXPECT_EQ(panel.unitToUngarrison, cargo[static_cast<size_t>(c.unit)]);
    }
    MousePosition = {50, 480};
    panel.hoveredCommand = -1;
    panel.UpdateCargoHover();
    // Hovering icon 1 then executing puts action 12 with that unit on the selection's left order.
    EXPECT_TRUE(panel.ExecuteUnitCommand());
    EXPECT_EQ(Selection.left.action, 12);
    EXPECT_EQ(Selection.left.unit, cargo[1]);
}
