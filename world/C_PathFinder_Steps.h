// What the path finder's sources share: block indexes, the expansion order and the cost records.
#pragma once

#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"

#include <climits>
#include <cstdint>

namespace pathsteps
{
// Expansion order: straight steps first, then diagonals.
inline constexpr int ExpandOrder[8] = {0, 2, 4, 6, 1, 3, 5, 7};
inline constexpr int ExpandCost[8] = {10, 10, 10, 10, 14, 14, 14, 14};
inline constexpr int32_t Untouched = INT32_MAX;
// Keys stay below this so that cost + distance never overflows.
inline constexpr int64_t CostCeiling = INT32_MAX - 1000000;

inline int BlockIndex(int x, int y) { return x * MapMaxSize + y; }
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
