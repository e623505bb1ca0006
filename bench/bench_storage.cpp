// The storage search of returning workers on a 256 x 256 map: a town of eight storages of player 0
// near the middle, houses between them, a tenth of the blocks blocked elsewhere, and 200 workers
// standing at seeded places, each searching from its own block. Rounds of the 200 searches take
// turns with rounds of the references on thread CPU time.
// - FindStorage/found: against the general search from the same start to the storage found (FindPath
//   with that building as its target). Counter ratio = FindStorage time / route time (goal <= 3).
// - FindStorage/none: every storage destroyed, against a plain copy of the designed flood (a ring
//   queue over every reachable block). Counter ratio = FindStorage time / flood time (goal <= 0.05).
// - FindStorage/walled: the storages stand but a wall closes the town, against the same flood.
// The reference flood leaves out the counters, the logging and writing the route. Counters
// longest_first_us and longest_us: the longest single FindStorage of the first round (a fresh path
// finder) and of a round after the timed ones (against the units' 3 ms action budget); changed_us:
// a search right after one storage more or less.
#include "bench/bench_common.h"
#include "bench/pathfinder_maps.h"
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "units/C_Unit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
using bench::ThreadSeconds;

class CBenchStorage : public CBuilding
{
  public:
    CBenchStorage(int x, int y, int owner, int side, bool storage) : CBuilding(x, y, owner), side(side), storage(storage)
    {
        buildProgress = 100.0f;
    }
    int GetWidth() override { return side; }
    int GetHeight() override { return side; }
    int GetBuildingCast() override { return storage ? 7 : 5; }
    bool IsStorage() override { return storage; }
    int GetMaxHitPoints() override { return 500; }
    void Place()
    {
        for (int i = 0; i < side; i++)
            for (int j = 0; j < side; j++)
            {
                TheMap.Block(x + i, y + j).building = this;
                TheMap.Block(x + i, y + j).blocked = 1;
            }
    }
    int side;
    bool storage;
};

class CBenchWorker : public CUnit
{
  public:
    CBenchWorker(int x, int y) : CUnit(x, y, 0) { speed = 0.1f; }
    void Place() { TheMap.Block(blockX, blockY).unit = this; }
};

// The designed storage search written plainly: a ring queue from the start, straight steps then
// diagonals, a block taken again when reached cheaper; the first neighbour holding a storage of the
// owner ends it. Returns the storage or null.
class CReferenceFlood
{
  public:
    CReferenceFlood() : cost(MapBlockCount), ring(20000) {}

    CBuilding* FindStorage(int sx, int sy, int owner, CUnit* searcher)
    {
        std::fill(cost.begin(), cost.end(), INT32_MAX);
        int head = -1, tail = 0, count = 1;
        ring[0] = sx * 256 + sy;
        cost[ring[0]] = 0;
        const int order[8] = {0, 2, 4, 6, 1, 3, 5, 7};
        auto occupied = [](int x, int y) {
            const TMapBlock& b = TheMap.Block(x, y);
            return b.blocked && (!b.building || b.building->GetResourceKind() != 2);
        };
        while (count > 0)
        {
            if (++head == 20000) head = 0;
            const int from = ring[head];
            count--;
            const int x = from / 256, y = from % 256;
            for (int direction : order)
            {
                const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
                if (nx < 0 || ny < 0 || nx >= TheMap.width || ny >= TheMap.height) continue;
                const int c = cost[from] + ((direction & 1) ? 14 : 10);
                const int n = nx * 256 + ny;
                if (c >= cost[n]) continue;
                if ((direction & 1) && (occupied(nx, ny) || occupied(nx, y) || occupied(x, ny))) continue;
                const TMapBlock& b = TheMap.Block(nx, ny);
                if (b.building && b.building->owner == owner && b.building->IsAlive() && b.building->IsStorage())
                    return b.building;
                const bool passes = b.unit ? (b.unit == searcher || b.unit->moving)
                                           : (b.waterLevel < 7 && !b.blocked);
                if (passes && count < 20000)
                {
                    cost[n] = c;
                    if (++tail == 20000) tail = 0;
                    ring[tail] = n;
                    count++;
                }
            }
        }
        return nullptr;
    }

  private:
    std::vector<int> cost;
    std::vector<int> ring;
};

struct TTown
{
    std::vector<std::unique_ptr<CBenchStorage>> buildings;
    std::vector<std::unique_ptr<CBenchWorker>> workers;
};

enum
{
    CASE_FOUND,
    CASE_NONE,
    CASE_WALLED
};

