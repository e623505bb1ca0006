/*
 * Tests CPathFinder against the global TheMap and Players, which every helper writes in place, so
 * each test first builds the map it needs. Generators fill blocked flags and water levels (random
 * rocks, walls with far gaps, perfect mazes, water blobs). RefDijkstra mirrors the finder's eight
 * neighbours, 10/14 step costs, footprint test and diagonal rule, and Replay checks each returned
 * route against the same rules. Later tests cover history independence, start and goal handling,
 * open-list and ring capacity, the breadth-first searches, flood-fill labelling against
 * union-find, and FNV hashes of results on fixed seeds. Searches are preceded by SetUnit in these
 * tests.
 */
#include "buildings/C_Build_Keep.h"
#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"
#include "platform/P_System.h"
#include "world/C_Player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// Map set-up

void ClearMap(int width, int height)
{
    // Resets every block in the whole array, not only the width x height area, so nothing from an
    // earlier, larger map lingers outside the new bounds where a search reading past the edge
    // could see it.
    TheMap.width = width;
    TheMap.height = height;
    for (TMapBlock& block : TheMap.Blocks)
    {
        block = TMapBlock{};
        // NoRegion marks a block as unlabelled; the flood-fill test skips any block whose id
        // differs from it, so leaving the default here would stop labelling.
        block.regionId = NoRegion;
        block.decorationObject = NoDecorationObject;
    }
}

void ResetPlayers()
{
    // Each player gets its own team and is allied only with itself (ally[j] is true just for j ==
    // i), sees the whole map as explored (255), and starts with no sight counts and no attack
    // alerts.
    for (int i = 0; i < PlayerCount; i++)
    {
        CPlayer& p = Players[i];
        p.index = i;
        p.team = i;
        p.kind = PLAYER_LOCAL;
        for (int j = 0; j < PlayerCount; j++) p.ally[j] = i == j;
        std::fill(std::begin(p.explored), std::end(p.explored), 255);
        p.MarkViewWritten();
        std::fill(std::begin(p.unitSight), std::end(p.unitSight), 0);
        std::fill(std::begin(p.buildingSight), std::end(p.buildingSight), 0);
        std::fill(std::begin(p.attackAlerts), std::end(p.attackAlerts), TAttackAlert{});
    }
}

// Only the blocked flag changes; the building, unit and water fields of the block are left as they
// are.
void SetBlocked(int x, int y, bool blocked = true) { TheMap.Block(x, y).blocked = blocked ? 1 : 0; }

// Log capture: every test writes to its own file and reads it back.
std::string g_logPath;

void StartLog(const char* name)
{
    // Logging must be on before the log file is created, or the overflow and buffer messages the
    // tests look for are never written.
    Config.Logging = 1;
    g_logPath = std::string(TestBinaryDir()) + "/pathfinder_" + name + ".log";
    // Removes the previous run's file so that LogContains can only match lines written by this
    // test.
    std::remove(g_logPath.c_str());
    TheLog.Create(g_logPath.c_str());
}

std::string LogText()
{
    // Reads the whole file back each time, so a later LogContains also sees every earlier line of
    // the same test.
    std::ifstream in(g_logPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool LogContains(const char* what) { return LogText().find(what) != std::string::npos; }

// ---------------------------------------------------------------------------------------------
// Generated grids (blocked flags and water levels only)

void RandomObstacles(std::mt19937& rng, int w, int h, double density)
{
    // Each block is blocked independently with probability density. The x-outer, y-inner order
    // fixes how rng is consumed, which the fingerprint tests depend on.
    ClearMap(w, h);
    std::uniform_real_distribution<double> u(0, 1);
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++)
            if (u(rng) < density) SetBlocked(x, y);
}

// Vertical walls every few columns, each with one gap far from the middle row.
void WallsWithFarGaps(std::mt19937& rng, int w, int h)
{
    ClearMap(w, h);
    // Walls stand at x = 8, 20, 32, ... while x < w - 4. The three-row gap alternates ends: x = 8
    // gives 8 / 12 = 0, a top gap starting at row 1..6; x = 20 gives 1, a bottom gap starting at h
    // - 8..h - 3 (92..97 for h = 100).
    for (int x = 8; x < w - 4; x += 12)
    {
        const bool top = (x / 12) % 2 == 0;
        const int gap = top ? static_cast<int>(rng() % 6) + 1 : h - 8 + static_cast<int>(rng() % 6);
        // Rows gap, gap + 1 and gap + 2 stay open; every other row of the column is blocked.
        for (int y = 0; y < h; y++)
            if (y < gap || y > gap + 2) SetBlocked(x, y);
    }
}

// A perfect maze of corridors one block wide (odd sizes).
void Maze(std::mt19937& rng, int w, int h)
{
    // Depth-first backtracker: the map starts fully blocked, and cells sit at odd coordinates (2
    // cx + 1, 2 cy + 1). For w = 255 there are cw = 127 cell columns, covering x = 1..253, so the
    // last cell is (w - 2, h - 2) for odd sizes.
    ClearMap(w, h);
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++) SetBlocked(x, y);
    const int cw = (w - 1) / 2, ch = (h - 1) / 2;
    // Visited cells are indexed cx * ch + cy, column-major like the map index used elsewhere.
    std::vector<char> seen(cw * ch, 0);
    std::vector<std::pair<int, int>> stack{{0, 0}};
    seen[0] = 1;
    SetBlocked(1, 1, false);
    while (!stack.empty())
    {
        auto [cx, cy] = stack.back();
        int options[4], n = 0;
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; k++)
        {
            const int nx = cx + dx[k], ny = cy + dy[k];
            if (nx >= 0 && ny >= 0 && nx < cw && ny < ch && !seen[nx * ch + ny]) options[n++] = k;
        }
        // A cell with no unvisited neighbour is popped; the loop ends when the walk has
        // backtracked to the first cell, so every cell is reached and each pair has exactly one
        // connecting corridor.
        if (n == 0)
        {
            stack.pop_back();
            continue;
        }
        const int k = options[rng() % n];
        const int nx = cx + dx[k], ny = cy + dy[k];
        seen[nx * ch + ny] = 1;
        // Opens the wall block between the two cells before the new cell itself, carving a
        // corridor one block wide.
        SetBlocked(2 * cx + 1 + dx[k], 2 * cy + 1 + dy[k], false);
        SetBlocked(2 * nx + 1, 2 * ny + 1, false);
        stack.push_back({nx, ny});
    }
}

// Water blobs: deep (10), shore level 7, land (3); a few rocks.
void WaterMap(std::mt19937& rng, int w, int h)
{
    ClearMap(w, h);
    std::vector<std::pair<int, int>> centres;
    // Twelve random centres; each block takes the squared distance to its nearest one.
    for (int i = 0; i < 12; i++) centres.push_back({static_cast<int>(rng() % w), static_cast<int>(rng() % h)});
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++)
        {
            int best = 1 << 30;
            for (auto [cx, cy] : centres) best = std::min(best, (x - cx) * (x - cx) + (y - cy) * (y - cy));
            // For w = 128, r = 21: a squared distance under 441 gives deep water (10), under 529
            // the shore level 7, else land (3).
            const int r = w / 6;
            TMapBlock& b = TheMap.Block(x, y);
            b.waterLevel = best < r * r ? 10 : (best < (r + 2) * (r + 2) ? 7 : 3);
            // Rocks are drawn per block inside the loop, so this consumes rng for every block and
            // changes the sequence the later queries see.
            if (rng() % 25 == 0) b.blocked = 1;
        }
}

// ---------------------------------------------------------------------------------------------
// The exact reference: Dijkstra under the same neighbours, costs, cell test and diagonal rule.

bool RefPasses(int x, int y, int size, int layer)
{
    // The footprint is size x size with its top-left corner at (x, y) and must lie fully on the
    // map: on a 40-wide map a size-3 square has origins 0..37.
    if (x < 0 || y < 0 || x > TheMap.width - size || y > TheMap.height - size) return false;
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++)
        {
            const TMapBlock& b = TheMap.Block(x + i, y + j);
            if (b.blocked) return false;
            // Layer 1 refuses water above 7 and layer 2 refuses water below 7, so a shore block at
            // exactly 7 passes both; any other layer checks only the blocked flag.
            if (layer == 1 && b.waterLevel > 7) return false;
            if (layer == 2 && b.waterLevel < 7) return false;
        }
    return true;
}

// A blocked block counts as occupied unless a building on it reports resource kind 2, which the
// tests use for trees; water never counts, so a diagonal may pass deep water or trees but not
// rocks or walls.
bool RefOccupied(int x, int y, int size)
{
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++)
        {
            const TMapBlock& b = TheMap.Block(x + i, y + j);
            // No bounds check here: RefStepAllowed calls it only after the target square has
            // passed, and the two corner squares lie inside the box spanned by start and target.
            if (b.blocked && (!b.building || b.building->GetResourceKind() != 2)) return true;
        }
    return false;
}

bool RefStepAllowed(int x, int y, int direction, int size, int layer)
{
    const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
    if (!RefPasses(nx, ny, size, layer)) return false;
    // Odd directions are the diagonals. Besides the target passing, a diagonal needs the target
    // and both orthogonal corner squares unoccupied, so it never cuts between two blocked corners.
    if (direction & 1) return !RefOccupied(nx, ny, size) && !RefOccupied(nx, y, size) && !RefOccupied(x, ny, size);
    return true;
}

// Exact costs from the start to every block (-1 unreachable).
std::vector<int> RefDijkstra(int sx, int sy, int size, int layer)
{
    // Blocks are indexed x * 256 + y, the 256 x 256 layout the whole file assumes. -1 stands for
    // not yet reached and stays in the result for unreachable blocks.
    std::vector<int> dist(MapBlockCount, -1);
    using Item = std::pair<int, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    dist[sx * 256 + sy] = 0;
    open.push({0, sx * 256 + sy});
    while (!open.empty())
    {
        auto [d, index] = open.top();
        open.pop();
        // Lazy deletion: a block may be queued several times, and only the entry matching its
        // current best cost is expanded.
        if (d != dist[index]) continue;
        const int x = index / 256, y = index % 256;
        for (int dir = 0; dir < 8; dir++)
        {
            if (!RefStepAllowed(x, y, dir, size, layer)) continue;
            const int n = (x + PathDirectionX[dir]) * 256 + y + PathDirectionY[dir];
            // Straight steps cost 10 and diagonals 14, so cost 62 is for example three diagonals
            // and two straight steps, 42 + 20.
            const int nd = d + ((dir & 1) ? 14 : 10);
            if (dist[n] < 0 || nd < dist[n])
            {
                dist[n] = nd;
                open.push({nd, n});
            }
        }
    }
    return dist;
}

