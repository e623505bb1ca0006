// The general route search: the open list ordered by cost plus the octile distance of the block
// itself, the expansions of the neighbours and the probe of a goal's closed pocket.
#include "world/C_PathFinder.h"
#include "world/C_PathFinder_Steps.h"

#include "buildings/C_Building.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

using namespace pathsteps;

namespace
{
// DistanceX10 for offsets of up to 255 blocks on each axis, index dx * 256 + dy: read instead of
// a square root per expanded block. Filled by the first route search.
uint16_t DistanceTable[MapMaxSize * MapMaxSize];
bool DistanceTableFilled = false;

void FillDistanceTable()
{
    for (int dx = 0; dx < MapMaxSize; dx++)
        for (int dy = 0; dy < MapMaxSize; dy++)
            DistanceTable[dx * MapMaxSize + dy] = static_cast<uint16_t>(DistanceX10(0, 0, dx, dy));
    DistanceTableFilled = true;
}

inline int TableDistance(int x0, int y0, int x1, int y1)
{
    const unsigned dx = static_cast<unsigned>(std::abs(x1 - x0)), dy = static_cast<unsigned>(std::abs(y1 - y0));
    if ((dx | dy) < static_cast<unsigned>(MapMaxSize)) return DistanceTable[dx * MapMaxSize + dy];
    return DistanceX10(x0, y0, x1, y1);
}
// Index steps of the directions, and of the expansion order.
const int DirectionOffset[8] = {-1, MapMaxSize - 1, MapMaxSize, MapMaxSize + 1, 1, 1 - MapMaxSize, -MapMaxSize,
                                -MapMaxSize - 1};
const int ExpandOffset[8] = {-1, MapMaxSize, 1, -MapMaxSize, MapMaxSize - 1, MapMaxSize + 1, 1 - MapMaxSize,
                             -MapMaxSize - 1};

// A plain route search that has taken this many blocks looks at the goal's side: when the goal
// lies in a pocket of at most PocketBlocks passable blocks that does not touch the start (a goal
// ringed by standing units or walls), no route can reach it and the search ends as a failed one
// at the best block so far, instead of taking every block it can reach.
constexpr int PocketProbeAfter = 4096;
constexpr int PocketBlocks = 4096;
// A search whose open list is still narrow (corridors, a maze) seldom floods open ground around a
// closed pocket: it looks once the list holds PocketProbeWide blocks, or at PocketProbeLate blocks.
constexpr int PocketProbeWide = 64;
constexpr int PocketProbeLate = 16384;
uint16_t PocketStack[PocketBlocks];
// The direction of a step by the signs of its offsets plus one, [dx + 1][dy + 1].
const int TowardDirection[3][3] = {{7, 6, 5}, {0, 0, 4}, {1, 2, 3}};
} // namespace

// expandNode (x, y, cost) offers the neighbours of the cheapest block (the held one, else the open
// list's first) and returns true when the route ends; when the open list runs dry, or the search
// took PathExpandLimit blocks, the route ends at the best block reached.
template <class Expand>
int CPathFinder::RouteSearch(int fromX, int fromY, int distance, TPathDirections directions, int* end,
                             Expand&& expandNode)
{
    EmptyOpenList();
    OpenBlock(records[BlockIndex(fromX, fromY)], fromX, fromY, RouteKey(fromX, fromY, floor));
    bestDistance = distance;
    bestCost = 0;
    bestX = fromX;
    bestY = fromY;
    heldIndex = -1;
    heldKey = PathOpenEmpty;
    for (int expanded = 1;; expanded++)
    {
        int index = heldIndex;
        if (index >= 0)
        {
            heldIndex = -1;
            heldKey = PathOpenEmpty;
        }
        else
        {
            index = BlockIndex(openList[0].x, openList[0].y);
            CloseTop();
            // The record of the next block, read in the next round.
            __builtin_prefetch(&records[BlockIndex(openList[0].x, openList[0].y)]);
        }
        TPathRecord& record = records[index];
        record.flags = static_cast<uint8_t>((record.flags & ~PathRecordOpen) | PathRecordExpanded);
        taken = expanded;
        if (expandNode(index / MapMaxSize, index % MapMaxSize, record.cost)) break;
        if ((openCount == 0 && heldIndex < 0) || expanded >= PathExpandLimit)
        {
            EndAtBest();
            break;
        }
    }
    return FinishSearch(directions, end);
}

