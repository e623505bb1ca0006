// The world editor over the built kit, headless: its start, commands, mouse and keys, the tools'
// edge cases and their refresh, and a map built through the panel and forms that saves, loads and
// saves again byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "buildings/C_Build_Trap.h"
#include "buildings/C_Building.h"
#include "editor/C_CtrlEditor.h"
#include "editor/F_EditorForms.h"
#include "editor/F_MapFiles.h"
#include "editor/F_PlayersGeneral.h"
#include "effects/C_Music.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_MemoryBlock.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_Window.h"
#include "frontend/C_CtrlMainMenu.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/KitGame.h"
#include "tests/support/TestFiles.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_GUI_Lists.h"
#include "ui/C_GUI_Widgets.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Mission.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_Player.h"
#include "world/C_Technology.h"

namespace test_C_CtrlEditor
{
// Set once per suite by SetUpTestSuite: while false, SetUp skips every test and TearDownTestSuite
// undoes nothing.
bool KitOpen = false;
// The suite's temporary maps folder, ending in a slash; the save and load tests append file names
// to it and expect it to hold only what they write.
std::string Maps;

// The map file as the writer lays it out now.
std::vector<unsigned char> MapBytes()
{
    // The stream starts at 16384 bytes; WriteMapFileTo fills it and the bytes are copied out
    // before Free releases the block.
    CMemoryBlock stream;
    stream.Create(16384);
    WriteMapFileTo(TheMap, &stream);
    std::vector<unsigned char> bytes(stream.data, stream.data + stream.size);
    stream.Free();
    return bytes;
}

// The bytes after the preview (which the minimap update writes).
std::vector<unsigned char> MapBytesWithoutPreview()
{
    std::vector<unsigned char> bytes = MapBytes();
    // The preview is 8 bytes and then two bytes per block: a 32 x 32 map skips 8 + 32 * 32 * 2 =
    // 2056 bytes, the same range the round-trip test reads as the minimap.
    const size_t preview = 8 + static_cast<size_t>(TheMap.width) * TheMap.height * 2;
    // The cast gives the iterator offset a signed type.
    return std::vector<unsigned char>(bytes.begin() + static_cast<long>(preview), bytes.end());
}

int& Height(int x, int y)
{
    // Heights are stored column-major, x * MapCornerSize + y, by corner; the tests use x and y
    // from 0 to 32 on a 32 x 32 map.
    return TheMap.CornerHeight[x * MapCornerSize + y];
}

int CountBuildings()
{
    int n = 0;
    for (int x = 0; x < TheMap.width; ++x)
        for (int y = 0; y < TheMap.height; ++y)
            if (CBuilding* b = TheMap.Block(x, y).building; b && b->x == x && b->y == y)
                ++n;
    return n;
}

int CountUnits()
{
    int n = 0;
    for (const CPlayer& p : Players)
        n += p.unitCount;
    return n;
}

std::string LogText()
{
    // Rereads the whole log each call; tests search it, or take a substring from an earlier size
    // to see only newer lines.
    return ReadText(Config.DataDir.c_str() + std::string("editor.log"));
}

class CtrlEditorKit : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // OpenKitGame fails when the kit is not built or there is no display, and the whole suite
        // is then skipped.
        KitOpen = OpenKitGame("ctrleditor");
        if (!KitOpen)
            return;
        Maps = MakeTempFolder("editormaps") + "/";
        Config.MapsDir = Maps.c_str();
        Config.BackupFiles = 0;
        Config.Logging = 1;
        // The log is created before Init so that Init's own lines, which the first and network
        // tests look for, land in editor.log.
        TheLog.Create((Config.DataDir.c_str() + std::string("editor.log")).c_str());
        // Init runs once for the suite; the tests that shut the editor down call Init again before
        // they end, so later tests find it running.
        CtrlEditor.Init();
    }
    static void TearDownTestSuite()
    {
        if (!KitOpen)
            return;
        // The editor is shut down before the kit game closes, then the temporary maps folder goes.
        CtrlEditor.Shutdown();
        Config.Logging = 0;
        CloseKitGame();
        std::filesystem::remove_all(Maps);
        KitOpen = false;
    }
    void SetUp() override
    {
        if (!KitOpen)
            GTEST_SKIP() << "the kit is not built or no display";
        // Each test starts with no forms, no pending command, no held button, the panel's start
        // choices, player 0 local and a new 32 x 32 map.
        CtrlEditor.DestroyAllForms();
        FormOwner = &CtrlEditor;
        CtrlEditor.editorCommand = 0;
        CtrlEditor.heldButton = 0;
        CEditorPanel& panel = CtrlEditor.panel;
        panel.current = CEditorPanel::StartChoices;
        LocalPlayerIndex = 0;
        panel.NewMap(32);
        panel.RebuildPreview();
        // 600, 400 is over the map and away from the panel; the double-click test uses x = 100 for
        // a point over the panel.
        Point(600, 400);
    }
    // Goes through OnMouseMove, so a held right button deletes at every Point, as the right-button
    // test relies on.
    static void Point(int x, int y) { CtrlEditor.OnMouseMove(x, y); }
    // A click on the panel with one hovered choice set (what Render records under the pointer).
    static void Click(void (*set)(TEditorChoices&))
    {
        CEditorPanel& panel = CtrlEditor.panel;
        TEditorChoices h = CEditorPanel::StartChoices;
        // Every index choice is set to -1 and every cast or kind to 0, so after set() the hovered
        // choices name only the one button being clicked.
        h.mainMenu = h.brushSize = h.brushShape = h.texture = h.action = h.player = h.special = h.theme = -1;
        h.weather = h.decorBuilding = h.decorObject = -1;
        h.stance = h.unitCast = h.buildingCast = h.resourceKind = h.treeCast = h.unitPage = 0;
        set(h);
        panel.hovered = h;
        // 100, 500 lies over the panel, so OnClick acts on the recorded hovered choice.
        MousePosition = {100, 500};
        panel.OnClick();
    }
    static void Brush(int x, int y)
    {
        // The hovered block is set to the same spot before ApplyBrush, as moving the pointer there
        // would.
        TheMap.HooveredBlock = {x, y};
        CtrlEditor.panel.ApplyBrush(x, y);
    }
};
} // namespace test_C_CtrlEditor
using namespace test_C_CtrlEditor;

TEST_F(CtrlEditorKit, StartShowsTheWholeMapWithoutFogAndTheGameClearsTheSwitchesAgain)
{
    EXPECT_TRUE(CBuildingTrap::ShowAllTraps);
    EXPECT_EQ(Config.FogOfWar, 0);
    EXPECT_EQ(FormOwner, &CtrlEditor);
    for (const CPlayer& p : Players)
    {
        EXPECT_EQ(p.kind, PLAYER_LOCAL);
        // Corner (5, 7) read with the same x * MapCornerSize + y layout as Height: 255 there
        // stands for a fully explored map.
        EXPECT_EQ(p.explored[5 * MapCornerSize + 7], 255);
        for (uint8_t a : p.ally)
            EXPECT_EQ(a, 1);
    }
    const std::string log = LogText();
    EXPECT_NE(log.find("--- Initialize editor control finished ---"), std::string::npos);
    EXPECT_NE(log.find("Initializing editor panel"), std::string::npos);
    // 43 decoration buildings for the fixture's continental theme; the winter count below is 47.
    EXPECT_EQ(CtrlEditor.panel.decorBuildList.count, 43);
    // A new 32 x 32 map (the fixture's) puts the camera at its centre.
    EXPECT_EQ(TheMap.centreX, 16.0f);
    EXPECT_EQ(TheMap.centreY, 16.0f);
    // A theme chosen waits for the next new map, whose decoration list follows it.
    CtrlEditor.panel.current.theme = MAPTHEME_WINTER;
    // Choosing a theme in the panel leaves the current map's theme as it was; only NewMap applies
    // it.
    EXPECT_EQ(TheMap.theme, MAPTHEME_CONTINENTAL);
    CtrlEditor.panel.NewMap(32);
    EXPECT_EQ(TheMap.theme, MAPTHEME_WINTER);
    EXPECT_EQ(CtrlEditor.panel.decorBuildList.count, 47);
    CtrlEditor.panel.current.theme = MAPTHEME_CONTINENTAL;
}