// A search result in a comparable form: steps in walking order, count as FindPath returned it, and
// the end block it reported.
struct TRoute
{
    int count = 0;
    int end[2] = {0, 0};
    std::vector<uint8_t> steps; // first step first

    bool operator==(const TRoute& o) const
    {
        return count == o.count && end[0] == o.end[0] && end[1] == o.end[1] && steps == o.steps;
    }
};

// Shared direction buffer of one byte per step; 65536 is the block count of a 256 x 256 map.
std::vector<uint8_t> g_buffer(65536);

TRoute RunFindPath(CPathFinder& finder, int sx, int sy, int gx, int gy, int size, int layer)
{
    TRoute route;
    // Searches for player 0 with no unit of its own, so no unit's blocks are treated as its own.
    finder.SetUnit(0, nullptr);
    route.count = finder.FindPath(sx, sy, gx, gy, size, layer, 0, 0, nullptr, nullptr, 0, 0,
                                  TPathDirections(g_buffer.data(), static_cast<int>(g_buffer.size())), route.end);
    // FindPath writes the route last step first (buffer[count - 1] is the first move, as the
    // 512-step test checks), so the steps are copied in reverse.
    for (int i = route.count - 1; i >= 0; i--) route.steps.push_back(g_buffer[i]);
    return route;
}

// Replays a route: every square on the map and passing, no diagonal breaks the rule, and the last
// square is the end pair. Returns the cost, or -1 with a failure recorded.
int Replay(const TRoute& route, int sx, int sy, int size, int layer)
{
    // Walks the steps from the start with the reference rules, summing 10 or 14 per step; the
    // caller compares the sum with the exact cost.
    int x = sx, y = sy, cost = 0;
    for (uint8_t dir : route.steps)
    {
        EXPECT_LT(dir, 8);
        // A direction of 8 or more would index past PathDirectionX, so the replay stops before
        // using it.
        if (dir >= 8) return -1;
        if (!RefStepAllowed(x, y, dir, size, layer))
        {
            ADD_FAILURE() << "step " << int(dir) << " from " << x << "," << y << " not allowed";
            return -1;
        }
        x += PathDirectionX[dir];
        y += PathDirectionY[dir];
        cost += (dir & 1) ? 14 : 10;
    }
    // A route of zero steps must report the start itself as its end.
    EXPECT_EQ(x, route.end[0]);
    EXPECT_EQ(y, route.end[1]);
    return cost;
}

// Draws origins only where a size x size footprint fits, then keeps drawing until the reference
// accepts one; it never returns on a map with no passing square, so every generator here leaves
// some open ground.
std::pair<int, int> RandomFreeBlock(std::mt19937& rng, int size, int layer)
{
    for (;;)
    {
        const int x = static_cast<int>(rng() % (TheMap.width - size + 1));
        const int y = static_cast<int>(rng() % (TheMap.height - size + 1));
        if (RefPasses(x, y, size, layer)) return {x, y};
    }
}

class PathFinderTest : public ::testing::Test
{
  protected:
    // Each test starts on an empty 64 x 64 map with reset players; tests that need another size
    // clear it again.
    void SetUp() override
    {
        ResetPlayers();
        ClearMap(64, 64);
    }
};
using PathFinderPocket = PathFinderTest;

// ---------------------------------------------------------------------------------------------
// 1. Against the exact reference

struct TGridCase
{
    const char* name;
    // kind selects the generator in the switch below; density is read only by the random
    // generator.
    int kind; // 0 random, 1 walls, 2 maze, 3 water
    int width, height;
    double density;
    int size;
    int layer;
    int queries;
};

TEST_F(PathFinderTest, MatchesExactReference)
{
    StartLog("reference");
    // All cases draw from one rng in this order, so adding or reordering a case changes every
    // later map and query.
    const TGridCase cases[] = {
        {"random 20%", 0, 96, 80, 0.20, 1, 1, 14},       {"random 30%", 0, 120, 120, 0.30, 1, 1, 12},
        {"random size 2", 0, 90, 90, 0.06, 2, 1, 10},     {"random size 3", 0, 100, 70, 0.04, 3, 1, 10},
        {"walls far gaps", 1, 150, 100, 0, 1, 1, 8},     {"walls size 2", 1, 150, 100, 0, 2, 1, 6},
        {"maze 129", 2, 129, 129, 0, 1, 1, 6},           {"maze 255", 2, 255, 201, 0, 1, 1, 4},
        {"water layer", 3, 128, 128, 0, 1, 2, 12},       {"water land layer", 3, 128, 128, 0, 1, 1, 12},
        {"water size 3", 3, 160, 160, 0, 3, 2, 8},       {"tall map", 0, 60, 120, 0.15, 1, 1, 8},
    };
    // One finder serves every case and query, so leftover state from a previous search is
    // exercised as well.
    auto finder = std::make_unique<CPathFinder>();
    std::mt19937 rng(1234);
    bool sawBigCost = false, sawUnreachable = false;
    for (const TGridCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        switch (c.kind)
        {
        case 0: RandomObstacles(rng, c.width, c.height, c.density); break;
        case 1: WallsWithFarGaps(rng, c.width, c.height); break;
        case 2: Maze(rng, c.width, c.height); break;
        default: WaterMap(rng, c.width, c.height); break;
        }
        for (int q = 0; q < c.queries; q++)
        {
            auto [sx, sy] = RandomFreeBlock(rng, c.size, c.layer);
            auto [gx, gy] = RandomFreeBlock(rng, c.size, c.layer);
            // The first maze query always runs corner to corner: in a perfect maze that route is
            // long, which is how sawBigCost is expected to be set.
            if (c.kind == 2 && q == 0)
            {
                sx = sy = 1;
                gx = c.width - 2;
                gy = c.height - 2;
            }
            const std::vector<int> dist = RefDijkstra(sx, sy, c.size, c.layer);
            // The exact cost of the goal, or -1 when the goal cannot be reached under the
            // reference rules.
            const int exact = dist[gx * 256 + gy];
            const TRoute route = RunFindPath(*finder, sx, sy, gx, gy, c.size, c.layer);
            const int cost = Replay(route, sx, sy, c.size, c.layer);
            ASSERT_GE(cost, 0);
            // The route counts as found only when it ends on the goal; otherwise FindPath returned
            // a partial route.
            const bool found = route.end[0] == gx && route.end[1] == gy;
            EXPECT_EQ(found, exact >= 0) << sx << "," << sy << " -> " << gx << "," << gy;
            if (found && exact >= 0)
            {
                EXPECT_EQ(cost, exact) << sx << "," << sy << " -> " << gx << "," << gy;
                // Costs above 20000 show that long routes keep their exact cost; the final check
                // needs at least one such query.
                sawBigCost |= exact > 20000;
            }
            if (exact < 0)
            {
                sawUnreachable = true;
                // For an unreachable goal the partial route must end on a block the start can
                // actually reach.
                EXPECT_GE(dist[route.end[0] * 256 + route.end[1]], 0); // partial route stays reachable
            }
            // Random order of queries on one finder: also the reverse direction.
            if (q % 3 == 0)
            {
                // Every third query also runs back from the goal on the same finder, so queries in
                // both directions interleave.
                const TRoute back = RunFindPath(*finder, gx, gy, sx, sy, c.size, c.layer);
                ASSERT_GE(Replay(back, gx, gy, c.size, c.layer), 0);
            }
        }
    }
    EXPECT_TRUE(sawBigCost);
    EXPECT_TRUE(sawUnreachable);
    // No open-list or ring overflow may be logged anywhere in these searches.
    EXPECT_FALSE(LogContains("overflow"));
}

// Blocks a plain A* takes on open ground: octile estimate from the block itself, a binary heap of
// (cost + estimate, block index), a block taken once.
static int PlainAStarTakes(int sx, int sy, int gx, int gy)
{
    // Counts the blocks expanded before the goal is taken, the goal itself excluded. Neighbours
    // are limited only by the map edge, so this matches the finder only on an empty map.
    std::vector<int> dist(MapBlockCount, -1);
    std::vector<char> closed(MapBlockCount, 0);
    std::priority_queue<std::pair<int, int>, std::vector<std::pair<int, int>>, std::greater<>> open;
    auto estimate = [&](int x, int y) {
        const int dx = std::abs(x - gx), dy = std::abs(y - gy);
        // Octile estimate with costs 10 and 14: dx = 5, dy = 3 gives 50 + 12 = 62, the exact cost
        // on open ground.
        return 10 * std::max(dx, dy) + 4 * std::min(dx, dy);
    };
    dist[sx * 256 + sy] = 0;
    open.push({estimate(sx, sy), sx * 256 + sy});
    int taken = 0;
    while (!open.empty())
    {
        const int index = open.top().second;
        open.pop();
        // A block may sit in the heap several times; only its first pop counts as taken.
        if (closed[index]) continue;
        closed[index] = 1;
        const int x = index / 256, y = index % 256;
        if (x == gx && y == gy) break;
        taken++;
        for (int d = 0; d < 8; d++)
        {
            const int nx = x + PathDirectionX[d], ny = y + PathDirectionY[d];
            if (!TheMap.IsOnMap(nx, ny)) continue;
            const int n = nx * 256 + ny, c = dist[index] + ((d & 1) ? 14 : 10);
            if (dist[n] >= 0 && dist[n] <= c) continue;
            dist[n] = c;
            open.push({c + estimate(nx, ny), n});
        }
    }
    return taken;
}