int CPathFinder::FindPath(int fromX, int fromY, int toX, int toY, int unitSize, int unitLayer, int inner,
                          int arrive, CUnit* toUnit, CBuilding* toBuilding, int offsetX, int offsetY,
                          TPathDirections directions, int* end)
{
    searches++;
    taken = 0;
    size = unitSize < 1 ? 1 : unitSize;
    layer = unitLayer;
    targetUnit = toUnit;
    targetBuilding = toBuilding;
    if (toUnit)
    {
        const int half = toUnit->GetSize() / 2;
        toX = toUnit->blockX + half;
        toY = toUnit->blockY + half;
    }
    else if (toBuilding)
    {
        toX = toBuilding->x + toBuilding->GetWidth() / 2;
        toY = toBuilding->y + toBuilding->GetHeight() / 2;
    }
    goalX = toX + offsetX;
    goalY = toY + offsetY;
    if (!toUnit && !toBuilding && inner == 0 && arrive == 0) MoveToNearestFree(goalX, goalY, fromX, fromY);

    if (!StartSearch(fromX, fromY)) return RefuseStart(directions, end);
    if (!DistanceTableFilled) FillDistanceTable();
    innerRadius = inner * 10;
    arriveRadius = arrive * 10;
    const int d0 = DistanceX10(fromX, fromY, goalX, goalY);
    searchRadius = d0 + 30 * TheMap.width;
    if (size == 1 && !arriveRadius && !targetUnit && !targetBuilding)
    {
        int expanded = 0;
        bool probed = innerRadius != 0;
        return RouteSearch(fromX, fromY, d0, directions, end, [&](int x, int y, int g) {
            if (++expanded >= PocketProbeAfter && !probed &&
                (openCount >= PocketProbeWide || expanded >= PocketProbeLate))
            {
                probed = true;
                if (GoalInClosedPocket(BlockIndex(fromX, fromY)))
                {
                    EndAtBest();
                    return true;
                }
            }
            return ExpandPlain(x, y, g);
        });
    }
    return RouteSearch(fromX, fromY, d0, directions, end, [&](int x, int y, int g) { return ExpandRoute(x, y, g); });
}

// ---------------------------------------------------------------------------------------------
// Single-block routes: the block tests are worked out once per search and kept in the records.


// The cell test of one block.
inline bool CPathFinder::SinglePasses(int index) const
{
    if (layer != 1 && layer != 2) return true;
    const bool land = layer == 1;
    const TMapBlock& block = TheMap.Blocks[index];
    if (unit && block.unit == unit) return true;
    if ((land ? block.waterLevel > 7 : block.waterLevel < 7) || block.blocked) return false;
    return !block.unit || StandingUnitPasses(block.unit, land);
}

inline bool CPathFinder::Passes(TPathRecord& record, int index) const
{
    if (!(record.flags & PathRecordPassKnown))
        record.flags |= PathRecordPassKnown | (SinglePasses(index) ? PathRecordPasses : 0);
    return record.flags & PathRecordPasses;
}

inline bool CPathFinder::Occupied(TPathRecord& record, int index) const
{
    if (!(record.flags & PathRecordOccupiedKnown))
    {
        record.flags |= PathRecordOccupiedKnown | (CGameMap::IsOccupied(TheMap.Blocks[index]) ? PathRecordOccupied : 0);
    }
    return record.flags & PathRecordOccupied;
}

