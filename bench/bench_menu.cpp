// The main menu's random-game set-up page (49 controls) on the sample kit, one whole menu frame,
// against its background, boxes, border tiles and texts drawn straight through the layer, timed
// interleaved in the same run; counters ours_ms, ref_ms, ratio = ref / ours (goal >= 0.7).
#include "bench/bench_common.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_CtrlMainMenu.h"
#include "frontend/F_MenuPage.h"
#include "platform/P_System.h"
#include "ui/C_GUI_Lists.h"
#include "ui/C_GUI_Widgets.h"
#include "ui/C_InterfaceTextures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace plat;

namespace
{
// The same pictures and texts as the page shows, each drawn once with the plain primitives.
void DrawReference(CCtrlMainMenu& menu)
{
    // The reference reads the page's position, size, border images and controls from the same menu
    // object that the timed frame draws.
    const FMenuPage& page = *menu.pageForm;
    menu.background->Render(0, 0);
    // Thin black boxes over the top and the bottom edge of the 1024 x 768 screen.
    DrawBox(-1, -1, 1024, 0, 0xFF000000u);
    DrawBox(-1, 768, 1024, 768, 0xFF000000u);
    const int x = page.x, y = page.y, w = page.w, h = page.h;
    // A translucent dark panel inset 12 pixels inside the page, then a tinted header band from the
    // same top down to y + 90.
    DrawBox(x + 12, y + 12, x + w - 13, y + h - 13, 0x60000000u);
    DrawBox(x + 12, y + 12, x + w - 13, y + 90, 0x60002000u);
    const int tw = page.borderHorizontal->width, th = page.borderVertical->height;
    // Tiles run from i = 0 to w / tw - 2: for w = 600 and tw = 32, 600 / 32 = 18 gives 17 tiles in
    // each of the rows at the top, the bottom and the header line y + 86.
    for (int i = 0; i <= w / tw - 2; ++i)
        for (int row : {y + 6, y + h - 19, y + 86})
            page.borderHorizontal->Render(x + i * tw, row);
    for (int j = 0; j <= h / th - 2; ++j)
    {
        page.borderVertical->Render(x + 6, y + j * th);
        page.borderVertical->Render(x + w - 19, y + j * th);
    }
    // Six corner pieces: the left and right columns at the top, the bottom and the header line.
    for (int cx : {x, x + w - 25})
        for (int cy : {y, y + h - 25, y + 80})
            page.borderCorner->Render(cx, cy);
    for (int i = 0; i < page.count; ++i)
    {
        const CGUIControl* c = page.controls[i];
        if (!c->visible)
            continue;
        const int ax = x + c->x, ay = y + c->y;
        // Each control is drawn by the first type it casts to: labels in their own font and
        // colour, combo boxes as a dark box with a yellow outline and the selected item in font 4,
        // buttons as a caption in font 5 at mid-width, check boxes as a 13 by 13 box and a
        // caption.
        if (auto* label = dynamic_cast<const CGUILabel*>(c))
            GameFonts[label->font].PrintShadow(ax, ay, label->text, 0xFF000000u | label->colour, label->alignment);
        else if (auto* combo = dynamic_cast<const CGUIComboBox*>(c))
        {
            DrawBox(ax, ay, ax + c->w - 1, ay + c->h - 1, 0x80000000u);
            GlobalFunc::DrawRect(ax, ay, ax + c->w - 1, ay + c->h - 1, 0xFFFFFF00u);
            GameFonts[4].PrintShadow(ax + 2, ay + 2, *combo->items.items[combo->selected], 0xFFFFFF00u, 0);
        }
        else if (auto* button = dynamic_cast<const CGUIButton*>(c))
            GameFonts[5].PrintShadow(ax + c->w / 2, ay + 10, button->caption, 0xFFFFFF00u, 2);
        else if (auto* box = dynamic_cast<const CGUICheckBox*>(c))
        {
            DrawBox(ax, ay, ax + 12, ay + 12, 0xFFFFFF);
            GameFonts[box->font].PrintShadow(ax + 20, ay, box->caption, 0xFFFFFF00u, 0);
        }
    }
}

void BM_SetUpPage(benchmark::State& state)
{
    // Static, so the menu outlives the benchmark call; Init and ShowPage run before any frame.
    static CCtrlMainMenu menu;
    menu.Init();
    menu.ShowPage(MENU_PAGE_RANDOM);
    // The pointer is parked on the last pixel of the 1024 x 768 screen.
    MousePosition = {1023, 767};
    // Both frames clear colour and depth and begin the scene the same way, so they differ only in
    // what draws the page.
    auto ours = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        menu.Run1Frame();
        bench::FinishGameFrame();
    };
    auto reference = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        DrawReference(menu);
        bench::FinishGameFrame();
    };
    bench::TimeFramePair(state, ours, reference);
    menu.Shutdown();
}

BENCHMARK(BM_SetUpPage)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Without the kit screen and its background the program exits with 1 before any benchmark.
    if (!bench::OpenKitScreen("bench_menu", "MainMenu/dummyback1.tga"))
        return 1;
    // The interface image slots are allocated before LoadInterfaceTextures fills them, and both
    // happen before the benchmarks start.
    Images2D = new C2DImage[InterfaceImageCount];
    LoadInterfaceTextures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