// From players as start-up makes them (no game played before), each player draws in its slot's
// colour once the editor opens, makes a new map or loads one.
TEST_F(CtrlEditorKit, EveryPlayerTakesItsSlotsColourInAFreshProgram)
{
    CEditorPanel& panel = CtrlEditor.panel;
    // A map is saved first so the "a map loaded" case has a file to load.
    ASSERT_TRUE(CtrlEditor.PushForm(&SaveMapForm));
    static_cast<CGUIEditBox*>(SaveMapForm.controls[SaveMapForm.nameBox])->text = "colours";
    SaveMapForm.OnControlClicked(SaveMapForm.actionButton);
    struct Case
    {
        const char* name;
        void (*open)();
    } cases[] = {
        {"the editor opens",
         []
         {
             CtrlEditor.Shutdown();
             ResetPlayersAsAtStartUp();
             CtrlEditor.Init();
         }},
        {"a new map",
         []
         {
             ResetPlayersAsAtStartUp();
             CtrlEditor.panel.NewMap(32);
         }},
        {"a map loaded",
         []
         {
             ResetPlayersAsAtStartUp();
             ASSERT_TRUE(CtrlEditor.panel.LoadMap((Maps + "colours.world").c_str()));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.open();
        // Every player's live scheme must equal the map's default scheme for its slot.
        for (int p = 0; p < PlayerCount; ++p)
            EXPECT_EQ(Players[p].colourScheme, static_cast<int32_t>(TheMap.playerDefaults[p].colourScheme))
                << p;
        // Slot 1 ("player 2") must have scheme 1.
        EXPECT_EQ(Players[1].colourScheme, 1);
        // Player 2's unit and keep, as drawn and on the minimap.
        CUnit* unit = Players[1].AddUnit(2, 3, 3);
        panel.current.player = 1;
        panel.current.mainMenu = EDIT_MENU_BUILDINGS;
        panel.current.buildingCast = BC_KEEP;
        // The keep is placed through the panel's brush for player 1, as a user would.
        panel.ApplyBrush(12, 12);
        CBuilding* keep = TheMap.Block(12, 12).building;
        ASSERT_TRUE(unit && keep);
        EXPECT_EQ(unit->GetColourScheme(), 1);
        EXPECT_EQ(keep->GetOwnerColourScheme(), 1);
        // Start choices and a new map so the next case begins on an empty map.
        panel.current = CEditorPanel::StartChoices;
        panel.NewMap(32);
    }
    std::filesystem::remove(Maps + "colours.world");
}

TEST_F(CtrlEditorKit, CommandsApplyOnlyValidValuesToObjectsStillStanding)
{
    CPlayer& me = Players[0];
    CBuilding* mine = me.AddResource(4, 10, 10, 16000, 0);
    ASSERT_NE(mine, nullptr);
    TheMap.hooveredBuilding = mine;
    TheMap.hooveredUnit = nullptr;
    // Button 1 over the gold mine opens the value form with the caption and the current amount as
    // text.
    CtrlEditor.OnMouseDoubleClick(1);
    ASSERT_EQ(CtrlEditor.TopForm(), &EditValueForm);
    EXPECT_STREQ(EditValueForm.caption.c_str(), "Gold quantity");
    EXPECT_STREQ(EditValueForm.value.c_str(), "16000");
    struct
    {
        const char* text;
        int amount;
    } gold[] = {{"120000", 120000}, {"999", 120000}, {"120001", 120000}, {"abc", 120000}, {"1000", 1000}};
    for (const auto& g : gold)
    {
        EditValueForm.value = g.text;
        CtrlEditor.editorCommand = 100;
        // Command 100 returns the editor itself and clears editorCommand to 0 whether the value
        // was taken or not.
        EXPECT_EQ(CtrlEditor.RunEditorCommand(), &CtrlEditor);
        EXPECT_EQ(mine->GetResourceAmount(), g.amount) << g.text;
        EXPECT_EQ(CtrlEditor.editorCommand, 0);
    }
    CtrlEditor.DestroyAllForms();

    TheMap.HooveredBlock = {16, 16};
    CtrlEditor.panel.current.mainMenu = EDIT_MENU_BUILDINGS;
    CtrlEditor.panel.current.buildingCast = BC_TOWER;
    CtrlEditor.panel.ApplyBrush(16, 16);
    CBuilding* tower = TheMap.Block(16, 16).building;
    ASSERT_NE(tower, nullptr);
    ASSERT_EQ(tower->GetBuildingCast(), BC_TOWER);
    TheMap.hooveredBuilding = tower;
    CtrlEditor.OnMouseDoubleClick(1);
    ASSERT_EQ(CtrlEditor.TopForm(), &TowerPropertiesForm);
    struct
    {
        const char* count;
        int archers;
    } towers[] = {{"3", 3}, {"0", 3}, {"7", 3}, {"abc", 3}, {"5", 5}};
    for (const auto& t : towers)
    {
        TowerPropertiesForm.firstText = "42";
        TowerPropertiesForm.secondText = t.count;
        CtrlEditor.editorCommand = 103;
        CtrlEditor.RunEditorCommand();
        EXPECT_EQ(tower->GetArcherCount(), t.archers) << t.count;
        EXPECT_EQ(tower->scriptId, 42u);
    }
    CtrlEditor.DestroyAllForms();

    // A unit edited, then deleted before OK: nothing is applied.
    CUnit* unit = me.AddUnit(2, 4, 4);
    ASSERT_NE(unit, nullptr);
    TheMap.hooveredUnit = unit;
    CtrlEditor.OnMouseDoubleClick(1);
    ASSERT_EQ(CtrlEditor.TopForm(), &UnitPropertiesForm);
    EXPECT_STRNE(UnitPropertiesForm.typeName.c_str(), "");
    CtrlEditor.DestroyAllForms();
    TheMap.hooveredUnit = nullptr;
    CtrlEditor.panel.DeleteObjects(4, 4, 1);
    UnitPropertiesForm.firstText = "77";
    UnitPropertiesForm.secondText = "Ghost";
    CtrlEditor.editorCommand = 102;
    EXPECT_EQ(CtrlEditor.RunEditorCommand(), &CtrlEditor);
    EXPECT_EQ(TheMap.Block(4, 4).unit, nullptr);

    // An unknown command returns nullptr and logs the invalid-command line.
    CtrlEditor.editorCommand = 5;
    EXPECT_EQ(CtrlEditor.RunEditorCommand(), nullptr);
    EXPECT_NE(LogText().find("#DEBUG: Invalid game command"), std::string::npos);
    TheMusic.Play(0, false);
    // Command 4 leaves for the main menu and stops the music started just before.
    CtrlEditor.editorCommand = 4;
    EXPECT_EQ(CtrlEditor.RunEditorCommand(), &CtrlMainMenu);
    EXPECT_FALSE(TheMusic.playing);
    CtrlEditor.editorCommand = 0;
}

TEST_F(CtrlEditorKit, DoubleClickOpensTheFormOfTheObjectKind)
{
    CPlayer& me = Players[0];
    CUnit* unit = me.AddUnit(1, 3, 3);
    CBuilding* tree = me.AddResource(2, 6, 6, 1, 1);
    CBuilding* rock = me.AddResource(3, 7, 6, 1, 0);
    TheMap.HooveredBlock = {20, 20};
    CtrlEditor.panel.current.mainMenu = EDIT_MENU_BUILDINGS;
    CtrlEditor.panel.current.buildingCast = BC_HOUSE;
    CtrlEditor.panel.ApplyBrush(20, 20);
    CBuilding* house = TheMap.Block(20, 20).building;
    ASSERT_TRUE(unit && tree && rock && house);
    // Each case sets what the pointer is over, where it is and which button is pressed; expected
    // is the form that must be on top, or nullptr for none.
    struct Case
    {
        const char* name;
        CUnit* unit;
        CBuilding* building;
        int button, x, y;
        bool formOpen;
        GUIInterface* expected;
    } cases[] = {
        {"unit", unit, nullptr, 1, 600, 400, false, &UnitPropertiesForm},
        {"house", nullptr, house, 1, 600, 400, false, &EditValueForm},
        {"tree", nullptr, tree, 1, 600, 400, false, nullptr},
        {"stone mine", nullptr, rock, 1, 600, 400, false, nullptr},
        {"empty ground", nullptr, nullptr, 1, 600, 400, false, nullptr},
        {"right button", unit, nullptr, 2, 600, 400, false, nullptr},
        {"over the panel", unit, nullptr, 1, 100, 400, false, nullptr},
        {"under a form", unit, nullptr, 1, 600, 400, true, &EditorMenuForm},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CtrlEditor.DestroyAllForms();
        if (c.formOpen)
            CtrlEditor.PushForm(&EditorMenuForm);
        Point(c.x, c.y);
        TheMap.hooveredUnit = c.unit;
        TheMap.hooveredBuilding = c.building;
        TheMap.hooveredDecoration = nullptr;
        CtrlEditor.OnMouseDoubleClick(c.button);
        EXPECT_EQ(CtrlEditor.TopForm(), c.expected);
        EXPECT_EQ(CtrlEditor.formCount, c.expected ? 1 : 0);
    }
    // The house case left its caption: "Special id-" followed by the building's name.
    EXPECT_EQ(std::string(EditValueForm.caption.c_str()), std::string("Special id-") + house->GetName());
    CtrlEditor.DestroyAllForms();
    TheMap.hooveredUnit = nullptr;
    TheMap.hooveredBuilding = nullptr;
}

TEST_F(CtrlEditorKit, RightButtonDeletesOnlyOutsideThePanelAndAtEveryMove)
{
    CPlayer& me = Players[0];
    // Four units in a row at y = 5, x = 5 to 8.
    for (int x = 5; x < 9; ++x)
        ASSERT_NE(me.AddUnit(2, x, 5), nullptr);
    // The panel's slanted corner: the press deletes nothing under it.
    Point(240, 170);
    TheMap.HooveredBlock = {5, 5};
    // The pointer is over the panel, so the press deletes nothing even though the hovered block
    // holds a unit.
    CtrlEditor.OnMouseButtonDown(2);
    EXPECT_NE(TheMap.Block(5, 5).unit, nullptr);
    CtrlEditor.OnMouseButtonUp(2);
    // A drag outside deletes at each move.
    Point(600, 400);
    CtrlEditor.OnMouseButtonDown(2);
    // Outside the panel the press itself deletes at the hovered block, before any move.
    EXPECT_EQ(TheMap.Block(5, 5).unit, nullptr);
    for (int x = 6; x < 9; ++x)
    {
        TheMap.HooveredBlock = {x, 5};
        // Each move with the right button held deletes at the newly hovered block.
        Point(600 + x, 400);
        EXPECT_EQ(TheMap.Block(x, 5).unit, nullptr) << x;
    }
    CtrlEditor.OnMouseButtonUp(2);
    EXPECT_EQ(me.unitCount, 0);
    // Releasing the button clears heldButton.
    EXPECT_EQ(CtrlEditor.heldButton, 0);
}

TEST_F(CtrlEditorKit, KeysAndScrollingUnderAForm)
{
    // Key 0x79 opens the editor menu form; pressing it again with the form open must not stack a
    // second one.
    CtrlEditor.OnKeyDown(0x79);
    ASSERT_EQ(CtrlEditor.TopForm(), &EditorMenuForm);
    CtrlEditor.OnKeyDown(0x79);
    EXPECT_EQ(CtrlEditor.formCount, 1);
    TheGame.keyStates[39] = 1;
    int sx = 9, sy = 9;
    // Under a form the scroll input is zeroed, overwriting the 9s, even with a scroll key held.
    CtrlEditor.ReadScrollInput(&sx, &sy);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
    CtrlEditor.DestroyAllForms();
    CtrlEditor.ReadScrollInput(&sx, &sy);
    EXPECT_EQ(sx, 1);
    TheGame.keyStates[37] = 1; // left and right: right wins
    CtrlEditor.ReadScrollInput(&sx, &sy);
    EXPECT_EQ(sx, 1);
    TheGame.keyStates[37] = TheGame.keyStates[39] = 0;

    struct RecordingForm : GUIInterface
    {
        std::string calls;
        void OnKey(int code) override { calls += "K" + std::to_string(code) + " "; }
    } form;
    // A form pushed on top takes the keys: five events give three calls, in the order shown, with
    // the character 'a' arriving as 97.
    CtrlEditor.PushForm(&form);
    CtrlEditor.OnKeyDown(9);
    CtrlEditor.OnChar(9);
    CtrlEditor.OnKeyDown(0x25);
    CtrlEditor.OnKeyDown('A');
    CtrlEditor.OnChar('a');
    EXPECT_EQ(form.calls, "K1033 K1061 K97 ");
    CtrlEditor.DestroyAllForms();

    const int grid = Config.ShowGrid;
    // Both 'g' and 'G' flip the grid switch, so two presses bring it back.
    CtrlEditor.OnChar('g');
    EXPECT_NE(Config.ShowGrid, grid);
    CtrlEditor.OnChar('G');
    EXPECT_EQ(Config.ShowGrid, grid);
}

TEST_F(CtrlEditorKit, ShapingLimits)
{
    CEditorPanel& panel = CtrlEditor.panel;
    panel.current.mainMenu = EDIT_MENU_GEOMETRY;
    // Water: never above -1, never below -80, whatever the size and the number of strokes. The
    // corner brush's disc holds its centre alone: each stroke deepens it by trunc(0.5) = 0.
    panel.current.action = EDIT_WATER;
    for (int size : {EDIT_BRUSH_CORNER, EDIT_BRUSH_1, EDIT_BRUSH_2, EDIT_BRUSH_3, EDIT_BRUSH_5})
    {
        panel.NewMap(32);
        panel.current.brushSize = size;
        for (int k = 0; k < 100; ++k)
            Brush(16, 16);
        int lowest = 0;
        for (int x = 0; x <= 32; ++x)
            for (int y = 0; y <= 32; ++y)
            {
                EXPECT_GE(Height(x, y), -80);
                lowest = std::min(lowest, Height(x, y));
                if (Height(x, y) != 0) { EXPECT_LE(Height(x, y), -1); }
            }
        // After 100 strokes every brush but the corner one reaches the -80 floor.
        EXPECT_EQ(lowest, size == EDIT_BRUSH_CORNER ? -1 : -80) << size;
    }
    // Lowering with the rectangle never goes below 0.
    panel.NewMap(32);
    panel.current.action = EDIT_LOWER;
    panel.current.brushSize = EDIT_BRUSH_CORNER;
    // 5 lowers to 4; 0 stays 0; -30 is lifted to 0, so this tool never leaves a corner below zero.
    const int before[3] = {5, 0, -30}, after[3] = {4, 0, 0};
    for (int i = 0; i < 3; ++i)
    {
        Height(10 + i, 10) = before[i];
        Brush(10 + i, 10);
        EXPECT_EQ(Height(10 + i, 10), after[i]) << before[i];
    }
    // Smoothing a map corner takes the mean of the corners inside the map, truncated toward zero.
    Height(0, 0) = -13;
    panel.current.action = EDIT_SMOOTH;
    // -13 over four in-map corners, the other three at 0, gives -3.25, truncated to -3; the corner
    // brush is still set from the lowering above.
    Brush(0, 0);
    EXPECT_EQ(Height(0, 0), -3);
}

TEST_F(CtrlEditorKit, EveryToolAndSizeAtTheEdgesLeavesWhatAWholeRefreshWrites)
{
    CEditorPanel& panel = CtrlEditor.panel;
    struct Tool
    {
        int menu, action, shape;
    } tools[] = {{EDIT_MENU_TERRAIN, -1, EDIT_SHAPE_RECT},   {EDIT_MENU_GEOMETRY, EDIT_RAISE, EDIT_SHAPE_RECT},
                 {EDIT_MENU_GEOMETRY, EDIT_RAISE, EDIT_SHAPE_CIRCLE}, {EDIT_MENU_GEOMETRY, EDIT_LOWER, EDIT_SHAPE_CIRCLE},
                 {EDIT_MENU_GEOMETRY, EDIT_SMOOTH, EDIT_SHAPE_RECT}, {EDIT_MENU_GEOMETRY, EDIT_SAME_LEVEL, EDIT_SHAPE_RECT},
                 {EDIT_MENU_GEOMETRY, EDIT_WATER, EDIT_SHAPE_RECT},  {EDIT_MENU_GEOMETRY, EDIT_BLOCKMAP, EDIT_SHAPE_RECT},
                 {EDIT_MENU_DELETE, -1, EDIT_SHAPE_RECT},             {EDIT_MENU_WEATHER, EDIT_RAISE, EDIT_SHAPE_RECT},
                 {EDIT_MENU_RESOURCES, -1, EDIT_SHAPE_RECT},          {EDIT_MENU_UNITS, -1, EDIT_SHAPE_RECT}};
    // Both ends of the map, its centre and (32, 32), which is a corner but past the last block.
    const int spots[][2] = {{0, 0}, {31, 0}, {0, 31}, {31, 31}, {32, 32}, {16, 16}};
    panel.current.unitCast = 2;
    panel.current.resourceKind = 2;
    panel.current.treeCast = 1;
    for (const Tool& t : tools)
        for (int size : {EDIT_BRUSH_CORNER, EDIT_BRUSH_1, EDIT_BRUSH_2, EDIT_BRUSH_3, EDIT_BRUSH_5})
        {
            panel.NewMap(32);
            panel.current.mainMenu = t.menu;
            panel.current.action = t.action;
            panel.current.brushShape = t.shape;
            panel.current.brushSize = size;
            // Level used by the same-level tool.
            panel.pickedLevel = 7;
            // Some relief first, so that every tool has something to change.
            for (int x = 0; x <= 32; ++x)
                for (int y = 0; y <= 32; ++y)
                    Height(x, y) = (x * 7 + y * 3) % 11;
            // A whole refresh before the strokes, so stroked and refreshed bytes differ only by
            // what the strokes themselves refreshed.
            TheMap.UpdateWholeMap(false);
            // Texture 1 when the theme has at least two, else 0; the max keeps a count of 0 from
            // dividing by zero.
            CEditorPanel::currentTexture = 1 % std::max(TheMap.textureCount, 1);
            for (const auto& s : spots)
                for (int k = 0; k < 3; ++k)
                    Brush(s[0], s[1]);
            const std::vector<unsigned char> stroked = MapBytesWithoutPreview();
            TheMap.UpdateWholeMap(false);
            // After the second whole refresh the bytes must match: the strokes' own partial
            // refresh wrote everything a whole refresh writes.
            EXPECT_TRUE(stroked == MapBytesWithoutPreview()) << "menu " << t.menu << " action " << t.action
                                                             << " shape " << t.shape << " size " << size;
        }
    CEditorPanel::currentTexture = 0;
}

TEST_F(CtrlEditorKit, ShapingRemovesLargeUnownedObjectsWithoutTouchingAPlayer)
{
    CEditorPanel& panel = CtrlEditor.panel;
    for (int action : {EDIT_WATER, EDIT_RAISE})
    {
        panel.NewMap(32);
        CBuilding* mine = Players[0].AddResource(4, 8, 8, 16000, 0);
        int subtype = 0;
        CBuilding* decoration = nullptr;
        // Tries subtypes 1 to 79 off the map at -1, -1 until one is at least 2 x 2; smaller ones
        // are deleted. The loop stops once one is found, so subtype names it.
        for (int s = 1; s < 80 && !decoration; ++s)
        {
            decoration = Players[0].AddDecoration(s, -1, -1);
            if (decoration && (decoration->GetWidth() < 2 || decoration->GetHeight() < 2))
            {
                delete decoration;
                decoration = nullptr;
            }
            subtype = s;
        }
        ASSERT_NE(decoration, nullptr);
        delete decoration;
        // The trial decoration is deleted and the chosen subtype placed for real at 20, 20.
        decoration = Players[0].AddDecoration(subtype, 20, 20);
        ASSERT_TRUE(mine && decoration);
        int counts[PlayerCount];
        for (int p = 0; p < PlayerCount; ++p)
            counts[p] = Players[p].buildingCount;
        panel.current.mainMenu = EDIT_MENU_GEOMETRY;
        panel.current.action = action;
        panel.current.brushSize = EDIT_BRUSH_1;
        // 9, 9 is next to the mine's 8, 8 and 20, 20 is the decoration; a 1-size brush over each
        // must remove both.
        Brush(9, 9);
        Brush(20, 20);
        EXPECT_EQ(CountBuildings(), 0) << action;
        // No player's building count changes, so neither removal was booked against a player.
        for (int p = 0; p < PlayerCount; ++p)
            EXPECT_EQ(Players[p].buildingCount, counts[p]);
    }
}

TEST_F(CtrlEditorKit, PlacingEdgeCases)
{
    CEditorPanel& panel = CtrlEditor.panel;
    // 5 x 5 units at the map's corner: only the 3 x 3 inside the map.
    panel.current.mainMenu = EDIT_MENU_UNITS;
    panel.current.unitCast = 2;
    panel.current.brushSize = EDIT_BRUSH_5;
    // Offsets -2 to +2 from 0, 0 leave 0 to 2 on each axis in the map: 3 x 3 = 9 units.
    Brush(0, 0);
    EXPECT_EQ(Players[0].unitCount, 9);
    // "Ink corner" places one unit.
    panel.current.brushSize = EDIT_BRUSH_CORNER;
    Brush(10, 10);
    EXPECT_EQ(Players[0].unitCount, 10);
    // Decoration buildings: nothing chosen, or an index past the list, places nothing.
    panel.current.mainMenu = EDIT_MENU_DECORBUILDING;
    // -1 is nothing chosen, 200 and count are past the last entry: none yields a ghost or a
    // building.
    for (int index : {-1, 200, panel.decorBuildList.count})
    {
        panel.current.decorBuilding = index;
        panel.RebuildPreview();
        EXPECT_EQ(panel.preview, nullptr);
        Brush(20, 20);
        EXPECT_EQ(CountBuildings(), 0) << index;
    }
    panel.current.decorBuilding = 0;
    Brush(20, 20);
    EXPECT_EQ(CountBuildings(), 1);
    // A castle or a gold mine that cannot stand is not placed and says so.
    for (const int menu : {EDIT_MENU_BUILDINGS, EDIT_MENU_RESOURCES})
    {
        panel.current.mainMenu = menu;
        panel.current.buildingCast = BC_CASTLE;
        // Both choices are set so each menu has its own object: a castle for buildings, kind 4
        // (gold mine) for resources.
        panel.current.resourceKind = 4;
        const int messages = MessageLog.count;
        // The 3 x 3 units from the first step stand on 0, 0, so placing is refused with one new
        // message.
        Brush(0, 0); // on the units
        EXPECT_EQ(CountBuildings(), 1) << menu;
        ASSERT_EQ(MessageLog.count, messages + 1) << menu;
        EXPECT_STREQ(MessageLog.entries[MessageLog.count - 1].text, "Can't build there");
    }
    // A 129th decoration building entry is refused.
    CDecorBuildList list;
    // MaxEntries entries fill the list; one more is refused and the count stays at the maximum.
    for (int i = 0; i < CDecorBuildList::MaxEntries; ++i)
        ASSERT_TRUE(list.Add("x", 1));
    EXPECT_FALSE(list.Add("y", 2));
    EXPECT_EQ(list.count, CDecorBuildList::MaxEntries);
    // Build refills the list for a theme, replacing its entries: 47 for winter, 72 for cave.
    list.Build(MAPTHEME_WINTER);
    EXPECT_EQ(list.count, 47);
    list.Build(MAPTHEME_CAVE);
    EXPECT_EQ(list.count, 72);
}

TEST_F(CtrlEditorKit, PlayersGeneralCancelRestoresAllEight)
{
    for (int p = 0; p < 8; ++p)
        TheMap.playerDefaults[p].name = ("P" + std::to_string(p)).c_str();
    PlayersGeneralForm.player = 0;
    ASSERT_TRUE(CtrlEditor.PushForm(&PlayersGeneralForm));
    FPlayersGeneral& f = PlayersGeneralForm;
    // Switching to a player in the combo changes the form's player; the name is then typed over
    // for players 1, 3 and 5.
    for (int p : {1, 3, 5})
    {
        f.controls[f.playerCombo]->SetIntValue(p);
        f.OnControlClicked(f.playerCombo);
        ASSERT_EQ(f.player, p);
        static_cast<CGUIEditBox*>(f.controls[f.nameBox])->text = "changed";
    }
    f.controls[f.playerCombo]->SetIntValue(0);
    f.OnControlClicked(f.playerCombo);
    // Switching players writes the edited name into the map's defaults straight away, before OK.
    EXPECT_STREQ(TheMap.playerDefaults[5].name.c_str(), "changed");
    // Cancel must restore all eight names, including those already written by switching.
    f.OnControlClicked(f.cancelButton);
    EXPECT_EQ(CtrlEditor.formCount, 0);
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(std::string(TheMap.playerDefaults[p].name.c_str()), "P" + std::to_string(p));

    ASSERT_TRUE(CtrlEditor.PushForm(&PlayersGeneralForm));
    static_cast<CGUIEditBox*>(f.controls[f.nameBox])->text = "a;b";
    f.OnControlClicked(f.okButton);
    EXPECT_EQ(CtrlEditor.formCount, 0);
    // A ';' in a name shows as ',' in the player list.
    ASSERT_TRUE(CtrlEditor.PushForm(&PlayersGeneralForm));
    auto* combo = static_cast<CGUIComboBox*>(f.controls[f.playerCombo]);
    ASSERT_EQ(combo->items.count, 8);
    // Item 0 is player 0 numbered from 1, with its ';' shown as ','.
    EXPECT_STREQ(combo->items.items[0]->c_str(), "1:a,b");
    CtrlEditor.DestroyAllForms();
}

// Every number box of the editor takes only a whole number in its range: anything else is refused
// with a message naming the box and its range, its form stays open and nothing is stored.
TEST_F(CtrlEditorKit, NumberBoxesRefuseWhatIsNotAWholeNumberInTheirRange)
{
    CPlayer& me = Players[0];
    CBuilding* mine = me.AddResource(4, 3, 3, 16000, 0);
    CUnit* unit = me.AddUnit(2, 12, 3);
    CEditorPanel& panel = CtrlEditor.panel;
    panel.current.mainMenu = EDIT_MENU_BUILDINGS;
    panel.current.buildingCast = BC_TOWER;
    panel.ApplyBrush(16, 16);
    panel.current.buildingCast = BC_HOUSE;
    panel.ApplyBrush(22, 22);
    CBuilding* tower = TheMap.Block(16, 16).building;
    CBuilding* house = TheMap.Block(22, 22).building;
    ASSERT_TRUE(mine && unit && tower && house);
    const auto onObject = [](CUnit* u, CBuilding* b)
    {
        return [u, b]
        {
            TheMap.hooveredUnit = u;
            TheMap.hooveredBuilding = b;
            CtrlEditor.OnMouseDoubleClick(1);
            TheMap.hooveredUnit = nullptr;
            TheMap.hooveredBuilding = nullptr;
        };
    };
    const auto playersGeneral = []
    {
        PlayersGeneralForm.player = 1;
        CtrlEditor.PushForm(&PlayersGeneralForm);
    };
    FPlayersGeneral& pg = PlayersGeneralForm;
    const TPlayerDefaults& slot = TheMap.playerDefaults[1];
    // EditValueForm's number box is control 1; the other forms' indices are read from their fields
    // after opening.
    static const int32_t valueBox = 1;
    struct Box
    {
        const char* name;
        std::function<void()> open;
        GUIInterface* form;
        const int32_t* box; // the form's control indices, as the open form has them
        const int32_t* ok;
        std::function<long long()> stored;
        const char* message;
        long long low, high; // the range the message names
        const char* good;
        long long taken;
    };
    const Box boxes[] = {
        {"wood", playersGeneral, &pg, &pg.woodBox, &pg.okButton, [&] { return (long long)slot.initialWood; },
         "Wood must be a whole number from 0 to 999999", 0, 999999, "250", 250},
        {"stone", playersGeneral, &pg, &pg.stoneBox, &pg.okButton,
         [&] { return (long long)slot.initialStone; }, "Stone must be a whole number from 0 to 999999", 0,
         999999, "999999", 999999},
        {"gold", playersGeneral, &pg, &pg.goldBox, &pg.okButton, [&] { return (long long)slot.initialGold; },
         "Gold must be a whole number from 0 to 999999", 0, 999999, "0", 0},
        {"population limit", playersGeneral, &pg, &pg.populationBox, &pg.okButton,
         [&] { return (long long)slot.populationLimit; },
         "Population limit must be a whole number from 1 to 256", 1, 256, "1", 1},
        {"gold mine's amount", onObject(nullptr, mine), &EditValueForm, &valueBox,
         &EditValueForm.enterControl, [mine] { return (long long)mine->GetResourceAmount(); },
         "Gold quantity must be a whole number from 1000 to 120000", 1000, 120000, "120000", 120000},
        {"tower's archers", onObject(nullptr, tower), &TowerPropertiesForm, &TowerPropertiesForm.secondBox,
         &TowerPropertiesForm.enterControl, [tower] { return (long long)tower->GetArcherCount(); },
         "Archer count must be a whole number from 1 to 5", 1, 5, "5", 5},
        {"tower's identifier", onObject(nullptr, tower), &TowerPropertiesForm, &TowerPropertiesForm.firstBox,
         &TowerPropertiesForm.enterControl, [tower] { return (long long)tower->scriptId; },
         "Identifier must be a whole number from 0 to 999999", 0, 999999, "77", 77},
        {"unit's identifier", onObject(unit, nullptr), &UnitPropertiesForm, &UnitPropertiesForm.firstBox,
         &UnitPropertiesForm.enterControl, [unit] { return (long long)unit->scriptId; },
         "Identifier must be a whole number from 0 to 999999", 0, 999999, "+12", 12},
        {"house's special id", onObject(nullptr, house), &EditValueForm, &valueBox,
         &EditValueForm.enterControl, [house] { return (long long)house->scriptId; },
         "Special id must be a whole number from 0 to 999999", 0, 999999, " 9 ", 9},
    };
    const auto type = [](GUIInterface* form, int box, const char* text)
    { static_cast<CGUIEditBox*>(form->controls[box])->text = text; };
    for (const Box& b : boxes)
    {
        SCOPED_TRACE(b.name);
        CtrlEditor.DestroyAllForms();
        const long long before = b.stored();
        // Below and above are the range ends minus and plus one: for gold 999 and 120001, for
        // population 0 and 257.
        const std::string below = std::to_string(b.low - 1), above = std::to_string(b.high + 1);
        for (const std::string& bad :
             {below, above, std::string("-5"), std::string("abc"), std::string("12x"), std::string("1 2"),
              std::string("--1"), std::string(""), std::string("99999999999999999999")})
        {
            SCOPED_TRACE(bad);
            b.open();
            ASSERT_EQ(CtrlEditor.TopForm(), b.form);
            type(b.form, *b.box, bad.c_str());
            b.form->OnControlClicked(*b.ok);
            // Two forms: the one edited and the message over it.
            ASSERT_EQ(CtrlEditor.formCount, 2);
            EXPECT_EQ(CtrlEditor.TopForm(), &EditorMessageForm);
            EXPECT_STREQ(EditorMessageForm.text.c_str(), b.message);
            // Dismissing the message returns to the form, and running the pending command stores
            // nothing.
            EditorMessageForm.OnControlClicked(EditorMessageForm.enterControl);
            EXPECT_EQ(CtrlEditor.TopForm(), b.form);
            EXPECT_EQ(CtrlEditor.RunEditorCommand(), &CtrlEditor);
            EXPECT_EQ(b.stored(), before);
            CtrlEditor.DestroyAllForms();
        }
        // The good text is taken, closing the form; "+12" and " 9 " show a leading plus and
        // surrounding spaces are accepted.
        b.open();
        type(b.form, *b.box, b.good);
        b.form->OnControlClicked(*b.ok);
        EXPECT_EQ(CtrlEditor.formCount, 0);
        CtrlEditor.RunEditorCommand();
        EXPECT_EQ(b.stored(), b.taken);
    }

    // Another player picked with a bad value typed: the form stays on the player it shows.
    playersGeneral();
    type(&pg, pg.woodBox, "-5");
    pg.controls[pg.playerCombo]->SetIntValue(3);
    pg.OnControlClicked(pg.playerCombo);
    EXPECT_EQ(CtrlEditor.TopForm(), &EditorMessageForm);
    EXPECT_EQ(pg.player, 1);
    // The combo springs back to player 1 rather than showing the player picked.
    EXPECT_EQ(pg.controls[pg.playerCombo]->GetIntValue(), 1);
    EXPECT_EQ(slot.initialWood, 250u);
    CtrlEditor.DestroyAllForms();
}

TEST_F(CtrlEditorKit, TechnologyTreeFollowsTheRequirementsAndCancelRestores)
{
    // C needs B needs A.
    int a = -1, b = -1, c = -1;
    // Finds a technology c whose requirement b itself has a requirement; a is b's first one.
    for (int i = 0; i < TechnologyCount && c < 0; ++i)
        for (int k = 0; k < TechnologyTree.items[i].count && c < 0; ++k)
        {
            const int j = TechnologyTree.items[i].ids[k];
            if (IsValidTechnologyId(j) && TechnologyTree.items[j].count > 0)
            {
                c = i;
                b = j;
                a = TechnologyTree.items[j].ids[0];
            }
        }
    ASSERT_GE(c, 0) << "no chain of three technologies";
    for (uint32_t& s : TheMap.playerDefaults[2].technologyStates)
        s = TECHSTATE_ENABLED;
    SetTechTreeForm.player = 2;
    ASSERT_TRUE(CtrlEditor.PushForm(&SetTechTreeForm));
    // Researching c also researches everything it needs.
    SetTechTreeForm.SetState(c, TECHSTATE_RESEARCHED);
    for (int id : {a, b, c})
        EXPECT_EQ(TheMap.playerDefaults[2].technologyStates[id], TECHSTATE_RESEARCHED) << id;
    // Disabling a disables whatever needs it, b and c.
    SetTechTreeForm.SetState(a, TECHSTATE_DISABLED);
    for (int id : {a, b, c})
        EXPECT_EQ(TheMap.playerDefaults[2].technologyStates[id], TECHSTATE_DISABLED) << id;
    // Cancel puts back the states the form opened with, all enabled.
    SetTechTreeForm.OnControlClicked(SetTechTreeForm.cancelButton);
    for (int id : {a, b, c})
        EXPECT_EQ(TheMap.playerDefaults[2].technologyStates[id], TECHSTATE_ENABLED) << id;
    EXPECT_EQ(CtrlEditor.formCount, 0);
}

// A disabled entry is tinted red and a researched one green (alpha 0x60) over its icon, which still
// shows through; an enabled one is left as drawn.
TEST_F(CtrlEditorKit, TechnologyAndAvailableTypeStatesTintTheIcons)
{
    const auto frame = [](GUIInterface& form, int x, int y) {
        // Draws the forms over mid grey and reads one pixel at an offset from the form's corner.
        BeginTestFrame(0x808080);
        CtrlEditor.UpdateForms();
        EndTestFrame();
        return ReadFramePixel(form.x + x, form.y + y);
    };
    // Channel by channel: colour at alpha 0x60 over what was drawn.
    const auto expectTint = [](uint32_t drawn, uint32_t under, uint32_t colour, const char* what) {
        for (int shift : {0, 8, 16})
        {
            const int a = 0x60, c = (colour >> shift) & 0xFF, u = (under >> shift) & 0xFF;
            // E.g. red over a grey of 0x80: red (255 * 96 + 128 * 159) / 255 = 175, green and blue
            // 20352 / 255 = 79, each within 3.
            EXPECT_NEAR(static_cast<int>((drawn >> shift) & 0xFF), (c * a + u * (255 - a)) / 255, 3)
                << what << std::hex << " drawn " << drawn << " under " << under;
        }
    };
    TPlayerDefaults& d = TheMap.playerDefaults[1];
    for (uint32_t& s : d.technologyStates)
        s = TECHSTATE_ENABLED;
    SetTechTreeForm.player = 1;
    ASSERT_TRUE(CtrlEditor.PushForm(&SetTechTreeForm));
    ASSERT_GE(SetTechTreeForm.pageCounts[0], 2);
    // Entries 0 and 1 of the first page: icons at (40, 140) and (40, 190), 40 x 40.
    const uint32_t under0 = frame(SetTechTreeForm, 60, 160), under1 = frame(SetTechTreeForm, 60, 210);
    d.technologyStates[SetTechTreeForm.pages[0][0]] = TECHSTATE_DISABLED;
    d.technologyStates[SetTechTreeForm.pages[0][1]] = TECHSTATE_RESEARCHED;
    expectTint(frame(SetTechTreeForm, 60, 160), under0, 0xFF0000, "disabled technology");
    expectTint(frame(SetTechTreeForm, 60, 210), under1, 0x00FF00, "researched technology");
    SetTechTreeForm.OnControlClicked(SetTechTreeForm.cancelButton);

    AvailableUnitsForm.player = 1;
    ASSERT_TRUE(CtrlEditor.PushForm(&AvailableUnitsForm));
    ASSERT_FALSE(AvailableUnitsForm.entries.empty());
    const TAvailableEntry& e = AvailableUnitsForm.entries[0];
    CGUIControl* button = AvailableUnitsForm.controls[e.button];
    // The middle of the first entry's button, relative to the form, taking the button as 40 x 40.
    const int bx = button->GetAbsX() - AvailableUnitsForm.x + 20, by = button->GetAbsY() - AvailableUnitsForm.y + 20;
    *AvailableUnitsForm.Enabled(e) = 1;
    // The untinted colour is read with the type enabled, then the same pixel with it disabled.
    const uint32_t under = frame(AvailableUnitsForm, bx, by);
    *AvailableUnitsForm.Enabled(e) = 0;
    expectTint(frame(AvailableUnitsForm, bx, by), under, 0xFF0000, "disabled unit type");
    AvailableUnitsForm.OnControlClicked(AvailableUnitsForm.cancelButton);
    EXPECT_EQ(CtrlEditor.formCount, 0);
}

TEST_F(CtrlEditorKit, DependencyListLeavesTheLivePlayerAsItWas)
{
    CPlayer& p = Players[3];
    // Raw bytes of the live player's building table, unit permission and technology switches,
    // taken before the form opens.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&p.buildingsByType[0]),
                                reinterpret_cast<uint8_t*>(&p.buildingsByType[0]) + sizeof(p.buildingsByType));
    const uint8_t allowed = p.unitAllowed[2];
    std::vector<uint8_t> enabled;
    for (const CTechnology& t : p.technologies)
        enabled.push_back(t.enabled);
    // Every unit and building enabled in the defaults so the form's lists are not empty.
    std::fill(std::begin(TheMap.playerDefaults[3].unitEnabled), std::end(TheMap.playerDefaults[3].unitEnabled), 1);
    std::fill(std::begin(TheMap.playerDefaults[3].buildingEnabled), std::end(TheMap.playerDefaults[3].buildingEnabled), 1);
    DependencyListForm.player = 3;
    ASSERT_TRUE(CtrlEditor.PushForm(&DependencyListForm));
    EXPECT_FALSE(DependencyListForm.buildings.empty());
    EXPECT_FALSE(DependencyListForm.units.empty());
    // Computing the lists must leave the live player byte for byte as it was.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), reinterpret_cast<uint8_t*>(&p.buildingsByType[0])));
    EXPECT_EQ(p.unitAllowed[2], allowed);
    for (int t = 0; t < TechnologyCount; ++t)
        EXPECT_EQ(p.technologies[t].enabled, enabled[t]);
    CtrlEditor.DestroyAllForms();
}

TEST_F(CtrlEditorKit, SaveNamesAndFailures)
{
    FSaveMap& f = SaveMapForm;
    auto save = [&](const std::string& name) {
        CtrlEditor.DestroyAllForms();
        EXPECT_TRUE(CtrlEditor.PushForm(&f));
        static_cast<CGUIEditBox*>(f.controls[f.nameBox])->text = name.c_str();
        f.OnControlClicked(f.actionButton);
    };
    // '?' becomes '_' in the saved name.
    save("a?b");
    EXPECT_TRUE(std::filesystem::exists(Maps + "a_b.world"));
    EXPECT_EQ(CtrlEditor.formCount, 0);
    // An empty name saves nothing and leaves the form open.
    save("");
    EXPECT_EQ(CtrlEditor.TopForm(), &f);
    // A 300-character name fails to write, and the form stays under an error message.
    save(std::string(300, 'n'));
    EXPECT_EQ(CtrlEditor.formCount, 2); // the form stays, the message over it
    EXPECT_EQ(CtrlEditor.TopForm(), &EditorMessageForm);
    EXPECT_EQ(std::string(EditorMessageForm.text.c_str()).rfind("Error writing file: ", 0), 0u);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(Maps))
    {
        ++files;
        EXPECT_EQ(e.path().extension(), ".world") << e.path();
    }
    // Only a_b.world was written by the three attempts.
    EXPECT_EQ(files, 1u);
    WriteText(Maps + "x;y.world", "x");
    // The list is ';'-separated, and a file with ';' in its name is left out of it.
    EXPECT_STREQ(ListMapFiles(".world").c_str(), "a_b");
    // A name made to begin with a dot is listed for loading and saving over.
    save("../../x");
    EXPECT_TRUE(std::filesystem::exists(Maps + ".._.._x.world"));
    EXPECT_STREQ(ListMapFiles(".world").c_str(), ".._.._x;a_b");
    std::filesystem::remove(Maps + ".._.._x.world");

    // A cut file: the map stays and the message names the file.
    std::vector<unsigned char> bytes = ReadBytes(Maps + "a_b.world");
    // Half the file: reading runs out of bytes.
    bytes.resize(bytes.size() / 2);
    WriteBytes(Maps + "cut.world", bytes);
    TheMap.playerDefaults[0].name = "kept";
    const char* message = nullptr;
    EXPECT_FALSE(CtrlEditor.panel.LoadMap((Maps + "cut.world").c_str(), &message));
    ASSERT_NE(message, nullptr);
    // The message starts with "Damaged file: ", the full path and an opening bracket; the current
    // map, with its "kept" name, stays loaded.
    EXPECT_EQ(std::string(message).rfind("Damaged file: " + Maps + "cut.world (", 0), 0u) << message;
    EXPECT_STREQ(TheMap.playerDefaults[0].name.c_str(), "kept");
    EXPECT_FALSE(CtrlEditor.panel.LoadMap((Maps + "gone.world").c_str(), &message));
    EXPECT_STREQ(message, "Map file not found");
    // A missing file fails with its own message and leaves the 32 x 32 map.
    EXPECT_EQ(TheMap.width, 32);
    std::filesystem::remove(Maps + "x;y.world");
    std::filesystem::remove(Maps + "cut.world");
    std::filesystem::remove(Maps + "a_b.world");
    CtrlEditor.DestroyAllForms();
}

