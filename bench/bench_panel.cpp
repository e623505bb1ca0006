// The command panel's frame (25 portraits, the worker build page, a hint under the mouse, 64 messages
// in the log) against the same pictures and texts drawn straight at the same places. Timed
// interleaved in the same run on the built kit; counters ours_ms, ref_ms, ratio = ref / ours
// (goal >= 0.7).
#include "bench/bench_common.h"

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_File.h"
#include "engine/C_Startup.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_System.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_GamePanel.h"
#include "ui/C_Hint.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace plat;

namespace
{
using Clock = std::chrono::steady_clock;
// Wall-clock seconds since `since`; steady_clock is used so a clock adjustment during a run cannot
// make a measure negative.
double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A unit with no map position (-1, -1) that reports itself as a worker and returns a fixed icon,
// so each selection portrait draws a chosen picture.
class CPortraitUnit : public CUnit
{
  public:
    CPortraitUnit(int owner, int icon) : CUnit(-1, -1, owner), iconIndex(icon) {}
    int GetUnitCast() override { return UNIT_WORKER; }
    int GetIconIndex() override { return iconIndex; }
    int iconIndex;
};

// As many workers as the selection can hold, so the portrait area is full; the check after the
// first frame expects Selection.unitCount to equal this.
constexpr int Workers = MaxSelectedUnits;

// The building rows of the build page, in slot order.
const int BuildPageCasts[8] = {5, 7, 4, 3, 2, 6, 9, 11};

// Walks the building rows [FirstBuildingRow, FirstTechnologyRow) for the first whose buildingCast
// equals `cast`; nullptr when none matches, and DrawStraight then leaves that slot empty.
TTechTreeItem* RowOfCast(int cast)
{
    for (int r = FirstBuildingRow; r < FirstTechnologyRow; r++)
        if (static_cast<int>(TechTreeItems[r].buildingCast) == cast) return &TechTreeItems[r];
    return nullptr;
}

// Prints a resource count in font 0 on the panel's top line (y 32), white, with shadow argument 2.
void PrintNumber(int x, int value)
{
    GameFonts[0].PrintShadow(x, 32, std::to_string(value).c_str(), 0xFFFFFFFF, 2);
}

// What the panel, the hint and the log put on screen, drawn straight.
void DrawStraight(CGamePanel& panel, int hint)
{
    CPlayer& me = Players[LocalPlayerIndex];
    panel.panelImage->Render(0, 0);
    panel.shadowImage->Render(204, 0);
    // Each pair is an image index and its x, all drawn on row y 2.
    const int icons[4][2] = {{87, 15}, {88, 75}, {89, 137}, {90, 205}};
    for (const auto& i : icons)
        Images2D[i[0]].Render(i[1], 2);
    PrintNumber(31, me.wood);
    PrintNumber(91, me.stone);
    PrintNumber(151, me.gold);
    GameFonts[0].PrintShadow(221, 32, (std::to_string(me.unitCount) + "/10").c_str(), 0xFFFFFFFF, 2);
    // Each triple is x, y and image index.
    const int toggles[5][3] = {{41, 70, 7}, {7, 90, 10}, {7, 157, 13}, {41, 177, 15}, {224, 71, 16}};
    for (const auto& t : toggles)
        Images2D[t[2]].Render(t[0], t[1]);
    panel.separatorImage->Render(0, 215);
    // Per selected unit: its icon at its portrait place, then image 2 stretched to a 40 x 5 bar 41
    // pixels below it.
    for (int i = 0; i < Selection.unitCount; i++)
    {
        const int x = Selection.portraits[i][0], y = Selection.portraits[i][1];
        Images2D[Selection.units[i]->GetIconIndex()].Render(x, y);
        Images2D[2].RenderStretch(x, y + 41, 40, 5, false);
    }
    panel.separatorImage->Render(0, 570);
    for (int s = 0; s < 8; s++)
        if (TTechTreeItem* row = RowOfCast(BuildPageCasts[s]))
            Images2D[row->icon].Render(panel.slots[s][0], panel.slots[s][1]);
    // Slot 8 gets image 94; image 5 is then drawn again over slot 0, the slot the mouse is placed
    // on.
    Images2D[94].Render(panel.slots[8][0], panel.slots[8][1]);
    Images2D[5].Render(panel.slots[0][0], panel.slots[0][1]);
    const CHint& h = CommandHints[hint];
    // The hint box sits at x 206 with its bottom on the 768-pixel screen edge opened in main; a
    // hint 100 pixels tall starts at y 668.
    const int hx = 206, hy = 768 - h.height;
    DrawBox(hx, hy, hx + h.width, hy + h.height, 0x80000000);
    for (int i = 0; i < h.labelCount; i++)
        GameFonts[h.labels[i].font].PrintShadow(hx + h.labels[i].x, hy + h.labels[i].y, h.labels[i].text,
                                                0xFF000000u | h.labels[i].colour, 0);
    for (int i = 0; i < h.imageCount; i++)
        Images2D[h.images[i].image].Render(hx + h.images[i].x, hy + h.images[i].y);
    for (int i = 0; i < MessageLog.count; i++)
        GameFonts[CMessageLog::Font].PrintShadow(215, MessageLog.entries[i].y, MessageLog.entries[i].text,
                                                 0xFF000000u | MessageLog.entries[i].colour, 0);
}

void BM_PanelFrame(benchmark::State& state)
{
    // The kit is looked for beside the program's directory; without it the bench is skipped rather
    // than failing.
    const std::string kit = (std::filesystem::path(ProgramDirectory()) / ".." / "app" / "vornk.med").string();
    if (!std::filesystem::exists(kit)) return state.SkipWithError("the kit is not built");
    MountDataFile(kit.c_str(), 1);
    // Logging and fog are off and the clock is fixed, so both frames draw the same thing each
    // time. The arrays are allocated before LoadGameResources, and ResourcesLoaded is cleared so
    // it loads them again.
    Config.Logging = 0;
    Config.FogOfWar = 0;
    SetTestClock(100000);
    GameFonts[0].Load("Fonts\\old1.fnt", 4, 2);
    GameFonts[3].Load("Fonts\\hint1.fnt", 4, 2);
    GameFonts[4].Load("Fonts\\hint2.fnt", 4, 2);
    TechTreeItems = new TTechTreeItem[TechTreeRowCount];
    BuildTechnologyTree();
    InitCommandHints();
    Objects3D = new C3DObject[ModelSlotCount];
    MarkerTextures = new CTexture[MarkerTextureCount];
    Images2D = new C2DImage[InterfaceImageCount];
    CtrlGame.ResourcesLoaded = false;
    CtrlGame.LoadGameResources();

    LocalPlayerIndex = 0;
    Players[0].Init(0, 0, PLAYER_LOCAL, nullptr);
    Players[0].wood = Players[0].stone = Players[0].gold = 5000;
    // Every building of the build page may be built: a keep stands, the technologies are known.
    for (uint8_t& allowed : Players[0].buildingAllowed)
        allowed = 1;
    Players[0].buildingsByType[11] = 1;
    Players[0].buildingsByType[4] = 1;
    for (int t : {9, 10})
        Players[0].technologies[t].progress = 100.0f;
    std::vector<CPortraitUnit*> units;
    for (int i = 0; i < Workers; i++)
    {
        // Icons cycle through 95..106: worker 13 gets 95 + 13 % 12 = 96.
        auto* unit = new CPortraitUnit(0, 95 + i % 12);
        Players[0].unitList[Players[0].unitCount++] = unit;
        units.push_back(unit);
        Selection.AddUnit(unit, 0);
    }
    CGamePanel panel;
    panel.Init();
    Selection.panel = &panel;
    // Command mode 2 with the mouse 10 pixels inside slot 0 puts that slot's hint under the mouse.
    panel.commandMode = 2;
    MousePosition = {panel.slots[0][0] + 10, panel.slots[0][1] + 10};
    MessageLog.Init();
    // The log is filled to MaxEntries, the count the check after the first frame expects.
    for (int i = 0; i < CMessageLog::MaxEntries; i++)
        MessageLog.Add(("Message number " + std::to_string(i) + " of the bench log").c_str(), 0xFFFF00);

    auto ours = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        panel.Render();
        MessageLog.Render();
        panel.RenderHint();
        bench::FinishGameFrame();
    };
    // The first frame warms up and sets hoveredHint, which the reference needs; the bench is
    // skipped when there is no hint or the selection or log is short, since the two frames would
    // then differ.
    ours();
    const int hint = panel.hoveredHint;
    if (hint < 0 || Selection.unitCount != Workers || MessageLog.count != CMessageLog::MaxEntries)
        return state.SkipWithError("the frame is not as planned");
    auto reference = [&]() {
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        DrawStraight(panel, hint);
        bench::FinishGameFrame();
    };
    // The reference also gets one untimed frame, so neither side's first timed frame pays for
    // first use.
    reference();
    double a = 0, b = 0;
    int round = 0;
    for (auto _ : state)
    {
        // The order alternates so that neither pays for the other's leftovers.
        const bool oursFirst = (++round & 1) != 0;
        for (int k = 0; k < 2; k++)
        {
            // Odd rounds run ours then the reference, even rounds the reverse: with oursFirst
            // true, k 0 runs ours.
            const bool runOurs = (k == 0) == oursFirst;
            const auto t0 = Clock::now();
            if (runOurs)
                ours();
            else
                reference();
            (runOurs ? a : b) += Seconds(t0);
        }
    }
    // Mean milliseconds per frame; ratio is ref / ours, so 3 ms against 4 ms gives 0.75. The zero
    // guards keep an empty run from dividing by zero.
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = n > 0 ? a / n * 1000 : 0;
    state.counters["ref_ms"] = n > 0 ? b / n * 1000 : 0;
    state.counters["ratio"] = a > 0 ? b / a : 0;

    // Teardown frees what the setup made and resets the global pointers to nullptr and the clock,
    // so a later benchmark in the process finds no freed arrays.
    MessageLog.Free();
    Selection.Clear();
    Selection.panel = nullptr;
    panel.Shutdown();
    Players[0].Free();
    units.clear();
    delete[] Objects3D;
    delete[] MarkerTextures;
    delete[] Images2D;
    FreeCommandHints();
    delete[] TechTreeItems;
    TechTreeItems = nullptr;
    Objects3D = nullptr;
    MarkerTextures = nullptr;
    Images2D = nullptr;
    CtrlGame.ResourcesLoaded = false;
    ClearTestClock();
}
} // namespace

BENCHMARK(BM_PanelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    // The offscreen video driver is set only if none is set already (overwrite argument 0). The
    // device is 1024 x 768, the height DrawStraight's hint placement assumes, and the run exits
    // with 1 without it.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!bench::OpenGameDevice(1024, 768))
    {
        fprintf(stderr, "bench_panel: no display device\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
