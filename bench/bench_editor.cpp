// One editor brush stroke (the tool and the refresh of what it changed) on a 256 x 256 map: 5 x 5
// texture, raise with the square and the circle brush, smooth and water, each measured in the same
// run by the thread's processor time against one whole-map shading pass (counter "ratio", goal
// <= 0.02) and against a plain loop that writes the same 6 x 6 corners and nothing else (counter
// "plain": no refresh, no tables, no clipping).
#include "bench/bench_common.h"
#include "editor/C_EditorPanel.h"
#include "engine/C_Config.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void BuildMap()
{
    Config.Logging = 0;
    TheMap.width = 256;
    TheMap.height = 256;
    for (int x = 0; x <= 256; x++)
        for (int y = 0; y <= 256; y++)
            TheMap.CornerHeight[x * MapCornerSize + y] =
                static_cast<int>(40 * std::sin(x * 0.05) * std::cos(y * 0.07) + 10 * std::sin((x + y) * 0.13));
    for (TMapBlock& block : TheMap.Blocks)
    {
        block = TMapBlock{};
        block.regionId = NoRegion;
        block.decorationObject = -1;
        for (TGroundMixPass& pass : block.groundMix)
            pass = {255, 255};
    }
    Players[LocalPlayerIndex].ExploreAll();
    if (!RangeDiscs)
    {
        RangeDiscs = new CRangeTable[RangeDiscCount];
        for (int k = 0; k < RangeDiscCount; k++)
            RangeDiscs[k].Build(0, k + 1, false, nullptr);
    }
    TheMap.UpdateShading(0, 0, -1, -1);
}

using bench::ThreadSeconds;

// The same corners a 5 x 5 stroke at the centre writes, each raised by one.
void PlainStroke()
{
    for (int x = 126; x <= 131; x++)
        for (int y = 126; y <= 131; y++)
            TheMap.CornerHeight[x * MapCornerSize + y] += 1;
    benchmark::ClobberMemory();
}

void Stroke(benchmark::State& state, int menu, int action, int shape)
{
    BuildMap();
    CEditorPanel panel;
    panel.current.mainMenu = menu;
    panel.current.action = action;
    panel.current.brushShape = shape;
    panel.current.brushSize = EDIT_BRUSH_5;
    constexpr int Strokes = 50;
    double ours = 0, whole = 0, plain = 0;
    for (auto _ : state)
    {
        const double t0 = ThreadSeconds();
        for (int k = 0; k < Strokes; k++)
            panel.ApplyBrush(128, 128);
        ours += ThreadSeconds() - t0;
        state.PauseTiming();
        const double t1 = ThreadSeconds();
        TheMap.UpdateShading(0, 0, -1, -1);
        whole += (ThreadSeconds() - t1) * Strokes;
        const double t2 = ThreadSeconds();
        for (int k = 0; k < Strokes; k++)
            PlainStroke();
        plain += ThreadSeconds() - t2;
        state.ResumeTiming();
    }
    state.counters["ratio"] = whole > 0 ? ours / whole : 0;
    state.counters["plain"] = plain > 0 ? ours / plain : 0;
}

void BM_StrokeTexture(benchmark::State& state) { Stroke(state, EDIT_MENU_TERRAIN, -1, EDIT_SHAPE_RECT); }
void BM_StrokeRaiseSquare(benchmark::State& state) { Stroke(state, EDIT_MENU_GEOMETRY, EDIT_RAISE, EDIT_SHAPE_RECT); }
void BM_StrokeRaiseCircle(benchmark::State& state) { Stroke(state, EDIT_MENU_GEOMETRY, EDIT_RAISE, EDIT_SHAPE_CIRCLE); }
void BM_StrokeSmooth(benchmark::State& state) { Stroke(state, EDIT_MENU_GEOMETRY, EDIT_SMOOTH, EDIT_SHAPE_RECT); }
void BM_StrokeWater(benchmark::State& state) { Stroke(state, EDIT_MENU_GEOMETRY, EDIT_WATER, EDIT_SHAPE_RECT); }
} // namespace

BENCHMARK(BM_StrokeTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeRaiseSquare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeRaiseCircle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeSmooth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeWater)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
