// The start-up range tables, built at build time by the designed construction (tools/
// gen_range_tables writes them into the build tree).
#pragma once

#include "world/C_RangeTable.h"

// A table's place in BakedRangeEntries.
struct TBakedRange
{
    int32_t first;
    int32_t count;
};

extern TRangeEntry BakedRangeEntries[];
extern const TBakedRange BakedRangeDiscs[RangeDiscCount];         // Build(0, k + 1, false)
extern const TBakedRange BakedRangeDiscsWithEdge[RangeDiscCount]; // Build(0, k + 1, true)
extern const TBakedRange BakedFalloffRanges[FalloffRangeCount];   // BuildWithFalloff(k - 4, k + 2)
extern const TBakedRange BakedSquareRange;                        // BuildSquare(SquareRangeRadius)
constexpr int SquareRangeRadius = 8;

inline void AdoptBaked(CRangeTable& table, const TBakedRange& range)
{
    table.Adopt(BakedRangeEntries + range.first, range.count);
}
