#include "world/C_PathFinder.h"
#include "world/C_PathFinder_Steps.h"

#include "buildings/C_Build_Keep.h"
#include "buildings/C_Building.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

CPathFinder ThePathFinder;

using namespace pathsteps;

const int PathDirectionX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int PathDirectionY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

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
uint16_t PocketMarks[MapBlockCount];
uint16_t PocketMark = 0;
uint16_t PocketQueue[PocketBlocks];
} // namespace

CPathFinder::CPathFinder()
    : owner(0), base(PathCostBase), floor(PathCostBase - PathGenerationSpan), goalX(0), goalY(0), layer(0),
      bestCost(0), bestX(0), bestY(0), bestDistance(0), size(1), searchRadius(0), openCount(0), ringHead(-1),
      ringTail(-1), foundObject(nullptr), resourceKind(0), onlyExplored(0), costLimit(0), threatLimit(0),
      islandId(0), threatPlayer(-1), landWeight(0), waterWeight(0), threatWeight(0), wallWeight(0),
      targetUnit(nullptr), targetBuilding(nullptr), innerRadius(0), arriveRadius(0), unit(nullptr), rangeBase(0),
      rangeBonus(0), searches(0), failures(0), stamp(1), openHigh(0), startX(0), startY(0), endX(0), endY(0)
{
    std::memset(records, 0, sizeof(records));
    std::memset(openList, 0, sizeof(openList));
    for (TPathNode& node : openList) node.cost = PathOpenEmpty;
    std::memset(cells, 0, sizeof(cells));
    std::memset(cellStamps, 0, sizeof(cellStamps));
    ResetCostGrid();
}

void CPathFinder::SetUnit(int player, CUnit* searcher)
{
    owner = player;
    unit = searcher;
    rangeBase = rangeBonus = 0;
    if (searcher) searcher->GetRange(&rangeBase, &rangeBonus);
}

void CPathFinder::NextStamp()
{
    if (++stamp == 0)
    {
        std::memset(records, 0, sizeof(records));
        std::memset(cellStamps, 0, sizeof(cellStamps));
        stamp = 1;
    }
}

void CPathFinder::ResetCostGrid()
{
    base = PathCostBase;
    floor = base - PathGenerationSpan;
    NextStamp();
}

void CPathFinder::NextSearch()
{
    base -= PathGenerationSpan;
    if (base >= PathGenerationSpan)
    {
        floor = base - PathGenerationSpan;
        NextStamp();
    }
    else
        ResetCostGrid();
}

// ---------------------------------------------------------------------------------------------
// Grids and tests

void CPathFinder::Underrun(const char* message, int cost)
{
    if (cost < floor) TheLog.Write(message);
}

bool CPathFinder::StandingUnitPasses(const CUnit* standing, bool land) const
{
    if (standing->moving && (!unit || standing->speed >= unit->speed)) return true;
    // A melee attacker may walk into an enemy while chasing a target unit.
    return land && targetUnit && unit && rangeBase + rangeBonus == 1 && !standing->IsFriendlyTo(owner);
}

bool CPathFinder::CellTest(int x, int y) const
{
    if (layer != 1 && layer != 2) return true;
    const bool land = layer == 1;
    if (size == 1)
    {
        const TMapBlock& block = TheMap.Blocks[BlockIndex(x, y)];
        if (unit && block.unit == unit) return true;
        if ((land ? block.waterLevel > 7 : block.waterLevel < 7) || block.blocked) return false;
        return !block.unit || StandingUnitPasses(block.unit, land);
    }
    for (int i = 0; i < size; i++)
    {
        const TMapBlock* block = &TheMap.Blocks[BlockIndex(x + i, y)];
        for (int j = 0; j < size; j++, block++)
        {
            if (unit && block->unit == unit) continue;
            if (land ? block->waterLevel > 7 : block->waterLevel < 7) return false;
            if (block->blocked) return false;
            if (block->unit && !StandingUnitPasses(block->unit, land)) return false;
        }
    }
    return true;
}