TEST_F(CtrlEditorKit, CheckSyntaxReportsAndLeavesNoRules)
{
    FPlayersGeneral& f = PlayersGeneralForm;
    struct
    {
        const char* script;
        bool good;
    } cases[] = {{"green_valley.ai", true}, {"no_such_script.ai", false}, {"..\\x.ai", false}};
    for (const auto& c : cases)
    {
        CtrlEditor.DestroyAllForms();
        f.player = 1;
        ASSERT_TRUE(CtrlEditor.PushForm(&f));
        static_cast<CGUIEditBox*>(f.controls[f.scriptBox])->text = c.script;
        f.OnControlClicked(f.checkButton);
        ASSERT_EQ(CtrlEditor.TopForm(), &EditorMessageForm) << c.script;
        const std::string text = EditorMessageForm.text.c_str();
        // Only the good script gets the no-errors text; the others must still say something.
        EXPECT_EQ(text == "The script does not contain any errors", c.good) << c.script << ": " << text;
        EXPECT_FALSE(text.empty());
        // Checking compiles nothing onto the live player.
        EXPECT_EQ(Players[1].script.compiled, 0) << c.script;
    }
    CtrlEditor.DestroyAllForms();
}

TEST_F(CtrlEditorKit, AMapBuiltThroughPanelAndFormsSavesLoadsAndSavesTheSame)
{
    CEditorPanel& panel = CtrlEditor.panel;
    // Terrain: every brush size, at the edges and inside.
    Click([](TEditorChoices& h) { h.mainMenu = EDIT_MENU_TERRAIN; });
    Click([](TEditorChoices& h) { h.texture = 1; });
    int size = EDIT_BRUSH_CORNER;
    for (int x : {0, 9, 31, 32})
    {
        panel.current.brushSize = size;
        // Sizes advance one by one from the corner brush and wrap after the 5-size.
        size = size == EDIT_BRUSH_5 ? EDIT_BRUSH_CORNER : size + 1;
        // x = 0, 9, 31, 32 with y = 31, 22, 0, 0: both far corners, the inside, and the spot past
        // the last block.
        Brush(x, 31 - std::min(x, 31));
    }
    // Geometry: each action and shape.
    Click([](TEditorChoices& h) { h.mainMenu = EDIT_MENU_GEOMETRY; });
    Click([](TEditorChoices& h) { h.brushSize = EDIT_BRUSH_3; });
    Click([](TEditorChoices& h) { h.action = EDIT_RAISE; });
    for (int k = 0; k < 4; ++k)
        Brush(5, 5);
    Click([](TEditorChoices& h) { h.brushShape = EDIT_SHAPE_CIRCLE; });
    Brush(12, 20);
    Click([](TEditorChoices& h) { h.action = EDIT_SMOOTH; });
    Brush(6, 6);
    // Level used by the same-level stroke that follows.
    panel.pickedLevel = 2;
    Click([](TEditorChoices& h) { h.action = EDIT_SAME_LEVEL; });
    Brush(0, 31);
    Click([](TEditorChoices& h) { h.brushShape = EDIT_SHAPE_RECT; });
    Click([](TEditorChoices& h) { h.action = EDIT_WATER; });
    Brush(26, 26);
    Click([](TEditorChoices& h) { h.action = EDIT_BLOCKMAP; });
    Brush(2, 28);
    // Weather.
    Click([](TEditorChoices& h) { h.mainMenu = EDIT_MENU_WEATHER; });
    Click([](TEditorChoices& h) { h.weather = 2; });
    Click([](TEditorChoices& h) { h.action = EDIT_RAISE; });
    Brush(16, 4);
    EXPECT_EQ(TheMap.weatherKind, 2u);
    // Objects of every kind, for two players.
    Click([](TEditorChoices& h) { h.mainMenu = EDIT_MENU_PLAYER; });
    Click([](TEditorChoices& h) { h.player = 1; });
    // Picking a player in the panel also makes it the local player.
    EXPECT_EQ(LocalPlayerIndex, 1);
    Click([](TEditorChoices& h) { h.action = EDIT_SET_STARTPOINT; });
    Click([](TEditorChoices& h) { h.mainMenu = EDIT_MENU_UNITS; });
    Click([](TEditorChoices& h) { h.unitCast = 3; });
    Click([](TEditorChoices& h) { h.stance = 2; });
    Click([](TEditorChoices& h) { h.brushSize = EDIT_BRUSH_2; });
    Brush(18, 10);
    Click([](TEditorChoices& h) { h.mainMenu = EDIT_MENU_BUILDINGS; });
    Click([](TEditorChoices& h) { h.buildingCast = BC_HOUSE; });
    ASSERT_NE(panel.preview, nullptr);
    Brush(22, 12);
    Click([](TEditorChoices& h) { h.buildingCast = BC_TOWER; });
    Brush(10, 14);
    Click([](TEditorChoices& h) { h.mainMenu = EDIT_MENU_RESOURCES; });
    Click([](TEditorChoices& h) { h.resourceKind = 2; h.treeCast = 3; });
    Brush(28, 6);
    Click([](TEditorChoices& h) { h.resourceKind = 3; });
    Brush(29, 9);
    Click([](TEditorChoices& h) { h.resourceKind = 4; });
    Brush(4, 20);
    Click([](TEditorChoices& h) { h.mainMenu = EDIT_MENU_DECORATION; });
    Click([](TEditorChoices& h) { h.decorObject = 0; });
    Brush(14, 28);
    Click([](TEditorChoices& h) { h.mainMenu = EDIT_MENU_DECORBUILDING; });
    Click([](TEditorChoices& h) { h.decorBuilding = 14; });
    Brush(24, 24);
    const int buildings = CountBuildings(), units = CountUnits();
    EXPECT_GE(buildings, 8);
    EXPECT_EQ(units, 4);
    // Values through the property forms.
    CBuilding* tower = TheMap.Block(10, 14).building;
    ASSERT_NE(tower, nullptr);
    TheMap.hooveredUnit = nullptr;
    TheMap.hooveredBuilding = tower;
    CtrlEditor.OnMouseDoubleClick(1);
    // Pressing enter first and setting the texts after still stores 12 and 4, as the readback
    // below shows, so the command reads the texts when it runs.
    TowerPropertiesForm.OnControlClicked(TowerPropertiesForm.enterControl);
    TowerPropertiesForm.firstText = "12";
    TowerPropertiesForm.secondText = "4";
    CtrlEditor.RunEditorCommand();
    CUnit* archer = TheMap.Block(18, 10).unit;
    ASSERT_NE(archer, nullptr);
    TheMap.hooveredBuilding = nullptr;
    TheMap.hooveredUnit = archer;
    CtrlEditor.OnMouseDoubleClick(1);
    // Here the boxes are typed before enter; both ways must end up saved.
    static_cast<CGUIEditBox*>(UnitPropertiesForm.controls[UnitPropertiesForm.firstBox])->text = "31";
    static_cast<CGUIEditBox*>(UnitPropertiesForm.controls[UnitPropertiesForm.secondBox])->text = "Robin";
    UnitPropertiesForm.OnControlClicked(UnitPropertiesForm.enterControl);
    CtrlEditor.RunEditorCommand();
    TheMap.hooveredUnit = nullptr;
    // Players.
    PlayersGeneralForm.player = 1;
    ASSERT_TRUE(CtrlEditor.PushForm(&PlayersGeneralForm));
    FPlayersGeneral& f = PlayersGeneralForm;
    static_cast<CGUIEditBox*>(f.controls[f.nameBox])->text = "Blue";
    static_cast<CGUIEditBox*>(f.controls[f.woodBox])->text = "25";
    static_cast<CGUIEditBox*>(f.controls[f.scriptBox])->text = "green_valley.ai";
    f.controls[f.typeCombo]->SetIntValue(PLAYER_COMPUTER);
    f.controls[f.teamCombo]->SetIntValue(3);
    f.OnControlClicked(f.okButton);
    // Set straight on the defaults, without their forms, to cover the file's technology and unit
    // tables.
    TheMap.playerDefaults[1].technologyStates[5] = TECHSTATE_RESEARCHED;
    TheMap.playerDefaults[1].unitEnabled[3] = 0;

    // Save, load, save.
    ASSERT_TRUE(CtrlEditor.PushForm(&SaveMapForm));
    static_cast<CGUIEditBox*>(SaveMapForm.controls[SaveMapForm.nameBox])->text = "round";
    SaveMapForm.OnControlClicked(SaveMapForm.actionButton);
    EXPECT_EQ(CtrlEditor.formCount, 0);
    const std::vector<unsigned char> first = ReadBytes(Maps + "round.world");
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(CtrlEditor.PushForm(&LoadMapForm));
    auto* list = static_cast<CGUIListBox*>(LoadMapForm.controls[LoadMapForm.list]);
    // The only map in the folder is round.
    ASSERT_EQ(list->items.count, 1);
    list->selected = 0;
    LoadMapForm.OnControlClicked(LoadMapForm.list);
    ASSERT_NE(LoadMapForm.preview, nullptr);
    EXPECT_EQ(LoadMapForm.preview->width, 32);
    // Loading must give back the same building and unit counts.
    LoadMapForm.OnControlClicked(LoadMapForm.actionButton);
    EXPECT_EQ(CtrlEditor.formCount, 0);
    EXPECT_EQ(CountBuildings(), buildings);
    EXPECT_EQ(CountUnits(), units);
    ASSERT_TRUE(CtrlEditor.PushForm(&SaveMapForm));
    static_cast<CGUIEditBox*>(SaveMapForm.controls[SaveMapForm.nameBox])->text = "again";
    SaveMapForm.OnControlClicked(SaveMapForm.actionButton);
    const std::vector<unsigned char> second = ReadBytes(Maps + "again.world");
    ASSERT_EQ(first.size(), second.size());
    size_t firstDifference = first.size();
    // The loop stops at the first differing byte, so the message names where the files part.
    for (size_t i = 0; i < first.size() && firstDifference == first.size(); ++i)
        if (first[i] != second[i])
            firstDifference = i;
    EXPECT_EQ(firstDifference, first.size()) << "first difference at byte " << firstDifference;
    // The preview is the map's minimap, not blank.
    size_t lit = 0;
    // Of the 2048 preview bytes, over 1000 must be nonzero.
    for (size_t i = 8; i < 8 + 32 * 32 * 2; ++i)
        lit += first[i] != 0;
    EXPECT_GT(lit, 1000u);

    // Read as a game: everything as set.
    std::filesystem::remove(Maps + "again.world");
    CMemoryBlock stream;
    stream.Create(16384);
    ASSERT_TRUE(stream.LoadFromFile((Maps + "round.world").c_str()));
    // Read as a game would rather than through the editor, then checked field by field.
    ASSERT_TRUE(ReadMapFile(TheMap, stream, false));
    stream.Free();
    EXPECT_STREQ(TheMap.playerDefaults[1].name.c_str(), "Blue");
    EXPECT_EQ(TheMap.playerDefaults[1].initialWood, 25u);
    EXPECT_EQ(TheMap.playerDefaults[1].playerType, static_cast<uint32_t>(PLAYER_COMPUTER));
    EXPECT_EQ(TheMap.playerDefaults[1].teamId, 3u);
    EXPECT_EQ(TheMap.playerDefaults[1].technologyStates[5], static_cast<uint32_t>(TECHSTATE_RESEARCHED));
    EXPECT_EQ(TheMap.playerDefaults[1].unitEnabled[3], 0);
    EXPECT_EQ(TheMap.weatherKind, 2u);
    ASSERT_NE(TheMap.Block(10, 14).building, nullptr);
    EXPECT_EQ(TheMap.Block(10, 14).building->GetArcherCount(), 4);
    EXPECT_EQ(TheMap.Block(10, 14).building->scriptId, 12u);
    ASSERT_NE(TheMap.Block(18, 10).unit, nullptr);
    EXPECT_STREQ(TheMap.Block(18, 10).unit->customName.c_str(), "Robin");
    EXPECT_EQ(TheMap.Block(18, 10).unit->scriptId, 31);
    EXPECT_EQ(TheMap.Block(18, 10).unit->stance, 2);
    std::filesystem::remove(Maps + "round.world");
    // A fresh map, since TheMap now holds the file read as a game.
    panel.NewMap(32);
}

