// Scripts: a tick of eight players running "great_plains.ai" (one full rule pass each, clock
// frozen) against the designed 5 ms, and compiling it against a plain GetToken pass over its text.
#include "bench/bench_common.h"
#include "engine/C_Tokenizer.h"
#include "platform/P_System.h"
#include "script/C_Script.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The kit's copy of the text sources in the build folder.
const std::string Path = plat::ProgramDirectory() + "../kit-src/Maps/Scripts/great_plains.ai";

// One script object is reused: Init(0) runs before every Compile, so each timed round compiles
// into a freshly initialised script. A failed compile marks the benchmark as an error instead of
// reporting a time.
void BM_CompileGreatPlains(benchmark::State& state)
{
    CScript script;
    for (auto _ : state)
    {
        script.Init(0);
        if (!script.Compile(Path.c_str())) state.SkipWithError("compile failed");
    }
}

void BM_TokenizeGreatPlains(benchmark::State& state)
{
    for (auto _ : state)
    {
        CTokenizer tokenizer;
        tokenizer.Open(Path.c_str());
        tokenizer.Load();
        CStr token;
        int n = 0;
        // The loop stops on the first empty token and counts it too, so n is the token count plus
        // one, and at least one GetToken call is always made.
        do
        {
            tokenizer.GetToken(token);
            n++;
        } while (token.Length() > 0);
        // Keeping n observable stops the compiler from dropping the token loop as unused work.
        benchmark::DoNotOptimize(n);
    }
}

void BM_TickEightPlayers(benchmark::State& state)
{
    std::vector<std::unique_ptr<CUnit>> units;
    for (int p = 0; p < PlayerCount; p++)
    {
        Players[p].Init(p, p + 1, p == 0 ? PLAYER_LOCAL : PLAYER_COMPUTER, "");
        for (int i = 0; i < MaxPlayerUnits; i++)
        {
            // Units fill a 64-wide grid, so unit i = 130 stands at (2, 2). The vector owns them,
            // and the player's list holds only raw pointers to them.
            units.push_back(std::make_unique<CUnit>(i % 64, i / 64, p));
            Players[p].unitList[Players[p].unitCount++] = units.back().get();
        }
        Players[p].script.Init(p);
        if (!Players[p].script.Compile(Path.c_str())) state.SkipWithError("compile failed");
    }
    // The clock is frozen at 1000 for the whole timed loop, so every Update sees the same time.
    plat::SetTestClock(1000);
    // One timed iteration is one tick: Update on every entry of Players in turn.
    for (auto _ : state)
        for (CPlayer& player : Players)
            player.script.Update();
    plat::ClearTestClock();
    for (CPlayer& player : Players)
    {
        player.script.Reset();
        // unitCount is zeroed before Free, so the player no longer counts units that the vector
        // deletes when the function returns.
        player.unitCount = 0;
        player.Free();
    }
}

BENCHMARK(BM_CompileGreatPlains)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TokenizeGreatPlains)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickEightPlayers)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& s = reporter.seconds;
    // A ratio is printed only if both of its benchmarks ran, so a benchmark filter can leave it
    // out.
    if (s.count("BM_CompileGreatPlains") && s.count("BM_TokenizeGreatPlains"))
        printf("compile / GetToken pass: %.2f (goal <= 4)\n",
               s["BM_CompileGreatPlains"] / s["BM_TokenizeGreatPlains"]);
    if (s.count("BM_TickEightPlayers"))
        printf("eight-player tick / 5 ms: %.3f (goal <= 0.2)\n", s["BM_TickEightPlayers"] / 0.005);
    return 0;
}
