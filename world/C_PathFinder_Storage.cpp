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
#include <cstdlib>
#include <memory>
#include <vector>

using namespace pathsteps;

// ---------------------------------------------------------------------------------------------
// The nearest building of a kind: storages, free keeps, resources and buildings to finish

namespace
{
// Cell bytes of the nearest-building searches.
constexpr uint8_t BreadthPassable = 1; // IsCellPassable
constexpr uint8_t BreadthOccupied = 2; // IsCellOccupied: refuses diagonal steps beside it
constexpr uint8_t BreadthBuilding = 4; // a building covers the block
constexpr uint8_t BreadthNoMatch = 8;  // its building was asked in this search and does not match
constexpr uint8_t BreadthVisited = 16; // queued by a search that queues each block once
// A search that has taken this many blocks without an answer asks once whether any building could
// answer it at all.
constexpr int BreadthCandidateCheck = 256;
// A search with a cost limit up to this many blocks looks first at the blocks it could answer with.
constexpr int BreadthWindowLimit = 32;
// No block is kept out of a search for its cost.
constexpr auto NoPrune = [](int, int, int) { return false; };
// Index steps of the directions.
constexpr int BreadthOffset[8] = {-1, MapMaxSize - 1, MapMaxSize, MapMaxSize + 1, 1, 1 - MapMaxSize, -MapMaxSize,
                                  -MapMaxSize - 1};
} // namespace

// The cell bytes of one chunk for a nearest-building search.
void CPathFinder::FillBreadthCells(int chunk)
{
    const int first = chunk * PathCellChunk;
    const int x = first / MapMaxSize, y0 = first % MapMaxSize;
    const int count = x < TheMap.width ? std::min(PathCellChunk, TheMap.height - y0) : 0;
    uint8_t* out = cells + PathCellPad + first;
    const TMapBlock* block = &TheMap.Blocks[first];
    for (int j = 0; j < count; j++, block++)
    {
        uint8_t cell;
        if (!block->unit && !block->building)
            cell = block->blocked ? BreadthOccupied : (block->waterLevel < 7 ? BreadthPassable : 0);
        else
        {
            // IsCellPassable, and the occupied test.
            bool passable;
            if (unit && block->unit == unit)
                passable = true;
            else if (!block->unit)
                passable = block->waterLevel < 7 && !block->blocked;
            else
                passable = block->unit->moving && (!unit || unit->speed <= block->unit->speed);
            cell = passable ? BreadthPassable : 0;
            if (CGameMap::IsOccupied(*block)) cell |= BreadthOccupied;
            if (block->building) cell |= BreadthBuilding;
        }
        out[j] = cell;
    }
    for (int j = count > 0 ? count : 0; j < PathCellChunk; j++) out[j] = 0;
    cellStamps[chunk] = stamp;
}

// The cell bytes of the three columns around (x, y) for this search.
inline void CPathFinder::FillBreadthAround(int x, int y)
{
    const int from = BlockIndex(x, y);
    const int columnChunks = MapMaxSize / PathCellChunk;
    const int low = (y > 0 ? from - 1 : from) / PathCellChunk;
    const int high = (y < MapMaxSize - 1 ? from + 1 : from) / PathCellChunk;
    const int firstChunk = x > 0 ? -columnChunks : 0, lastChunk = x < MapMaxSize - 1 ? columnChunks : 0;
    for (int column = firstChunk; column <= lastChunk; column += columnChunks)
    {
        if (cellStamps[low + column] != stamp) FillBreadthCells(low + column);
        if (high != low && cellStamps[high + column] != stamp) FillBreadthCells(high + column);
    }
}

// The steps from (x, y) that stay on the map and pass the diagonal test, as bits by direction;
// the cell bytes around it must be filled.
inline uint32_t CPathFinder::BreadthSteps(int x, int y) const
{
    const uint8_t* around = cells + PathCellPad + BlockIndex(x, y);
    uint32_t occupied = 0;
    for (int direction = 0; direction < 8; direction++)
        occupied |= static_cast<uint32_t>((around[BreadthOffset[direction]] & BreadthOccupied) >> 1) << direction;
    // Steps off the map: directions 7, 0, 1 go up, 3, 4, 5 down, 5, 6, 7 left, 1, 2, 3 right.
    const uint32_t off = (y == 0 ? 0x83u : 0u) | (y >= TheMap.height - 1 ? 0x38u : 0u) | (x == 0 ? 0xE0u : 0u) |
                         (x >= TheMap.width - 1 ? 0x0Eu : 0u);
    // A diagonal needs its block and both blocks beside it free.
    const uint32_t near = occupied | ((occupied << 1) | (occupied >> 7)) | ((occupied >> 1) | (occupied << 7));
    return ~off & ~(near & 0xAAu) & 0xFFu;
}