// The open list key of a route search's block reached at cost: the cost so far plus the octile
// distance from the block to the goal (exact on open ground under the 10 / 14 steps, never above
// the true rest), and of two equal sums the one nearer the goal first.
int CPathFinder::RouteKey(int nx, int ny, int cost) const
{
    const int dx = std::abs(nx - goalX), dy = std::abs(ny - goalY);
    const int estimate = 4 * (dx + dy) + 6 * std::max(dx, dy);
    int64_t sum = static_cast<int64_t>(cost) - floor + estimate;
    if (sum < 0) sum = 0;
    if (sum > RouteKeySumLimit) sum = RouteKeySumLimit;
    // Estimates are even (10 and 4 a block) and below 3,600: half of one fits the tie bits.
    return static_cast<int>(sum << RouteKeyTieBits) | std::min(estimate / 2, (1 << RouteKeyTieBits) - 1);
}

// A block offered at a key below every open one is held, to be taken next without the open list.
inline void CPathFinder::OfferBlock(TPathRecord& record, int nx, int ny, int key)
{
    if (key < heldKey && key < openList[0].cost && !(record.flags & PathRecordOpen))
    {
        if (heldIndex >= 0) OpenBlock(records[heldIndex], heldIndex / MapMaxSize, heldIndex % MapMaxSize, heldKey);
        heldIndex = BlockIndex(nx, ny);
        heldKey = key;
        return;
    }
    OpenBlock(record, nx, ny, key);
}

// A passable neighbour reached at cost: the goal ends the search, else it joins the open list and
// may become the best block so far.
inline bool CPathFinder::OpenStep(TPathRecord& record, int nx, int ny, int cost, int d)
{
    if (nx == goalX && ny == goalY)
    {
        endX = nx;
        endY = ny;
        return true;
    }
    OfferBlock(record, nx, ny, RouteKey(nx, ny, cost));
    if (cost > bestCost && d < bestDistance)
    {
        bestX = nx;
        bestY = ny;
        bestCost = cost;
        bestDistance = d;
    }
    return false;
}

// ExpandRoute for a unit of one block when an arrival radius or a target object can end the route
// at a block that fails the cell test.
bool CPathFinder::ExpandSingle(int x, int y, int g)
{
    // The block next in the open list is most often the next one expanded: fetch its neighbourhood
    // while this one is worked on.
    if (openCount > 0)
    {
        const int next = BlockIndex(openList[0].x, openList[0].y);
        for (int column = -MapMaxSize; column <= MapMaxSize; column += MapMaxSize)
        {
            const int first = next + column - 1;
            if (first < 0 || first + 2 >= MapBlockCount) continue;
            const char* blocks = reinterpret_cast<const char*>(&TheMap.Blocks[first]);
            __builtin_prefetch(blocks);
            __builtin_prefetch(blocks + 64);
            __builtin_prefetch(blocks + 3 * sizeof(TMapBlock) - 1);
            __builtin_prefetch(&records[first]);
            __builtin_prefetch(&records[first + 2]);
        }
    }
    const int d = DistanceX10(x, y, goalX, goalY);
    const int maxX = TheMap.width - 1, maxY = TheMap.height - 1;
    const bool beyond = searchRadius && d > searchRadius;
    const bool inside = innerRadius && d < innerRadius;
    const bool arrived = arriveRadius && d <= arriveRadius;
    const int from = BlockIndex(x, y);
    for (int k = 0; k < 8; k++)
    {
        const int direction = ExpandOrder[k];
        const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
        if (static_cast<unsigned>(nx) > static_cast<unsigned>(maxX) ||
            static_cast<unsigned>(ny) > static_cast<unsigned>(maxY))
            continue;
        const int cost = g + ExpandCost[k];
        const int index = from + ExpandOffset[k];
        TPathRecord& record = Touch(index);
        if (cost >= record.cost) continue;
        // A diagonal step needs its block and both blocks beside it free.
        if (k >= 4)
        {
            const int side1 = from + DirectionOffset[(direction + 1) & 7];
            const int side2 = from + DirectionOffset[(direction + 7) & 7];
            if (Occupied(record, index) || Occupied(Touch(side1), side1) || Occupied(Touch(side2), side2)) continue;
        }
        if (cost < floor) TheLog.Write("#DEBUG: CPathFinder::AddNeighbour -> minvalue underrun");
        record.cost = cost;
        record.direction = static_cast<uint8_t>(direction);
        record.flags &= static_cast<uint8_t>(~PathRecordExpanded);
        if (beyond) continue;
        if (inside)
        {
            if (Passes(record, index)) OfferBlock(record, nx, ny, RouteKey(nx, ny, cost));
            continue;
        }
        if (arrived)
        {
            endX = x;
            endY = y;
            return true;
        }
        const TMapBlock& block = TheMap.Blocks[index];
        if ((targetUnit && block.unit == targetUnit) || (targetBuilding && block.building == targetBuilding))
        {
            endX = x;
            endY = y;
            return true;
        }
        if (!Passes(record, index)) continue;
        if (OpenStep(record, nx, ny, cost, d)) return true;
    }
    return false;
}