// On open ground the open list's order (cost plus the octile distance of the block, the block
// nearer the goal first on equal sums) takes no more blocks than a plain A*, and the route is a
// cheapest one.
TEST_F(PathFinderTest, OpenGroundTakesNoMoreThanPlainAStar)
{
    ClearMap(256, 256);
    auto finder = std::make_unique<CPathFinder>();
    const int queries[][4] = {{10, 10, 200, 150}, {240, 5, 3, 250}, {128, 128, 128, 20}, {7, 200, 90, 200},
                              {50, 60, 51, 200}};
    for (const auto& q : queries)
    {
        SCOPED_TRACE(testing::Message() << q[0] << "," << q[1] << " -> " << q[2] << "," << q[3]);
        const TRoute route = RunFindPath(*finder, q[0], q[1], q[2], q[3], 1, 1);
        ASSERT_EQ(route.end[0], q[2]);
        ASSERT_EQ(route.end[1], q[3]);
        const int dx = std::abs(q[2] - q[0]), dy = std::abs(q[3] - q[1]);
        // On an empty map the cheapest cost is the octile distance itself, so any longer replay
        // fails here.
        EXPECT_EQ(Replay(route, q[0], q[1], 1, 1), 10 * std::max(dx, dy) + 4 * std::min(dx, dy));
        // The records the search left: those it expanded carry the flag under the previous stamp.
        const uint16_t last = static_cast<uint16_t>(finder->stamp - 1);
        int expanded = 0;
        for (const TPathRecord& r : finder->records)
            expanded += r.stamp == last && (r.flags & PathRecordExpanded) ? 1 : 0;
        EXPECT_LE(expanded, PlainAStarTakes(q[0], q[1], q[2], q[3]));
        // Every block the route leaves from is expanded, so the expanded count is at least the
        // step count.
        EXPECT_GE(expanded, route.count);
    }
}

TEST_F(PathFinderTest, FirstSearchAfterResetFindsLongRoutes)
{
    std::mt19937 rng(77);
    // A 255 x 255 maze whose corner-to-corner route costs over 20000, checked by the assertion
    // below.
    Maze(rng, 255, 255);
    const std::vector<int> dist = RefDijkstra(1, 1, 1, 1);
    ASSERT_GT(dist[253 * 256 + 253], 20000);
    auto finder = std::make_unique<CPathFinder>();
    // Advances the finder's stamp so that the following search runs with floor at 0, the state the
    // expectation below checks.
    for (int i = 0; i < 99999; i++) finder->NextSearch(); // the next search runs at floor 0
    EXPECT_EQ(finder->floor, 0);
    const TRoute first = RunFindPath(*finder, 1, 1, 253, 253, 1, 1);
    EXPECT_EQ(first.end[0], 253);
    EXPECT_EQ(first.end[1], 253);
    EXPECT_EQ(Replay(first, 1, 1, 1, 1), dist[253 * 256 + 253]);
    // And right after the refill.
    EXPECT_EQ(finder->base, PathCostBase);
    const TRoute second = RunFindPath(*finder, 1, 1, 253, 253, 1, 1);
    EXPECT_EQ(first, second);
}

// ---------------------------------------------------------------------------------------------
// 2. History independence

TEST_F(PathFinderTest, RoutesDoNotDependOnHistory)
{
    std::mt19937 rng(99);
    Maze(rng, 255, 255);
    struct TQuery
    {
        int sx, sy, gx, gy;
    };
    // Corner to corner both ways, a route across the middle, and a short one; the first is
    // asserted below to be a long route.
    const std::vector<TQuery> queries = {{1, 1, 253, 253}, {253, 1, 1, 253}, {1, 127, 129, 129}, {51, 71, 53, 73}};
    ASSERT_GT(RefDijkstra(1, 1, 1, 1)[253 * 256 + 253], 20000);

    auto runAll = [&](CPathFinder& finder) {
        std::vector<TRoute> routes;
        for (const TQuery& q : queries) routes.push_back(RunFindPath(finder, q.sx, q.sy, q.gx, q.gy, 1, 1));
        return routes;
    };
    auto fresh = std::make_unique<CPathFinder>();
    // The reference routes come from a fresh finder; every setup below must reproduce them
    // exactly, ties included.
    const std::vector<TRoute> expected = runAll(*fresh);

    struct TSetup
    {
        const char* name;
        void (*prepare)(CPathFinder&, std::mt19937&);
    };
    const TSetup setups[] = {
        {"fresh", [](CPathFinder&, std::mt19937&) {}},
        {"after 1000 searches",
         [](CPathFinder& f, std::mt19937& r) {
             for (int i = 0; i < 1000; i++)
             {
                 auto [sx, sy] = RandomFreeBlock(r, 1, 1);
                 // Goals lie within 20 blocks of the start and are clamped to 1..253, the maze's
                 // cell range; they may fall on a wall.
                 const int gx = std::clamp(sx + static_cast<int>(r() % 41) - 20, 1, 253);
                 const int gy = std::clamp(sy + static_cast<int>(r() % 41) - 20, 1, 253);
                 RunFindPath(f, sx, sy, gx, gy, 1, 1);
             }
         }},
        {"after SmartAI_FindPath",
         [](CPathFinder& f, std::mt19937&) {
             int end[2];
             f.SetUnit(0, nullptr);
             f.SmartAI_FindPath(1, 1, 253, 253, -1, 1, 1, 1, 0, 0, TPathDirections(g_buffer.data(), 65536), end);
         }},
        {"with a heap and a ring left full",
         [](CPathFinder& f, std::mt19937& r) {
             auto coordinate = [&r]() { return static_cast<int>(r() % 256); };
             // Leaves 2500 entries in the heap and 700 in the ring; the following searches must
             // not be affected by them.
             for (int i = 0; i < 3000; i++) f.InsertNode(coordinate(), coordinate(), static_cast<int>(r() % 50));
             for (int i = 0; i < 500; i++) f.PopNode(0);
             for (int i = 0; i < 700; i++) f.PushRing(coordinate(), coordinate());
         }},
        {"across the reset",
         [](CPathFinder& f, std::mt19937&) {
             // Runs the same 99999 stamp advances as the reset test, so the queries straddle that
             // point.
             for (int i = 0; i < 99999; i++) f.NextSearch();
         }},
    };
    for (const TSetup& setup : setups)
    {
        SCOPED_TRACE(setup.name);
        // A new finder per setup, so each setup is compared with the fresh routes on its own.
        auto finder = std::make_unique<CPathFinder>();
        setup.prepare(*finder, rng);
        const std::vector<TRoute> routes = runAll(*finder);
        for (size_t i = 0; i < queries.size(); i++) EXPECT_TRUE(routes[i] == expected[i]) << "query " << i;
    }
}

// ---------------------------------------------------------------------------------------------
// 3. Ends and geometry

class TTestBuilding : public CBuilding
{
  public:
    // A building with fixed size, cast and resource kind; kind 2 is the tree kind the diagonal
    // rule passes.
    TTestBuilding(int x, int y, int owner, int cast, int w = 1, int h = 1, int kind = 0)
        : CBuilding(x, y, owner), cast(cast), w(w), h(h), kind(kind)
    {
    }
    int GetWidth() override { return w; }
    int GetHeight() override { return h; }
    int GetBuildingCast() override { return cast; }
    int GetResourceKind() override { return kind; }
    bool IsStorage() override { return storage; }
    bool CanPlace(int, int, bool, bool) override
    {
        // With placeX below 0 any origin is accepted; once set, only the origin (placeX, placeY)
        // is.
        return placeable && (placeX < 0 || (x == placeX && y == placeY));
    }

    // Marks every footprint block with the building and optionally sets blocked; with block false
    // the blocks stay passable while still naming the building.
    void Place(bool block = true)
    {
        for (int i = 0; i < w; i++)
            for (int j = 0; j < h; j++)
            {
                TheMap.Block(x + i, y + j).building = this;
                CGameMap::SyncTree(TheMap.Block(x + i, y + j));
                if (block) TheMap.Block(x + i, y + j).blocked = 1;
            }
    }

    int cast, w, h, kind;
    bool storage = false;
    bool placeable = true;
    int placeX = -1, placeY = -1; // the only origin accepted, when set
};

class TTestUnit : public CUnit
{
  public:
    // A unit of size x size blocks; Place marks its blocks with the unit but does not set blocked.
    TTestUnit(int x, int y, int owner, int size = 1) : CUnit(x, y, owner), size(size) {}
    int GetSize() override { return size; }
    void Place()
    {
        // Uses blockX and blockY of the base unit as the top-left corner of the footprint.
        for (int i = 0; i < size; i++)
            for (int j = 0; j < size; j++) TheMap.Block(blockX + i, blockY + j).unit = this;
    }
    int size;
};

// A goal ringed by standing units or walls far from the start: the search fails at a block just
// outside the ring, whether the pocket is small (the search stops once it knows)
// or too wide to tell; with a gap in the ring the route reaches the goal.
TEST_F(PathFinderPocket, GoalInAClosedPocket)
{
    struct TCase
    {
        const char* name;
        int radius;
        bool units, gap;
    };
    // Radius 3 and 40 rings are walls, radius 2 rings are units; the last case leaves the ring's
    // left middle block open.
    const TCase cases[] = {{"walls", 3, false, false},       {"standing units", 2, true, false},
                           {"wide pocket", 40, false, false}, {"units with a gap", 2, true, true}};
    auto f = std::make_unique<CPathFinder>();
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetPlayers();
        ClearMap(256, 256);
        const int gx = 150, gy = 140;
        std::vector<std::unique_ptr<TTestUnit>> ring;
        // Fills every block at Chebyshev distance radius from the goal, a square ring: radius 2
        // gives 16 blocks.
        for (int x = gx - c.radius; x <= gx + c.radius; x++)
            for (int y = gy - c.radius; y <= gy + c.radius; y++)
            {
                if (std::max(std::abs(x - gx), std::abs(y - gy)) != c.radius) continue;
                if (c.gap && x == gx - c.radius && y == gy) continue;
                if (c.units)
                {
                    ring.push_back(std::make_unique<TTestUnit>(x, y, 1));
                    ring.back()->Place();
                }
                else
                    SetBlocked(x, y);
            }
        // failures is a running counter on the finder, so each case compares against its value
        // before the search.
        const int failures = f->failures;
        const TRoute route = RunFindPath(*f, 5, 5, gx, gy, 1, 1);
        EXPECT_GE(Replay(route, 5, 5, 1, 1), 0);
        if (c.gap)
        {
            EXPECT_EQ(f->failures, failures);
            EXPECT_EQ(route.end[0], gx);
            EXPECT_EQ(route.end[1], gy);
        }
        else
        {
            EXPECT_EQ(f->failures, failures + 1);
            // The best block: pushed from the expanded block nearest the goal, beside the ring.
            const int ring = std::max(std::abs(route.end[0] - gx), std::abs(route.end[1] - gy));
            EXPECT_GE(ring, c.radius + 1);
            EXPECT_LE(ring, c.radius + 2);
        }
        // Only the origin block of each unit is cleared here; the next case's ClearMap resets the
        // rest.
        for (auto& u : ring) TheMap.Block(u->blockX, u->blockY).unit = nullptr;
    }
}

