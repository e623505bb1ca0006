// The summary screen.
// BM_PopulationGraphRatio: the population graph, 8 players of 2,000 samples each, drawn on its
// 863 x 466 canvas, against a plain loop that writes the same dots (shadow pass and line pass, square
// dots stepped along each segment) into a buffer, timed interleaved in the same run; the reference
// leaves out the maximum search and the player order. Goal ratio >= 0.5.
// BM_MilitaryPageRatio: one whole frame of the military page for 8 players on the sample kit, against
// the same pictures, boxes and texts drawn straight through the layer; the reference leaves out the
// form, the maxima look-ups, the heading splits and the number formatting (its texts are made
// before the timing). Goal ratio >= 0.7.
// Counters ours_ms, ref_ms, ratio = ref / ours.
#include "bench/bench_common.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_TGA.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_CtrlSummary.h"
#include "frontend/F_Summary.h"
#include "platform/P_System.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_GUI_Widgets.h"
#include "ui/C_Mission.h"
#include "world/C_Player.h"
#include "world/C_Player_Statistics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Samples is the history length per player, and W and H are the graph canvas size in pixels; Dot
// clips every square to W x H, and the reference spreads the samples across W.
constexpr int Samples = 2000, W = 863, H = 466;
using Clock = std::chrono::steady_clock;

// Gives each player a fresh history of Samples entries whose values are fixed by formula, so every
// run draws the same curves: workers run 0..59 and others 0..89. For example, p = 0 and i = 20
// give workers 60 % 60 = 0 and others 140 % 90 = 50. Player 0 becomes the local player and the
// rest computer players, and each takes its own index as colour scheme.
void FillHistories()
{
    LocalPlayerIndex = 0;
    for (int p = 0; p < PlayerCount; ++p)
    {
        Players[p].kind = p == 0 ? PLAYER_LOCAL : PLAYER_COMPUTER;
        Players[p].colourScheme = p;
        CPlayerStatistics& r = PlayerStatistics[p];
        // Both benchmarks call FillHistories, so the old history is handed to FreeHistory before
        // the pointer is overwritten.
        r.FreeHistory();
        r.history = new TStatisticsSample[Samples];
        r.historyCount = Samples;
        for (int i = 0; i < Samples; ++i)
            r.history[i] = TStatisticsSample{(i * (p + 3)) % 60, (i * 7 + p * 11) % 90};
    }
}

// Fills a size x size square whose top-left corner is at x - size / 2, clipped to the buffer. For
// size 5 at x = 1, the columns run from max(-1, 0) = 0 to 1 - 2 + 4 = 3.
void Dot(std::vector<uint32_t>& buffer, int x, int y, int size, uint32_t colour)
{
    const int x0 = std::max(x - size / 2, 0), y0 = std::max(y - size / 2, 0);
    const int x1 = std::min(x - size / 2 + size - 1, W - 1), y1 = std::min(y - size / 2 + size - 1, H - 1);
    for (int yy = y0; yy <= y1; ++yy)
        for (int xx = x0; xx <= x1; ++xx)
            buffer[static_cast<size_t>(yy) * W + xx] = colour;
}

// Clears the buffer, then draws two passes over the players from last to first, so player 0 lands
// on top in each pass. Pass 0 is the dark shadow, shifted 2 px down and right; pass 1 uses the
// player colour. sy maps top + 6 onto the 466 rows. With top = 148, sy = 466 / 154 ≈ 3.03, so a
// value of 148 lands at 463 - 447 = 16.
void Reference(std::vector<uint32_t>& buffer, int top)
{
    std::fill(buffer.begin(), buffer.end(), 0u);
    const float sx = 863.0f / (Samples - 1), sy = 466.0f / static_cast<float>(top + 6);
    for (int pass = 0; pass < 2; ++pass)
        for (int p = PlayerCount - 1; p >= 0; --p)
        {
            const TStatisticsSample* h = PlayerStatistics[p].history;
            // The local player's line uses 5-pixel dots, the others 3-pixel dots.
            const int size = p == 0 ? 5 : 3, shift = pass == 0 ? 2 : 0;
            const uint32_t colour = pass == 0 ? 0xFF080808u : 0xFF000000u | PlayerColorTable[p];
            int px = 0, py = 463 - static_cast<int>(static_cast<float>(h[0].workers + h[0].others) * sy);
            for (int i = 1; i < Samples; ++i)
            {
                // i = Samples - 1 gives x = 863, one past the canvas; Dot clips that to column
                // 862.
                const int x = static_cast<int>(static_cast<float>(i) * sx);
                const int y = 463 - static_cast<int>(static_cast<float>(h[i].workers + h[i].others) * sy);
                // Stepping by the larger delta keeps successive dots at most one pixel apart.
                // steps == 0 (a repeated point) draws one dot at the old position rather than
                // dividing by zero.
                const int steps = std::max(std::abs(x - px), std::abs(y - py));
                for (int s = 0; s <= steps; ++s)
                {
                    const int dx = steps ? px + (x - px) * s / steps : px, dy = steps ? py + (y - py) * s / steps : py;
                    Dot(buffer, dx + shift, dy + shift, size, colour);
                }
                px = x;
                py = y;
            }
        }
}

