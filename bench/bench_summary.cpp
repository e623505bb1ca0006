// The summary's population graph, 8 players of 2,000 samples each, drawn on its 863 x 466 canvas,
// against a plain loop that writes the same dots (shadow pass and line pass, square dots stepped
// along each segment) into a buffer, timed interleaved in the same run; the reference leaves out the
// maximum search and the player order. Counters ours_ms, ref_ms, ratio = ref / ours (goal >= 0.5).
#include "engine/C_Config.h"
#include "engine/C_TGA.h"
#include "frontend/C_CtrlSummary.h"
#include "ui/C_CtrlGame.h"
#include "world/C_Player.h"
#include "world/C_Player_Statistics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int Samples = 2000, W = 863, H = 466;
using Clock = std::chrono::steady_clock;

void FillHistories()
{
    LocalPlayerIndex = 0;
    for (int p = 0; p < PlayerCount; ++p)
    {
        Players[p].kind = p == 0 ? PLAYER_LOCAL : PLAYER_COMPUTER;
        Players[p].colourScheme = p;
        CPlayerStatistics& r = PlayerStatistics[p];
        r.FreeHistory();
        r.history = new TStatisticsSample[Samples];
        r.historyCount = Samples;
        for (int i = 0; i < Samples; ++i)
            r.history[i] = TStatisticsSample{(i * (p + 3)) % 60, (i * 7 + p * 11) % 90};
    }
}

void Dot(std::vector<uint32_t>& buffer, int x, int y, int size, uint32_t colour)
{
    const int x0 = std::max(x - size / 2, 0), y0 = std::max(y - size / 2, 0);
    const int x1 = std::min(x - size / 2 + size - 1, W - 1), y1 = std::min(y - size / 2 + size - 1, H - 1);
    for (int yy = y0; yy <= y1; ++yy)
        for (int xx = x0; xx <= x1; ++xx)
            buffer[static_cast<size_t>(yy) * W + xx] = colour;
}

void Reference(std::vector<uint32_t>& buffer, int top)
{
    std::fill(buffer.begin(), buffer.end(), 0u);
    const float sx = 863.0f / (Samples - 1), sy = 466.0f / static_cast<float>(top + 6);
    for (int pass = 0; pass < 2; ++pass)
        for (int p = PlayerCount - 1; p >= 0; --p)
        {
            const TStatisticsSample* h = PlayerStatistics[p].history;
            const int size = p == 0 ? 5 : 3, shift = pass == 0 ? 2 : 0;
            const uint32_t colour = pass == 0 ? 0xFF080808u : 0xFF000000u | PlayerColorTable[p];
            int px = 0, py = 463 - static_cast<int>(static_cast<float>(h[0].workers + h[0].others) * sy);
            for (int i = 1; i < Samples; ++i)
            {
                const int x = static_cast<int>(static_cast<float>(i) * sx);
                const int y = 463 - static_cast<int>(static_cast<float>(h[i].workers + h[i].others) * sy);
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
        CTGA canvas;
        canvas.Create(W, H);
        CCtrlSummary::DrawPopulationGraph(canvas);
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
    state.counters["ratio"] = ours > 0 ? ref / ours : 0.0;
    FreePlayerStatistics();
}
BENCHMARK(BM_PopulationGraphRatio)->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace

BENCHMARK_MAIN();
