// Queries per second of the general search on 256 x 256 maps, against a plain exact A* (octile
// estimate, binary heap, stops when the goal leaves the heap) on the same queries and grid, the two
// taking turns round by round on thread CPU time. Counters: qps (ours), ref_qps, speedup, and
// longest_ms (our longest single search). Maps: open, a fifth blocked at random, a maze, rooms with
// doors, and "closed": open ground with every goal inside a walled square, so that each search fails
// after taking every block it reaches. The reference leaves out unit sizes, layers, standing units,
// target objects and writing the route. Ours orders its open list by cost plus the octile distance
// of the block itself, the block nearer the goal first of two equal sums: on open ground it expands
// no more blocks than the reference.
#include "bench/bench_common.h"
#include "bench/pathfinder_maps.h"
#include "engine/C_Config.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace
{
enum
{
    MAP_OPEN,
    MAP_RANDOM,
    MAP_MAZE,
    MAP_ROOMS,
    MAP_CLOSED
};

void Build(int kind, std::mt19937& rng)
{
    switch (kind)
    {
    case MAP_OPEN: benchmaps::Open(); break;
    case MAP_RANDOM: benchmaps::Random(rng, 0.20); break;
    case MAP_MAZE: benchmaps::Maze(rng); break;
    case MAP_ROOMS: benchmaps::Rooms(rng); break;
    default:
        // Open ground with a walled square of 40 x 40 blocks in the middle that no route enters.
        benchmaps::Open();
        for (int i = 108; i < 148; i++)
        {
            benchmaps::Block(108, i);
            benchmaps::Block(147, i);
            benchmaps::Block(i, 108);
            benchmaps::Block(i, 147);
        }
        break;
    }
}

void BM_FindPath(benchmark::State& state)
{
    Config.Logging = 0;
    std::mt19937 rng(42);
    Build(static_cast<int>(state.range(0)), rng);
    auto queries = benchmaps::Queries(rng, 64);
    // Closed: every goal inside the walled square, every start outside it.
    if (state.range(0) == MAP_CLOSED)
        for (auto& q : queries)
        {
            q.second = {110 + static_cast<int>(rng() % 36), 110 + static_cast<int>(rng() % 36)};
            while (q.first.first >= 108 && q.first.first < 148 && q.first.second >= 108 && q.first.second < 148)
                q.first = {static_cast<int>(rng() % 256), static_cast<int>(rng() % 256)};
        }
    auto finder = std::make_unique<CPathFinder>();
    benchmaps::CReferenceSearch reference;
    std::vector<uint8_t> buffer(65536);
    double refSeconds = 0, ourSeconds = 0, longest = 0;
    int64_t refQueries = 0, ourQueries = 0;
    using bench::ThreadSeconds;
    auto runOurs = [&]() {
        const double t0 = ThreadSeconds();
        for (const auto& q : queries)
        {
            int end[2];
            const double q0 = ThreadSeconds();
            finder->SetUnit(0, nullptr);
            benchmark::DoNotOptimize(finder->FindPath(q.first.first, q.first.second, q.second.first,
                                                      q.second.second, 1, 1, 0, 0, nullptr, nullptr, 0, 0,
                                                      TPathDirections(buffer.data(), 65536), end));
            longest = std::max(longest, ThreadSeconds() - q0);
        }
        ourSeconds += ThreadSeconds() - t0;
        ourQueries += static_cast<int64_t>(queries.size());
    };
    auto runReference = [&]() {
        const double t0 = ThreadSeconds();
        for (const auto& q : queries)
            benchmark::DoNotOptimize(reference.Find(q.first.first, q.first.second, q.second.first, q.second.second));
        refSeconds += ThreadSeconds() - t0;
        refQueries += static_cast<int64_t>(queries.size());
    };
    // The two run in turns, each first every other round. Whole rounds, not single queries: the
    // second to search one query would find the first one's map blocks in the cache, which helps
    // the reference (it reads every block many times) more than ours (once a search).
    bench::AlternateRounds(state, runOurs, runReference);
    const double qps = ourSeconds > 0 ? ourQueries / ourSeconds : 0;
    const double refQps = refSeconds > 0 ? refQueries / refSeconds : 0;
    state.counters["qps"] = qps;
    state.counters["ref_qps"] = refQps;
    state.counters["speedup"] = refQps > 0 ? qps / refQps : 0;
    // The longest single search, against the units' 3 ms action budget.
    state.counters["longest_ms"] = longest * 1000;
}
} // namespace

BENCHMARK(BM_FindPath)->Arg(MAP_OPEN)->Name("FindPath/open")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPath)->Arg(MAP_RANDOM)->Name("FindPath/random20")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPath)->Arg(MAP_MAZE)->Name("FindPath/maze")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPath)->Arg(MAP_ROOMS)->Name("FindPath/rooms")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPath)->Arg(MAP_CLOSED)->Name("FindPath/closed")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
