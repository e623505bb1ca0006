// A fixed list of unit pointers with a running count per unit cast; it owns nothing.
#pragma once

#include <cstdint>

class CUnit;
class CSaveGame;

class CUnitList
{
  public:
    static constexpr int Capacity = 256;
    static constexpr int CastCount = 36;

    // Appends the unit; a full list keeps its 256 entries ("#DEBUG: UnitList owerflow").
    void Add(CUnit* unit);
    // Takes the unit out: the last entry moves into its place. False when it was not listed.
    bool Remove(CUnit* unit);
    // Takes the entry at the index out (the last entry moves in); nothing for a bad index.
    void RemoveAt(int index);
    bool Contains(const CUnit* unit) const;
    void Clear();
    // Index of the first entry of the cast, -1 none.
    int FindByCast(int cast) const;
    // Removes and returns the first unit of the cast, null none.
    CUnit* TakeByCast(int cast);

    // Units as reference ids.
    void SaveGame(CSaveGame* stream);
    // False (stream failed) for a count outside 0..256.
    bool LoadGame(CSaveGame* stream);

    CUnit* entries[Capacity] = {};
    int32_t count = 0;
    int32_t perCast[CastCount] = {};
};