// The cell bytes of one chunk for this search.
void CPathFinder::FillCells(int chunk)
{
    const int first = chunk * PathCellChunk;
    const int x = first / MapMaxSize, y0 = first % MapMaxSize;
    const int count = x < TheMap.width ? std::min(PathCellChunk, TheMap.height - y0) : 0;
    const bool terrain = layer == 1 || layer == 2;
    uint8_t* out = cells + PathCellPad + first;
    const TMapBlock* block = &TheMap.Blocks[first];
    // Ask for all of the chunk's lines at once rather than one after another.
    for (size_t offset = 0; offset < PathCellChunk * sizeof(TMapBlock); offset += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(block) + offset);
    // And the chunk's records, written when the search reaches its blocks.
    for (size_t offset = 0; offset < PathCellChunk * sizeof(TPathRecord); offset += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(&records[first]) + offset, 1);
    // Bare ground: the cell test is the water level (no more than 7 on land, no less on water) and
    // the blocked byte. Levels low .. low + span pass.
    const int low = layer == 2 ? 7 : INT16_MIN;
    const unsigned span = layer == 1 ? 7 - INT16_MIN : (layer == 2 ? INT16_MAX - 7 : UINT16_MAX);
    const uint8_t blockedCell = terrain ? PathCellOccupied : PathCellOccupied | PathCellPasses;
    static_assert(PathCellPasses == 1);
    for (int j = 0; j < count; j++, block++)
    {
        uint8_t cell;
        if ((reinterpret_cast<uintptr_t>(block->unit) | reinterpret_cast<uintptr_t>(block->building)) == 0)
        {
            // Without branches: walls and floors alternate at random in a maze.
            const uint8_t floorCell = static_cast<unsigned>(block->waterLevel - low) <= span;
            const uint8_t wall = static_cast<uint8_t>(-static_cast<int>(block->blocked != 0));
            cell = static_cast<uint8_t>(floorCell ^ ((floorCell ^ blockedCell) & wall));
        }
        else
        {
            cell = SinglePasses(first + j) ? PathCellPasses : 0;
            if (CGameMap::IsOccupied(*block)) cell |= PathCellOccupied;
        }
        out[j] = cell;
    }
    for (int j = count > 0 ? count : 0; j < PathCellChunk; j++) out[j] = 0;
    // The start's record is written before its chunk is filled.
    const unsigned startOffset = static_cast<unsigned>(BlockIndex(startX, startY) - first);
    if (startOffset < PathCellChunk && records[first + startOffset].stamp == stamp)
        out[startOffset] |= PathCellReached;
    cellStamps[chunk] = stamp;
}

// Fills the chunk and the chunks beside it in the columns left and right.
void CPathFinder::FillCellsBeside(int chunk)
{
    const int columnChunks = MapMaxSize / PathCellChunk;
    const int x = chunk / columnChunks;
    if (x > 0 && cellStamps[chunk - columnChunks] != stamp) FillCells(chunk - columnChunks);
    if (cellStamps[chunk] != stamp) FillCells(chunk);
    if (x < MapMaxSize - 1 && cellStamps[chunk + columnChunks] != stamp) FillCells(chunk + columnChunks);
    besideStamps[chunk] = stamp;
}

