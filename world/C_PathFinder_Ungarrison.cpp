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
// What one search knows of the squares at each anchor block: the map does not change during a
// search, so each test of a square is made once.
constexpr uint8_t SquarePassKnown = 1;
constexpr uint8_t SquarePasses = 2; // the cell test
constexpr uint8_t SquareOccupiedKnown = 4;
constexpr uint8_t SquareOccupied = 8; // the occupied test
constexpr uint8_t SquareLandKnown = 16;
constexpr uint8_t SquareAnyLand = 32; // a block of it is free ground or shallows
constexpr uint8_t SquareAllLand = 64; // every block of it is

constexpr uint8_t SquareQueued = 128; // queued by the search

// Per block: the search's stamp (1 to 255) in the high byte, what it knows in the low one.
struct TSquareMarks
{
    std::vector<uint16_t> cell = std::vector<uint16_t>(MapBlockCount, 0);
    uint16_t current = 0;
};

// Ground a unit may be landed on.
inline bool FreeLand(const TMapBlock& block) { return block.waterLevel <= 7 && !block.blocked && !block.unit; }

// The square tests of one search at anchor blocks, each made once: cellTest and occupiedTest are
// the path finder's tests for the searcher's square.
template <class CellTest, class OccupiedTest> class TSquareTests
{
  public:
    TSquareTests(int side, CellTest&& cellTest, OccupiedTest&& occupiedTest)
        : marks(Marks()), side(side), cellTest(cellTest), occupiedTest(occupiedTest)
    {
        if (++marks.current > 255)
        {
            std::fill(marks.cell.begin(), marks.cell.end(), 0);
            marks.current = 1;
        }
    }
    bool Passes(int x, int y)
    {
        uint16_t& bits = At(x, y);
        if (!(bits & SquarePassKnown)) bits |= SquarePassKnown | (cellTest(x, y) ? SquarePasses : 0);
        return (bits & SquarePasses) != 0;
    }
    bool Occupied(int x, int y)
    {
        uint16_t& bits = At(x, y);
        if (!(bits & SquareOccupiedKnown)) bits |= SquareOccupiedKnown | (occupiedTest(x, y) ? SquareOccupied : 0);
        return (bits & SquareOccupied) != 0;
    }
    // SquareAnyLand and SquareAllLand.
    uint8_t Land(int x, int y)
    {
        uint16_t& bits = At(x, y);
        if (!(bits & SquareLandKnown))
        {
            bool any = false, all = true;
            for (int i = 0; i < side; i++)
            {
                const TMapBlock* block = &TheMap.Blocks[BlockIndex(x + i, y)];
                for (int j = 0; j < side; j++, block++)
                {
                    const bool free = FreeLand(*block);
                    any = any || free;
                    all = all && free;
                }
            }
            bits |= SquareLandKnown | (any ? SquareAnyLand : 0) | (all ? SquareAllLand : 0);
        }
        return static_cast<uint8_t>(bits);
    }
    // Marks the block queued; false when it was already.
    bool Queue(int x, int y)
    {
        uint16_t& bits = At(x, y);
        if (bits & SquareQueued) return false;
        bits |= SquareQueued;
        return true;
    }
    bool Queued(int x, int y) { return (At(x, y) & SquareQueued) != 0; }
    // The diagonal test of a step from (fx, fy) to (x, y).
    bool DiagonalBlocked(int fx, int fy, int x, int y, int direction)
    {
        return (direction & 1) && (Occupied(x, y) || Occupied(x, fy) || Occupied(fx, y));
    }

  private:
    static TSquareMarks& Marks()
    {
        static thread_local TSquareMarks shared;
        return shared;
    }
    uint16_t& At(int x, int y)
    {
        uint16_t& cell = marks.cell[BlockIndex(x, y)];
        if ((cell >> 8) != marks.current) cell = static_cast<uint16_t>(marks.current << 8);
        return cell;
    }
    TSquareMarks& marks;
    int side;
    CellTest cellTest;
    OccupiedTest occupiedTest;
};

template <class CellTest, class OccupiedTest>
TSquareTests<CellTest, OccupiedTest> SquareTests(int side, CellTest&& cellTest, OccupiedTest&& occupiedTest)
{
    return TSquareTests<CellTest, OccupiedTest>(side, std::move(cellTest), std::move(occupiedTest));
}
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
    auto squares = SquareTests(
        size, [this](int x, int y) { return CellTest(x, y); }, [this](int x, int y) { return IsCellOccupied(x, y); });
    bool found = false;
    if (limit)
        found = BreadthFirst(fromX, fromY, [&](int fx, int fy, int x, int y, int cost, int, int direction) {
            if (refuse && cost >= refuse) return false;
            if (x < 0 || y < 0 || x > maxX || y > maxY) return false;
            const int index = BlockIndex(x, y);
            if (cost >= Cost(index)) return false;
            if (squares.DiagonalBlocked(fx, fy, x, y, direction)) return false;
            Underrun("#DEBUG: CPathFinder::AddNeighbourUngarrisonCoast -> minvalue underrun", cost);
            if (squares.Land(x, y) & SquareAnyLand) return true;
            if (squares.Passes(x, y))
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
            squares.Queue(fromX, fromY);
            int x, y;
            while (!found && PopRing(x, y))
                for (int k = 0; k < 8; k++)
                {
                    const int direction = ExpandOrder[k];
                    const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
                    if (nx < 0 || ny < 0 || nx > maxX || ny > maxY) continue;
                    // Queued already (or the start): it holds no free ground.
                    if (squares.Queued(nx, ny)) continue;
                    if (squares.DiagonalBlocked(x, y, nx, ny, direction)) continue;
                    if (squares.Land(nx, ny) & SquareAnyLand)
                    {
                        found = true;
                        endX = x;
                        endY = y;
                        break;
                    }
                    if (squares.Passes(nx, ny))
                    {
                        squares.Queue(nx, ny);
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
                    if (squares.DiagonalBlocked(bx, by, nx, ny, direction) || !squares.Passes(nx, ny)) continue;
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