TEST_F(CtrlEditorKit, AFramePicksThePanelButtonUnderThePointerAndTheLoadFormShowsThePreview)
{
    // Main menu button 4 ("Edit terrain") at (5, 285).
    Point(25, 305);
    BeginTestFrame(0x000000);
    // The frame records what is under the pointer; the press and release then act on it.
    EXPECT_EQ(CtrlEditor.Run1Frame(), &CtrlEditor);
    EndTestFrame();
    EXPECT_EQ(CtrlEditor.panel.hovered.mainMenu, EDIT_MENU_TERRAIN);
    CtrlEditor.OnMouseButtonDown(1);
    CtrlEditor.OnMouseButtonUp(1);
    EXPECT_EQ(CtrlEditor.panel.current.mainMenu, EDIT_MENU_TERRAIN);
    // The second swatch at (50, 400).
    Point(70, 420);
    BeginTestFrame(0x000000);
    CtrlEditor.Run1Frame();
    EndTestFrame();
    EXPECT_EQ(CtrlEditor.panel.hovered.texture, 1);
    // The swatch takes effect on the press, without a release.
    CtrlEditor.OnMouseButtonDown(1);
    EXPECT_EQ(CEditorPanel::currentTexture, 1);
    CEditorPanel::currentTexture = 0;

    // A saved map's preview, 170 x 170 at (820, 104) of the load form.
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
            TheMap.Block(x, y).waterLevel = 0;
    ASSERT_TRUE(CtrlEditor.PushForm(&SaveMapForm));
    static_cast<CGUIEditBox*>(SaveMapForm.controls[SaveMapForm.nameBox])->text = "shown";
    SaveMapForm.OnControlClicked(SaveMapForm.actionButton);
    ASSERT_TRUE(CtrlEditor.PushForm(&LoadMapForm));
    auto* list = static_cast<CGUIListBox*>(LoadMapForm.controls[LoadMapForm.list]);
    ASSERT_EQ(list->items.count, 1);
    list->selected = 0;
    LoadMapForm.OnControlClicked(LoadMapForm.list);
    BeginTestFrame(0x000000);
    CtrlEditor.UpdateForms();
    EndTestFrame();
    // 820 + 85, 104 + 85: the middle of the 170 x 170 preview.
    const uint32_t inside = ReadFramePixel(LoadMapForm.x + 905, LoadMapForm.y + 189);
    const int green = (inside >> 8) & 0xFF;
    EXPECT_GT(green, 40) << std::hex << inside; // the continental grass
    CtrlEditor.DestroyAllForms();
    std::filesystem::remove(Maps + "shown.world");
}