TEST_F(PathFinderTest, EndsAndGeometry)
{
    auto f = std::make_unique<CPathFinder>();
    uint8_t buffer[512];
    int end[2];
    f->SetUnit(0, nullptr);

    {
        SCOPED_TRACE("start = goal");
        const int searches = f->searches, failures = f->failures;
        // Start equal to goal returns zero steps with the start as end, and counts a failure
        // without counting a search.
        EXPECT_EQ(f->FindPath(10, 10, 10, 10, 1, 1, 0, 0, nullptr, nullptr, 0, 0, buffer, end), 0);
        EXPECT_EQ(end[0], 10);
        EXPECT_EQ(end[1], 10);
        EXPECT_EQ(f->searches, searches); // counted as a failure, as designed
        EXPECT_EQ(f->failures, failures + 1);
    }
    {
        SCOPED_TRACE("distance band: inner 4, arrive 8");
        // Inner radius 4 and arrival radius 8: the end must lie between 4 and 8 blocks from the
        // goal, squared distance 16..64, even though the start is only 2 blocks from it.
        f->FindPath(20, 20, 22, 20, 1, 1, 4, 8, nullptr, nullptr, 0, 0, buffer, end);
        const int dx = end[0] - 22, dy = end[1] - 20;
        EXPECT_GE(dx * dx + dy * dy, 16);
        EXPECT_LE(dx * dx + dy * dy, 64);
    }
    {
        SCOPED_TRACE("target building");
        TTestBuilding house(30, 20, 1, 5, 3, 3);
        house.Place();
        // With a target building the goal coordinates are not used: the house covers x 30..32, y
        // 20..22, and the route ends on column 29, in rows 19..23 next to it.
        const int n = f->FindPath(10, 21, 0, 0, 1, 1, 0, 0, nullptr, &house, 0, 0, buffer, end);
        EXPECT_GT(n, 0);
        EXPECT_EQ(end[0], 29); // beside the footprint, on the side it was reached from
        EXPECT_GE(end[1], 19);
        EXPECT_LE(end[1], 23);
        ClearMap(64, 64);
    }
    {
        SCOPED_TRACE("arrive radius 3");
        // Arrival radius 3: the route stops at (27, 10), 20 - 3 = 17 straight steps from (10, 10).
        const int n = f->FindPath(10, 10, 30, 10, 1, 1, 0, 3, nullptr, nullptr, 0, 0, buffer, end);
        EXPECT_EQ(end[0], 27);
        EXPECT_EQ(end[1], 10);
        EXPECT_EQ(n, 17);
    }
    {
        SCOPED_TRACE("blocked goal moves toward the start");
        // A 5 x 5 blocked square around the goal, x and y in 18..22: the end becomes (17, 10), the
        // nearest free block on the side facing the start.
        for (int x = 18; x <= 22; x++)
            for (int y = 8; y <= 12; y++) SetBlocked(x, y);
        f->FindPath(5, 10, 20, 10, 1, 1, 0, 0, nullptr, nullptr, 0, 0, buffer, end);
        EXPECT_EQ(end[0], 17);
        EXPECT_EQ(end[1], 10);
        ClearMap(64, 64);
    }
    struct TDiagonalCase
    {
        const char* name;
        int sides; // 0 blocked, 1 trees, 2 deep water
        int expectedSteps;
    };
    // A diagonal from (10, 10) to (11, 9) has corner blocks (11, 10) and (10, 9). Two blocked
    // corners force a detour of more than one step; trees (kind 2) or deep water there still allow
    // the single diagonal.
    const TDiagonalCase diagonals[] = {{"two blocked sides", 0, -1}, {"past trees", 1, 1}, {"past deep water", 2, 1}};
    for (const TDiagonalCase& c : diagonals)
    {
        SCOPED_TRACE(c.name);
        ClearMap(64, 64);
        // Both trees are built in every case but placed only for the trees case; the other cases
        // mark the same blocks blocked or deep instead.
        TTestBuilding tree1(11, 10, -1, 10, 1, 1, 2), tree2(10, 9, -1, 10, 1, 1, 2);
        if (c.sides == 0)
        {
            SetBlocked(11, 10);
            SetBlocked(10, 9);
        }
        else if (c.sides == 1)
        {
            tree1.Place();
            tree2.Place();
        }
        else
        {
            TheMap.Block(11, 10).waterLevel = 12;
            TheMap.Block(10, 9).waterLevel = 12;
        }
        const int n = f->FindPath(10, 10, 11, 9, 1, 1, 0, 0, nullptr, nullptr, 0, 0, buffer, end);
        EXPECT_EQ(end[0], 11);
        EXPECT_EQ(end[1], 9);
        if (c.expectedSteps > 0)
            EXPECT_EQ(n, c.expectedSteps);
        else
            EXPECT_GT(n, 1);
    }
    {
        SCOPED_TRACE("size 3 stays inside the map");
        ClearMap(40, 40);
        std::mt19937 rng(5);
        for (int i = 0; i < 30; i++)
        {
            // Starts fit a size-3 footprint on the 40 x 40 map, while goals may lie on column 39,
            // where a size-3 square cannot stand.
            const int sx = static_cast<int>(rng() % 38), sy = static_cast<int>(rng() % 38);
            const int n = f->FindPath(sx, sy, 39, static_cast<int>(rng() % 40), 3, 1, 0, 0, nullptr, nullptr, 0, 0,
                                      buffer, end);
            int x = sx, y = sy;
            for (int k = n - 1; k >= 0; k--)
            {
                x += PathDirectionX[buffer[k]];
                y += PathDirectionY[buffer[k]];
                // Every square along the route keeps its origin at most 37 = 40 - 3, so the
                // footprint never leaves the map.
                EXPECT_LE(x, 37);
                EXPECT_LE(y, 37);
            }
            EXPECT_LE(end[0], 37);
        }
    }
}

TEST_F(PathFinderTest, NearestFreeCellsMovesAFirst)
{
    // b sits in a 5 x 5 blocked square and leaves it on the side facing a; a sits in a 3 x 3 one
    // and moves first. Over many places of a, some move a across the diagonal of b, so that the
    // side b takes depends on which a it heads for.
    int differing = 0;
    // The loop over a and the expected results below are set by the comment above.
    auto f = std::make_unique<CPathFinder>();
    f->SetUnit(0, nullptr);
    for (int oldAx = 4; oldAx < 36; oldAx += 1)
        for (int oldAy = 4; oldAy < 36; oldAy += 3)
        {
            ClearMap(64, 64);
            for (int x = 38; x <= 42; x++)
                for (int y = 38; y <= 42; y++) SetBlocked(x, y);
            for (int x = oldAx - 1; x <= oldAx + 1; x++)
                for (int y = oldAy - 1; y <= oldAy + 1; y++) SetBlocked(x, y);
            // a starts in the middle of its 3 x 3 block, b at (40, 40), the middle of a 5 x 5
            // block covering 38..42.
            int ax = oldAx, ay = oldAy, bx = 40, by = 40;
            f->FindNearestFreeCells(ax, ay, bx, by, 1, 1);
            // Both moved squares must pass for size 1 on land.
            EXPECT_TRUE(RefPasses(ax, ay, 1, 1));
            EXPECT_TRUE(RefPasses(bx, by, 1, 1));
            // b alone toward the new a, and toward the old a.
            int b1x = 40, b1y = 40, a1x = ax, a1y = ay;
            // Running b alone toward the new a must give the b that the joint call produced, which
            // shows a was moved first.
            f->FindNearestFreeCells(b1x, b1y, a1x, a1y, 1, 1);
            EXPECT_EQ(b1x, bx);
            EXPECT_EQ(b1y, by);
            // Toward the old a, b may leave its square by another side; at least one placement
            // must differ.
            int b2x = 40, b2y = 40, a2x = oldAx, a2y = oldAy;
            f->FindNearestFreeCells(b2x, b2y, a2x, a2y, 1, 1);
            if (b2x != bx || b2y != by) differing++;
        }
    EXPECT_GT(differing, 0);
}

// ---------------------------------------------------------------------------------------------
// 4. Guards

TEST_F(PathFinderTest, OpenListAndRingRefuseWhenFull)
{
    StartLog("guards");
    auto f = std::make_unique<CPathFinder>();
    // Fills the open list with strictly decreasing costs, so every insert moves the new node up
    // the heap.
    for (int i = 0; i < PathOpenListSize; i++) EXPECT_TRUE(f->InsertNode(i % 256, i / 256, 20000 - i));
    // The next insert is refused, the count stays at capacity, and the overflow line is logged.
    EXPECT_FALSE(f->InsertNode(1, 1, 5));
    EXPECT_EQ(f->openCount, PathOpenListSize);
    EXPECT_TRUE(LogContains("#DEBUG: CPathFinder::InsertNode -> Priority-queue overflow"));
    // The heap still pops in order.
    int previous = -1;
    // Popping all of them must give non-decreasing costs, so the refused insert left the heap
    // valid.
    while (f->openCount > 0)
    {
        EXPECT_GE(f->openList[0].cost, previous);
        previous = f->openList[0].cost;
        f->PopNode(0);
    }
    f->ResetRing();
    // The ring takes the same number of entries before it refuses one.
    for (int i = 0; i < PathOpenListSize; i++) EXPECT_TRUE(f->PushRing(i % 256, i / 256));
    EXPECT_FALSE(f->PushRing(7, 7));
    EXPECT_TRUE(LogContains("#DEBUG: CPathFinder::PushRing -> Ring-queue overflow"));
    int x, y;
    // The ring is first in, first out: entries come back in push order, and an empty ring returns
    // false.
    for (int i = 0; i < PathOpenListSize; i++)
    {
        ASSERT_TRUE(f->PopRing(x, y));
        EXPECT_EQ(x, i % 256);
        EXPECT_EQ(y, i / 256);
    }
    EXPECT_FALSE(f->PopRing(x, y));
}

