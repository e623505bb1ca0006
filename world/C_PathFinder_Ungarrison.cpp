#include "world/C_PathFinder.h"
#include "world/C_PathFinder_Breadth.h"

#include "units/C_Unit.h"
#include "world/C_GameMap.h"

#include <algorithm>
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
constexpr uint8_t BlockWater = 1;    // the cell test's part for the block
constexpr uint8_t BlockOccupied = 2; // the occupied test
constexpr uint8_t BlockLand = 4;     // free ground or shallows
constexpr uint8_t SquareKnown = 8;
constexpr uint8_t SquarePasses = 16;   // every block BlockWater
constexpr uint8_t SquareOccupied = 32; // a block BlockOccupied
constexpr uint8_t SquareAnyLand = 64;  // a block BlockLand
constexpr uint8_t SquareQueued = 128;  // queued by the search
constexpr int ChunkBlocks = 32;

// Per block: the search's stamp in the high half, the bits in the low one; per run of a column,
// the stamp of the search that worked out its blocks' own tests.
struct TCoastMarks
{
    std::vector<uint16_t> cell = std::vector<uint16_t>(MapBlockCount, 0);
    std::vector<uint8_t> chunk = std::vector<uint8_t>(MapBlockCount / ChunkBlocks, 0);
    uint8_t current = 0;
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
// beside it was looked at when it was first taken. The route to the end is then a cheapest one.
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
    const uint16_t stampBits = static_cast<uint16_t>(marks.current << 8);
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
            marks.cell[first + j] = static_cast<uint16_t>(stampBits | (water ? BlockWater : 0) |
                                                          (CGameMap::IsOccupied(*block) ? BlockOccupied : 0) |
                                                          (FreeLand(*block) ? BlockLand : 0));
        }
    };
    // The square bits at an anchor on the map.
    auto square = [&](int x, int y) -> uint16_t& {
        const int anchor = BlockIndex(x, y);
        uint16_t& bits = marks.cell[anchor];
        if ((bits & 0xFF00) == stampBits && (bits & SquareKnown)) return bits;
        uint8_t all = BlockWater, any = 0;
        for (int i = 0; i < size; i++)
        {
            const int column = anchor + i * MapMaxSize;
            for (int j = 0; j < size; j++)
            {
                const int index = column + j;
                if (marks.chunk[index / ChunkBlocks] != marks.current) fillChunk(index / ChunkBlocks);
                const uint8_t own = static_cast<uint8_t>(marks.cell[index]);
                all &= own;
                any |= own;
            }
        }
        bits = static_cast<uint16_t>((bits & 0xFF87) | SquareKnown | ((all & BlockWater) ? SquarePasses : 0) |
                                     ((any & BlockOccupied) ? SquareOccupied : 0) |
                                     ((any & BlockLand) ? SquareAnyLand : 0));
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
            ResetRing();
            PushRing(fromX, fromY);
            square(fromX, fromY) |= SquareQueued;
            int x, y;
            while (!found && PopRing(x, y))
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
                        found = true;
                        endX = x;
                        endY = y;
                        break;
                    }
                    if ((square(nx, ny) & SquarePasses))
                    {
                        square(nx, ny) |= SquareQueued;
                        PushRing(nx, ny);
                    }
                }
        }
        ResetRing();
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