// top is found once, outside the timing. Each iteration then times a fresh canvas plus
// DrawPopulationGraph, and right after it the reference, adding each to its own total.
void BM_PopulationGraphRatio(benchmark::State& state)
{
    FillHistories();
    int top = 0;
    for (int p = 0; p < PlayerCount; ++p)
        for (int i = 0; i < Samples; ++i)
            top = std::max(top, PlayerStatistics[p].history[i].workers + PlayerStatistics[p].history[i].others);
    std::vector<uint32_t> buffer(static_cast<size_t>(W) * H);
    double ours = 0, ref = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        // The canvas is created inside the timed span, so its allocation counts toward ours.
        CTGA canvas;
        canvas.Create(W, H);
        CCtrlSummary::DrawPopulationGraph(canvas);
        // Reading a pixel through DoNotOptimize keeps the drawing from being dropped as unused.
        benchmark::DoNotOptimize(canvas.pixels[W * 200 + 400]);
        const auto t1 = Clock::now();
        Reference(buffer, top);
        benchmark::DoNotOptimize(buffer[W * 200 + 400]);
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        ref += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours * 1000.0 / n;
    state.counters["ref_ms"] = ref * 1000.0 / n;
    // The ratio is 0 when ours measured nothing, which avoids dividing by zero.
    state.counters["ratio"] = ours > 0 ? ref / ours : 0.0;
    // Releases the histories FillHistories allocated.
    FreePlayerStatistics();
}
BENCHMARK(BM_PopulationGraphRatio)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// main sets this before any benchmark runs, and the military page benchmark skips itself when it
// is false.
bool DeviceReady = false;

// The military page's texts and bars, worked out before the timing.
struct TReferenceBar
{
    // x and y give the bar's top-left corner; width is the filled length in pixels, out of the
    // 84-pixel frame.
    int x, y, width;
    uint32_t colour;
    std::string text;
};
struct TReferenceText
{
    // font indexes GameFonts, and align is passed through unchanged to PrintShadow.
    int font, x, y;
    uint32_t colour;
    int align;
    std::string text;
};

// Draws the background, then the header and result texts twice, 2 px apart at alpha 128 and then
// 32, then the first tab picture and the prepared texts. Each bar gets a black rectangle one pixel
// down-right as its shadow, a filled box of the bar's width, a white 84 x 30 frame, and its number
// at x + 42. The const_cast lets the font's alpha change through a const screen.
void DrawReference(const CCtrlSummary& screen, const std::vector<TReferenceText>& texts,
                   const std::vector<TReferenceBar>& bars)
{
    screen.background->Render(0, 0);
    C2DFont& font = const_cast<C2DFont&>(screen.font);
    const char* outcome = screen.ResultText();
    for (int i = 0; i < 2; ++i)
    {
        font.alpha = i == 0 ? 128 : 32;
        font.Print(50 + 2 * i, 20 + 2 * i, screen.headerText, 0, 0);
        font.Print(560 + 2 * i, 20 + 2 * i, outcome, 0, 0);
    }
    screen.tabPictures[0]->Render(47, 91);
    for (const TReferenceText& t : texts)
        GameFonts[t.font].PrintShadow(t.x, t.y, t.text.c_str(), t.colour, t.align);
    for (const TReferenceBar& b : bars)
    {
        GlobalFunc::DrawRect(b.x + 1, b.y + 1, b.x + 85, b.y + 31, 0xFF000000u);
        ::DrawBox(b.x, b.y, b.x + b.width, b.y + 30, b.colour);
        GlobalFunc::DrawRect(b.x, b.y, b.x + 84, b.y + 30, 0xFFFFFFFFu);
        GameFonts[4].PrintShadow(b.x + 42, b.y + 2, b.text.c_str(), 0xFFFFFFFFu, 2);
    }
}

