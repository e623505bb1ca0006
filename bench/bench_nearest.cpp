// The builders' and the transport ships' nearest searches on a 256 x 256 map: a sea in the north with
// a winding coast and a few rocks, land in the south with a tenth of the blocks blocked, 300 units of
// player 0 on land and 60 ships at sea (half of them moving). Rounds of 200 searches take turns with
// rounds of the references on thread CPU time; counter ratio = our time / the reference's time.
// - FindBDToBuild/none: 200 builders on land search with the designed cost limit of 15 blocks
//   while no site of theirs is unfinished near them (12 far away).
// - FindBDToBuild/sites: the same with 40 unfinished sites among them (about half find one).
// - FindUngarrisonCoast: 200 searches of ships of 1 to 3 blocks from seeded places at sea, with no
//   cost limit, as a ship ordered to unload does.
// - FindUngarrisonCoast/harbour: the same from ships in a harbour closed by rocks (no coast reached).
// - FindUngarrUnitPos: 200 searches from ships one to four blocks off the coast for a place to land
//   a unit of 1 to 3 blocks, with a cost limit of 24 blocks.
// The references are plain copies of the designed searches (a ring queue, straight steps then
// diagonals, a block taken again when reached cheaper, every square tested whenever it is reached);
// they leave out the counters, the logging and writing the route.
#include "bench/pathfinder_maps.h"
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "units/C_Unit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace
{
class CBenchSite : public CBuilding
{
  public:
    CBenchSite(int x, int y, float progress) : CBuilding(x, y, 0) { buildProgress = progress; }
    int GetWidth() override { return 3; }
    int GetHeight() override { return 3; }
    int GetBuildingCast() override { return 5; }
    int GetMaxHitPoints() override { return 500; }
    void Place()
    {
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
            {
                TheMap.Block(x + i, y + j).building = this;
                TheMap.Block(x + i, y + j).blocked = 1;
            }
    }
};

class CBenchUnit : public CUnit
{
  public:
    CBenchUnit(int x, int y, int side, bool isMoving) : CUnit(x, y, 0), side(side)
    {
        speed = 0.1f;
        moving = isMoving ? 1 : 0;
    }
    int side;
};

bool OldOccupied(const TMapBlock& b) { return b.blocked && (!b.building || b.building->GetResourceKind() != 2); }

bool FreeGround(const TMapBlock& b) { return b.waterLevel <= 7 && !b.blocked && !b.unit; }

// The designed breadth-first frame over a square of side blocks, written plainly. accept (x, y)
// ends the search; walk (x, y) queues the block.
class CReference
{
  public:
    CReference() : cost(MapBlockCount), mark(MapBlockCount, 0), ring(20000) {}

    template <class Accept, class Walk> bool Search(int sx, int sy, int side, int limit, Accept&& accept, Walk&& walk)
    {
        // Costs count when written by this search.
        if (++stamp == 0)
        {
            std::fill(mark.begin(), mark.end(), 0);
            stamp = 1;
        }
        auto costAt = [&](int n) { return mark[n] == stamp ? cost[n] : INT_MAX; };
        const int maxX = TheMap.width - side, maxY = TheMap.height - side;
        if (sx < 0 || sy < 0 || sx > maxX || sy > maxY) return false;
        auto occupied = [&](int x, int y) {
            for (int i = 0; i < side; i++)
                for (int j = 0; j < side; j++)
                    if (OldOccupied(TheMap.Block(x + i, y + j))) return true;
            return false;
        };
        int head = -1, tail = 0, count = 1;
        ring[0] = sx * 256 + sy;
        cost[ring[0]] = 0;
        mark[ring[0]] = stamp;
        const int order[8] = {0, 2, 4, 6, 1, 3, 5, 7};
        while (count > 0)
        {
            if (++head == 20000) head = 0;
            const int from = ring[head];
            count--;
            const int x = from / 256, y = from % 256;
            for (int d : order)
            {
                const int c = cost[from] + ((d & 1) ? 14 : 10);
                if (limit && c >= limit * 10) continue;
                const int nx = x + PathDirectionX[d], ny = y + PathDirectionY[d];
                if (nx < 0 || ny < 0 || nx > maxX || ny > maxY) continue;
                const int n = nx * 256 + ny;
                if (c >= costAt(n)) continue;
                if ((d & 1) && (occupied(nx, ny) || occupied(nx, y) || occupied(x, ny))) continue;
                if (accept(nx, ny)) return true;
                if (walk(nx, ny) && count < 20000)
                {
                    cost[n] = c;
                    mark[n] = stamp;
                    if (++tail == 20000) tail = 0;
                    ring[tail] = n;
                    count++;
                }
            }
        }
        return false;
    }

    bool FindBDToBuild(int sx, int sy, int limit, CUnit* searcher)
    {
        return Search(
            sx, sy, 1, limit,
            [](int x, int y) {
                const TMapBlock& b = TheMap.Block(x, y);
                return b.building && b.building->owner == 0 && b.building->IsAlive() &&
                       b.building->buildProgress != 100.0f && !b.unit;
            },
            [&](int x, int y) {
                const TMapBlock& b = TheMap.Block(x, y);
                if (b.unit == searcher) return true;
                if (!b.unit) return b.waterLevel < 7 && !b.blocked;
                return b.unit->moving && searcher->speed <= b.unit->speed;
            });
    }

    bool FindCoast(int sx, int sy, int side, CUnit* ship)
    {
        return Search(
            sx, sy, side, 0,
            [&](int x, int y) {
                for (int i = 0; i < side; i++)
                    for (int j = 0; j < side; j++)
                        if (FreeGround(TheMap.Block(x + i, y + j))) return true;
                return false;
            },
            [&](int x, int y) {
                for (int i = 0; i < side; i++)
                    for (int j = 0; j < side; j++)
                    {
                        const TMapBlock& b = TheMap.Block(x + i, y + j);
                        if (b.unit == ship) continue;
                        if (b.waterLevel < 7 || b.blocked) return false;
                        if (b.unit && !(b.unit->moving && b.unit->speed >= ship->speed)) return false;
                    }
                return true;
            });
    }

    bool FindPlace(int sx, int sy, int side, int limit, CUnit* ship)
    {
        return Search(
            sx, sy, side, limit,
            [&](int x, int y) {
                for (int i = 0; i < side; i++)
                    for (int j = 0; j < side; j++)
                        if (!FreeGround(TheMap.Block(x + i, y + j))) return false;
                return true;
            },
            [&](int x, int y) {
                const TMapBlock& b = TheMap.Block(x, y);
                return FreeGround(b) || (b.unit && (b.unit == ship || b.unit->owner == 0));
            });
    }

  private:
    std::vector<int> cost;
    std::vector<uint16_t> mark;
    uint16_t stamp = 0;
    std::vector<int> ring;
};

enum
{
    CASE_BUILD_NONE,
    CASE_BUILD_SITES,
    CASE_COAST,
    CASE_HARBOUR,
    CASE_PLACE
};

int Coast(int x) { return 110 + static_cast<int>(18 * std::sin(x * 0.07) + 6 * std::sin(x * 0.31)); }

struct TWorld
{
    std::vector<std::unique_ptr<CBenchSite>> sites;
    std::vector<std::unique_ptr<CBenchUnit>> units;
    std::vector<CBenchUnit*> searchers; // 200, with their square sides
};

void BuildWorld(TWorld& world, int kind)
{
    std::mt19937 rng(4321);
    benchmaps::Clear(256, 256);
    std::uniform_real_distribution<double> u(0, 1);
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++)
        {
            TMapBlock& b = TheMap.Block(x, y);
            const int coast = Coast(x);
            b.waterLevel = static_cast<uint8_t>(y < coast - 1 ? 12 : (y == coast - 1 ? 7 : 2));
            if (u(rng) < (y < coast - 1 ? 0.01 : 0.10)) b.blocked = 1;
        }
    // The closed harbour: rocks around 60 x 40 blocks of sea.
    if (kind == CASE_HARBOUR)
        for (int x = 40; x <= 100; x++)
            for (int y = 20; y <= 60; y++) TheMap.Block(x, y).blocked = x == 40 || x == 100 || y == 20 || y == 60;
    // Sites: 12 far in the south-east corner, and 40 among the builders when asked for.
    for (int i = 0; i < 12; i++)
        world.sites.push_back(std::make_unique<CBenchSite>(220 + (i % 4) * 8, 220 + (i / 4) * 8, 30.0f));
    for (int i = 0; i < 40; i++)
    {
        const int x = 4 + static_cast<int>(rng() % 200), y = Coast(x) + 6 + static_cast<int>(rng() % 80);
        if (y > 200) continue;
        world.sites.push_back(std::make_unique<CBenchSite>(x, y, kind == CASE_BUILD_SITES ? 40.0f : 100.0f));
    }
    for (auto& s : world.sites) s->Place();
    auto add = [&](int x, int y, int side, bool isMoving) -> CBenchUnit* {
        TMapBlock& b = TheMap.Block(x, y);
        if (b.unit || b.building || b.blocked) return nullptr;
        world.units.push_back(std::make_unique<CBenchUnit>(x, y, side, isMoving));
        b.unit = world.units.back().get();
        return world.units.back().get();
    };
    // Units on land, ships at sea.
    const bool builders = kind <= CASE_BUILD_SITES;
    while (world.units.size() < 300 || (builders && world.searchers.size() < 200))
    {
        const int x = static_cast<int>(rng() % 256);
        CBenchUnit* unit = add(x, Coast(x) + static_cast<int>(rng() % (256 - Coast(x))), 1, rng() % 2);
        if (unit && builders && world.searchers.size() < 200 && unit->blockY < 200)
            world.searchers.push_back(unit);
    }
    for (size_t ships = 0; ships < 60;)
    {
        const int x = static_cast<int>(rng() % 256);
        ships += add(x, static_cast<int>(rng() % (Coast(x) - 2)), 1, rng() % 2) != nullptr;
    }
    while (world.searchers.size() < 200)
    {
        const int x = static_cast<int>(rng() % 250), side = 1 + static_cast<int>(rng() % 3);
        int y = kind == CASE_COAST ? static_cast<int>(rng() % (Coast(x) - 4))
                                   : Coast(x) - side - 1 - static_cast<int>(rng() % 4);
        if (kind == CASE_HARBOUR)
        {
            const int hx = 41 + static_cast<int>(rng() % (59 - side)), hy = 21 + static_cast<int>(rng() % (39 - side));
            if (CBenchUnit* ship = add(hx, hy, side, false)) world.searchers.push_back(ship);
            continue;
        }
        if (y < 0) continue;
        if (CBenchUnit* ship = add(x, y, side, false)) world.searchers.push_back(ship);
    }
}

