// The game menu and the options form drawn headless from the built kit: panel, buttons in their
// colours, and a ticked box after a click.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Startup.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/FormLayout.h"
#include "tests/support/TestFiles.h"
#include "ui/C_CtrlBase.h"
#include "ui/C_GUI_Widgets.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_InterfaceTextures.h"
#include "ui/F_GameMenu.h"
#include "ui/F_GameOptions.h"

namespace
{
// Ignores keys; these tests check only what is drawn.
struct Ctrl : CCtrlBase
{
    void OnKeyDown(uint32_t) override {}
};

// Whether a pixel is near the colour (each channel within 24).
bool Near(uint32_t a, uint32_t b)
{
    // Compares the lowest three bytes and ignores the top one: 0x3A3020 against 0x403828 differs
    // by 8, 8 and 6, so they count as near.
    for (int shift : {0, 8, 16})
    {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > 24 || d < -24)
            return false;
    }
    return true;
}

// Any pixel of the box in the colour.
bool AnyNear(int x0, int y0, int x1, int y1, uint32_t colour)
{
    // Bounds are inclusive, and the scan stops at the first match.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (Near(ReadFramePixel(x, y), colour))
                return true;
    return false;
}
} // namespace

TEST(GameFormsOnKit, MenuAndOptionsFrames)
{
    const std::string kit = std::string(TestBinaryDir()) + "/app/vornk.med";
    // The test needs the built data file; without it the test is skipped, not failed.
    if (!std::filesystem::exists(kit))
        GTEST_SKIP() << "the kit is not built";
    ASSERT_TRUE(OpenDrawingDevice(1024, 768));
    MountDataFile(kit.c_str(), 1);
    // The images array must exist before the textures load into it; it is deleted at the end.
    Images2D = new C2DImage[InterfaceImageCount];
    LoadInterfaceTextures();
    GameFonts[3].Load("Fonts\\hint1.fnt", 4, 2);
    GameFonts[0].Load("Fonts\\old1.fnt", 4, 2);
    Ctrl ctrl;
    CCtrlBase* saved = FormOwner;
    FormOwner = &ctrl;

    ASSERT_TRUE(ctrl.PushForm(&GameMenu));
    EXPECT_EQ(GameMenu.w, 380);
    EXPECT_EQ(GameMenu.h, 520);
    BeginTestFrame(0x000000);
    ctrl.UpdateForms();
    EndTestFrame();
    // Pixels are read relative to where the form was placed when pushed.
    const int mx = GameMenu.x, my = GameMenu.y;
    EXPECT_TRUE(Near(ReadFramePixel(mx + 20, my + 100), 0x3A3020)); // panel face
    EXPECT_TRUE(Near(ReadFramePixel(mx - 5, my + 100), 0x000000));  // outside
    EXPECT_TRUE(Near(ReadFramePixel(mx + 1, my + 100), 0xC8A060));  // rim
    // Captions: yellow, and white under the pointer.
    EXPECT_TRUE(AnyNear(mx + 40, my + 190, mx + 340, my + 224, 0xFFFF00));
    // With the pointer over the caption row, that row turns white and no yellow is left in the
    // box.
    GameMenu.OnMouseMove(mx + 190, my + 200);
    BeginTestFrame(0x000000);
    ctrl.UpdateForms();
    EndTestFrame();
    EXPECT_TRUE(AnyNear(mx + 40, my + 190, mx + 340, my + 224, 0xFFFFFF));
    EXPECT_FALSE(AnyNear(mx + 40, my + 190, mx + 340, my + 224, 0xFFFF00));

    // Options over the menu; the first box ticked by a click shows its green cross.
    GameMenu.OnKey(27);
    ASSERT_TRUE(ctrl.PushForm(&GameOptionsForm));
    CGUIControl* box = GameOptionsForm.controls[23];
    const int bx = box->GetAbsX(), by = box->GetAbsY();
    const uint8_t shadow = GameOptionsForm.controls[23]->GetBoolValue();
    BeginTestFrame(0x000000);
    ctrl.UpdateForms();
    EndTestFrame();
    // The cross is compared before and after the click, since the starting shadow setting is not
    // fixed.
    const bool crossBefore = AnyNear(bx, by, bx + box->h, by + box->h, 0x186018);
    GameOptionsForm.OnMouseMove(bx + 3, by + 3);
    GameOptionsForm.OnMouseButtonDown(bx + 3, by + 3);
    GameOptionsForm.OnMouseButtonUp(bx + 3, by + 3);
    BeginTestFrame(0x000000);
    ctrl.UpdateForms();
    EndTestFrame();
    EXPECT_EQ(AnyNear(bx, by, bx + box->h, by + box->h, 0x186018), !crossBefore);
    EXPECT_NE(GameOptionsForm.controls[23]->GetBoolValue(), shadow != 0);
    GameOptionsForm.OnKey(27); // cancel restores the setting
    ctrl.UpdateForms();
    EXPECT_EQ(ctrl.formCount, 0);

    FormOwner = saved;
    for (int f : {0, 3})
        GameFonts[f].Release();
    delete[] Images2D;
    Images2D = nullptr;
    CloseDrawingDevice();
}

TEST(GameFormsOnKit, OptionsControlsFitTheirPlacesInTheKitFonts)
{
    const std::string kit = std::string(TestBinaryDir()) + "/app/vornk.med";
    if (!std::filesystem::exists(kit))
        GTEST_SKIP() << "the kit is not built";
    ASSERT_TRUE(OpenDrawingDevice(1024, 768));
    MountDataFile(kit.c_str(), 1);
    TheLocalizer.Clear();
    // Real locale files and kit fonts give the true label texts; FormOverlaps returns an empty
    // string when no controls overlap.
    ASSERT_TRUE(LoadLocaleFiles());
    GameFonts[3].Load("Fonts\\hint1.fnt", 4, 2);
    GameFonts[0].Load("Fonts\\old1.fnt", 4, 2);
    Ctrl ctrl;
    CCtrlBase* saved = FormOwner;
    FormOwner = &ctrl;
    ASSERT_TRUE(ctrl.PushForm(&GameOptionsForm));
    EXPECT_STREQ(static_cast<CGUILabel*>(GameOptionsForm.controls[19])->text.c_str(), "Building shadows");
    EXPECT_EQ(FormOverlaps(GameOptionsForm), "");
    GameOptionsForm.OnKey(27);
    ctrl.UpdateForms();
    EXPECT_EQ(ctrl.formCount, 0);
    FormOwner = saved;
    for (int f : {0, 3})
        GameFonts[f].Release();
    TheLocalizer.Clear();
    CloseDrawingDevice();
}