// A cheapest route over passable blocks from the start to (toX, toY), which the caller knows is
// reached; the cell bytes are this search's. False when the open list overflowed before it.
bool CPathFinder::BreadthRoute(int toX, int toY)
{
    EmptyOpenList();
    const int saveX = goalX, saveY = goalY;
    goalX = toX;
    goalY = toY;
    const int target = BlockIndex(toX, toY);
    PushNode(startX, startY, RouteKey(startX, startY, floor));
    bool reached = false;
    while (openCount > 0)
    {
        const int x = openList[0].x, y = openList[0].y;
        const int from = BlockIndex(x, y);
        PopTop();
        TPathRecord& record = records[from];
        if (record.flags & PathRecordExpanded) continue;
        record.flags |= PathRecordExpanded;
        if (from == target)
        {
            reached = true;
            break;
        }
        FillBreadthAround(x, y);
        const int g = record.cost;
        for (uint32_t bits = BreadthSteps(x, y); bits; bits &= bits - 1)
        {
            const int direction = __builtin_ctz(bits);
            const int index = from + BreadthOffset[direction];
            if (!(cells[PathCellPad + index] & BreadthPassable)) continue;
            const int cost = g + ((direction & 1) ? 14 : 10);
            TPathRecord& next = Touch(index);
            if (cost >= next.cost) continue;
            next.cost = cost;
            next.direction = static_cast<uint8_t>(direction);
            next.flags = 0;
            PushNode(x + PathDirectionX[direction], y + PathDirectionY[direction],
                     RouteKey(x + PathDirectionX[direction], y + PathDirectionY[direction], cost));
        }
    }
    EmptyOpenList();
    goalX = saveX;
    goalY = saveY;
    return reached;
}

// A candidate's footprint, corners included.
struct TPathRect
{
    int x0, y0, x1, y1;
    bool operator==(const TPathRect&) const = default;
    bool operator<(const TPathRect& o) const
    {
        return x0 != o.x0 ? x0 < o.x0 : (y0 != o.y0 ? y0 < o.y0 : (x1 != o.x1 ? x1 < o.x1 : y1 < o.y1));
    }
};

// What the searches of one owner and kind know of their candidates: every block that may be joined
// to a block beside a candidate by blocks a searcher could ever pass (any block holding a unit
// counts as one), and the closed blocks around them. While the candidates are the same and every
// ring block is still closed, a search from a block outside both cannot reach a candidate.
struct TNearestReach
{
    int width = 0, height = 0;
    std::vector<TPathRect> targets;
    std::vector<uint8_t> zone; // ReachInside, ReachRing
    std::vector<int32_t> ring;
    bool proof = false;
    int retry = 0; // failed searches to let pass before closing in the candidates again
    // HopEstimate of every block for estimateTargets, index x * 256 + y.
    std::vector<TPathRect> estimateTargets;
    std::vector<uint8_t> estimate;
};

struct TNearestWork
{
    TNearestWork() : hopMark(MapBlockCount, 0), hopG(MapBlockCount, 0), deadMark(MapBlockCount, 0), deadBudget(MapBlockCount, 0) {}
    std::vector<TPathRect> targets;
    std::vector<uint16_t> hopMark, hopG;
    uint16_t hopStamp = 0;
    std::vector<uint32_t> buckets[3];
    std::vector<uint16_t> deadMark, deadBudget;
    std::vector<std::pair<int32_t, uint32_t>> stack;
    std::vector<int32_t> queue;
    std::vector<std::unique_ptr<TNearestReach>> reach;
    // The buildings to finish near the start of a search and the blocks that would answer it.
    std::vector<std::pair<CBuilding*, TPathRect>> unfinished;
};

void TNearestWorkDelete::operator()(TNearestWork* work) const { delete work; }

