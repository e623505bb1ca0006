#include "world/C_PathFinder.h"
#include "world/C_PathFinder_Breadth.h"

#include "units/C_Unit.h"
#include "world/C_GameMap.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <utility>
#include <vector>

using namespace pathsteps;

// ---------------------------------------------------------------------------------------------
// Unloading a transport ship: the coast to sail to and the places to land units on

namespace
{
// What one coast search knows of each block: its own tests, worked out for runs of a column at
// once, and the tests of the ship's square at it as anchor, worked out once.
constexpr uint32_t BlockWater = 1;    // the cell test's part for the block
constexpr uint32_t BlockOccupied = 2; // the occupied test
constexpr uint32_t BlockLand = 4;     // free ground or shallows
constexpr uint32_t SquareKnown = 8;
constexpr uint32_t SquarePasses = 16;   // every block BlockWater
constexpr uint32_t SquareOccupied = 32; // a block BlockOccupied
constexpr uint32_t SquareAnyLand = 64;  // a block BlockLand
constexpr uint32_t SquareQueued = 128;  // queued by the breadth-first search
constexpr uint32_t SquareDead = 256;    // no route of dead steps or fewer from it ends the search
constexpr uint32_t SquareHop = 512;     // hop holds the fewest steps the best-first search found to it
constexpr int ChunkBlocks = 32;
// The breadth-first search takes this many blocks before the deeper search takes over.
constexpr int CoastBreadthFirst = 256;
// The deeper search works out its estimates this many blocks past the nearest land around the start.
constexpr int CoastMargin = 4;

// Per block: the search's stamp in the high half, the bits in the low one; per run of a column,
// the stamp of the search that worked out its blocks' own tests.
struct TCoastMarks
{
    std::vector<uint32_t> cell = std::vector<uint32_t>(MapBlockCount, 0);
    std::vector<uint16_t> chunk = std::vector<uint16_t>(MapBlockCount / ChunkBlocks, 0);
    std::vector<uint16_t> dead = std::vector<uint16_t>(MapBlockCount, 0);
    std::vector<uint16_t> hop = std::vector<uint16_t>(MapBlockCount, 0);
    std::vector<uint32_t> buckets[3];
    std::vector<uint16_t> field;
    std::vector<uint8_t> ground, column;
    std::vector<std::pair<int32_t, uint32_t>> stack;
    uint16_t current = 0;
};

TCoastMarks& CoastMarks()
{
    static thread_local TCoastMarks marks;
    return marks;
}

// Ground a unit may be landed on.
inline bool FreeLand(const TMapBlock& block) { return block.waterLevel <= 7 && !block.blocked && !block.unit; }
} // namespace