bool CPathFinder::IsCellPassable(int x, int y) const
{
    const TMapBlock& block = TheMap.Blocks[BlockIndex(x, y)];
    if (unit && block.unit == unit) return true;
    if (!block.unit) return block.waterLevel < 7 && !block.blocked;
    return block.unit->moving && (!unit || unit->speed <= block.unit->speed);
}

bool CPathFinder::IsCellOccupied(int x, int y) const
{
    if (size == 1)
    {
        return CGameMap::IsOccupied(TheMap.Blocks[BlockIndex(x, y)]);
    }
    for (int i = 0; i < size; i++)
    {
        const TMapBlock* block = &TheMap.Blocks[BlockIndex(x + i, y)];
        for (int j = 0; j < size; j++, block++)
            if (CGameMap::IsOccupied(*block)) return true;
    }
    return false;
}

bool CPathFinder::IsDiagonalBlocked(int fromX, int fromY, int direction) const
{
    if ((direction & 1) == 0) return false;
    const int x = fromX + PathDirectionX[direction], y = fromY + PathDirectionY[direction];
    return IsCellOccupied(x, y) || IsCellOccupied(x, fromY) || IsCellOccupied(fromX, y);
}

// ---------------------------------------------------------------------------------------------
// Open list: a binary heap with fixed links

namespace
{
// b when flag is 1, else a: which way a heap entry goes is a coin toss that a branch would
// mispredict, and the compiler turns plain selections back into branches.
template <class T> [[gnu::always_inline]] inline T Pick(T a, T b, uint32_t flag)
{
#if defined(__x86_64__)
    asm("test %[flag], %[flag]\n\tcmovnz %[b], %[a]" : [a] "+r"(a) : [b] "r"(b), [flag] "r"(flag) : "cc");
    return a;
#else
    return flag ? b : a;
#endif
}

// A heap entry as one word, for moves without branches.
[[gnu::always_inline]] inline uint64_t NodeBits(const TPathNode& node)
{
    uint64_t bits;
    std::memcpy(&bits, &node, sizeof bits);
    return bits;
}

[[gnu::always_inline]] inline void SetNodeBits(TPathNode& node, uint64_t bits)
{
    std::memcpy(&node, &bits, sizeof bits);
}
static_assert(sizeof(TPathNode) == sizeof(uint64_t));
} // namespace

bool CPathFinder::InsertNode(int x, int y, int cost) { return PushNode(x, y, cost); }

bool CPathFinder::PushNode(int x, int y, int cost)
{
    if (openCount >= PathOpenListSize)
    {
        TheLog.Write("#DEBUG: CPathFinder::InsertNode -> Priority-queue overflow");
        return false;
    }
    uint32_t i = static_cast<uint32_t>(openCount++);
    openHigh = std::max(openHigh, openCount);
    const TPathNode node{static_cast<uint8_t>(x), static_cast<uint8_t>(y), cost};
    // The first three levels up without branches: keys fall going up, so a level moves only when
    // the one below it moved.
    if (i >= 7)
    {
        const uint32_t p1 = (i - 1) / 2, p2 = (p1 - 1) / 2, p3 = (p2 - 1) / 2;
        const uint64_t n1 = NodeBits(openList[p1]), n2 = NodeBits(openList[p2]), n3 = NodeBits(openList[p3]);
        const uint64_t bits = NodeBits(node);
        const uint32_t m1 = static_cast<uint32_t>(cost < openList[p1].cost);
        const uint32_t m2 = static_cast<uint32_t>(cost < openList[p2].cost);
        const uint32_t m3 = static_cast<uint32_t>(cost < openList[p3].cost);
        SetNodeBits(openList[i], Pick(bits, n1, m1));
        SetNodeBits(openList[p1], Pick(Pick(n1, bits, m1), n2, m2));
        SetNodeBits(openList[p2], Pick(Pick(n2, bits, m2), n3, m3));
        if (!m3) return true;
        i = p3;
    }
    while (i != 0)
    {
        const uint32_t parent = (i - 1) / 2;
        if (cost >= openList[parent].cost) break;
        openList[i] = openList[parent];
        i = parent;
    }
    openList[i] = node;
    return true;
}