namespace
{
constexpr uint8_t ReachInside = 1;
constexpr uint8_t ReachRing = 2;
// Candidates joined to more blocks than this are not closed in: too little to gain.
constexpr size_t ReachLimit = MapBlockCount / 4;
constexpr int ReachRetry = 64;

// A block some searcher could pass: the breadth-first cell test with every unit let through.
inline bool MayPass(const TMapBlock& block) { return block.unit || (block.waterLevel < 7 && !block.blocked); }

// Steps from (x, y) to the nearest block beside a candidate: each step moves one block on each axis
// at most.
inline int HopEstimate(const std::vector<TPathRect>& targets, int x, int y)
{
    int best = INT_MAX;
    for (const TPathRect& r : targets)
    {
        const int dx = x < r.x0 ? r.x0 - x : (x > r.x1 ? x - r.x1 : 0);
        const int dy = y < r.y0 ? r.y0 - y : (y > r.y1 ? y - r.y1 : 0);
        best = std::min(best, std::max(dx, dy));
    }
    return best > 0 ? best - 1 : 0;
}

// The estimates of every block of the map, kept while the candidates stay the same: the distance to
// the nearest footprint in steps, by two passes over the grid (each block from the four neighbours
// a pass has already visited), less one.
const uint8_t* EstimateField(TNearestReach& reach, const std::vector<TPathRect>& targets)
{
    if (!reach.estimate.empty() && reach.estimateTargets == targets) return reach.estimate.data();
    std::vector<uint8_t>& field = reach.estimate;
    field.assign(MapBlockCount, 255);
    for (const TPathRect& r : targets)
        for (int x = std::max(r.x0, 0); x <= std::min(r.x1, MapMaxSize - 1); x++)
            for (int y = std::max(r.y0, 0); y <= std::min(r.y1, MapMaxSize - 1); y++) field[BlockIndex(x, y)] = 0;
    auto relax = [&](int x, int y, int nx, int ny) {
        if (nx < 0 || ny < 0 || nx >= MapMaxSize || ny >= MapMaxSize) return;
        uint8_t& d = field[BlockIndex(x, y)];
        const uint8_t n = field[BlockIndex(nx, ny)];
        if (n < 255 && n + 1 < d) d = static_cast<uint8_t>(n + 1);
    };
    for (int x = 0; x < MapMaxSize; x++)
        for (int y = 0; y < MapMaxSize; y++)
        {
            relax(x, y, x - 1, y - 1);
            relax(x, y, x - 1, y);
            relax(x, y, x - 1, y + 1);
            relax(x, y, x, y - 1);
        }
    for (int x = MapMaxSize - 1; x >= 0; x--)
        for (int y = MapMaxSize - 1; y >= 0; y--)
        {
            relax(x, y, x + 1, y + 1);
            relax(x, y, x + 1, y);
            relax(x, y, x + 1, y - 1);
            relax(x, y, x, y + 1);
        }
    for (uint8_t& d : field) d = d > 0 ? static_cast<uint8_t>(d - 1) : 0;
    reach.estimateTargets = targets;
    return field.data();
}

void CloseInCandidates(TNearestReach& reach, const std::vector<TPathRect>& targets, std::vector<int32_t>& queue)
{
    reach.width = TheMap.width;
    reach.height = TheMap.height;
    reach.targets = targets;
    reach.zone.assign(MapBlockCount, 0);
    reach.ring.clear();
    reach.proof = false;
    queue.clear();
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= TheMap.width || y >= TheMap.height) return;
        const int index = BlockIndex(x, y);
        if (reach.zone[index]) return;
        if (MayPass(TheMap.Blocks[index]))
        {
            reach.zone[index] = ReachInside;
            queue.push_back(index);
        }
        else
        {
            reach.zone[index] = ReachRing;
            reach.ring.push_back(index);
        }
    };
    for (const TPathRect& r : targets)
        for (int x = r.x0 - 1; x <= r.x1 + 1; x++)
            for (int y = r.y0 - 1; y <= r.y1 + 1; y++) visit(x, y);
    for (size_t i = 0; i < queue.size(); i++)
    {
        if (queue.size() > ReachLimit) return;
        const int x = queue[i] / MapMaxSize, y = queue[i] % MapMaxSize;
        for (int direction = 0; direction < 8; direction++) visit(x + PathDirectionX[direction], y + PathDirectionY[direction]);
    }
    reach.proof = true;
}

