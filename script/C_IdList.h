// A fixed list of plain 32-bit values (technology ids of the research queues).
#pragma once

#include <cstdint>

class CSaveGame;

class CIdList
{
  public:
    static constexpr int Capacity = 61;

    // Appends the value; false when the list is full.
    bool Add(uint32_t value);
    // Takes every entry equal to the value out: the last entry moves into its place.
    void Remove(uint32_t value);
    // Takes the entry at the index out (the last entry moves in); nothing for a bad index.
    void RemoveAt(int index);
    void Clear() { count = 0; }

    void SaveGame(CSaveGame* stream);
    // False (stream failed) for a count outside 0..61.
    bool LoadGame(CSaveGame* stream);

    uint32_t values[Capacity] = {};
    int32_t count = 0;
};