// The ship's square walks over water; the search ends at the first block, in the order the designed
// search first queues them, beside which a square of the ship's size holds free ground.
//
// Without a cost limit the designed search (each block queued again when reached cheaper) ends where
// a search queueing each block once ends: a block queued again finds nothing new, since everything
// beside it was looked at when it was first taken. That order is by steps from the start, and among
// blocks as many steps away by the step order of the route to them: the first route of the fewest
// steps in step order to a block where the search ends ends at the same block. Far from the coast a
// best-first search (estimates from the free ground in a window around the start) counts those steps
// and a depth-first search then finds that route; a search that reaches everything it can without
// an end fails as the designed one does. The route to the end is then a cheapest one.
int CPathFinder::FindUngarrisonCoast(int fromX, int fromY, int shipSize, int limit, TPathDirections directions,
                                     int* end)
{
    size = shipSize < 1 ? 1 : shipSize;
    layer = 2;
    costLimit = limit;
    const int64_t refuse = LimitCost(limit);
    // The whole square must lie on the map.
    const int maxX = TheMap.width - size, maxY = TheMap.height - size;
    TCoastMarks& marks = CoastMarks();
    if (++marks.current == 0)
    {
        std::fill(marks.cell.begin(), marks.cell.end(), 0);
        std::fill(marks.chunk.begin(), marks.chunk.end(), 0);
        marks.current = 1;
    }
    const uint32_t stampBits = static_cast<uint32_t>(marks.current) << 16;
    // The block bits of a run of a column.
    auto fillChunk = [&](int chunk) {
        marks.chunk[chunk] = marks.current;
        const int first = chunk * ChunkBlocks;
        const int x = first / MapMaxSize, y0 = first % MapMaxSize;
        const int count = x < TheMap.width ? std::min(ChunkBlocks, TheMap.height - y0) : 0;
        const TMapBlock* block = &TheMap.Blocks[first];
        for (int j = 0; j < count; j++, block++)
        {
            bool water;
            if (unit && block->unit == unit)
                water = true;
            else
                water = block->waterLevel >= 7 && !block->blocked &&
                        (!block->unit || StandingUnitPasses(block->unit, false));
            marks.cell[first + j] = stampBits | (water ? BlockWater : 0) |
                                    (CGameMap::IsOccupied(*block) ? BlockOccupied : 0) | (FreeLand(*block) ? BlockLand : 0);
        }
    };
    // The square bits at an anchor on the map.
    auto square = [&](int x, int y) -> uint32_t& {
        const int anchor = BlockIndex(x, y);
        uint32_t& bits = marks.cell[anchor];
        if ((bits & 0xFFFF0000u) == stampBits && (bits & SquareKnown)) return bits;
        uint32_t all = BlockWater, any = 0;
        for (int i = 0; i < size; i++)
        {
            const int column = anchor + i * MapMaxSize;
            for (int j = 0; j < size; j++)
            {
                const int index = column + j;
                if (marks.chunk[index / ChunkBlocks] != marks.current) fillChunk(index / ChunkBlocks);
                const uint32_t own = marks.cell[index];
                all &= own;
                any |= own;
            }
        }
        bits = (bits & ~(SquareKnown | SquarePasses | SquareOccupied | SquareAnyLand)) | SquareKnown |
               ((all & BlockWater) ? SquarePasses : 0) | ((any & BlockOccupied) ? SquareOccupied : 0) |
               ((any & BlockLand) ? SquareAnyLand : 0);
        return bits;
    };
    auto occupied = [&](int x, int y) { return (square(x, y) & SquareOccupied) != 0; };
    auto diagonalBlocked = [&](int fx, int fy, int x, int y, int direction) {
        return (direction & 1) && (occupied(x, y) || occupied(x, fy) || occupied(fx, y));
    };
    bool found = false;
    if (limit)
        found = BreadthFirst(fromX, fromY, [&](int fx, int fy, int x, int y, int cost, int, int direction) {
            if (refuse && cost >= refuse) return false;
            if (x < 0 || y < 0 || x > maxX || y > maxY) return false;
            const int index = BlockIndex(x, y);
            if (cost >= Cost(index)) return false;
            if (diagonalBlocked(fx, fy, x, y, direction)) return false;
            Underrun("#DEBUG: CPathFinder::AddNeighbourUngarrisonCoast -> minvalue underrun", cost);
            if (square(x, y) & SquareAnyLand) return true;
            if ((square(x, y) & SquarePasses))
            {
                SetCost(index, cost, direction);
                PushRing(x, y);
            }
            return false;
        });
    else
    {
        searches++;
        foundObject = nullptr;
        targetUnit = nullptr;
        targetBuilding = nullptr;
        if (StartSearch(fromX, fromY))
        {
            const int start = BlockIndex(fromX, fromY);
            // A neighbour the search may step to: on the map, and past the diagonal test.
            auto stepTo = [&](int x, int y, int direction, int& nx, int& ny) {
                nx = x + PathDirectionX[direction];
                ny = y + PathDirectionY[direction];
                return nx >= 0 && ny >= 0 && nx <= maxX && ny <= maxY && !diagonalBlocked(x, y, nx, ny, direction);
            };
            // The search ends at (x, y): a neighbour's square holds free ground (the start's excepted:
            // it is queued first).
            auto ends = [&](int x, int y) {
                for (int k = 0; k < 8; k++)
                {
                    int nx, ny;
                    if (stepTo(x, y, ExpandOrder[k], nx, ny) && BlockIndex(nx, ny) != start &&
                        (square(nx, ny) & SquareAnyLand))
                        return true;
                }
                return false;
            };
            // The search walks on to (x, y).
            auto walks = [&](int x, int y) {
                return (square(x, y) & (SquareAnyLand | SquarePasses)) == SquarePasses;
            };
            // The breadth-first search, each block queued once: 1 when it ends, 0 when it fails, -1
            // when it took blocks blocks first.
            auto breadth = [&](int blocks, bool again) {
                ResetRing();
                PushRing(fromX, fromY);
                if (again)
                    for (uint32_t& bits : marks.cell) bits &= ~SquareQueued;
                square(fromX, fromY) |= SquareQueued;
                int x, y, taken = 0, result = 0;
                while (result == 0 && PopRing(x, y))
                {
                    if (++taken > blocks)
                    {
                        result = -1;
                        break;
                    }
                    for (int k = 0; k < 8; k++)
                    {
                        const int direction = ExpandOrder[k];
                        const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
                        if (nx < 0 || ny < 0 || nx > maxX || ny > maxY) continue;
                        // Queued already (or the start): it holds no free ground.
                        if (square(nx, ny) & SquareQueued) continue;
                        if (diagonalBlocked(x, y, nx, ny, direction)) continue;
                        if (square(nx, ny) & SquareAnyLand)
                        {
                            result = 1;
                            endX = x;
                            endY = y;
                            break;
                        }
                        if (square(nx, ny) & SquarePasses)
                        {
                            square(nx, ny) |= SquareQueued;
                            PushRing(nx, ny);
                        }
                    }
                }
                ResetRing();
                return result;
            };
            // Far from the coast: the first route of the fewest steps in step order to a block where
            // the search ends. 1 when found, 0 when nothing ends the search, -1 when it gave up.
            auto deepening = [&]() {
                // The window: around the start, past the nearest land or shallows by a margin.
                const int most = std::max(std::max(fromX, TheMap.width - 1 - fromX), std::max(fromY, TheMap.height - 1 - fromY));
                int landRing = -1;
                for (int r = 0; r <= most && landRing < 0; r++)
                {
                    const int ax0 = std::max(fromX - r, 0), ax1 = std::min(fromX + r, TheMap.width - 1);
                    const int ay0 = std::max(fromY - r, 0), ay1 = std::min(fromY + r, TheMap.height - 1);
                    for (int ax = ax0; ax <= ax1 && landRing < 0; ax++)
                    {
                        const bool whole = ax == fromX - r || ax == fromX + r;
                        for (int ay = ay0; ay <= ay1; ay += whole || ay == ay1 ? 1 : std::max(ay1 - ay, 1))
                        {
                            if (!whole && ay != fromY - r && ay != fromY + r) continue;
                            if (TheMap.Blocks[BlockIndex(ax, ay)].waterLevel <= 7)
                            {
                                landRing = r;
                                break;
                            }
                        }
                    }
                }
                if (landRing < 0) return 0;
                const int reach = landRing + CoastMargin;
                const int x0 = std::max(fromX - reach, 0), x1 = std::min(fromX + reach, maxX);
                const int y0 = std::max(fromY - reach, 0), y1 = std::min(fromY + reach, maxY);
                const int w = x1 - x0 + 1, h = y1 - y0 + 1;
                // Free ground in the window's squares and beside them.
                const int gx0 = std::max(x0 - 1, 0), gx1 = std::min(x1 + size, TheMap.width - 1);
                const int gy0 = std::max(y0 - 1, 0), gy1 = std::min(y1 + size, TheMap.height - 1);
                const int gh = gy1 - gy0 + 1;
                std::vector<uint8_t>& ground = marks.ground;
                ground.assign(static_cast<size_t>(gx1 - gx0 + 1) * static_cast<size_t>(gh), 0);
                for (int gx = gx0; gx <= gx1; gx++)
                {
                    const TMapBlock* block = &TheMap.Blocks[BlockIndex(gx, gy0)];
                    uint8_t* out = &ground[static_cast<size_t>((gx - gx0) * gh)];
                    for (int j = 0; j < gh; j++, block++) out[j] = FreeLand(*block) ? 1 : 0;
                }
                // Blocks where the search may end: free ground in the square of a neighbour, from one
                // block before the block to size blocks after it on each axis (the diagonal test left
                // out). First along each column, then across them.
                std::vector<uint8_t>& column = marks.column;
                column.assign(static_cast<size_t>(gx1 - gx0 + 1) * static_cast<size_t>(h), 0);
                for (int gx = gx0; gx <= gx1; gx++)
                    for (int ey = y0; ey <= y1; ey++)
                    {
                        uint8_t any = 0;
                        for (int gy = std::max(ey - 1, gy0); gy <= std::min(ey + size, gy1); gy++)
                            any |= ground[static_cast<size_t>((gx - gx0) * gh + (gy - gy0))];
                        column[static_cast<size_t>((gx - gx0) * h + (ey - y0))] = any;
                    }
                std::vector<uint16_t>& field = marks.field;
                field.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFF);
                for (int ex = x0; ex <= x1; ex++)
                    for (int ey = y0; ey <= y1; ey++)
                    {
                        uint8_t any = 0;
                        for (int gx = std::max(ex - 1, gx0); gx <= std::min(ex + size, gx1); gx++)
                            any |= column[static_cast<size_t>((gx - gx0) * h + (ey - y0))];
                        if (any) field[static_cast<size_t>((ex - x0) * h + (ey - y0))] = 0;
                    }
                // The steps to the nearest of them, in two passes: each column from the one before
                // it, then along the column.
                auto pass = [&](int i, int before, int way) {
                    uint16_t* row = &field[static_cast<size_t>(i * h)];
                    if (before >= 0 && before < w)
                    {
                        const uint16_t* prev = &field[static_cast<size_t>(before * h)];
                        for (int j = 0; j < h; j++)
                        {
                            int d = std::min<int>(row[j], prev[j] + 1);
                            if (j > 0) d = std::min<int>(d, prev[j - 1] + 1);
                            if (j + 1 < h) d = std::min<int>(d, prev[j + 1] + 1);
                            row[j] = static_cast<uint16_t>(d);
                        }
                    }
                    if (way > 0)
                        for (int j = 1; j < h; j++) row[j] = static_cast<uint16_t>(std::min<int>(row[j], row[j - 1] + 1));
                    else
                        for (int j = h - 2; j >= 0; j--) row[j] = static_cast<uint16_t>(std::min<int>(row[j], row[j + 1] + 1));
                };
                for (int i = 0; i < w; i++) pass(i, i - 1, 1);
                for (int i = w - 1; i >= 0; i--) pass(i, i + 1, -1);
                // Land lies landRing blocks from the start at least, and a block where the search ends
                // lies size blocks from free ground at most.
                auto farFrom = [&](int x, int y) {
                    return landRing - size - std::max(std::abs(x - fromX), std::abs(y - fromY));
                };
                for (int x = x0; x <= x1; x++)
                    for (int y = y0; y <= y1; y++)
                    {
                        int out = INT_MAX;
                        if (x0 > 0) out = std::min(out, x - x0 + 1);
                        if (x1 < maxX) out = std::min(out, x1 - x + 1);
                        if (y0 > 0) out = std::min(out, y - y0 + 1);
                        if (y1 < maxY) out = std::min(out, y1 - y + 1);
                        uint16_t& d = field[static_cast<size_t>((x - x0) * h + (y - y0))];
                        d = static_cast<uint16_t>(std::min<int>(d, std::max(out, farFrom(x, y))));
                    }
                auto estimate = [&](int x, int y) {
                    if (x < x0 || x > x1 || y < y0 || y > y1) return std::max(farFrom(x, y), 0);
                    return static_cast<int>(field[static_cast<size_t>((x - x0) * h + (y - y0))]);
                };
                // The fewest steps to a block where the search ends: best-first on steps plus the
                // estimate (which grows by one step at most from block to block), deepest first among
                // equal sums. Sums grow by 0, 1 or 2 a step, so three stacks hold the open blocks.
                // Every block reached without one: nothing ends the search.
                int bound = -1;
                {
                    std::vector<uint32_t>* buckets = marks.buckets;
                    for (int i = 0; i < 3; i++) buckets[i].clear();
                    marks.hop[start] = 0;
                    square(fromX, fromY) |= SquareHop;
                    int current = estimate(fromX, fromY);
                    buckets[current % 3].push_back(static_cast<uint32_t>(start));
                    size_t pending = 1;
                    while (pending > 0 && bound < 0)
                    {
                        std::vector<uint32_t>& bucket = buckets[current % 3];
                        if (bucket.empty())
                        {
                            current++;
                            continue;
                        }
                        const uint32_t entry = bucket.back();
                        bucket.pop_back();
                        pending--;
                        const int from = static_cast<int>(entry & 0xFFFFu), g = static_cast<int>(entry >> 16);
                        if (marks.hop[from] != g) continue;
                        const int x = from / MapMaxSize, y = from % MapMaxSize;
                        // The search ends here when a neighbour's square holds free ground.
                        for (int direction = 0; direction < 8 && bound < 0; direction++)
                        {
                            const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
                            if (nx < 0 || ny < 0 || nx > maxX || ny > maxY) continue;
                            const int next = BlockIndex(nx, ny);
                            if (next == start) continue;
                            uint32_t& bits = square(nx, ny);
                            // Reached in as few steps already: it holds no free ground.
                            if ((bits & SquareHop) && marks.hop[next] <= g + 1) continue;
                            if (diagonalBlocked(x, y, nx, ny, direction)) continue;
                            if (bits & SquareAnyLand)
                            {
                                bound = g;
                                break;
                            }
                            if (!(bits & SquarePasses) || g + 1 >= 0xFFFF) continue;
                            bits |= SquareHop;
                            marks.hop[next] = static_cast<uint16_t>(g + 1);
                            const int f = g + 1 + estimate(nx, ny);
                            buckets[f % 3].push_back(static_cast<uint32_t>(g + 1) << 16 | static_cast<uint32_t>(next));
                            pending++;
                        }
                    }
                }
                if (bound < 0) return 0;
                // The first route of bound steps in step order to a block where the search ends: depth
                // first, leaving out blocks whose estimate passes the bound, blocks the best-first search
                // reached in fewer steps and blocks that failed with as many steps left.
                const long workLimit = 4L * w * h + 4096;
                long work = 0;
                auto openFrom = [&](int index, int depth, bool& matched) {
                    work++;
                    const int bx = index / MapMaxSize, by = index % MapMaxSize;
                    if (depth == bound)
                    {
                        matched = ends(bx, by);
                        return 0u;
                    }
                    uint32_t ranks = 0;
                    const int left = bound - depth - 1;
                    for (int k = 0; k < 8; k++)
                    {
                        int nx, ny;
                        if (!stepTo(bx, by, ExpandOrder[k], nx, ny)) continue;
                        const int next = BlockIndex(nx, ny);
                        if (next == start || estimate(nx, ny) > left || !walks(nx, ny)) continue;
                        const uint32_t bits = square(nx, ny);
                        if ((bits & SquareHop) && marks.hop[next] < depth + 1) continue;
                        if ((bits & SquareDead) && marks.dead[next] >= left) continue;
                        ranks |= 1u << k;
                    }
                    return ranks;
                };
                auto& stack = marks.stack;
                stack.clear();
                bool matched = false;
                stack.emplace_back(start, openFrom(start, 0, matched));
                while (!matched && !stack.empty())
                {
                    if (work > workLimit) return -1;
                    auto& top = stack.back();
                    if (!top.second)
                    {
                        // No route of as many steps as it had left ends the search.
                        const int index = top.first;
                        square(index / MapMaxSize, index % MapMaxSize) |= SquareDead;
                        marks.dead[index] = static_cast<uint16_t>(bound - static_cast<int>(stack.size()) + 1);
                        stack.pop_back();
                        continue;
                    }
                    const int k = __builtin_ctz(top.second);
                    top.second &= top.second - 1;
                    const int direction = ExpandOrder[k];
                    const int next = top.first + PathDirectionX[direction] * MapMaxSize + PathDirectionY[direction];
                    const int depth = static_cast<int>(stack.size());
                    const uint32_t ranks = openFrom(next, depth, matched);
                    stack.emplace_back(next, ranks);
                }
                if (!matched) return -1;
                endX = stack.back().first / MapMaxSize;
                endY = stack.back().first % MapMaxSize;
                return 1;
            };
            int result = breadth(CoastBreadthFirst, false);
            if (result < 0) result = deepening();
            if (result < 0) result = breadth(INT_MAX, true);
            found = result > 0;
        }
        if (found)
        {
            // A cheapest route to the end over the blocks the ship's square passes.
            NextStamp();
            SetCost(BlockIndex(startX, startY), floor, 0);
            EmptyOpenList();
            const int saveX = goalX, saveY = goalY;
            goalX = endX;
            goalY = endY;
            const int target = BlockIndex(endX, endY);
            PushNode(startX, startY, RouteKey(startX, startY, floor));
            bool reached = false;
            while (openCount > 0 && !reached)
            {
                const int bx = openList[0].x, by = openList[0].y;
                const int from = BlockIndex(bx, by);
                PopTop();
                TPathRecord& record = records[from];
                if (record.flags & PathRecordExpanded) continue;
                record.flags |= PathRecordExpanded;
                if (from == target)
                {
                    reached = true;
                    break;
                }
                for (int direction = 0; direction < 8; direction++)
                {
                    const int nx = bx + PathDirectionX[direction], ny = by + PathDirectionY[direction];
                    if (nx < 0 || ny < 0 || nx > maxX || ny > maxY) continue;
                    const int cost = record.cost + ((direction & 1) ? 14 : 10);
                    TPathRecord& next = Touch(BlockIndex(nx, ny));
                    if (cost >= next.cost) continue;
                    if (diagonalBlocked(bx, by, nx, ny, direction) || !(square(nx, ny) & SquarePasses)) continue;
                    next.cost = cost;
                    next.direction = static_cast<uint8_t>(direction);
                    next.flags = 0;
                    PushNode(nx, ny, RouteKey(nx, ny, cost));
                }
            }
            EmptyOpenList();
            goalX = saveX;
            goalY = saveY;
            // No room for the route: the end is kept and the route is empty.
            if (!reached)
            {
                startX = endX;
                startY = endY;
            }
        }
        else
        {
            searches--;
            failures++;
        }
    }
    const int count = found ? WritePath(directions, end) : 0;
    NextSearch();
    return count;
}

