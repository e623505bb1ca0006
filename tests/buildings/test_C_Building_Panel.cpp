// A selected building on the command panel: its buttons leave the hovered command, clicks and keys
// run it through the panel, and the details make a hovered queue entry the one to cancel.
#include "tests/units/UnitWorld.h"

#include "buildings/C_Build_Commands.h"
#include "engine/GlobalFunc_Screen.h"
#include "ui/C_GamePanel.h"
#include "world/C_Technology.h"

namespace test_C_Building_Panel
{
class BuildingPanelTest : public UnitWorld
{
  protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        Selection.panel = &panel;
        CPlayer& me = Players[0];
        me.wood = me.stone = me.gold = 5000;
        for (uint8_t& allowed : me.unitAllowed)
            allowed = 1;
        for (CTechnology& t : me.technologies)
            t.enabled = 1;
        savedMouse = MousePosition;
    }
    void TearDown() override
    {
        MousePosition = savedMouse;
        Selection.panel = nullptr;
        UnitWorld::TearDown();
    }
    CBuilding* Place(int cast, int x, int y, bool finish = true)
    {
        CBuilding* b = Players[0].CreateBuilding(cast, 0, 0, 0);
        buildings.push_back(b);
        b->x = x;
        b->y = y;
        b->PlaceOnMap();
        if (finish) b->AddBuildProgress(0.0f, true);
        return b;
    }
    // One panel frame with the mouse at (x, y): the details, then the page.
    void Frame(CBuilding* b, int x, int y)
    {
        MousePosition.x = x;
        MousePosition.y = y;
        panel.hotkeyCount = 0;
        b->RenderDetailsOnPanel();
        b->SetupCommandPanel();
    }
    void FrameOverSlot(CBuilding* b, int slot) { Frame(b, panel.slots[slot][0] + 20, panel.slots[slot][1] + 20); }

    CGamePanel panel;
    TScreenPoint savedMouse{};
};
} // namespace test_C_Building_Panel
using namespace test_C_Building_Panel;

TEST_F(BuildingPanelTest, UnitAndTechnologyButtonsRunThroughClickAndKey)
{
    CBuilding* keep = Place(BC_KEEP, 6, 6);
    Selection.SelectBuilding(keep);
    const int workerRow = FindUnitRow(UNIT_WORKER);
    ASSERT_GE(workerRow, 0);

    // Slot 0: the worker, queued by a click and paid.
    FrameOverSlot(keep, 0);
    EXPECT_EQ(PanelItemRow(panel.buildingCommand[3]), &TechTreeItems[workerRow]);
    const int wood = Players[0].wood, gold = Players[0].gold;
    EXPECT_TRUE(panel.OnClick());
    ASSERT_EQ(keep->queueCount, 1);
    EXPECT_EQ(keep->queue[0], &TechTreeItems[workerRow]);
    EXPECT_EQ(Players[0].wood + Players[0].gold, wood + gold - static_cast<int>(TechTreeItems[workerRow].wood + TechTreeItems[workerRow].gold));
    // Its key, in either case, from a frame with the mouse elsewhere.
    Frame(keep, 900, 100);
    EXPECT_EQ(panel.buildingCommand[3], 0) << "nothing hovered";
    EXPECT_TRUE(panel.OnHotkey('l'));
    EXPECT_TRUE(panel.OnHotkey('L'));
    EXPECT_EQ(keep->queueCount, 3);

    // A fresh keep: slot 9 researches the first building-speed level.
    CBuilding* other = Place(BC_KEEP, 16, 16);
    Selection.SelectBuilding(other);
    FrameOverSlot(other, 9);
    EXPECT_EQ(panel.buildingCommand[1], TC_BUILDSPD_1);
    EXPECT_EQ(panel.buildingCommand[3], 0);
    panel.OnClick();
    ASSERT_NE(other->research, nullptr);
    EXPECT_EQ(other->research->id, TC_BUILDSPD_1);
    // While it runs only the cancel button shows: Escape gives the research back.
    Frame(other, 900, 100);
    ASSERT_GE(panel.hotkeyCount, 1);
    EXPECT_EQ(panel.hotkeys[0].key1, 27);
    EXPECT_EQ(panel.hotkeys[0].buildingCommand[2], 0);
    panel.OnHotkey(27);
    EXPECT_EQ(other->research, nullptr);
    EXPECT_EQ(Players[0].technologies[TC_BUILDSPD_1].building, nullptr);
}

TEST_F(BuildingPanelTest, HoveredQueueEntryIsTheOneCancelled)
{
    CBuilding* keep = Place(BC_KEEP, 6, 6);
    Selection.SelectBuilding(keep);
    TTechTreeItem* worker = &TechTreeItems[FindUnitRow(UNIT_WORKER)];
    for (int k = 0; k < 4; k++)
        ASSERT_TRUE(keep->AddToProductionQueue(worker));
    const int wood = Players[0].wood;
    // The third entry: the second small icon of the first row under the first entry.
    Frame(keep, 5 + 27 + 10, 380 + 10);
    EXPECT_EQ(panel.buildingCommand[2], 2);
    panel.OnClick();
    EXPECT_EQ(keep->queueCount, 3);
    EXPECT_EQ(Players[0].wood, wood + static_cast<int>(worker->wood));
    // The first entry's icon, then away from every icon: nothing to cancel.
    Frame(keep, 20, 350);
    EXPECT_EQ(panel.buildingCommand[2], 0);
    Frame(keep, 200, 500);
    EXPECT_EQ(panel.buildingCommand[2], -1);
    panel.OnClick();
    EXPECT_EQ(keep->queueCount, 3);
}

TEST_F(BuildingPanelTest, FixedButtonsForCancelRallyAndConstruction)
{
    CBuilding* castle = Place(BC_CASTLE, 6, 6);
    Selection.SelectBuilding(castle);
    // The rally button waits for a block; then Escape drops it before anything else.
    FrameOverSlot(castle, 3);
    EXPECT_EQ(panel.buildingCommand[0], CommandRallyPoint);
    panel.OnClick();
    EXPECT_EQ(castle->panelCommand, static_cast<uint32_t>(CommandRallyPoint));
    Frame(castle, 900, 100);
    EXPECT_EQ(panel.hotkeys[0].key1, 27);
    panel.OnHotkey(27);
    EXPECT_EQ(castle->panelCommand, 0u);

    // Under construction: the cancel button alone, cancelling the construction.
    CBuilding* house = Place(BC_HOUSE, 20, 20, false);
    Selection.SelectBuilding(house);
    FrameOverSlot(house, 11);
    EXPECT_EQ(panel.hotkeyCount, 1);
    EXPECT_EQ(panel.hotkeys[0].buildingCommand[2], -2);
    EXPECT_EQ(panel.buildingCommand[2], -2);
    // Another player's building offers nothing.
    CBuilding* foreign = Players[1].CreateBuilding(BC_HOUSE, 0, 0, 0);
    buildings.push_back(foreign);
    Frame(foreign, 900, 100);
    EXPECT_EQ(panel.hotkeyCount, 0);
}

TEST_F(BuildingPanelTest, PortraitButtonsRecordTheirCommand)
{
    CBuilding* house = Place(BC_HOUSE, 6, 6);
    panel.hoveredCommand = 7;
    MousePosition = {10, 250};
    EXPECT_TRUE(house->DrawPanelButton(5, 240, 53, 12));
    EXPECT_EQ(panel.hoveredCommand, 12);
    MousePosition = {50, 250};
    EXPECT_FALSE(house->DrawPanelButton(5, 240, 53, 3));
    EXPECT_EQ(panel.hoveredCommand, 12);
}