TEST_F(PathFinderTest, HeapWithLargeKeysLosesNothing)
{
    // Keys far above the old missing-child value.
    auto f = std::make_unique<CPathFinder>();
    std::mt19937 rng(8);
    std::vector<int> keys;
    for (int i = 0; i < 5000; i++)
    {
        // Keys between 2,000,000,000 and 2,099,999,999, still below the int limit of
        // 2,147,483,647.
        const int key = 2000000000 + static_cast<int>(rng() % 100000000);
        keys.push_back(key);
        ASSERT_TRUE(f->InsertNode(0, 0, key));
    }
    std::sort(keys.begin(), keys.end());
    // Popped in sorted order, with no key lost or duplicated among the 5000.
    for (int key : keys)
    {
        ASSERT_GT(f->openCount, 0);
        EXPECT_EQ(f->openList[0].cost, key);
        f->PopNode(0);
    }
    EXPECT_EQ(f->openCount, 0);
}

// The open list against the heap as designed, moved down from the top: which of several equal keys
// leaves first decides between routes of equal cost.
TEST_F(PathFinderTest, HeapKeepsTheDesignedTieOrder)
{
    struct TNode
    {
        int x, y, cost;
    };
    std::vector<TNode> heap;
    // Sift-up with a strict less-than, so a node never rises above a parent with an equal cost.
    auto insert = [&](TNode node) {
        heap.push_back(node);
        size_t i = heap.size() - 1;
        for (; i > 0 && node.cost < heap[(i - 1) / 2].cost; i = (i - 1) / 2) heap[i] = heap[(i - 1) / 2];
        heap[i] = node;
    };
    auto pop = [&]() {
        // Pop moves the hole from the root down and places the former last node at the first
        // position whose children are both no smaller than it.
        const TNode last = heap.back();
        heap.pop_back();
        if (heap.empty()) return;
        size_t i = 0;
        for (;;)
        {
            const size_t left = 2 * i + 1, right = left + 1;
            // 2000000001 stands for a missing child; it is above every key here (all below 24), so
            // a missing child is never chosen.
            const int64_t l = left < heap.size() ? heap[left].cost : 2000000001LL;
            const int64_t r = right < heap.size() ? heap[right].cost : 2000000001LL;
            // Stops as soon as neither child is strictly smaller, so the last node stays above
            // equal children.
            if (l >= last.cost && r >= last.cost) break;
            // On equal children the right one moves up; this rule decides which of several equal
            // keys leaves first.
            const size_t child = r <= l ? right : left;
            heap[i] = heap[child];
            i = child;
        }
        heap[i] = last;
    };
    auto f = std::make_unique<CPathFinder>();
    std::mt19937 rng(5);
    // Few distinct keys, so that most comparisons are ties; runs of inserts and of pops.
    for (int round = 0; round < 40; round++)
    {
        // Up to 399 inserts and 399 pops per round; with only 24 distinct costs most comparisons
        // are ties.
        const int inserts = static_cast<int>(rng() % 400), pops = static_cast<int>(rng() % 400);
        for (int i = 0; i < inserts; i++)
        {
            const TNode node{static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 24)};
            insert(node);
            ASSERT_TRUE(f->InsertNode(node.x, node.y, node.cost));
        }
        for (int i = 0; i < pops && !heap.empty(); i++)
        {
            // The finder's heap must match the model in size and in the x, y and cost of its top
            // after every step.
            ASSERT_EQ(f->openCount, static_cast<int>(heap.size()));
            ASSERT_EQ(f->openList[0].x, heap[0].x);
            ASSERT_EQ(f->openList[0].y, heap[0].y);
            ASSERT_EQ(f->openList[0].cost, heap[0].cost);
            pop();
            f->PopNode(0);
        }
    }
}

TEST_F(PathFinderTest, LongRouteKeepsStepsNearestTheStart)
{
    StartLog("capacity");
    std::mt19937 rng(11);
    Maze(rng, 255, 255);
    auto f = std::make_unique<CPathFinder>();
    const TRoute full = RunFindPath(*f, 1, 1, 253, 253, 1, 1);
    // The full maze route is over 2000 steps, far beyond the 512-byte buffer used next.
    ASSERT_GT(full.count, 2000);
    uint8_t buffer[512];
    int end[2];
    f->SetUnit(0, nullptr);
    // The direction buffer here is 512 bytes, so the route cannot fit.
    const int n = f->FindPath(1, 1, 253, 253, 1, 1, 0, 0, nullptr, nullptr, 0, 0, buffer, end);
    // A route longer than the buffer returns exactly 512 steps and still reports the goal as its
    // end.
    EXPECT_EQ(n, 512);
    EXPECT_EQ(end[0], 253);
    EXPECT_EQ(end[1], 253);
    // The kept steps are the 512 nearest the start: buffer[511 - s] holds step s of the full
    // route.
    for (int s = 0; s < 512; s++) EXPECT_EQ(buffer[511 - s], full.steps[s]) << "step " << s;
    EXPECT_TRUE(LogContains("Route longer than the direction buffer"));
}

TEST_F(PathFinderTest, SizedCoastSearchStaysOnTheMap)
{
    // Blocks beyond the map's width are dry land: reading them would report a false coast.
    ClearMap(200, 100);
    // Beyond 200 x 100 every block is dry (level 0); a size-3 ship at x 197 reaches the last
    // column 199, so any read past the width would see land.
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++) TheMap.Block(x, y).waterLevel = x < 200 && y < 100 ? 12 : 0;
    TTestUnit ship(197, 50, 0, 3);
    ship.Place();
    auto f = std::make_unique<CPathFinder>();
    f->SetUnit(0, &ship);
    uint8_t buffer[512];
    int end[2] = {-5, -5};
    const int failures = f->failures;
    // No coast exists on the map: zero steps, one more failure, and end keeps its -5 value.
    EXPECT_EQ(f->FindUngarrisonCoast(197, 50, 3, 0, buffer, end), 0);
    EXPECT_EQ(f->failures, failures + 1);
    EXPECT_EQ(end[0], -5);
    EXPECT_EQ(f->FindUngarrUnitPos(197, 50, 3, 0, end), 0);

    // A full-size map: the ship at the right edge.
    ClearMap(256, 256);
    // A full 256 x 256 map entirely of water, the ship at 253 with its footprint on the last three
    // columns; still no coast is found.
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++) TheMap.Block(x, y).waterLevel = 12;
    TTestUnit ship2(253, 100, 0, 3);
    ship2.Place();
    f->SetUnit(0, &ship2);
    EXPECT_EQ(f->FindUngarrisonCoast(253, 100, 3, 10, buffer, end), 0);
}

TEST_F(PathFinderTest, NullUnitPassesMovingUnits)
{
    ClearMap(30, 30);
    // A wall on column 15 with one opening at row 10, where a moving unit stands.
    for (int y = 0; y < 30; y++)
        if (y != 10) SetBlocked(15, y);
    TTestUnit walker(15, 10, 1);
    walker.moving = 1;
    walker.Place();
    auto f = std::make_unique<CPathFinder>();
    f->SetUnit(0, nullptr);
    uint8_t buffer[512];
    int end[2];
    // A moving unit in the opening does not stop the route, whether the unit is passed or not.
    EXPECT_GT(f->FindPath(5, 10, 25, 10, 1, 1, 0, 0, &walker, nullptr, 0, 0, buffer, end), 0);
    EXPECT_GT(f->FindPath(5, 10, 25, 10, 1, 1, 0, 0, nullptr, nullptr, 0, 0, buffer, end), 0);
    EXPECT_EQ(end[0], 25);
    walker.moving = 0;
    f->FindPath(5, 10, 25, 10, 1, 1, 0, 0, nullptr, nullptr, 0, 0, buffer, end);
    // Once the unit stands still, the route no longer reaches (25, 10).
    EXPECT_NE(end[0], 25);
    // These two calls are only run; their results are not checked.
    f->FindStorage(5, 10, buffer, end);
    f->FindUngarrUnitPos(5, 10, 1, 5, end);
}