// A building's, gold mine's or decoration building's ghost where placing it would say "Can't build
// there" adds only red to the ground under it (its red mark at half alpha: green and blue at most
// half the ground's); on free ground it shows its own colours.
TEST_F(CtrlEditorKit, AGhostTurnsRedWhereItCannotStand)
{
    CEditorPanel& panel = CtrlEditor.panel;
    while (MessageLog.count > 0)
        MessageLog.RemoveOldest();
    // Held at 1.0 so the three frames of each case draw the ghost alike.
    PulseValue.store(1.0f);
    const auto frame = []
    {
        BeginTestFrame(0x000000);
        CtrlEditor.Run1Frame();
        EndTestFrame();
        std::vector<uint32_t> pixels;
        // Only x from 230 on is compared.
        for (int y = 0; y < 768; ++y)
            for (int x = 230; x < 1024; ++x)
                pixels.push_back(ReadFramePixel(x, y));
        return pixels;
    };
    const auto channel = [](uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); };
    struct Case
    {
        const char* name;
        void (*choose)(TEditorChoices&);
    } cases[] = {
        {"house",
         [](TEditorChoices& c)
         {
             c.mainMenu = EDIT_MENU_BUILDINGS;
             c.buildingCast = BC_HOUSE;
         }},
        {"gold mine",
         [](TEditorChoices& c)
         {
             c.mainMenu = EDIT_MENU_RESOURCES;
             c.resourceKind = 4;
         }},
        {"decoration building",
         [](TEditorChoices& c)
         {
             c.mainMenu = EDIT_MENU_DECORBUILDING;
             c.decorBuilding = 14;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        panel.current = CEditorPanel::StartChoices;
        panel.RebuildPreview();
        // Start choices give no ghost, so the first frame is the bare ground.
        ASSERT_EQ(panel.preview, nullptr);
        const std::vector<uint32_t> ground = frame();
        c.choose(panel.current);
        panel.RebuildPreview();
        ASSERT_NE(panel.preview, nullptr);
        const std::vector<uint32_t> free = frame();
        CBuilding* ghost = panel.preview;
        TMapBlock& under = TheMap.Block(ghost->x + ghost->GetWidth() / 2, ghost->y + ghost->GetHeight() / 2);
        // The block under the ghost's middle is blocked so it cannot stand there, then freed again
        // for the next case.
        under.blocked = 1;
        const std::vector<uint32_t> refused = frame();
        under.blocked = 0;
        // Over the ghost's pixels, what it adds to the ground's half in each channel.
        long long count = 0, freeGreen = 0, red = 0, green = 0, blue = 0;
        for (size_t i = 0; i < ground.size(); ++i)
        {
            int change = 0;
            for (int shift : {0, 8, 16})
                change += std::abs(channel(free[i], shift) - channel(ground[i], shift));
            // Pixels whose channels moved by less than 24 in all are not the ghost's.
            if (change < 24) continue;
            ++count;
            // Shifts 16, 8 and 0 are red, green and blue; each sum is what the frame holds above
            // half the ground's value.
            freeGreen += channel(free[i], 8) - channel(ground[i], 8) / 2;
            red += channel(refused[i], 16) - channel(ground[i], 16) / 2;
            green += channel(refused[i], 8) - channel(ground[i], 8) / 2;
            blue += channel(refused[i], 0) - channel(ground[i], 0) / 2;
        }
        ASSERT_GT(count, 1000);
        // On free ground the ghost's own colours bring green clearly above half the ground.
        EXPECT_GT(freeGreen / count, 15);
        EXPECT_GT(red / count, 15);
        // Layers of the ghost over each other halve the ground again.
        EXPECT_LE(green / count, 2);
        EXPECT_LE(blue / count, 2);
    }
    panel.current = CEditorPanel::StartChoices;
    panel.RebuildPreview();
}

// The panel's hover comes from its frame: a press reaches the editor only once a frame has been drawn
// where it happened, also when the pointer's move came in a pass without a frame (a loading screen
// pumps so) or no move came at all.
TEST_F(CtrlEditorKit, APressActsOnThePanelButtonUnderItsOwnPosition)
{
    // The two points as mouse message parameters: the terrain button and the second swatch.
    const intptr_t terrain = plat::MakeMouseLParam(25, 305), secondSwatch = plat::MakeMouseLParam(70, 420);
    struct Case
    {
        const char* name;
        bool move; // the pointer's move comes before the press
        int passesBeforeAFrame;
    };
    const Case cases[] = {{"a move and a press, passes between them but no frame", true, 3},
                          {"a press where no move went", false, 1}};
    CCtrlBase* savedController = TheGame.GetController();
    // Messages go to the editor while these cases run; the previous controller is put back at the
    // end.
    TheGame.SetController(&CtrlEditor);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        plat::ClearMessageQueue();
        CEditorPanel::currentTexture = 0;
        // The terrain page, with a frame drawn over its button.
        plat::PostWindowMessage(plat::WM_MOUSEMOVE, 0, terrain);
        // The move is pumped and a frame drawn, so the hover comes from that frame.
        TheGame.PumpMessages();
        TheGame.Frame();
        CtrlEditor.panel.current.mainMenu = EDIT_MENU_TERRAIN;
        ASSERT_EQ(CtrlEditor.panel.hovered.mainMenu, EDIT_MENU_TERRAIN);
        // Onto the second swatch and a click there.
        if (c.move)
            plat::PostWindowMessage(plat::WM_MOUSEMOVE, 0, secondSwatch);
        plat::PostWindowMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, secondSwatch);
        plat::PostWindowMessage(plat::WM_LBUTTONUP, 0, secondSwatch);
        // Either passes that pump messages without drawing, or a single pass with no move before
        // the press.
        for (int i = 0; i < c.passesBeforeAFrame; ++i)
            TheGame.PumpMessages();
        for (int i = 0; i < 3; ++i)
        {
            TheGame.Frame();
            TheGame.PumpMessages();
        }
        // The press picked the swatch under its own position and did not act again on the terrain
        // button.
        EXPECT_EQ(CEditorPanel::currentTexture, 1);
        EXPECT_EQ(CtrlEditor.panel.current.mainMenu, EDIT_MENU_TERRAIN);
    }
    CEditorPanel::currentTexture = 0;
    TheGame.SetController(savedController);
    plat::ClearMessageQueue();
}