// True when the closed-in candidates prove (x, y) cannot reach them.
bool ReachRefuses(TNearestReach& reach, const std::vector<TPathRect>& targets, int x, int y)
{
    if (!reach.proof || reach.width != TheMap.width || reach.height != TheMap.height || reach.targets != targets)
        return false;
    if (reach.zone[BlockIndex(x, y)]) return false;
    for (int32_t index : reach.ring)
        if (MayPass(TheMap.Blocks[index]))
        {
            reach.proof = false;
            reach.retry = 0;
            return false;
        }
    return true;
}
} // namespace

// The nearest building that match (block) accepts, over single passable blocks; skip (x, y) keeps a
// block out of the search. A long search without any candidate ends as a failure, as the full flood
// would.
//
// The designed search queues a block again whenever it is reached cheaper. Without a cost limit,
// which blocks it reaches and the order in which each is first queued do not depend on costs: the
// first queued block with a matching neighbour ends it, and a search that queues every block once
// finds the same block and building. The route to it is then a cheapest one.
//
// That order is by steps from the start, and among blocks as many steps away by the step order of
// the route to them. When the candidates are listed, a best-first search over steps (estimate: the
// distance to the nearest footprint) first finds how many steps the answer lies away; the first
// route of that many steps in step order then ends at the flood's answer, found depth first. What
// is known of the candidates' surroundings answers searches that cannot reach them at once.
template <class Skip, class Prune, class Match, class Candidate, class Any>
int CPathFinder::FindNearestBuilding(int fromX, int fromY, int limit, const char* underrunMessage, Skip&& skip,
                                     Prune&& prune, Match&& match, Candidate&& candidate, int listed, Any&& anyUnlisted,
                                     TPathDirections directions, int* end)
{
    size = 1;
    layer = 1;
    costLimit = limit;
    const int64_t refuse = LimitCost(limit);
    searches++;
    foundObject = nullptr;
    targetUnit = nullptr;
    targetBuilding = nullptr;
    bool found = false;
    if (!nearest) nearest.reset(new TNearestWork());
    TNearestWork& work = *nearest;
    const bool bounded = listed >= 0;
    if (bounded)
    {
        work.targets.clear();
        for (CBuilding* building : CBuilding::LivePlayerBuildings())
            if (candidate(building))
                work.targets.push_back({building->x, building->y, building->x + building->GetWidth() - 1,
                                        building->y + building->GetHeight() - 1});
        std::sort(work.targets.begin(), work.targets.end());
    }
    auto anyCandidate = [&] { return bounded ? !work.targets.empty() : anyUnlisted(); };
    // The first matching neighbour of (x, y) in step order among the steps in bits.
    auto matchAround = [&](int x, int y, uint32_t bits) {
        const int from = BlockIndex(x, y);
        uint8_t* around = cells + PathCellPad + from;
        for (int k = 0; k < 8; k++)
        {
            const int direction = ExpandOrder[k];
            if (!((bits >> direction) & 1u)) continue;
            uint8_t& cell = around[BreadthOffset[direction]];
            if ((cell & (BreadthBuilding | BreadthNoMatch)) != BreadthBuilding) continue;
            const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
            if (skip(nx, ny)) continue;
            const TMapBlock& block = TheMap.Blocks[from + BreadthOffset[direction]];
            if (match(block))
            {
                foundObject = block.building;
                return true;
            }
            cell |= BreadthNoMatch;
        }
        return false;
    };
    // The cell bits around (x, y): occupied, unmatched building and passable neighbours by direction,
    // and the steps that stay on the map and pass the diagonal test.
    struct TAround
    {
        uint32_t building, passable, visited, steps;
    };
    auto readAround = [&](int x, int y) {
        FillBreadthAround(x, y);
        const uint8_t* around = cells + PathCellPad + BlockIndex(x, y);
        uint32_t occupied = 0;
        TAround a{0, 0, 0, 0};
        for (int direction = 0; direction < 8; direction++)
        {
            const uint32_t cell = around[BreadthOffset[direction]];
            occupied |= ((cell & BreadthOccupied) >> 1) << direction;
            a.building |= static_cast<uint32_t>((cell & (BreadthBuilding | BreadthNoMatch)) == BreadthBuilding)
                          << direction;
            a.passable |= (cell & BreadthPassable) << direction;
            a.visited |= static_cast<uint32_t>((cell & BreadthVisited) != 0) << direction;
        }
        const uint32_t off = (y == 0 ? 0x83u : 0u) | (y >= TheMap.height - 1 ? 0x38u : 0u) |
                             (x == 0 ? 0xE0u : 0u) | (x >= TheMap.width - 1 ? 0x0Eu : 0u);
        const uint32_t near = occupied | ((occupied << 1) | (occupied >> 7)) | ((occupied >> 1) | (occupied << 7));
        a.steps = ~off & ~(near & 0xAAu) & 0xFFu;
        return a;
    };
    // The estimate of (x, y) at index: from the owner's field when there is one.
    const uint8_t* field = nullptr;
    auto estimateAt = [&](int x, int y, int index) {
        return field ? static_cast<int>(field[index]) : HopEstimate(work.targets, x, y);
    };
    // The fewest steps from the start to a block with a matching neighbour, -1 when none is reached:
    // best-first on steps plus the estimate, deepest first among equal sums. Sums grow by 0, 1 or 2 a
    // step, so three stacks hold the open blocks.
    auto stepBound = [&]() -> int {
        if (++work.hopStamp == 0)
        {
            std::fill(work.hopMark.begin(), work.hopMark.end(), 0);
            std::fill(work.deadMark.begin(), work.deadMark.end(), 0);
            work.hopStamp = 1;
        }
        for (auto& bucket : work.buckets) bucket.clear();
        const int first = BlockIndex(fromX, fromY);
        work.hopMark[first] = work.hopStamp;
        work.hopG[first] = 0;
        int current = estimateAt(fromX, fromY, first);
        work.buckets[current % 3].push_back(static_cast<uint32_t>(first));
        size_t pending = 1;
        while (pending > 0)
        {
            std::vector<uint32_t>& bucket = work.buckets[current % 3];
            if (bucket.empty())
            {
                current++;
                continue;
            }
            const uint32_t entry = bucket.back();
            bucket.pop_back();
            pending--;
            const int from = static_cast<int>(entry & 0xFFFFu), g = static_cast<int>(entry >> 16);
            if (work.hopG[from] != g) continue;
            const int x = from / MapMaxSize, y = from % MapMaxSize;
            const TAround a = readAround(x, y);
            if ((a.building & a.steps) && matchAround(x, y, a.building & a.steps))
            {
                foundObject = nullptr;
                return g;
            }
            if (g + 1 > 0xFFFF) continue;
            for (uint32_t bits = a.passable & a.steps; bits; bits &= bits - 1)
            {
                const int direction = __builtin_ctz(bits);
                const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
                const int next = from + BreadthOffset[direction];
                if (work.hopMark[next] == work.hopStamp && work.hopG[next] <= g + 1) continue;
                if (skip(nx, ny)) continue;
                work.hopMark[next] = work.hopStamp;
                work.hopG[next] = static_cast<uint16_t>(g + 1);
                const int f = g + 1 + estimateAt(nx, ny, next);
                work.buckets[f % 3].push_back(static_cast<uint32_t>(g + 1) << 16 | static_cast<uint32_t>(next));
                pending++;
            }
        }
        return -1;
    };
    // The first route of bound steps to a block with a matching neighbour in the flood's order: the
    // flood reaches blocks by fewest steps, and among as many steps by the step order of the route to
    // them, so the first such route in step order ends at the flood's answer. Depth first in step
    // order, leaving out blocks whose estimate passes the bound and blocks that failed with as many
    // steps left, and blocks the best-first search reached in fewer steps. Ends at (x, y) with the
    // building found.
    int x = fromX, y = fromY;
    auto firstRoute = [&](int bound) {
        auto openFrom = [&](int index, int depth, bool& matched) {
            const int bx = index / MapMaxSize, by = index % MapMaxSize;
            const TAround a = readAround(bx, by);
            if (depth == bound)
            {
                matched = (a.building & a.steps) && matchAround(bx, by, a.building & a.steps);
                return 0u;
            }
            uint32_t ranks = 0;
            const uint32_t open = a.passable & a.steps;
            const int left = bound - depth - 1;
            for (int k = 0; k < 8; k++)
            {
                const int direction = ExpandOrder[k];
                if (!((open >> direction) & 1u)) continue;
                const int next = index + BreadthOffset[direction];
                if (depth + 1 + estimateAt(bx + PathDirectionX[direction], by + PathDirectionY[direction], next) > bound)
                    continue;
                // The best-first search reached it in fewer steps: not on a route of fewest steps.
                if (work.hopMark[next] == work.hopStamp && work.hopG[next] < depth + 1) continue;
                if (work.deadMark[next] == work.hopStamp && work.deadBudget[next] >= left) continue;
                if (skip(bx + PathDirectionX[direction], by + PathDirectionY[direction])) continue;
                ranks |= 1u << k;
            }
            return ranks;
        };
        auto& stack = work.stack;
        stack.clear();
        bool matched = false;
        const int first = BlockIndex(fromX, fromY);
        stack.emplace_back(first, openFrom(first, 0, matched));
        while (!matched && !stack.empty())
        {
            auto& top = stack.back();
            if (!top.second)
            {
                work.deadMark[top.first] = work.hopStamp;
                work.deadBudget[top.first] = static_cast<uint16_t>(bound - static_cast<int>(stack.size()) + 1);
                stack.pop_back();
                continue;
            }
            const int k = __builtin_ctz(top.second);
            top.second &= top.second - 1;
            const int next = top.first + BreadthOffset[ExpandOrder[k]];
            const int depth = static_cast<int>(stack.size());
            const uint32_t ranks = openFrom(next, depth, matched);
            stack.emplace_back(next, ranks);
        }
        if (!matched) return false;
        x = stack.back().first / MapMaxSize;
        y = stack.back().first % MapMaxSize;
        return true;
    };
    // The flood, each block queued once.
    auto flood = [&]() {
        ResetRing();
        PushRing(fromX, fromY);
        int taken = 0;
        FillBreadthAround(fromX, fromY);
        cells[PathCellPad + BlockIndex(fromX, fromY)] |= BreadthVisited;
        while (PopRing(x, y))
        {
            if (++taken == BreadthCandidateCheck && !anyCandidate()) break;
            const TAround a = readAround(x, y);
            // A matching neighbour ends the search before anything queued now would count.
            if ((a.building & a.steps) && matchAround(x, y, a.building & a.steps))
            {
                found = true;
                break;
            }
            uint8_t* around = cells + PathCellPad + BlockIndex(x, y);
            const uint32_t fresh = a.passable & ~a.visited & a.steps;
            auto queue = [&](uint32_t bits) {
                for (; bits; bits &= bits - 1)
                {
                    const int direction = __builtin_ctz(bits);
                    const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
                    if (skip(nx, ny)) continue;
                    around[BreadthOffset[direction]] |= BreadthVisited;
                    PushRing(nx, ny);
                }
            };
            // Straight steps first, then diagonals.
            queue(fresh & 0x55u);
            queue(fresh & 0xAAu);
        }
        ResetRing();
    };
    if (StartSearch(fromX, fromY))
    {
        ResetRing();
        if (!refuse)
        {
            int bound = -1;
            bool reachable = anyCandidate();
            if (bounded && reachable)
            {
                TNearestReach* reach = nullptr;
                if (owner >= 0 && owner < PlayerCount)
                {
                    const size_t slot = static_cast<size_t>(owner) * 2 + static_cast<size_t>(listed & 1);
                    if (work.reach.size() <= slot) work.reach.resize(slot + 1);
                    if (!work.reach[slot]) work.reach[slot] = std::make_unique<TNearestReach>();
                    reach = work.reach[slot].get();
                }
                if (reach) field = EstimateField(*reach, work.targets);
                bool refused = false;
                if (reach)
                {
                    refused = ReachRefuses(*reach, work.targets, fromX, fromY);
                    const bool holds = reach->proof && reach->width == TheMap.width &&
                                       reach->height == TheMap.height && reach->targets == work.targets;
                    if (!refused && !holds)
                    {
                        // Close in the candidates first: cheaper than a search that fails.
                        if (reach->targets != work.targets) reach->retry = 0;
                        if (reach->retry == 0)
                        {
                            CloseInCandidates(*reach, work.targets, work.queue);
                            if (!reach->proof) reach->retry = ReachRetry;
                            refused = ReachRefuses(*reach, work.targets, fromX, fromY);
                        }
                    }
                }
                if (refused)
                    reachable = false;
                else
                {
                    bound = stepBound();
                    reachable = bound >= 0;
                    if (!reachable && reach && !reach->proof && reach->retry > 0) reach->retry--;
                }
            }
            if (reachable)
            {
                if (bound >= 0)
                    found = firstRoute(bound);
                else
                    flood();
                if (!found && bound >= 0)
                {
                    // Not expected: the full flood decides.
                    NextStamp();
                    StartSearch(fromX, fromY);
                    flood();
                }
            }
            if (found)
            {
                endX = x;
                endY = y;
                if (!BreadthRoute(x, y))
                {
                    // No room for the route: the end is kept and the route is empty.
                    startX = x;
                    startY = y;
                }
            }
        }
        else
        {
            ResetRing();
            PushRing(fromX, fromY);
            int taken = 0;
            while (!found && PopRing(x, y))
            {
                if (++taken == BreadthCandidateCheck && !anyCandidate()) break;
                FillBreadthAround(x, y);
                const int from = BlockIndex(x, y);
                const int g = records[from].cost;
                uint32_t open = BreadthSteps(x, y);
                // Steps that would reach the cost limit.
                if (g + 10 >= refuse) open &= ~0x55u;
                if (g + 14 >= refuse) open &= ~0xAAu;
                // Which steps lower their block's cost (each step writes only its own block).
                uint32_t lower = 0;
                for (int direction = 0; direction < 8; direction++)
                {
                    const int step = BreadthOffset[direction] & -static_cast<int>((open >> direction) & 1u);
                    const int cost = g + ((direction & 1) ? 14 : 10);
                    lower |= static_cast<uint32_t>(cost < Cost(from + step)) << direction;
                }
                open &= lower;
                uint8_t* around = cells + PathCellPad + from;
                for (int k = 0; k < 8 && !found; k++)
                {
                    const int direction = ExpandOrder[k];
                    if (!((open >> direction) & 1u)) continue;
                    const int cost = g + ExpandCost[k];
                    Underrun(underrunMessage, cost);
                    if (matchAround(x, y, 1u << direction))
                    {
                        found = true;
                        break;
                    }
                    const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
                    if ((around[BreadthOffset[direction]] & BreadthPassable) && !skip(nx, ny) &&
                        !prune(nx, ny, cost))
                    {
                        SetCost(from + BreadthOffset[direction], cost, direction);
                        PushRing(nx, ny);
                    }
                }
                if (found)
                {
                    endX = x;
                    endY = y;
                }
            }
            ResetRing();
        }
    }
    else
        ResetRing();
    if (!found)
    {
        searches--;
        failures++;
        foundObject = nullptr;
    }
    const int count = found ? WritePath(directions, end) : 0;
    NextSearch();
    return count;
}