namespace
{
// One round of the hole's descent: three levels down along the cheaper child (the right one of
// two equal children). The keys of all eight great-grandchildren load together with the
// children's and grandchildren's, so a round waits for one load instead of three.
[[gnu::always_inline]] inline uint32_t DescendThreeLevels(TPathNode* nodes, uint32_t i)
{
    const uint32_t left = 2 * i + 1, first = 4 * i + 3, deep = 8 * i + 7;
    int32_t h[8];
    for (int k = 0; k < 8; k++) h[k] = nodes[deep + k].cost;
    const int32_t g0 = nodes[first].cost, g1 = nodes[first + 1].cost;
    const int32_t g2 = nodes[first + 2].cost, g3 = nodes[first + 3].cost;
    const uint32_t right = static_cast<uint32_t>(nodes[left + 1].cost <= nodes[left].cost);
    const uint32_t second = static_cast<uint32_t>(Pick(g1, g3, right) <= Pick(g0, g2, right));
    // The grandchild's two children among the eight: pair 2 * right + second.
    const int32_t a = Pick(Pick(h[0], h[4], right), Pick(h[2], h[6], right), second);
    const int32_t b = Pick(Pick(h[1], h[5], right), Pick(h[3], h[7], right), second);
    const uint32_t child = left + right;
    const uint32_t grandchild = first + 2 * right + second;
    const uint32_t greatGrandchild = deep + 4 * right + 2 * second + static_cast<uint32_t>(b <= a);
    nodes[i] = nodes[child];
    nodes[child] = nodes[grandchild];
    nodes[grandchild] = nodes[greatGrandchild];
    return greatGrandchild;
}

// Takes the entry at top out of the heap of count + 1 entries (count after the removal) and puts
// last, the entry that was at the end, in its place.
[[gnu::always_inline]] inline void SiftOut(TPathNode* nodes, uint32_t count, uint32_t top, TPathNode last)
{
    // Move the hole down along the cheaper child (the right one of two equal children) to the
    // bottom, then back up while the entry above costs no less than the last one: the same places
    // as stopping on the way down at the first child that costs no less.
    uint32_t i = top;
    // Three levels a round while all eight great-grandchildren exist.
    while (8 * i + 14 < count)
        i = DescendThreeLevels(nodes, i);
    // Then two levels a round while all four grandchildren exist.
    while (4 * i + 6 < count)
    {
        const uint32_t left = 2 * i + 1, first = 4 * i + 3;
        const int32_t c0 = nodes[left].cost, c1 = nodes[left + 1].cost;
        const int32_t g0 = nodes[first].cost, g1 = nodes[first + 1].cost;
        const int32_t g2 = nodes[first + 2].cost, g3 = nodes[first + 3].cost;
        const uint32_t right = static_cast<uint32_t>(c1 <= c0);
        const int32_t a = Pick(g0, g2, right), b = Pick(g1, g3, right);
        const uint32_t child = left + right;
        const uint32_t grandchild = first + 2 * right + static_cast<uint32_t>(b <= a);
        nodes[i] = nodes[child];
        nodes[child] = nodes[grandchild];
        i = grandchild;
    }
    for (uint32_t left = 2 * i + 1; left + 1 < count; left = 2 * i + 1)
    {
        const uint32_t child = left + static_cast<uint32_t>(nodes[left + 1].cost <= nodes[left].cost);
        nodes[i] = nodes[child];
        i = child;
    }
    if (2 * i + 1 < count)
    {
        nodes[i] = nodes[2 * i + 1];
        i = 2 * i + 1;
    }
    while (i > top)
    {
        const uint32_t parent = (i - 1) / 2;
        if (nodes[parent].cost < last.cost) break;
        nodes[i] = nodes[parent];
        i = parent;
    }
    nodes[i] = last;
}

// SiftOut from the top of a heap whose places from count on hold PathOpenEmpty keys, which
// stand for missing children: the hole moves down to the deepest level without asking which
// children exist, so the rounds' count changes only when count crosses a power of two. Where
// both children are missing the hole takes the right one, one level below the last entry that
// has children; rising, the empty key moves back down first. The places come out as SiftOut's.
[[gnu::always_inline]] inline void SiftOutTop(TPathNode* nodes, uint32_t count, TPathNode last)
{
    const int depth = 31 - __builtin_clz(count);
    uint32_t i = 0;
    for (int round = depth / 3; round > 0; round--)
        i = DescendThreeLevels(nodes, i);
    for (int level = depth % 3; level > 0; level--)
    {
        const uint32_t left = 2 * i + 1;
        const uint32_t child = left + static_cast<uint32_t>(nodes[left + 1].cost <= nodes[left].cost);
        nodes[i] = nodes[child];
        i = child;
    }
    // The last entry mostly rises a level or two: the three levels above the hole move without
    // branches. Keys along the hole's path fall going up, so a level moves only when the one
    // below it moved.
    if (i >= 7)
    {
        const uint32_t p1 = (i - 1) / 2, p2 = (p1 - 1) / 2, p3 = (p2 - 1) / 2;
        const uint64_t n1 = NodeBits(nodes[p1]), n2 = NodeBits(nodes[p2]), n3 = NodeBits(nodes[p3]);
        const uint64_t l = NodeBits(last);
        const uint32_t m1 = static_cast<uint32_t>(nodes[p1].cost >= last.cost);
        const uint32_t m2 = static_cast<uint32_t>(nodes[p2].cost >= last.cost);
        const uint32_t m3 = static_cast<uint32_t>(nodes[p3].cost >= last.cost);
        SetNodeBits(nodes[i], Pick(l, n1, m1));
        SetNodeBits(nodes[p1], Pick(Pick(n1, l, m1), n2, m2));
        SetNodeBits(nodes[p2], Pick(Pick(n2, l, m2), n3, m3));
        if (!m3) return;
        i = p3;
    }
    while (i > 0)
    {
        const uint32_t parent = (i - 1) / 2;
        if (nodes[parent].cost < last.cost) break;
        nodes[i] = nodes[parent];
        i = parent;
    }
    nodes[i] = last;
}
} // namespace

