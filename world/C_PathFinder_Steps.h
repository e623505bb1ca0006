// What the path finder's sources share: block indexes, the expansion order, the cost records and the
// best-first and depth-first searches of fewest steps.
#pragma once

#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pathsteps
{
// Expansion order: straight steps first, then diagonals.
inline constexpr int ExpandOrder[8] = {0, 2, 4, 6, 1, 3, 5, 7};
inline constexpr int ExpandCost[8] = {10, 10, 10, 10, 14, 14, 14, 14};
inline constexpr int32_t Untouched = INT32_MAX;
// Keys stay below this so that cost + distance never overflows.
inline constexpr int64_t CostCeiling = INT32_MAX - 1000000;

inline int BlockIndex(int x, int y) { return x * MapMaxSize + y; }

// Best-first on steps plus an estimate that grows by one step at most from block to block, deepest
// first among equal sums. Sums grow by 0, 1 or 2 a step, so three stacks hold the open blocks; an
// entry holds its steps in the high 16 bits and its block index in the low ones. visit (index,
// steps, open) returns -1 to go on or the answer that ends the search; open (index, steps, sum)
// queues a block. -1 when the open blocks run out.
template <class Visit> int BestFirstSteps(std::vector<uint32_t> (&buckets)[3], int start, int startSum, Visit&& visit)
{
    for (auto& bucket : buckets) bucket.clear();
    int current = startSum;
    buckets[current % 3].push_back(static_cast<uint32_t>(start));
    size_t pending = 1;
    auto open = [&](int index, int steps, int sum) {
        buckets[sum % 3].push_back(static_cast<uint32_t>(steps) << 16 | static_cast<uint32_t>(index));
        pending++;
    };
    while (pending > 0)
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
        const int answer = visit(static_cast<int>(entry & 0xFFFFu), static_cast<int>(entry >> 16), open);
        if (answer >= 0) return answer;
    }
    return -1;
}

// Depth first in step order from start: open (index, depth, matched) gives the ranks in ExpandOrder
// of the steps to try from a block depth steps out, or sets matched where the search ends; a block
// whose steps all failed goes to dead (index, steps it had left). giveUp () ends the search unmatched.
// The block where the search ended, -1 when none.
template <class Stack, class Open, class Dead, class GiveUp>
int DepthFirstSteps(Stack& stack, int start, int bound, Open&& open, Dead&& dead, GiveUp&& giveUp)
{
    stack.clear();
    bool matched = false;
    stack.emplace_back(start, open(start, 0, matched));
    while (!matched && !stack.empty())
    {
        if (giveUp()) return -1;
        auto& top = stack.back();
        if (!top.second)
        {
            dead(top.first, bound - static_cast<int>(stack.size()) + 1);
            stack.pop_back();
            continue;
        }
        const int k = __builtin_ctz(top.second);
        top.second &= top.second - 1;
        const int direction = ExpandOrder[k];
        const int next = top.first + PathDirectionX[direction] * MapMaxSize + PathDirectionY[direction];
        const int depth = static_cast<int>(stack.size());
        const uint32_t ranks = open(next, depth, matched);
        stack.emplace_back(next, ranks);
    }
    return matched ? stack.back().first : -1;
}
} // namespace pathsteps

inline int CPathFinder::Cost(int index) const
{
    return records[index].stamp == stamp ? records[index].cost : pathsteps::Untouched;
}

inline void CPathFinder::SetCost(int index, int cost, int direction)
{
    TPathRecord& record = records[index];
    record.stamp = stamp;
    record.cost = cost;
    record.direction = static_cast<uint8_t>(direction);
    record.flags = 0;
}

// The block's record for this search; a block first touched gets no cost yet.
inline TPathRecord& CPathFinder::Touch(int index)
{
    TPathRecord& record = records[index];
    if (record.stamp != stamp)
    {
        record.cost = pathsteps::Untouched;
        record.stamp = stamp;
        record.direction = 0;
        record.flags = 0;
    }
    return record;
}