int CPathFinder::FindResource(int fromX, int fromY, int kind, bool explored, int limit, TPathDirections directions,
                              int* end)
{
    resourceKind = kind;
    onlyExplored = explored ? 1 : 0;
    CPlayer* player = owner >= 0 && owner < PlayerCount ? &Players[owner] : nullptr;
    return FindNearestBuilding(
        fromX, fromY, limit, "#DEBUG: CPathFinder::AddNeighbourResource -> minvalue underrun",
        [&](int x, int y) { return onlyExplored && (!player || player->GetFogOfWarLevel(x, y) == 0); }, NoPrune,
        [&](const TMapBlock& block) {
            return block.building->GetBuildingCast() == 10 && block.building->GetResourceKind() == resourceKind;
        },
        [](CBuilding*) { return true; }, -1,
        [&] {
            // A match lies no more blocks away on each axis than the cost limit allows steps.
            for (CBuilding* building : CBuilding::LiveNatureBuildings())
            {
                if (building->GetBuildingCast() != 10 || building->GetResourceKind() != resourceKind) continue;
                if (!limit) return true;
                const int x1 = building->x + building->GetWidth() - 1, y1 = building->y + building->GetHeight() - 1;
                const int dx = fromX < building->x ? building->x - fromX : (fromX > x1 ? fromX - x1 : 0);
                const int dy = fromY < building->y ? building->y - fromY : (fromY > y1 ? fromY - y1 : 0);
                if (std::max(dx, dy) <= limit) return true;
            }
            return false;
        },
        directions, end);
}