// Last: the editor hands over to a game, which turns the fog on and the traps' show-all switch off.
TEST_F(CtrlEditorKit, TheEditorStartsNoNetworkGameAndLoadsTheGameMedia)
{
    // A configured client role with no host anywhere: the editor starts as without it.
    CtrlEditor.Shutdown();
    // A discovery address and port 1 with the debug multiplayer role, under which the editor is
    // expected to start no network engine.
    setenv("VORNK_DISCOVERY_ADDRESS", "127.0.0.1", 1);
    const int port = Config.WinsockPort;
    Config.WinsockPort = 1; // nobody answers there
    Config.DebugMultiplayer = 2;
    // The log's size now, so only lines written from here on are searched.
    const size_t start = LogText().size();
    CtrlEditor.Init();
    Config.DebugMultiplayer = 0;
    Config.WinsockPort = port;
    unsetenv("VORNK_DISCOVERY_ADDRESS");
    const std::string log = LogText().substr(start);
    EXPECT_EQ(log.find("--- Initializing Network engine ---"), std::string::npos);
    EXPECT_NE(log.find("--- Game resources have been loaded sucessfuly ---"), std::string::npos);
    EXPECT_NE(log.find("--- Initialize editor control finished ---"), std::string::npos);
    EXPECT_EQ(CtrlGame.networkFailurePage, 0);
    CtrlEditor.Shutdown();
    // No WinSock shutdown after that point either, since none was started.
    EXPECT_EQ(LogText().find("-- Shutdown WinSock --", start), std::string::npos);
    // Init again so the next tests find the editor running.
    CtrlEditor.Init();
}