void CPathFinder::EmptyOpenList()
{
    for (int k = 0; k < openHigh; k++) openList[k].cost = PathOpenEmpty;
    openHigh = 0;
    openCount = 0;
}

void CPathFinder::PopNode(int index)
{
    if (index == 0)
    {
        PopTop();
        return;
    }
    if (openCount <= 1)
    {
        EmptyOpenList();
        return;
    }
    const TPathNode last = openList[--openCount];
    openList[openCount].cost = PathOpenEmpty;
    SiftOut(openList, static_cast<uint32_t>(openCount), static_cast<uint32_t>(index), last);
}

void CPathFinder::PopTop()
{
    if (openCount <= 1)
    {
        EmptyOpenList();
        return;
    }
    const TPathNode last = openList[--openCount];
    openList[openCount].cost = PathOpenEmpty;
    SiftOutTop(openList, static_cast<uint32_t>(openCount), last);
}

bool CPathFinder::StartSearch(int fromX, int fromY)
{
    startX = endX = fromX;
    startY = endY = fromY;
    // The searcher's square must lie on the map.
    if (fromX < 0 || fromY < 0 || fromX > TheMap.width - size || fromY > TheMap.height - size) return false;
    SetCost(BlockIndex(fromX, fromY), floor, 0);
    return true;
}