bool CPathFinder::IsStorageOf(CBuilding* building) const
{
    return building->owner == owner && building->IsAlive() && building->IsStorage();
}

bool CPathFinder::IsFreeKeepOf(CBuilding* building) const
{
    return building->owner == owner && building->IsAlive() && building->GetBuildingCast() == 11 &&
           !static_cast<CBuildingKeep*>(building)->king;
}

int CPathFinder::FindStorage(int fromX, int fromY, TPathDirections directions, int* end)
{
    return FindNearestBuilding(
        fromX, fromY, 0, "#DEBUG: CPathFinder::AddNeighbourStorage -> minvalue underrun", [](int, int) { return false; },
        NoPrune, [&](const TMapBlock& block) { return IsStorageOf(block.building); },
        [&](CBuilding* building) { return IsStorageOf(building); }, 0, [] { return true; }, directions, end);
}

int CPathFinder::FindGarrisonKeep(int fromX, int fromY, TPathDirections directions, int* end)
{
    return FindNearestBuilding(
        fromX, fromY, 0, "#DEBUG: CPathFinder::AddNeighbourGarrisonKeep -> minvalue underrun",
        [](int, int) { return false; }, NoPrune,
        [&](const TMapBlock& block) { return IsFreeKeepOf(block.building); },
        [&](CBuilding* building) { return IsFreeKeepOf(building); }, 1, [] { return true; }, directions, end);
}