// Fills the cell bytes of the chunks that hold block from (in row y) and its eight neighbours.
inline void CPathFinder::FillCellsAround(int from, int y)
{
    const int chunk = from / PathCellChunk, row = y % PathCellChunk;
    if (besideStamps[chunk] != stamp) FillCellsBeside(chunk);
    // The chunks above or below for a block at either end of its chunk.
    if (row == 0)
    {
        if (y > 0 && besideStamps[chunk - 1] != stamp) FillCellsBeside(chunk - 1);
    }
    else if (row == PathCellChunk - 1 && y < MapMaxSize - 1 && besideStamps[chunk + 1] != stamp)
        FillCellsBeside(chunk + 1);
}

// The steps of a single-block route from (x, y) that stay on the map and whose sides are free
// (a diagonal needs both blocks beside it free), as bits by direction; passes gets the cell test
// of the eight neighbours, occupied their occupied test and reached whether the search wrote their
// records.
inline uint32_t CPathFinder::CellSteps(int from, int x, int y, uint32_t& passes, uint32_t& occupied,
                                       uint32_t& reached) const
{
    // The three columns' bytes y - 1 .. y + 1, one load each (the fourth byte is not used).
    const uint8_t* around = cells + PathCellPad + from;
    uint32_t left, middle, right;
    std::memcpy(&left, around - MapMaxSize - 1, sizeof left);
    std::memcpy(&middle, around - 1, sizeof middle);
    std::memcpy(&right, around + MapMaxSize - 1, sizeof right);
    // One bit of each byte to its direction: the products' bits do not overlap, so no carries.
    // Left: bytes 0, 1, 2 to directions 7, 6, 5; middle: 0 and 4; right: 1, 2, 3.
    auto bits = [&](uint32_t bit) {
        const uint32_t m = bit * 0x010101u;
        return (((left & m) * ((1u << 23) | (1u << 14) | (1u << 5))) >> 16 & (0xE0u * bit)) |
               (((middle & (bit * 0x010001u)) * ((1u << 16) | (1u << 4))) >> 16 & (0x11u * bit)) |
               (((right & m) * ((1u << 17) | (1u << 10) | (1u << 3))) >> 16 & (0x0Eu * bit));
    };
    passes = bits(PathCellPasses);
    occupied = bits(PathCellOccupied) >> 1;
    reached = bits(PathCellReached) >> 2;
    // Steps off the map: directions 7, 0, 1 go up, 3, 4, 5 down, 5, 6, 7 left, 1, 2, 3 right.
    uint32_t off = 0;
    if (x == 0 || y == 0 || x == TheMap.width - 1 || y == TheMap.height - 1)
        off = (y == 0 ? 0x83u : 0u) | (y == TheMap.height - 1 ? 0x38u : 0u) | (x == 0 ? 0xE0u : 0u) |
              (x == TheMap.width - 1 ? 0x0Eu : 0u);
    const uint32_t sides = ((occupied << 1) | (occupied >> 7)) | ((occupied >> 1) | (occupied << 7));
    return ~off & ~(sides & 0xAAu) & 0xFFu;
}

// Whether the goal lies in a closed pocket of at most PocketBlocks passable blocks that holds
// neither the start nor a block the search reached: the search's own steps, read backwards from
// the goal (a diagonal beside an occupied block is refused).
bool CPathFinder::GoalInClosedPocket(int start)
{
    const int goal = BlockIndex(goalX, goalY);
    FillCellsAround(goal, goalY);
    if (!(cells[PathCellPad + goal] & PathCellPasses)) return true; // the route can never end there
    // Depth first, the step toward the start taken first: a goal the search can reach mostly meets
    // its blocks soon. The answer does not depend on the order.
    const int startX = start / MapMaxSize, startY = start % MapMaxSize;
    int top = 0, taken = 1;
    cells[PathCellPad + goal] |= PathCellProbed;
    PocketStack[top++] = static_cast<uint16_t>(goal);
    while (top > 0)
    {
        const int at = PocketStack[--top];
        const int x = at / MapMaxSize, y = at % MapMaxSize;
        FillCellsAround(at, y);
        uint32_t passes, occupied, reached;
        const uint32_t steps = CellSteps(at, x, y, passes, occupied, reached);
        // The steps from the one after the start's way round to it, so that it is stacked last.
        const int first = (TowardDirection[(startX > x) - (startX < x) + 1][(startY > y) - (startY < y) + 1] + 1) & 7;
        for (uint32_t bits = ((steps >> first) | (steps << (8 - first))) & 0xFFu; bits; bits &= bits - 1)
        {
            const int direction = (__builtin_ctz(bits) + first) & 7;
            const int next = at + DirectionOffset[direction];
            // A block the search reached leads back to the start.
            if (next == start || ((reached >> direction) & 1)) return false;
            uint8_t& cell = cells[PathCellPad + next];
            if (cell & PathCellProbed) continue;
            cell |= PathCellProbed;
            if (!((passes >> direction) & 1)) continue;
            if (taken == PocketBlocks) return false; // too wide to tell
            taken++;
            PocketStack[top++] = static_cast<uint16_t>(next);
        }
    }
    return true;
}