TEST_F(PathFinderTest, OddArgumentsStayInBounds)
{
    // Tiny maps, sizes beyond the map, starts and goals off the map, every layer and radius.
    std::mt19937 rng(31);
    auto f = std::make_unique<CPathFinder>();
    uint8_t buffer[16];
    for (int round = 0; round < 400; round++)
    {
        // Maps from 1 x 1 to 12 x 12, sizes up to 4 so a footprint may exceed the map, layers
        // 0..3.
        const int w = 1 + static_cast<int>(rng() % 12), h = 1 + static_cast<int>(rng() % 12);
        RandomObstacles(rng, w, h, 0.3);
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++) TheMap.Block(x, y).waterLevel = static_cast<int16_t>(rng() % 12);
        const int size = 1 + static_cast<int>(rng() % 4), layer = static_cast<int>(rng() % 4);
        // Starts reach 2 blocks past each edge and goals 5 blocks, so many lie off the map.
        const int sx = static_cast<int>(rng() % (w + 4)) - 2, sy = static_cast<int>(rng() % (h + 4)) - 2;
        const int gx = static_cast<int>(rng() % (w + 10)) - 5, gy = static_cast<int>(rng() % (h + 10)) - 5;
        int end[2] = {0, 0};
        f->SetUnit(static_cast<int>(rng() % 8), nullptr);
        const bool fits = sx >= 0 && sy >= 0 && sx <= w - size && sy <= h - size;
        // Step counts must stay within 0..16, the buffer size. End squares are checked only when
        // the start footprint fits and the call returns a square end.
        auto check = [&](int n, bool squareEnd) {
            EXPECT_GE(n, 0);
            EXPECT_LE(n, 16);
            if (fits && squareEnd)
            {
                EXPECT_GE(end[0], 0);
                EXPECT_GE(end[1], 0);
                EXPECT_LE(end[0], w - size);
                EXPECT_LE(end[1], h - size);
            }
        };
        check(f->FindPath(sx, sy, gx, gy, size, layer, static_cast<int>(rng() % 3), static_cast<int>(rng() % 3),
                          nullptr, nullptr, static_cast<int>(rng() % 5) - 2, static_cast<int>(rng() % 5) - 2,
                          TPathDirections(buffer, 16), end),
              true);
        check(f->SmartAI_FindPath(sx, sy, gx, gy, static_cast<int>(rng() % 9) - 1, size,
                                  static_cast<int>(rng() % 4) - 1, static_cast<int>(rng() % 4) - 1, 1,
                                  static_cast<int>(rng() % 3) - 1, TPathDirections(buffer, 16), end),
              true);
        check(f->FindUngarrisonCoast(sx, sy, size, static_cast<int>(rng() % 4), TPathDirections(buffer, 16), end),
              true);
        f->FindUngarrUnitPos(sx, sy, size, static_cast<int>(rng() % 4), end);
        // FindResource returns the block beside a resource, so its end is not checked as a
        // footprint origin.
        check(f->FindResource(sx, sy, 2, rng() % 2, 3, TPathDirections(buffer, 16), end), false);
        int ax = gx, ay = gy, bx = sx, by = sy;
        f->FindNearestFreeCells(ax, ay, bx, by, size, layer);
        // When a footprint can fit at all, both squares from FindNearestFreeCells end up with
        // their origins on the map.
        if (size <= w && size <= h)
        {
            EXPECT_TRUE(ax >= 0 && ay >= 0 && ax <= w - size && ay <= h - size);
            EXPECT_TRUE(bx >= 0 && by >= 0 && bx <= w - size && by <= h - size);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// 5. Breadth-first family

TEST_F(PathFinderTest, FindResourceTakesFirstHitInStepOrder)
{
    auto f = std::make_unique<CPathFinder>();
    f->SetUnit(0, nullptr);
    uint8_t buffer[512];
    int end[2];
    // The diagonal tree (4.24 blocks) is met a level before the straight one (4 blocks).
    TTestBuilding diagonal(23, 23, -1, 10, 1, 1, 2), straight(20, 24, -1, 10, 1, 1, 2);
    diagonal.Place();
    straight.Place();
    EXPECT_EQ(f->FindResource(20, 20, 2, false, 0, buffer, end), 2);
    EXPECT_EQ(f->foundObject, &diagonal);
    EXPECT_EQ(end[0], 22);
    EXPECT_EQ(end[1], 22);

    struct TLimitCase
    {
        int dx, dy, limit;
        bool found;
    };
    // Each pair sits on an edge: the rock is found exactly when its cost is below limit x 10, and
    // limit 0 sets no bound. The (25, 25) rock at (45, 45) is entered from (44, 45): 24 x 14 + 10
    // + 10 = 356, refused at 350, found at 360.
    const TLimitCase limits[] = {
        {3, 0, 3, false}, // cost 30 = floor + 3 x 10: refused
        {3, 0, 4, true},  {0, 2, 2, false}, {0, 2, 3, true}, {1, 0, 1, false},
        {2, 2, 3, false}, // a rock is never entered diagonally: 24 + 10 = 34
        {2, 2, 4, true},
        // Searches past their first few hundred blocks, the rock at the limit's reach or beyond it.
        {30, 0, 30, false}, {30, 0, 31, true}, {25, 25, 35, false}, {25, 25, 36, true}, {40, 0, 30, false},
        {0, 40, 0, true},
    };
    for (const TLimitCase& c : limits)
    {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " limit " << c.limit);
        ClearMap(64, 64);
        TTestBuilding rock(20 + c.dx, 20 + c.dy, -1, 10, 1, 1, 3);
        rock.Place();
        const int n = f->FindResource(20, 20, 3, false, c.limit, buffer, end);
        EXPECT_EQ(f->foundObject != nullptr, c.found);
        // A failed search reports zero steps.
        if (!c.found) { EXPECT_EQ(n, 0); }
    }

    {
        SCOPED_TRACE("only explored");
        ClearMap(64, 64);
        TTestBuilding nearMine(22, 20, -1, 10, 1, 1, 4), farMine(26, 20, -1, 10, 1, 1, 4);
        nearMine.Place();
        farMine.Place();
        // Marks player 0's entry at 22 x MapCornerSize + 20 unexplored; with the explored-only
        // flag the near mine at (22, 20) is then skipped and the far one found.
        Players[0].explored[22 * MapCornerSize + 20] = 0;
        f->FindResource(20, 20, 4, true, 0, buffer, end);
        EXPECT_EQ(f->foundObject, &farMine);
        f->FindResource(20, 20, 4, false, 0, buffer, end);
        EXPECT_EQ(f->foundObject, &nearMine);
        // Searching for kind 2 finds nothing, since only kind 4 mines stand on this map.
        f->FindResource(20, 20, 2, false, 0, buffer, end);
        EXPECT_EQ(f->foundObject, nullptr);
    }
}

TEST_F(PathFinderTest, BuildingSearches)
{
    auto f = std::make_unique<CPathFinder>();
    uint8_t buffer[512];
    int end[2];
    f->SetUnit(0, nullptr);

    {
        SCOPED_TRACE("storage");
        // Three storages: one owned by player 1, one of player 0 at zero health, and a healthy one
        // of player 0 at 14..15.
        TTestBuilding enemy(24, 20, 1, 7, 2, 2), dead(20, 25, 0, 7, 2, 2), own(14, 20, 0, 7, 2, 2);
        enemy.storage = dead.storage = own.storage = true;
        dead.health = 0;
        enemy.Place();
        dead.Place();
        own.Place();
        EXPECT_GT(f->FindStorage(20, 20, buffer, end), 0);
        EXPECT_EQ(f->foundObject, &own);
        // Only the healthy own storage is chosen, and the route ends on column 16, just right of
        // its footprint.
        EXPECT_EQ(end[0], 16);
        own.storage = false;
        // With no storage left, nothing is found and foundObject is reset to null.
        EXPECT_EQ(f->FindStorage(20, 20, buffer, end), 0);
        EXPECT_EQ(f->foundObject, nullptr);
        ClearMap(64, 64);
    }
    {
        SCOPED_TRACE("garrison keep");
        // Two 4 x 4 keeps of player 0; the one with a king set is skipped, so the free keep at
        // 8..11 is chosen and the route ends on column 12.
        CBuildingKeep taken(26, 18, 0), free(8, 18, 0);
        TTestUnit king(0, 0, 0);
        taken.king = &king;
        for (CBuildingKeep* keep : {&taken, &free})
            for (int i = 0; i < 4; i++)
                for (int j = 0; j < 4; j++)
                {
                    TheMap.Block(keep->x + i, keep->y + j).building = keep;
                    TheMap.Block(keep->x + i, keep->y + j).blocked = 1;
                }
        EXPECT_GT(f->FindGarrisonKeep(20, 20, buffer, end), 0);
        EXPECT_EQ(f->foundObject, &free);
        EXPECT_EQ(end[0], 12);
        ClearMap(64, 64);
    }
    {
        SCOPED_TRACE("building to build");
        // Three building sites placed without blocking: one finished, one with a unit standing on
        // it, and one that is neither; only the last is chosen.
        TTestBuilding done(22, 20, 0, 5), standing(20, 23, 0, 5), site(16, 20, 0, 5);
        done.buildProgress = 100.0f;
        done.Place(false);
        standing.Place(false);
        site.Place(false);
        TTestUnit worker(20, 23, 0);
        worker.Place();
        f->FindBDToBuild(20, 20, 0, buffer, end);
        EXPECT_EQ(f->foundObject, &site);
        EXPECT_EQ(end[0], 17);
        EXPECT_GE(end[1], 19);
        EXPECT_LE(end[1], 21);
        // With 3 as the third argument the same search finds nothing.
        f->FindBDToBuild(20, 20, 3, buffer, end);
        EXPECT_EQ(f->foundObject, nullptr);
        ClearMap(64, 64);
    }
}

TEST_F(PathFinderTest, ShipSearches)
{
    ClearMap(64, 64);
    // Water of level 12 on columns 0..39, land from 40 on.
    for (int x = 0; x < 64; x++)
        for (int y = 0; y < 64; y++) TheMap.Block(x, y).waterLevel = x < 40 ? 12 : 0;
    TTestUnit ship(20, 20, 0, 3);
    ship.Place();
    auto f = std::make_unique<CPathFinder>();
    f->SetUnit(0, &ship);
    uint8_t buffer[512];
    int end[2];
    const int n = f->FindUngarrisonCoast(20, 20, 3, 0, buffer, end);
    EXPECT_GT(n, 0);
    // A size-3 ship needs origin x at most 37 so its footprint, 37..39, stays on water next to the
    // coast at 40.
    EXPECT_EQ(end[0], 37); // the square at 38 holds the coast column 40
    // Walks the returned steps, last index first, and checks they lead to the reported end.
    int x = 20, y = 20;
    for (int k = n - 1; k >= 0; k--)
    {
        x += PathDirectionX[buffer[k]];
        y += PathDirectionY[buffer[k]];
    }
    EXPECT_EQ(x, end[0]);
    EXPECT_EQ(y, end[1]);
    // With 5 as the fourth argument no coast is found.
    EXPECT_EQ(f->FindUngarrisonCoast(20, 20, 3, 5, buffer, end), 0);

    // A unit leaving the ship: the place is a clear square, never the ship's own blocks.
    ClearMap(64, 64);
    for (int x2 = 0; x2 < 64; x2++)
        for (int y2 = 0; y2 < 64; y2++) TheMap.Block(x2, y2).waterLevel = x2 < 23 ? 12 : 2;
    TTestUnit ship2(20, 20, 0, 3);
    ship2.Place();
    f->SetUnit(0, &ship2);
    // The unit leaves to column 23, the first land column next to the ship, a block with no unit
    // and water at most 7; a size-2 unit goes to the same column.
    EXPECT_EQ(f->FindUngarrUnitPos(20, 20, 1, 18, end), 1);
    EXPECT_EQ(end[0], 23);
    EXPECT_TRUE(TheMap.Block(end[0], end[1]).unit == nullptr);
    EXPECT_LE(TheMap.Block(end[0], end[1]).waterLevel, 7);
    EXPECT_EQ(f->FindUngarrUnitPos(20, 20, 2, 18, end), 1);
    EXPECT_EQ(end[0], 23);
}

TEST_F(PathFinderTest, ComputerPlayerSearches)
{
    ClearMap(64, 64);
    for (int x = 0; x < 64; x++)
        for (int y = 0; y < 64; y++)
        {
            // Region 0 west of column 50 and region 1 east of it, with a blocked wall on column 50
            // itself.
            TheMap.Block(x, y).regionId = x < 50 ? 0 : 1;
            if (x == 50) SetBlocked(x, y);
        }
    auto f = std::make_unique<CPathFinder>();
    f->SetUnit(0, nullptr);
    int end[2];
    TTestBuilding house(0, 0, 0, 5, 2, 2);
    house.placeable = true;
    // From (20, 20) the first neighbour tried, (20, 19), already places the house.
    EXPECT_TRUE(f->SmartAI_FindBuildingPlace(20, 20, &house, 0, 0, 1, end));
    EXPECT_EQ(end[0], 20); // first neighbour in step order: direction 0
    EXPECT_EQ(end[1], 19);
    house.placeable = false;
    // A building that refuses every origin gets no place.
    EXPECT_FALSE(f->SmartAI_FindBuildingPlace(20, 20, &house, 0, 0, 1, end));
    house.placeable = true;
    {
        SCOPED_TRACE("docks try origins reaching back over the footprint");
        TTestBuilding docks(0, 0, 0, 13, 3, 3);
        docks.placeX = 18;
        docks.placeY = 17;
        EXPECT_TRUE(f->SmartAI_FindBuildingPlace(20, 20, &docks, 0, 0, 1, end));
        // From the neighbour (20, 19) the origins reaching back over the 3 x 3 footprint include
        // (18, 17), the only one this docks accepts.
        EXPECT_EQ(end[0], 18); // origin (20, 19) - 2 x (1, 1): the first neighbour already places it
        EXPECT_EQ(end[1], 17);
    }
    {
        SCOPED_TRACE("no place in a recently attacked area; limits in blocks");
        plat::SetTestClock(500000);
        // The alert is 1000 ticks old on the test clock; the comment's area is blocks 16..31 on
        // both axes.
        Players[0].attackAlerts[1 * 16 + 1].tick = 499000; // blocks 16..31 x 16..31
        Players[0].MarkViewWritten();
        EXPECT_TRUE(f->SmartAI_FindBuildingPlace(20, 20, &house, 0, 0, 1, end));
        // The place chosen lies outside that attacked area.
        EXPECT_TRUE(end[0] < 16 || end[0] > 31 || end[1] < 16 || end[1] > 31) << end[0] << "," << end[1];
        // A threat limit of 3 blocks: a step counts as threatened only from a block beyond it, and
        // a place needs a cost of at least 3 blocks: the first such block is 3 steps up.
        EXPECT_TRUE(f->SmartAI_FindBuildingPlace(20, 20, &house, 3, 0, 1, end));
        // With a threat limit of 3 the place is (20, 17), three steps up from the start, and it
        // stays there once the alert is cleared.
        EXPECT_EQ(end[0], 20);
        EXPECT_EQ(end[1], 17);
        Players[0].attackAlerts[1 * 16 + 1].tick = 0;
        EXPECT_TRUE(f->SmartAI_FindBuildingPlace(20, 20, &house, 3, 0, 1, end));
        EXPECT_EQ(end[0], 20);
        EXPECT_EQ(end[1], 17);
        // A cost limit of 2 blocks is spent before a place 3 blocks away is reached.
        EXPECT_FALSE(f->SmartAI_FindBuildingPlace(20, 20, &house, 3, 2, 1, end));
        plat::ClearTestClock();
    }

    uint8_t buffer[1024];
    // Weights 1/1 give the plain route; land weight -1 refuses every land square.
    int n = f->SmartAI_FindPath(10, 10, 30, 10, -1, 1, 1, 1, 0, 0, buffer, end);
    // From (10, 10) to (30, 10) the plain route is 20 straight steps.
    EXPECT_EQ(n, 20);
    EXPECT_EQ(end[0], 30);
    // Start and goal are land, so refusing land leaves no route at all: zero steps.
    n = f->SmartAI_FindPath(10, 10, 30, 10, -1, 1, -1, 1, 0, 0, buffer, end);
    EXPECT_EQ(n, 0);
    // An enemy wall on the straight line is crossed only when its weight allows.
    for (int y = 0; y < 64; y++) SetBlocked(20, y);
    std::vector<std::unique_ptr<TTestBuilding>> walls;
    for (int y = 0; y < 64; y++)
    {
        walls.push_back(std::make_unique<TTestBuilding>(20, y, 1, 9));
        walls.back()->Place();
    }
    // With the last weight at 1 the route crosses the wall to (30, 10); at -1 it does not arrive.
    n = f->SmartAI_FindPath(10, 10, 30, 10, -1, 1, 1, 1, 0, 1, buffer, end);
    EXPECT_EQ(end[0], 30);
    n = f->SmartAI_FindPath(10, 10, 30, 10, -1, 1, 1, 1, 0, -1, buffer, end);
    EXPECT_NE(end[0], 30);
}

// ---------------------------------------------------------------------------------------------
// Flood fill against an independent 4-connected labelling (level 7 counts as water)

TEST_F(PathFinderTest, FloodFillMatchesIndependentLabelling)
{
    std::mt19937 rng(21);
    auto f = std::make_unique<CPathFinder>();
    // Relabelling to the same id queues nothing (it would never end).
    ClearMap(8, 8);
    f->ResetRing();
    f->FloodRegionLand(0, 0, NoRegion, NoRegion);
    f->FloodRegionWater(0, 0, NoRegion, NoRegion);
    f->FloodRegionLand(-1, 0, NoRegion, 3);
    EXPECT_EQ(f->openCount, 0);
    for (int round = 0; round < 6; round++)
    {
        // Maps of 40..239 blocks per side with water levels 0..14 drawn per block.
        const int w = 40 + static_cast<int>(rng() % 200), h = 40 + static_cast<int>(rng() % 200);
        ClearMap(w, h);
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++) TheMap.Block(x, y).waterLevel = static_cast<int16_t>(rng() % 15);
        // The map's labelling loop, driven through the ring.
        int next = 0;
        // Each still unlabelled block starts a new region; its id is the running counter next.
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++)
            {
                if (TheMap.Block(x, y).regionId != NoRegion) continue;
                const int id = next++;
                // Level 7 and above is water here, matching the union-find rule below.
                const bool water = TheMap.Block(x, y).waterLevel >= 7;
                f->ResetRing();
                auto step = [&](int bx, int by) {
                    if (water)
                        f->FloodRegionWater(bx, by, NoRegion, id);
                    else
                        f->FloodRegionLand(bx, by, NoRegion, id);
                };
                step(x, y);
                int bx, by;
                // The ring drives a 4-connected flood: each popped block offers its four
                // neighbours, and the flood calls decide which of them to label and queue.
                while (f->PopRing(bx, by))
                {
                    step(bx - 1, by);
                    step(bx + 1, by);
                    step(bx, by - 1);
                    step(bx, by + 1);
                }
            }
        // Union-find on the same partition rule.
        std::vector<int> parent(w * h);
        for (int i = 0; i < w * h; i++) parent[i] = i;
        // Path halving: each step points a node at its grandparent, keeping the trees shallow.
        auto root = [&](int i) {
            while (parent[i] != i) i = parent[i] = parent[parent[i]];
            return i;
        };
        auto water = [&](int x, int y) { return TheMap.Block(x, y).waterLevel >= 7; };
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++)
            {
                // Joins right and lower neighbours of the same kind, which covers every
                // 4-connected pair once.
                if (x + 1 < w && water(x, y) == water(x + 1, y)) parent[root(x * h + y)] = root((x + 1) * h + y);
                if (y + 1 < h && water(x, y) == water(x, y + 1)) parent[root(x * h + y)] = root(x * h + y + 1);
            }
        std::map<int, int> rootToId, idToRoot;
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++)
            {
                const int id = TheMap.Block(x, y).regionId;
                ASSERT_NE(id, NoRegion);
                const int r = root(x * h + y);
                // Both maps must stay one to one: a root with two ids, or an id over two roots,
                // fails.
                auto a = rootToId.emplace(r, id);
                auto b = idToRoot.emplace(id, r);
                ASSERT_EQ(a.first->second, id);
                ASSERT_EQ(b.first->second, r);
            }
        // The number of roots equals the number of ids handed out, so no region was split or
        // merged.
        EXPECT_EQ(static_cast<int>(rootToId.size()), next);
    }
}
} // namespace