int CPathFinder::WritePath(TPathDirections directions, int* end)
{
    if (end)
    {
        end[0] = endX;
        end[1] = endY;
    }
    // Count the steps back to the start; a parent chain never holds more blocks than the grid.
    int count = 0;
    int x = endX, y = endY;
    while ((x != startX || y != startY) && count < MapBlockCount && TheMap.IsOnMap(x, y))
    {
        const int direction = records[BlockIndex(x, y)].direction;
        x -= PathDirectionX[direction];
        y -= PathDirectionY[direction];
        count++;
    }
    const int capacity = directions.steps ? directions.capacity : 0;
    const int kept = count < capacity ? count : (capacity > 0 ? capacity : 0);
    if (count > kept && capacity > 0) TheLog.Write("#DEBUG: CPathFinder::WritePath -> Route longer than the direction buffer");
    // Step s from the start (0 = first) goes to element kept - 1 - s.
    x = endX;
    y = endY;
    for (int k = 0; k < count; k++)
    {
        const int direction = records[BlockIndex(x, y)].direction;
        const int s = count - 1 - k;
        if (s < kept) directions.steps[kept - 1 - s] = static_cast<uint8_t>(direction);
        x -= PathDirectionX[direction];
        y -= PathDirectionY[direction];
    }
    return kept;
}

// ---------------------------------------------------------------------------------------------
// Routes

// A search whose start lies off the map: it counts as failed and the route is empty.
int CPathFinder::RefuseStart(TPathDirections directions, int* end)
{
    searches--;
    failures++;
    const int count = WritePath(directions, end);
    NextSearch();
    return count;
}

// The shared frame of the best-first searches. expandNode (x, y, cost) offers the neighbours of the
// cheapest open block and returns true when the route ends; when the open list runs dry the route
// ends at the best block reached.
template <class Expand>
int CPathFinder::BestFirst(int fromX, int fromY, int distance, TPathDirections directions, int* end,
                           Expand&& expandNode)
{
    EmptyOpenList();
    InsertNode(fromX, fromY, distance);
    bestDistance = distance;
    bestCost = 0;
    bestX = fromX;
    bestY = fromY;
    int expanded = 0;
    for (;;)
    {
        const int x = openList[0].x, y = openList[0].y;
        TPathRecord& record = records[BlockIndex(x, y)];
        const int g = record.cost;
        PopTop();
        // The next block's record, read at the top of the next round.
        __builtin_prefetch(&records[BlockIndex(openList[0].x, openList[0].y)]);
        // Offering a block's neighbours again at the same cost changes nothing: every one of them
        // already costs no more.
        if (!(record.flags & PathRecordExpanded))
        {
            record.flags |= PathRecordExpanded;
            if (expandNode(x, y, g)) break;
            expanded++;
        }
        // A search that ran dry, or took as many blocks as one search may, ends at the best block.
        if (openCount == 0 || expanded >= PathExpandLimit)
        {
            endX = bestX;
            endY = bestY;
            searches--;
            failures++;
            break;
        }
    }
    EmptyOpenList();
    const int count = WritePath(directions, end);
    goalX = endX;
    goalY = endY;
    NextSearch();
    return count;
}

