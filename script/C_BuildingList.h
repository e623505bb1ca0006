// A fixed list of building pointers; it owns nothing.
#pragma once

#include <cstdint>

class CBuilding;
class CSaveGame;

class CBuildingList
{
  public:
    static constexpr int Capacity = 1024;

    // Appends the building; false when the list is full.
    bool Add(CBuilding* building);
    // Takes the building out: the last entry moves into its place. False when it was not listed.
    bool Remove(CBuilding* building);
    // Takes the entry at the index out (the last entry moves in); nothing for a bad index.
    void RemoveAt(int index);
    bool Contains(const CBuilding* building) const;
    void Clear() { count = 0; }

    // Buildings as reference ids.
    void SaveGame(CSaveGame* stream);
    // False (stream failed) for a count outside 0..1024.
    bool LoadGame(CSaveGame* stream);

    CBuilding* entries[Capacity] = {};
    int32_t count = 0;
};