// Counter values are (p * 37 + c * 11) % 90 + 1, always 1..90. For example, p = 1 and c = 0 give
// 38. None is zero, so each column maximum read back after Init is positive.
void BM_MilitaryPageRatio(benchmark::State& state)
{
    if (!DeviceReady)
    {
        state.SkipWithError("no display device or sample kit");
        return;
    }
    FillHistories();
    static const int Counters[6] = {COUNTER_UNITS_CREATED,   COUNTER_UNITS_KILLED,        COUNTER_UNITS_LOST,
                                    COUNTER_BUILDINGS_BUILT, COUNTER_BUILDINGS_DESTROYED, COUNTER_BUILDINGS_LOST};
    for (int p = 0; p < PlayerCount; ++p)
    {
        CPlayerStatistics& r = PlayerStatistics[p];
        r.name = ("Player " + std::to_string(p + 1)).c_str();
        r.kind = Players[p].kind;
        r.colourScheme = p;
        for (int c = 0; c < COUNTER_COUNT; ++c)
            r.counters[c] = (p * 37 + c * 11) % 90 + 1;
    }
    TheMission.setupValue = 2;
    CtrlSummary.result = 0;
    CtrlSummary.Init();
    // Only the two timers are stopped; barProgress = 1 below pins the bars at full length as well.
    TheGame.timers[0].Stop(); // the bars stay fully grown
    TheGame.timers[5].Stop();
    CtrlSummary.barProgress = 1.0f;
    // Tab 0 is the page the reference draws with tabPictures[0].
    CtrlSummary.currentTab = 0;
    MousePosition = {1023, 767};

    std::vector<TReferenceText> texts;
    // Each form control is read as a CGUIButton; its caption goes at the button's horizontal
    // middle and top edge.
    for (int i = 0; i < SummaryForm.count; ++i)
    {
        const auto* button = static_cast<const CGUIButton*>(SummaryForm.controls[i]);
        texts.push_back({3, button->x + button->w / 2, button->y, 0xFFFFFF00u, 2, button->caption.c_str()});
    }
    for (int p = 0; p < PlayerCount; ++p)
        texts.push_back({3, 60, 200 + 60 * p, 0xFF000000u | PlayerColorTable[p], 0, PlayerStatistics[p].name.c_str()});
    const char* headings[6] = {Loc_SUM_UNITS_1, Loc_SUM_UNITS_2, Loc_SUM_UNITS_3,
                               Loc_SUM_BUILD_1, Loc_SUM_BUILD_2, Loc_SUM_BUILD_3};
    // A heading is split at its first backslash into two lines at y 150 and 165; without one, the
    // whole heading goes on the first line only. A null heading becomes an empty text.
    for (int c = 0; c < 6; ++c)
    {
        const std::string heading = headings[c] ? headings[c] : "";
        const size_t cut = heading.find('\\');
        texts.push_back({1, 445 + 94 * c, 150, 0xFFFFFF00u, 2, heading.substr(0, cut)});
        if (cut != std::string::npos)
            texts.push_back({1, 445 + 94 * c, 165, 0xFFFFFF00u, 2, heading.substr(cut + 1)});
    }
    std::vector<TReferenceBar> bars;
    // Bar columns step by 94 px from x 404 and rows by 60 px from y 200. Width is value * 84 /
    // top, so value 38 with top 90 gives 3192 / 90 = 35 px. Every player equal to the maximum gets
    // the first colour, ties included.
    for (int p = 0; p < PlayerCount; ++p)
        for (int c = 0; c < 6; ++c)
        {
            const int value = PlayerStatistics[p].counters[Counters[c]];
            const int top = CtrlSummary.maxima.counters[Counters[c]];
            bars.push_back({404 + 94 * c, 200 + 60 * p, value * 84 / top, value == top ? 0x800000u : 0x000080u,
                            std::to_string(value)});
        }

    // Both lambdas clear and begin the scene the same way, so the measured difference is Run1Frame
    // against DrawReference.
    auto ours = [&]() {
        D3DDevice->Clear(0, nullptr, plat::D3DCLEAR_TARGET | plat::D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        CtrlSummary.Run1Frame();
        bench::FinishGameFrame();
    };
    auto reference = [&]() {
        D3DDevice->Clear(0, nullptr, plat::D3DCLEAR_TARGET | plat::D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DDevice->BeginScene();
        DrawReference(CtrlSummary, texts, bars);
        bench::FinishGameFrame();
    };
    bench::TimeFramePair(state, ours, reference);
    // Shuts the screen down before the statistics it read are freed.
    CtrlSummary.Shutdown();
    FreePlayerStatistics();
}
// UseRealTime reports wall time instead of CPU time.
BENCHMARK(BM_MilitaryPageRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
} // namespace

int main(int argc, char** argv)
{
    // Without the kit or a display the graph benchmark still runs.
    DeviceReady = bench::OpenKitScreen("bench_summary", "Frontend/Summary/back.tga");
    // The locale keys are bound only when the kit opened, since only the military page reads them.
    if (DeviceReady)
        BindLocaleKeys();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