int CPathFinder::FindPath(int fromX, int fromY, int toX, int toY, int unitSize, int unitLayer, int inner,
                          int arrive, CUnit* toUnit, CBuilding* toBuilding, int offsetX, int offsetY,
                          TPathDirections directions, int* end)
{
    searches++;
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
        // Whether the goal's pocket is closed without the start (the probe's steps are the
        // search's own, read backwards; a diagonal beside an occupied block is refused).
        auto goalEnclosed = [&]() {
            if (++PocketMark == 0)
            {
                std::memset(PocketMarks, 0, sizeof PocketMarks);
                PocketMark = 1;
            }
            const int goal = BlockIndex(goalX, goalY), start = BlockIndex(fromX, fromY);
            if (!SinglePasses(goal)) return true; // the route can never end there
            int head = 0, tail = 0;
            PocketMarks[goal] = PocketMark;
            PocketQueue[tail++] = static_cast<uint16_t>(goal);
            while (head < tail)
            {
                const int at = PocketQueue[head++];
                const int x = at / MapMaxSize, y = at % MapMaxSize;
                for (int direction = 0; direction < 8; direction++)
                {
                    const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
                    if (nx < 0 || ny < 0 || nx >= TheMap.width || ny >= TheMap.height) continue;
                    if ((direction & 1) && (CGameMap::IsOccupied(TheMap.Blocks[BlockIndex(nx, y)]) ||
                                            CGameMap::IsOccupied(TheMap.Blocks[BlockIndex(x, ny)])))
                        continue;
                    const int next = BlockIndex(nx, ny);
                    if (next == start) return false;
                    if (PocketMarks[next] == PocketMark) continue;
                    PocketMarks[next] = PocketMark;
                    if (!SinglePasses(next)) continue;
                    if (tail == PocketBlocks) return false; // too wide to tell
                    PocketQueue[tail++] = static_cast<uint16_t>(next);
                }
            }
            return true;
        };
        int taken = 0;
        return BestFirst(fromX, fromY, d0, directions, end, [&](int x, int y, int g) {
            if (++taken == PocketProbeAfter && innerRadius == 0 && goalEnclosed())
            {
                endX = bestX;
                endY = bestY;
                searches--;
                failures++;
                return true;
            }
            return ExpandPlain(x, y, g);
        });
    }
    return BestFirst(fromX, fromY, d0, directions, end, [&](int x, int y, int g) { return ExpandRoute(x, y, g); });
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

// A passable neighbour reached at cost: the goal ends the search, else it joins the open list and
// may become the best block so far.
inline bool CPathFinder::OpenStep(int nx, int ny, int cost, int d)
{
    if (nx == goalX && ny == goalY)
    {
        endX = nx;
        endY = ny;
        return true;
    }
    PushNode(nx, ny, RouteKey(nx, ny, cost));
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
            if (Passes(record, index)) PushNode(nx, ny, RouteKey(nx, ny, cost));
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
        if (OpenStep(nx, ny, cost, d)) return true;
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
    const int lowest = layer == 2 ? 7 : INT_MIN, highest = layer == 1 ? 7 : INT_MAX;
    uint8_t* out = cells + PathCellPad + first;
    const TMapBlock* block = &TheMap.Blocks[first];
    // Ask for all of the chunk's lines at once rather than one after another.
    for (size_t offset = 0; offset < PathCellChunk * sizeof(TMapBlock); offset += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(block) + offset);
    for (size_t offset = 0; offset < PathCellChunk * sizeof(TPathRecord); offset += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(&records[first]) + offset);
    for (int j = 0; j < count; j++, block++)
    {
        uint8_t cell;
        if (!block->unit && !block->building)
        {
            // Bare ground: the cell test is the water level and the blocked byte.
            const bool level = block->waterLevel >= lowest && block->waterLevel <= highest;
            cell = static_cast<uint8_t>((!terrain || (level && !block->blocked) ? PathCellPasses : 0) |
                                        (block->blocked ? PathCellOccupied : 0));
        }
        else
        {
            cell = SinglePasses(first + j) ? PathCellPasses : 0;
            if (CGameMap::IsOccupied(*block)) cell |= PathCellOccupied;
        }
        out[j] = cell;
    }
    for (int j = count > 0 ? count : 0; j < PathCellChunk; j++) out[j] = 0;
    // The chunk's records join the search too, so that a cost read beside a filled cell needs no
    // stamp test.
    TPathRecord* record = &records[first];
    for (int j = 0; j < PathCellChunk; j++)
        if (record[j].stamp != stamp)
        {
            record[j].cost = Untouched;
            record[j].stamp = stamp;
            record[j].direction = 0;
            record[j].flags = 0;
        }
    cellStamps[chunk] = stamp;
}