void BuildTown(TTown& town, int kind)
{
    std::mt19937 rng(1234);
    benchmaps::Random(rng, 0.10);
    // The town: a clearing of 64 x 64 blocks in the middle.
    for (int x = 96; x < 160; x++)
        for (int y = 96; y < 160; y++) benchmaps::Block(x, y, false);
    for (int i = 0; i < 8; i++)
    {
        const int x = 100 + (i % 4) * 14, y = 104 + (i / 4) * 36;
        town.buildings.push_back(std::make_unique<CBenchStorage>(x, y, 0, 3, true));
    }
    for (int i = 0; i < 24; i++)
    {
        const int x = 100 + (i % 6) * 9, y = 116 + (i / 6) * 6;
        town.buildings.push_back(std::make_unique<CBenchStorage>(x, y, 0, 2, false));
    }
    for (auto& b : town.buildings)
    {
        if (kind == CASE_NONE && b->storage) b->health = 0.0f;
        b->Place();
    }
    if (kind == CASE_WALLED)
        for (int i = 94; i < 162; i++)
        {
            benchmaps::Block(94, i);
            benchmaps::Block(161, i);
            benchmaps::Block(i, 94);
            benchmaps::Block(i, 161);
        }
    while (town.workers.size() < 200)
    {
        const int x = static_cast<int>(rng() % 256), y = static_cast<int>(rng() % 256);
        if (!benchmaps::Free(x, y) || TheMap.Block(x, y).unit || TheMap.Block(x, y).building) continue;
        if (kind == CASE_WALLED && x >= 94 && x <= 161 && y >= 94 && y <= 161) continue;
        town.workers.push_back(std::make_unique<CBenchWorker>(x, y));
        town.workers.back()->Place();
    }
}

void BM_FindStorage(benchmark::State& state)
{
    Config.Logging = 0;
    const int kind = static_cast<int>(state.range(0));
    TTown town;
    BuildTown(town, kind);
    auto finder = std::make_unique<CPathFinder>();
    CReferenceFlood flood;
    std::vector<uint8_t> buffer(65536);
    // The storage each worker finds, for the route reference.
    std::vector<CBuilding*> found(town.workers.size());
    int reached = 0;
    // The longest single search, first calls included (they close in the walled town).
    double longest = 0;
    for (size_t i = 0; i < town.workers.size(); i++)
    {
        CBenchWorker* w = town.workers[i].get();
        int end[2];
        finder->SetUnit(0, w);
        const double t0 = ThreadSeconds();
        finder->FindStorage(w->blockX, w->blockY, TPathDirections(buffer.data(), 65536), end);
        longest = std::max(longest, ThreadSeconds() - t0);
        found[i] = finder->foundObject;
        reached += found[i] != nullptr;
    }
    double oursSeconds = 0, refSeconds = 0;
    auto runOurs = [&]() {
        const double t0 = ThreadSeconds();
        for (auto& w : town.workers)
        {
            int end[2];
            finder->SetUnit(0, w.get());
            benchmark::DoNotOptimize(finder->FindStorage(w->blockX, w->blockY, TPathDirections(buffer.data(), 65536), end));
        }
        oursSeconds += ThreadSeconds() - t0;
    };
    auto runReference = [&]() {
        const double t0 = ThreadSeconds();
        for (size_t i = 0; i < town.workers.size(); i++)
        {
            CBenchWorker* w = town.workers[i].get();
            if (kind == CASE_FOUND)
            {
                if (!found[i]) continue;
                int end[2];
                finder->SetUnit(0, w);
                benchmark::DoNotOptimize(finder->FindPath(w->blockX, w->blockY, 0, 0, 1, 1, 0, 0, nullptr, found[i],
                                                          0, 0, TPathDirections(buffer.data(), 65536), end));
            }
            else
                benchmark::DoNotOptimize(flood.FindStorage(w->blockX, w->blockY, 0, w));
        }
        refSeconds += ThreadSeconds() - t0;
    };
    bench::AlternateRounds(state, runOurs, runReference);
    // The longest single search once the searches have run.
    double longestWarm = 0;
    for (auto& w : town.workers)
    {
        int end[2];
        finder->SetUnit(0, w.get());
        const double t0 = ThreadSeconds();
        finder->FindStorage(w->blockX, w->blockY, TPathDirections(buffer.data(), 65536), end);
        longestWarm = std::max(longestWarm, ThreadSeconds() - t0);
    }
    // A search right after the town changed (one storage more or less: what is kept of the owner's
    // storages is worked out again).
    double changed = 0;
    {
        CBenchStorage* first = town.buildings.front().get();
        first->storage = !first->storage;
        CBenchWorker* w = town.workers.back().get();
        int end[2];
        finder->SetUnit(0, w);
        const double t0 = ThreadSeconds();
        finder->FindStorage(w->blockX, w->blockY, TPathDirections(buffer.data(), 65536), end);
        changed = ThreadSeconds() - t0;
        first->storage = !first->storage;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["us_per_search"] = oursSeconds / rounds / static_cast<double>(town.workers.size()) * 1e6;
    state.counters["ref_us_per_search"] = refSeconds / rounds / static_cast<double>(town.workers.size()) * 1e6;
    state.counters["ratio"] = refSeconds > 0 ? oursSeconds / refSeconds : 0;
    state.counters["found"] = reached;
    state.counters["longest_first_us"] = longest * 1e6;
    state.counters["longest_us"] = longestWarm * 1e6;
    state.counters["changed_us"] = changed * 1e6;
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++) TheMap.Block(x, y) = TMapBlock{};
}
} // namespace

BENCHMARK(BM_FindStorage)->Arg(CASE_FOUND)->Name("FindStorage/found")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindStorage)->Arg(CASE_NONE)->Name("FindStorage/none")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindStorage)->Arg(CASE_WALLED)->Name("FindStorage/walled")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