int CPathFinder::FindBDToBuild(int fromX, int fromY, int limit, TPathDirections directions, int* end)
{
    auto unfinished = [&](CBuilding* building) {
        return building->owner == owner && building->IsAlive() && building->buildProgress != 100.0f;
    };
    auto match = [&](const TMapBlock& block) { return unfinished(block.building) && !block.unit; };
    if (!nearest) nearest.reset(new TNearestWork());
    // Under a small cost limit an answer lies less than limit blocks away on each axis from the start:
    // the matching blocks there, as one rectangle per building, bound the search, and with none the
    // search fails at once.
    std::vector<std::pair<CBuilding*, TPathRect>>& near = nearest->unfinished;
    near.clear();
    const bool window = limit > 0 && limit <= BreadthWindowLimit && TheMap.IsOnMap(fromX, fromY);
    if (window)
    {
        const int x0 = std::max(fromX - limit + 1, 0), x1 = std::min(fromX + limit - 1, TheMap.width - 1);
        const int y0 = std::max(fromY - limit + 1, 0), y1 = std::min(fromY + limit - 1, TheMap.height - 1);
        for (int x = x0; x <= x1; x++)
        {
            const TMapBlock* block = &TheMap.Blocks[BlockIndex(x, y0)];
            for (int y = y0; y <= y1; y++, block++)
            {
                if (!block->building || !match(*block)) continue;
                auto known = std::find_if(near.begin(), near.end(),
                                          [&](const auto& entry) { return entry.first == block->building; });
                if (known == near.end())
                    near.push_back({block->building, {x, y, x, y}});
                else
                {
                    TPathRect& r = known->second;
                    r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x), std::max(r.y1, y)};
                }
            }
        }
        if (near.empty())
        {
            // What the search would leave behind when it finds nothing.
            size = 1;
            layer = 1;
            costLimit = limit;
            foundObject = nullptr;
            targetUnit = nullptr;
            targetBuilding = nullptr;
            StartSearch(fromX, fromY);
            failures++;
            NextSearch();
            return 0;
        }
    }
    const int64_t refuse = LimitCost(limit);
    return FindNearestBuilding(
        fromX, fromY, limit, "#DEBUG: CPathFinder::AddNeighbourBDToBuild -> minvalue underrun",
        [](int, int) { return false; },
        [&](int x, int y, int cost) {
            // A block from which every matching block lies too far for the cost left: each step to
            // it, the last one into it included, costs 10 at least.
            if (near.empty()) return false;
            int steps = INT_MAX;
            for (const auto& [building, r] : near)
            {
                const int dx = x < r.x0 ? r.x0 - x : (x > r.x1 ? x - r.x1 : 0);
                const int dy = y < r.y0 ? r.y0 - y : (y > r.y1 ? y - r.y1 : 0);
                steps = std::min(steps, std::max(dx, dy));
            }
            return cost + 10LL * steps >= refuse;
        },
        match, [](CBuilding*) { return true; }, -1,
        [&] {
            for (const auto* list : {&CBuilding::LivePlayerBuildings(), &CBuilding::LiveNatureBuildings()})
                for (CBuilding* building : *list)
                    if (unfinished(building)) return true;
            return false;
        },
        directions, end);
}