double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_Nearest(benchmark::State& state)
{
    Config.Logging = 0;
    const int kind = static_cast<int>(state.range(0));
    TWorld world;
    BuildWorld(world, kind);
    auto finder = std::make_unique<CPathFinder>();
    CReference reference;
    std::vector<uint8_t> buffer(65536);
    int found = 0, agreed = 0;
    auto ours = [&](CBenchUnit* u) {
        int end[2];
        finder->SetUnit(0, u);
        switch (kind)
        {
        case CASE_BUILD_NONE:
        case CASE_BUILD_SITES:
            finder->FindBDToBuild(u->blockX, u->blockY, 15, TPathDirections(buffer.data(), 65536), end);
            return finder->foundObject != nullptr;
        case CASE_COAST:
        case CASE_HARBOUR:
        {
            const int failures = finder->failures;
            finder->FindUngarrisonCoast(u->blockX, u->blockY, u->side, 0, TPathDirections(buffer.data(), 65536), end);
            return finder->failures == failures;
        }
        default: return finder->FindUngarrUnitPos(u->blockX, u->blockY, u->side, 24, end) == 1;
        }
    };
    auto theirs = [&](CBenchUnit* u) {
        switch (kind)
        {
        case CASE_BUILD_NONE:
        case CASE_BUILD_SITES: return reference.FindBDToBuild(u->blockX, u->blockY, 15, u);
        case CASE_COAST:
        case CASE_HARBOUR: return reference.FindCoast(u->blockX, u->blockY, u->side, u);
        default: return reference.FindPlace(u->blockX, u->blockY, u->side, 24, u);
        }
    };
    for (CBenchUnit* u : world.searchers)
    {
        const bool a = ours(u), b = theirs(u);
        found += a;
        agreed += a == b;
    }
    double oursSeconds = 0, refSeconds = 0;
    auto runOurs = [&]() {
        const double t0 = ThreadSeconds();
        for (CBenchUnit* u : world.searchers) benchmark::DoNotOptimize(ours(u));
        oursSeconds += ThreadSeconds() - t0;
    };
    auto runReference = [&]() {
        const double t0 = ThreadSeconds();
        for (CBenchUnit* u : world.searchers) benchmark::DoNotOptimize(theirs(u));
        refSeconds += ThreadSeconds() - t0;
    };
    bool oursFirst = true;
    for (auto _ : state)
    {
        if (oursFirst)
        {
            runOurs();
            runReference();
        }
        else
        {
            runReference();
            runOurs();
        }
        oursFirst = !oursFirst;
    }
    const double rounds = static_cast<double>(state.iterations());
    const double searches = static_cast<double>(world.searchers.size());
    state.counters["us_per_search"] = oursSeconds / rounds / searches * 1e6;
    state.counters["ref_us_per_search"] = refSeconds / rounds / searches * 1e6;
    state.counters["ratio"] = refSeconds > 0 ? oursSeconds / refSeconds : 0;
    state.counters["found"] = found;
    state.counters["agreed"] = agreed;
    for (TMapBlock& block : TheMap.Blocks) block = TMapBlock{};
}
} // namespace

BENCHMARK(BM_Nearest)->Arg(CASE_BUILD_NONE)->Name("FindBDToBuild/none")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nearest)->Arg(CASE_BUILD_SITES)->Name("FindBDToBuild/sites")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nearest)->Arg(CASE_COAST)->Name("FindUngarrisonCoast")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nearest)->Arg(CASE_HARBOUR)->Name("FindUngarrisonCoast/harbour")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nearest)->Arg(CASE_PLACE)->Name("FindUngarrUnitPos")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