// Its searches end within a few blocks of the ship (landing ground is near or it is nowhere): each
// test is made where it is needed.
int CPathFinder::FindUngarrUnitPos(int fromX, int fromY, int unitSize, int limit, int* end)
{
    size = unitSize < 1 ? 1 : unitSize;
    layer = 1;
    costLimit = limit;
    const int64_t refuse = LimitCost(limit);
    const int maxX = TheMap.width - size, maxY = TheMap.height - size;
    auto clear = [](const TMapBlock& block) { return block.waterLevel <= 7 && !block.blocked && !block.unit; };
    int placeX = fromX, placeY = fromY;
    const bool found = BreadthFirst(fromX, fromY, [&](int fx, int fy, int x, int y, int cost, int, int direction) {
        if (!OpenNeighbour(fx, fy, x, y, cost, direction, refuse, maxX, maxY,
                           "#DEBUG: CPathFinder::AddNeighbourUngarrUnitPos -> minvalue underrun"))
            return false;
        const int index = BlockIndex(x, y);
        bool allClear = true;
        for (int j = 0; j < size && allClear; j++)
            for (int i = 0; i < size && allClear; i++)
                allClear = clear(TheMap.Blocks[BlockIndex(x + i, y + j)]);
        if (allClear)
        {
            placeX = x;
            placeY = y;
            return true;
        }
        // Walk on through clear ground and through the owner's own units.
        const TMapBlock& anchor = TheMap.Blocks[index];
        if (clear(anchor) || (anchor.unit && (anchor.unit == unit || anchor.unit->owner == owner)))
        {
            SetCost(index, cost, direction);
            PushRing(x, y);
        }
        return false;
    });
    // The place is the clear square itself, not the block it was reached from (which may hold the
    // ship or other units).
    if (found && end)
    {
        end[0] = placeX;
        end[1] = placeY;
    }
    NextSearch();
    return found ? 1 : 0;
}