TEST_F(CtrlEditorKit, ZAGameAfterTheEditorHasFogAndHidesTraps)
{
    // The editor's show-all switch holds before the game starts.
    EXPECT_TRUE(CBuildingTrap::ShowAllTraps);
    CtrlEditor.Shutdown();
    EXPECT_NE(LogText().find("Shutting down editor panel"), std::string::npos);
    // The game's start is set to mode 2 before its Init.
    TheMission.startMode = 2;
    CtrlGame.Init();
    EXPECT_FALSE(CBuildingTrap::ShowAllTraps);
    EXPECT_EQ(Config.FogOfWar, 1);
    EXPECT_EQ(FormOwner, &CtrlGame);
    CtrlGame.Shutdown();
    // Back in the editor the switches go back to show-all and no fog.
    CtrlEditor.Init();
    EXPECT_TRUE(CBuildingTrap::ShowAllTraps);
    EXPECT_EQ(Config.FogOfWar, 0);
}

TEST_F(CtrlEditorKit, EveryKitMapLoadsForEditingWithItsPreview)
{
    const std::string kitMaps = std::string(TestBinaryDir()) + "/app/Maps/";
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kitMaps))
    {
        if (entry.path().extension() != ".world")
            continue;
        SCOPED_TRACE(entry.path().string());
        const char* message = nullptr;
        // Each kit map must load through the editor's own loader, with the message shown when it
        // fails.
        ASSERT_TRUE(CtrlEditor.panel.LoadMap(entry.path().c_str(), &message)) << (message ? message : "");
        EXPECT_EQ(CtrlEditor.panel.current.theme, TheMap.theme);
        // A loaded map's camera stays at 0, unlike a new map's centre.
        EXPECT_EQ(TheMap.centreX, 0.0f);
        for (const CPlayer& p : Players)
            EXPECT_EQ(p.kind, PLAYER_LOCAL);
        CTexture preview;
        LoadMinimapPreview(entry.path().c_str(), &preview);
        // The minimap preview read from the file is as wide as the map.
        EXPECT_EQ(preview.width, TheMap.width);
        ++loaded;
    }
    // At least five kit maps must have been found.
    EXPECT_GE(loaded, 5);
}