// ExpandRoute for a unit of one block with no arrival radius and no target object, over the cell
// bytes: the eight neighbours' tests become bit masks. A block that fails the cell test leads
// nowhere, so it is passed over before its cost is compared.
bool CPathFinder::ExpandPlain(int x, int y, int g)
{
    const int from = BlockIndex(x, y);
    // The chunks holding the three columns' blocks y - 1 .. y + 1.
    const int columnChunks = MapMaxSize / PathCellChunk;
    const int low = (y > 0 ? from - 1 : from) / PathCellChunk;
    const int high = (y < MapMaxSize - 1 ? from + 1 : from) / PathCellChunk;
    const int firstChunk = x > 0 ? -columnChunks : 0, lastChunk = x < MapMaxSize - 1 ? columnChunks : 0;
    for (int column = firstChunk; column <= lastChunk; column += columnChunks)
    {
        if (cellStamps[low + column] != stamp) FillCells(low + column);
        if (high != low && cellStamps[high + column] != stamp) FillCells(high + column);
    }
    const uint8_t* around = cells + PathCellPad + from;
    uint32_t passes = 0, occupied = 0;
    for (int direction = 0; direction < 8; direction++)
    {
        const uint32_t cell = around[DirectionOffset[direction]];
        passes |= (cell & PathCellPasses) << direction;
        occupied |= ((cell & PathCellOccupied) >> 1) << direction;
    }
    // Steps off the map: directions 7, 0, 1 go up, 3, 4, 5 down, 5, 6, 7 left, 1, 2, 3 right.
    const uint32_t off = (y == 0 ? 0x83u : 0u) | (y == TheMap.height - 1 ? 0x38u : 0u) | (x == 0 ? 0xE0u : 0u) |
                         (x == TheMap.width - 1 ? 0x0Eu : 0u);
    // A diagonal needs its block and both blocks beside it free.
    const uint32_t near = occupied | ((occupied << 1) | (occupied >> 7)) | ((occupied >> 1) | (occupied << 7));
    uint32_t open = passes & ~off & ~(near & 0xAAu) & 0xFFu;
    // Which steps lower their block's cost: each step writes only its own block, so all eight are
    // compared first (a closed step reads the block itself).
    uint32_t lower = 0;
    for (int direction = 0; direction < 8; direction++)
    {
        const int step = DirectionOffset[direction] & -static_cast<int>((open >> direction) & 1u);
        const int cost = g + ((direction & 1) ? 14 : 10);
        lower |= static_cast<uint32_t>(cost < records[from + step].cost) << direction;
    }
    open &= lower;
    if (!open) return false;

    const int d = TableDistance(x, y, goalX, goalY);
    const bool beyond = searchRadius && d > searchRadius;
    const bool inside = innerRadius && d < innerRadius;
    auto offer = [&](int direction, int cost) {
        const int index = from + DirectionOffset[direction];
        // The neighbour's chunk is filled: its record belongs to this search, and its cost is
        // higher (above).
        TPathRecord& record = records[index];
        if (cost < floor) TheLog.Write("#DEBUG: CPathFinder::AddNeighbour -> minvalue underrun");
        record.cost = cost;
        record.direction = static_cast<uint8_t>(direction);
        record.flags = 0;
        if (beyond) return false;
        const int nx = index / MapMaxSize, ny = index % MapMaxSize;
        if (inside)
        {
            PushNode(nx, ny, RouteKey(nx, ny, cost));
            return false;
        }
        return OpenStep(nx, ny, cost, d);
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
        record.stamp = stamp;
        record.cost = cost;
        record.direction = static_cast<uint8_t>(direction);
        record.flags = 0;
        if (beyond) continue;
        if (inside)
        {
            if (!wallsMatter || cellPasses(index, nx, ny)) PushNode(nx, ny, RouteKey(nx, ny, cost));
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
        if (OpenStep(nx, ny, cost, d)) return true;
    }
    return false;
}

bool CPathFinder::SmartAI_AddNeighbour(int fromX, int fromY, int x, int y, int g, int step, int direction)
{
    if (x < 0 || y < 0 || x > TheMap.width - size || y > TheMap.height - size) return false;
    // Examine the square in row order up to the first block that bars it.
    int land = 0, water = 0;
    bool passed = true;
    for (int j = 0; j < size && passed; j++)
        for (int i = 0; i < size; i++)
        {
            const TMapBlock& block = TheMap.Blocks[BlockIndex(x + i, y + j)];
            if (block.blocked && !(block.building && block.building->GetBuildingCast() == 9 &&
                                   block.building->owner != owner && wallWeight != -1))
            {
                passed = false;
                break;
            }
            if (block.unit && block.unit->owner != owner)
            {
                passed = false;
                break;
            }
            if (block.waterLevel < 7)
                land++;
            else if (block.waterLevel > 7)
                water++;
        }
    if (land && landWeight == -1) return false;
    if (water && waterWeight == -1) return false;
    const int rest = size * size - land - water;
    if (rest > 0)
    {
        if (landWeight == -1 && waterWeight == -1) return false;
        bool toLand = landWeight <= waterWeight;
        if (toLand && landWeight == -1) toLand = false;
        if (!toLand && waterWeight == -1) toLand = true;
        (toLand ? land : water) += rest;
    }
    int64_t c = (static_cast<int64_t>(landWeight) * land + static_cast<int64_t>(waterWeight) * water) * step;
    const TMapBlock& target = TheMap.Blocks[BlockIndex(x, y)];
    if (target.building && target.building->GetBuildingCast() == 9)
    {
        if (wallWeight == -1) return false;
        if (!target.building->IsFriendlyTo(owner)) c += static_cast<int64_t>(wallWeight) * size * size * c;
    }
    if (threatPlayer >= 0 && threatPlayer < PlayerCount)
    {
        const CPlayer& threat = Players[threatPlayer];
        const int index = BlockIndex(x, y);
        const int sight = threat.unitSight[index] / 4 + threat.buildingSight[index];
        c += static_cast<int64_t>(sight) * threatWeight * size * size * c;
    }
    // A negative step would let costs fall without end.
    if (c < 0) return false;
    const int64_t newCost = g + c;
    if (newCost > CostCeiling) return false;
    const int index = BlockIndex(x, y);
    if (newCost >= Cost(index)) return false;
    if (IsDiagonalBlocked(fromX, fromY, direction)) return false;
    Underrun("#DEBUG: CPathFinder::SmartAI_AddNeighbour -> minvalue underrun", static_cast<int>(newCost));
    SetCost(index, static_cast<int>(newCost), direction);
    if (!passed) return false;
    const int half = size / 2;
    const int d = DistanceX10(fromX + half, fromY + half, goalX, goalY);
    if (x == goalX && y == goalY)
    {
        endX = x;
        endY = y;
        return true;
    }
    InsertNode(x, y, static_cast<int>(newCost) + d);
    if (newCost > bestCost && d < bestDistance)
    {
        bestX = x;
        bestY = y;
        bestCost = static_cast<int>(newCost);
        bestDistance = d;
    }
    return false;
}

int CPathFinder::SmartAI_FindPath(int fromX, int fromY, int toX, int toY, int threatOwner, int unitSize,
                                  int land, int water, int threat, int wall, TPathDirections directions, int* end)
{
    ResetCostGrid();
    for (int i = 0; i < 50; i++) NextSearch();
    searches++;
    size = unitSize < 1 ? 1 : unitSize;
    targetUnit = nullptr;
    targetBuilding = nullptr;
    innerRadius = arriveRadius = 0;
    threatPlayer = threatOwner;
    landWeight = land;
    waterWeight = water;
    threatWeight = threat;
    wallWeight = wall;
    goalX = toX;
    goalY = toY;
    if (!StartSearch(fromX, fromY)) return RefuseStart(directions, end);
    const int d0 = DistanceX10(fromX, fromY, goalX, goalY);
    searchRadius = 0;
    return BestFirst(fromX, fromY, d0, directions, end, [&](int x, int y, int g) {
        for (int k = 0; k < 8; k++)
        {
            const int direction = ExpandOrder[k];
            if (SmartAI_AddNeighbour(x, y, x + PathDirectionX[direction], y + PathDirectionY[direction], g,
                                     ExpandCost[k], direction))
                return true;
        }
        return false;
    });
}