namespace
{
// ---------------------------------------------------------------------------------------------
// Fingerprints of the results on one mixed map: any change to the search order shows here.

class CRouteDigest
{
  public:
    // FNV-1a over the eight little-endian bytes of each value: xor one byte, then multiply by the
    // 64-bit FNV prime.
    void Add(int64_t value)
    {
        for (int i = 0; i < 8; i++)
        {
            hash ^= static_cast<uint8_t>(value >> (8 * i));
            hash *= 1099511628211ull;
        }
    }
    // Hashes the count, the end, then the first count steps in buffer order; any change of route,
    // order or end changes the hash.
    void AddRoute(int count, const int* end, const uint8_t* steps)
    {
        Add(count);
        Add(end[0]);
        Add(end[1]);
        for (int i = 0; i < count; i++)
            Add(steps[i]);
    }
    // The standard 64-bit FNV offset basis.
    uint64_t hash = 1469598103934665603ull;
};

// 200 x 180: a fifth blocked, water lakes with shores, resources (kind 2) and rocks, and units that
// stand or move.
void MixedMap(std::mt19937& rng, std::vector<std::unique_ptr<TTestBuilding>>& buildings,
              std::vector<std::unique_ptr<TTestUnit>>& units)
{
    // The draw order below fixes the map for a seed, so the fingerprints depend on it.
    WaterMap(rng, 200, 180);
    for (int x = 0; x < 200; x++)
        for (int y = 0; y < 180; y++)
            if (rng() % 6 == 0) SetBlocked(x, y);
    for (int i = 0; i < 120; i++)
    {
        const int x = static_cast<int>(rng() % 198), y = static_cast<int>(rng() % 178);
        // Owners 0..2, sizes 1 and 2, and kinds 0..2 in turn; kind 2 is passable for diagonals in
        // the reference rules. Origins up to 197 x 177 keep 2 x 2 footprints inside 200 x 180.
        buildings.push_back(std::make_unique<TTestBuilding>(x, y, i % 3, 10, 1 + i % 2, 1 + i % 2, i % 3));
        buildings.back()->Place();
    }
    for (int i = 0; i < 150; i++)
    {
        const int x = static_cast<int>(rng() % 199), y = static_cast<int>(rng() % 179);
        // Every seventh unit is 2 x 2; half the units move, at speeds 0.5, 0.75, 1.0 or 1.25.
        units.push_back(std::make_unique<TTestUnit>(x, y, i % 3, 1 + (i % 7 == 0)));
        units.back()->moving = i % 2;
        units.back()->speed = 0.5f + static_cast<float>(i % 4) * 0.25f;
        units.back()->Place();
    }
}

// 16 x 16 rooms on a 256 x 256 map, walls with doors of two blocks in most of them.
void Rooms(std::mt19937& rng)
{
    ClearMap(256, 256);
    // Walls on every sixteenth row and column, including 0, so each room is 15 x 15 inside.
    for (int i = 0; i < 256; i += 16)
        for (int j = 0; j < 256; j++)
        {
            SetBlocked(i, j);
            SetBlocked(j, i);
        }
    for (int rx = 0; rx < 16; rx++)
        for (int ry = 0; ry < 16; ry++)
        {
            // The door offset is 2..13 in the room's left and top walls; rooms in the first row or
            // column get none on that side.
            const int door = static_cast<int>(rng() % 12) + 2;
            // The rng draw stops at the first fifth-chance refusal, and no draw happens for the
            // first row or column; one block, two or none may open, and this order fixes the
            // fingerprint.
            for (int i = 0; i < 2 && rx > 0 && rng() % 5 != 0; i++) SetBlocked(rx * 16, ry * 16 + door + i, false);
            for (int i = 0; i < 2 && ry > 0 && rng() % 5 != 0; i++) SetBlocked(rx * 16 + door + i, ry * 16, false);
        }
}

// Long single-block routes on full-size maps, where the open list holds thousands of equal keys:
// the order in which ties leave it shows in every route.
TEST_F(PathFinderTest, LargeMapsKeepTheirFingerprints)
{
    struct TMapCase
    {
        const char* name;
        uint64_t expected;
        void (*build)(std::mt19937&);
    };
    // The expected values are 64-bit FNV hashes of the routes below; they change with any change
    // to search or tie order.
    const TMapCase maps[] = {
        {"open", 18082379133942577806ull, [](std::mt19937&) { ClearMap(256, 256); }},
        {"random 20%", 7951994407052292575ull, [](std::mt19937& r) { RandomObstacles(r, 256, 256, 0.20); }},
        {"maze", 13335138049408068941ull, [](std::mt19937& r) { Maze(r, 255, 255); }},
        {"rooms", 1444804486096665132ull, [](std::mt19937& r) { Rooms(r); }},
    };
    auto f = std::make_unique<CPathFinder>();
    for (const TMapCase& m : maps)
    {
        // The seed is reset per map, so each map and its queries do not depend on the maps before
        // it.
        std::mt19937 rng(31);
        m.build(rng);
        CRouteDigest digest;
        int end[2];
        for (int q = 0; q < 12; q++)
        {
            auto [sx, sy] = RandomFreeBlock(rng, 1, 1);
            auto [gx, gy] = RandomFreeBlock(rng, 1, 1);
            // Plain routes, an inner radius, an arrival radius, and a goal in a wall.
            const int inner = q % 4 == 1 ? 4 : 0, arrive = q % 4 == 2 ? 5 : 0;
            if (q % 4 == 3) SetBlocked(gx, gy);
            f->SetUnit(0, nullptr);
            const int n = f->FindPath(sx, sy, gx, gy, 1, 1, inner, arrive, nullptr, nullptr, 0, 0,
                                      TPathDirections(g_buffer.data(), 65536), end);
            // The blocked goal is restored right away, so later queries see the map as built.
            if (q % 4 == 3) SetBlocked(gx, gy, false);
            digest.AddRoute(n, end, g_buffer.data());
        }
        EXPECT_EQ(digest.hash, m.expected) << m.name;
    }
}

TEST_F(PathFinderTest, ResultsKeepTheirFingerprints)
{
    std::mt19937 rng(2024);
    std::vector<std::unique_ptr<TTestBuilding>> buildings;
    std::vector<std::unique_ptr<TTestUnit>> units;
    MixedMap(rng, buildings, units);
    auto f = std::make_unique<CPathFinder>();
    int end[2];
    auto point = [&](int margin)
    {
        // Origins in 0..199 - margin and 0..179 - margin, so a footprint of margin blocks fits
        // inside 200 x 180.
        return std::make_pair(static_cast<int>(rng() % (200 - margin)),
                              static_cast<int>(rng() % (180 - margin)));
    };
    struct TSearchCase
    {
        const char* name;
        uint64_t expected;
        std::function<void(CRouteDigest&)> run;
    };
    // The cases share rng and the finder and run in order, so each later case depends on the ones
    // before it.
    const TSearchCase cases[] = {
        {"general search, sizes, layers and radii", 1116105830882454050ull,
         [&](CRouteDigest& digest)
         {
             for (int q = 0; q < 60; q++)
             {
                 // Sizes cycle 1..3; every fifth query is on the water layer and some others on
                 // layer 0.
                 const int size = 1 + q % 3, layer = q % 5 == 4 ? 2 : (q % 7 == 6 ? 0 : 1);
                 auto [sx, sy] = point(size);
                 auto [gx, gy] = point(size);
                 const int inner = q % 9 == 3 ? 2 : 0, arrive = q % 9 == 5 ? 3 : 0;
                 // Indices stay within the 150 units and 120 buildings since q is below 60.
                 CUnit* self = q % 4 == 1 ? units[q].get() : nullptr;
                 f->SetUnit(q % 3, self);
                 CUnit* toUnit = q % 11 == 7 ? units[q + 1].get() : nullptr;
                 CBuilding* toBuilding = q % 13 == 8 ? buildings[q].get() : nullptr;
                 const int n = f->FindPath(sx, sy, gx, gy, size, layer, inner, arrive, toUnit, toBuilding,
                                           q % 3 - 1, 0, TPathDirections(g_buffer.data(), 65536), end);
                 digest.AddRoute(n, end, g_buffer.data());
             }
         }},
        {"short direction buffer", 5416513082875032148ull,
         [&](CRouteDigest& digest)
         {
             // A 12-byte buffer, so most routes come back cut to their first 12 steps.
             uint8_t small[12];
             for (int q = 0; q < 20; q++)
             {
                 auto [sx, sy] = point(1);
                 auto [gx, gy] = point(1);
                 f->SetUnit(0, nullptr);
                 const int n = f->FindPath(sx, sy, gx, gy, 1, 1, 0, 0, nullptr, nullptr, 0, 0, small, end);
                 digest.AddRoute(n, end, small);
             }
         }},
        {"computer player search", 3041651516254715369ull,
         [&](CRouteDigest& digest)
         {
             for (int q = 0; q < 20; q++)
             {
                 auto [sx, sy] = point(2);
                 auto [gx, gy] = point(2);
                 f->SetUnit(q % 3, nullptr);
                 const int n =
                     f->SmartAI_FindPath(sx, sy, gx, gy, q % 4 - 1, 1 + q % 2, 1 + q % 3, q % 5 - 1, q % 2,
                                         q % 3 - 1, TPathDirections(g_buffer.data(), 65536), end);
                 digest.AddRoute(n, end, g_buffer.data());
             }
         }},
        {"nearest searches", 5776881665611892971ull,
         [&](CRouteDigest& digest)
         {
             for (int q = 0; q < 30; q++)
             {
                 auto [sx, sy] = point(3);
                 f->SetUnit(q % 3, nullptr);
                 // Limit 40 on even queries and no limit on odd ones.
                 int n = f->FindResource(sx, sy, q % 3, false, q % 2 ? 0 : 40,
                                         TPathDirections(g_buffer.data(), 65536), end);
                 digest.AddRoute(n, end, g_buffer.data());
                 n = f->FindUngarrUnitPos(sx, sy, 1 + q % 3, 30, end);
                 digest.Add(n);
                 digest.Add(end[0]);
                 digest.Add(end[1]);
                 // b takes the start's coordinates crossed over, each reduced to keep it on the
                 // map.
                 int ax = sx, ay = sy, bx = sy % 200, by = sx % 180;
                 f->FindNearestFreeCells(ax, ay, bx, by, 1 + q % 2, 1 + q % 2);
                 // Packs both squares into one value; each coordinate is below 200, so the parts
                 // overlap in the decimal places but stay deterministic.
                 digest.Add(ax * 1000000 + ay * 10000 + bx * 100 + by);
             }
         }},
    };
    for (const TSearchCase& c : cases)
    {
        CRouteDigest digest;
        c.run(digest);
        EXPECT_EQ(digest.hash, c.expected) << c.name;
    }
}
} // namespace
