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


CPathFinder::CPathFinder()
    : owner(0), base(PathCostBase), floor(PathCostBase - PathGenerationSpan), goalX(0), goalY(0), layer(0),
      bestCost(0), bestX(0), bestY(0), bestDistance(0), size(1), searchRadius(0), openCount(0), ringHead(-1),
      ringTail(-1), foundObject(nullptr), resourceKind(0), onlyExplored(0), costLimit(0), threatLimit(0),
      islandId(0), threatPlayer(-1), landWeight(0), waterWeight(0), threatWeight(0), wallWeight(0),
      targetUnit(nullptr), targetBuilding(nullptr), innerRadius(0), arriveRadius(0), unit(nullptr), rangeBase(0),
      rangeBonus(0), searches(0), failures(0), taken(0), stamp(1), openHigh(0), heldIndex(-1), heldKey(PathOpenEmpty), startX(0), startY(0), endX(0), endY(0)
{
    std::memset(records, 0, sizeof(records));
    std::memset(openList, 0, sizeof(openList));
    for (TPathNode& node : openList) node.cost = PathOpenEmpty;
    std::memset(cells, 0, sizeof(cells));
    std::memset(cellStamps, 0, sizeof(cellStamps));
    std::memset(besideStamps, 0, sizeof(besideStamps));
    std::memset(openPlaces, 0, sizeof(openPlaces));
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
        std::memset(besideStamps, 0, sizeof(besideStamps));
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

namespace
{
// What a heap move tells: nothing for the plain open list; for the route search's, the place of
// the entry's block.
struct TNoPlaces
{
    [[gnu::always_inline]] void operator()(const TPathNode*, uint32_t) const {}
};

struct TBlockPlaces
{
    uint16_t* places;
    [[gnu::always_inline]] void operator()(const TPathNode* nodes, uint32_t i) const
    {
        places[nodes[i].x | nodes[i].y << 8] = static_cast<uint16_t>(i);
    }
};

// Moves node up from place i (empty, or its own entry with a higher key) while the entry above
// costs more.
template <class Placed>
[[gnu::always_inline]] inline void Rise(TPathNode* nodes, uint32_t i, TPathNode node, Placed placed)
{
    const int32_t cost = node.cost;
    // The first three levels up without branches: keys fall going up, so a level moves only when
    // the one below it moved.
    if (i >= 7)
    {
        const uint32_t p1 = (i - 1) / 2, p2 = (p1 - 1) / 2, p3 = (p2 - 1) / 2;
        const uint64_t n1 = NodeBits(nodes[p1]), n2 = NodeBits(nodes[p2]), n3 = NodeBits(nodes[p3]);
        const uint64_t bits = NodeBits(node);
        const uint32_t m1 = static_cast<uint32_t>(cost < nodes[p1].cost);
        const uint32_t m2 = static_cast<uint32_t>(cost < nodes[p2].cost);
        const uint32_t m3 = static_cast<uint32_t>(cost < nodes[p3].cost);
        SetNodeBits(nodes[i], Pick(bits, n1, m1));
        SetNodeBits(nodes[p1], Pick(Pick(n1, bits, m1), n2, m2));
        SetNodeBits(nodes[p2], Pick(Pick(n2, bits, m2), n3, m3));
        placed(nodes, i);
        placed(nodes, p1);
        placed(nodes, p2);
        if (!m3) return;
        i = p3;
    }
    while (i != 0)
    {
        const uint32_t parent = (i - 1) / 2;
        if (cost >= nodes[parent].cost) break;
        nodes[i] = nodes[parent];
        placed(nodes, i);
        i = parent;
    }
    nodes[i] = node;
    placed(nodes, i);
}
} // namespace

bool CPathFinder::InsertNode(int x, int y, int cost) { return PushNode(x, y, cost); }

bool CPathFinder::PushNode(int x, int y, int cost)
{
    if (openCount >= PathOpenListSize)
    {
        TheLog.Write("#DEBUG: CPathFinder::InsertNode -> Priority-queue overflow");
        return false;
    }
    const uint32_t i = static_cast<uint32_t>(openCount++);
    openHigh = std::max(openHigh, openCount);
    Rise(openList, i, TPathNode{static_cast<uint8_t>(x), static_cast<uint8_t>(y), cost}, TNoPlaces{});
    return true;
}

namespace
{
// One round of the hole's descent: three levels down along the cheaper child (the right one of
// two equal children). The keys of all eight great-grandchildren load together with the
// children's and grandchildren's, so a round waits for one load instead of three.
template <class Placed>
[[gnu::always_inline]] inline uint32_t DescendThreeLevels(TPathNode* nodes, uint32_t i, Placed placed)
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
    placed(nodes, i);
    placed(nodes, child);
    placed(nodes, grandchild);
    return greatGrandchild;
}

// Takes the entry at top out of the heap of count + 1 entries (count after the removal) and puts
// last, the entry that was at the end, in its place.
template <class Placed>
[[gnu::always_inline]] inline void SiftOut(TPathNode* nodes, uint32_t count, uint32_t top, TPathNode last,
                                           Placed placed)
{
    // Move the hole down along the cheaper child (the right one of two equal children) to the
    // bottom, then back up while the entry above costs no less than the last one: the same places
    // as stopping on the way down at the first child that costs no less.
    uint32_t i = top;
    // Three levels a round while all eight great-grandchildren exist.
    while (8 * i + 14 < count)
        i = DescendThreeLevels(nodes, i, placed);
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
        placed(nodes, i);
        placed(nodes, child);
        i = grandchild;
    }
    for (uint32_t left = 2 * i + 1; left + 1 < count; left = 2 * i + 1)
    {
        const uint32_t child = left + static_cast<uint32_t>(nodes[left + 1].cost <= nodes[left].cost);
        nodes[i] = nodes[child];
        placed(nodes, i);
        i = child;
    }
    if (2 * i + 1 < count)
    {
        nodes[i] = nodes[2 * i + 1];
        placed(nodes, i);
        i = 2 * i + 1;
    }
    while (i > top)
    {
        const uint32_t parent = (i - 1) / 2;
        if (nodes[parent].cost < last.cost) break;
        nodes[i] = nodes[parent];
        placed(nodes, i);
        i = parent;
    }
    nodes[i] = last;
    placed(nodes, i);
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
        i = DescendThreeLevels(nodes, i, TNoPlaces{});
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
    SiftOut(openList, static_cast<uint32_t>(openCount), static_cast<uint32_t>(index), last, TNoPlaces{});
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

// The route search's open list holds a block once: while its record has PathRecordOpen, the
// block's place is in openPlaces, and a lower key moves its entry up in place.
void CPathFinder::OpenBlock(TPathRecord& record, int x, int y, int key)
{
    const TPathNode node{static_cast<uint8_t>(x), static_cast<uint8_t>(y), key};
    if (record.flags & PathRecordOpen)
    {
        Rise(openList, openPlaces[x | y << 8], node, TBlockPlaces{openPlaces});
        return;
    }
    if (openCount >= PathOpenListSize)
    {
        TheLog.Write("#DEBUG: CPathFinder::InsertNode -> Priority-queue overflow");
        return;
    }
    record.flags |= PathRecordOpen;
    const uint32_t i = static_cast<uint32_t>(openCount++);
    openHigh = std::max(openHigh, openCount);
    Rise(openList, i, node, TBlockPlaces{openPlaces});
}

void CPathFinder::CloseTop()
{
    if (openCount <= 1)
    {
        EmptyOpenList();
        return;
    }
    const TPathNode last = openList[--openCount];
    openList[openCount].cost = PathOpenEmpty;
    SiftOut(openList, static_cast<uint32_t>(openCount), 0, last, TBlockPlaces{openPlaces});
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
    // Walk back to the start (a parent chain never holds more blocks than the grid), writing the
    // steps in place: element k is the k-th step back from the end.
    const int capacity = directions.steps ? directions.capacity : 0;
    int count = 0;
    int x = endX, y = endY;
    while ((x != startX || y != startY) && count < MapBlockCount && TheMap.IsOnMap(x, y))
    {
        const int direction = records[BlockIndex(x, y)].direction;
        if (count < capacity) directions.steps[count] = static_cast<uint8_t>(direction);
        x -= PathDirectionX[direction];
        y -= PathDirectionY[direction];
        count++;
    }
    if (count <= capacity) return count;
    // Too long: the buffer keeps the steps nearest the start, step s from the start (0 = first)
    // at element kept - 1 - s.
    if (capacity <= 0) return 0;
    const int kept = capacity;
    TheLog.Write("#DEBUG: CPathFinder::WritePath -> Route longer than the direction buffer");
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

// The frame of the computer player's best-first search, whose open list may hold a block more than
// once. expandNode (x, y, cost) offers the neighbours of the cheapest open block and returns true
// when the route ends; when the open list runs dry the route ends at the best block reached.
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
            EndAtBest();
            break;
        }
    }
    return FinishSearch(directions, end);
}

void CPathFinder::EndAtBest()
{
    endX = bestX;
    endY = bestY;
    searches--;
    failures++;
}

int CPathFinder::FinishSearch(TPathDirections directions, int* end)
{
    EmptyOpenList();
    const int count = WritePath(directions, end);
    goalX = endX;
    goalY = endY;
    NextSearch();
    return count;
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