// ExpandRoute for a unit of one block with no arrival radius and no target object, over the cell
// bytes: the eight neighbours' tests become bit masks. A block that fails the cell test leads
// nowhere, so it is passed over before its cost is compared.
bool CPathFinder::ExpandPlain(int x, int y, int g)
{
    const int from = BlockIndex(x, y);
    FillCellsAround(from, y);
    uint32_t passes, occupied, reached;
    // A diagonal needs its block and both blocks beside it free.
    uint32_t open = CellSteps(from, x, y, passes, occupied, reached) & passes & ~(occupied & 0xAAu);
    // The step back to the block's parent never lowers its cost.
    if (from != BlockIndex(startX, startY)) open &= ~(1u << ((records[from].direction + 4) & 7));
    // Which steps lower their block's cost (each step writes only its own block): a block the
    // search has not reached yet always.
    uint32_t lower = open & ~reached;
    for (uint32_t bits = open & reached; bits; bits &= bits - 1)
    {
        const int direction = __builtin_ctz(bits);
        const int cost = g + ((direction & 1) ? 14 : 10);
        lower |= static_cast<uint32_t>(cost < records[from + DirectionOffset[direction]].cost) << direction;
    }
    open = lower;
    if (!open) return false;

    // The distance to the goal is read only when its bounds cannot tell: no less than ten times
    // the longer offset, no more than that plus five times the shorter one.
    const int dx = std::abs(x - goalX), dy = std::abs(y - goalY);
    const int least = 10 * std::max(dx, dy), most = least + 5 * std::min(dx, dy);
    int d = -1;
    auto distance = [&]() {
        if (d < 0) d = TableDistance(x, y, goalX, goalY);
        return d;
    };
    const bool beyond = searchRadius && most > searchRadius && distance() > searchRadius;
    const bool inside = innerRadius && least < innerRadius && distance() < innerRadius;
    auto offer = [&](int direction, int cost) {
        const int index = from + DirectionOffset[direction];
        // A record the search has not written yet starts afresh.
        TPathRecord& record = records[index];
        if (cost < floor) TheLog.Write("#DEBUG: CPathFinder::AddNeighbour -> minvalue underrun");
        if ((reached >> direction) & 1)
            record.flags &= PathRecordOpen;
        else
        {
            record.flags = 0;
            record.stamp = stamp;
            cells[PathCellPad + index] |= PathCellReached;
        }
        record.cost = cost;
        record.direction = static_cast<uint8_t>(direction);
        if (beyond) return false;
        const int nx = index / MapMaxSize, ny = index % MapMaxSize;
        if (inside)
        {
            OfferBlock(record, nx, ny, RouteKey(nx, ny, cost));
            return false;
        }
        // A distance that cannot make the block the best one is not read.
        return OpenStep(record, nx, ny, cost, cost > bestCost && least < bestDistance ? distance() : INT_MAX);
    };
    // Ascending bits are the expansion order: straight steps, then diagonals.
    for (uint32_t bits = open & 0x55u; bits; bits &= bits - 1)
        if (offer(__builtin_ctz(bits), g + 10)) return true;
    for (uint32_t bits = open & 0xAAu; bits; bits &= bits - 1)
        if (offer(__builtin_ctz(bits), g + 14)) return true;
    return false;
}

