// A fixed list of unit pointers with a running count per unit cast; it owns nothing.
#pragma once

#include <cstdint>

class CUnit;

class CUnitList
{
  public:
    static constexpr int Capacity = 256;
    static constexpr int CastCount = 36;

    // Appends the unit; a full list keeps its 256 entries ("#DEBUG: UnitList owerflow").
    void Add(CUnit* unit);
    void Clear();

    CUnit* entries[Capacity] = {};
    int32_t count = 0;
    int32_t perCast[CastCount] = {};
};