// Offers the neighbours of (x, y), reached at cost g, in step order; true when the route ends.
bool CPathFinder::ExpandRoute(int x, int y, int g)
{
    if (size == 1) return arriveRadius || targetUnit || targetBuilding ? ExpandSingle(x, y, g) : ExpandPlain(x, y, g);
    const int d = DistanceX10(x + size / 2, y + size / 2, goalX, goalY);
    const int maxX = TheMap.width - size, maxY = TheMap.height - size;
    // Beyond the search radius or inside the inner radius nothing ends the route here.
    const bool beyond = searchRadius && d > searchRadius;
    const bool inside = innerRadius && d < innerRadius;
    const bool arrived = arriveRadius && d <= arriveRadius;
    const bool targeted = targetUnit || targetBuilding;
    const bool single = size == 1;
    const bool land = layer == 1;
    auto cellPasses = [&](int index, int cx, int cy) {
        if (!single || (layer != 1 && layer != 2)) return CellTest(cx, cy);
        const TMapBlock& block = TheMap.Blocks[index];
        if (unit && block.unit == unit) return true;
        if ((land ? block.waterLevel > 7 : block.waterLevel < 7) || block.blocked) return false;
        return !block.unit || StandingUnitPasses(block.unit, land);
    };
    // Without an arrival radius or a target, a block that fails the cell test leads nowhere: its
    // cost would only turn away later offers that come to nothing too, so it is passed over first.
    const bool wallsMatter = arriveRadius || targeted;
    // The occupied test of the neighbours, worked out once for the diagonals.
    int8_t occupied[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    auto occupiedAt = [&](int direction) {
        if (occupied[direction] < 0)
        {
            const int ox = x + PathDirectionX[direction], oy = y + PathDirectionY[direction];
            if (single)
                occupied[direction] = CGameMap::IsOccupied(TheMap.Blocks[BlockIndex(ox, oy)]);
            else
                occupied[direction] = IsCellOccupied(ox, oy);
        }
        return occupied[direction] != 0;
    };
    for (int k = 0; k < 8; k++)
    {
        const int direction = ExpandOrder[k];
        const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
        if (nx < 0 || ny < 0 || nx > maxX || ny > maxY) continue;
        const int cost = g + ExpandCost[k];
        const int index = BlockIndex(nx, ny);
        if (!wallsMatter && !cellPasses(index, nx, ny)) continue;
        TPathRecord& record = records[index];
        if (record.stamp == stamp && cost >= record.cost) continue;
        // A diagonal step needs its block and both blocks beside it free.
        if ((direction & 1) &&
            (occupiedAt(direction) || occupiedAt((direction + 1) & 7) || occupiedAt((direction + 7) & 7)))
            continue;
        if (cost < floor) TheLog.Write("#DEBUG: CPathFinder::AddNeighbour -> minvalue underrun");
        record.flags = record.stamp == stamp ? record.flags & PathRecordOpen : 0;
        record.stamp = stamp;
        record.cost = cost;
        record.direction = static_cast<uint8_t>(direction);
        if (beyond) continue;
        if (inside)
        {
            if (!wallsMatter || cellPasses(index, nx, ny)) OfferBlock(record, nx, ny, RouteKey(nx, ny, cost));
            continue;
        }
        if (arrived)
        {
            endX = x;
            endY = y;
            return true;
        }
        if (targeted)
        {
            for (int i = 0; i < size; i++)
                for (int j = 0; j < size; j++)
                {
                    const TMapBlock& block = TheMap.Blocks[BlockIndex(nx + i, ny + j)];
                    if ((targetUnit && block.unit == targetUnit) || (targetBuilding && block.building == targetBuilding))
                    {
                        endX = x;
                        endY = y;
                        return true;
                    }
                }
        }
        if (wallsMatter && !cellPasses(index, nx, ny)) continue;
        if (OpenStep(record, nx, ny, cost, d)) return true;
    }
    return false;
}

