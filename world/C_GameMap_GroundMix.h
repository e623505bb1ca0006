// The ground mix of whole block columns, for the passes over the whole map.
#pragma once

#include "world/C_GameMap.h"

#include <cstdint>

// The ground mix of each set of four corner textures met during one pass, worked out once: the
// bytes of a block's passes that it writes (mask) and their values.
struct TGroundMixMemo
{
    static constexpr int Textures = 8; // sets of textures below this are kept
    struct TEntry
    {
        uint64_t value;
        uint64_t mask;
    };
    uint8_t known[Textures * Textures * Textures * Textures];
    TEntry entries[Textures * Textures * Textures * Textures];
    bool haveTable; // for blocks with higher textures, made when first needed
    CGameMap::TTransitionTable table;
    void Clear()
    {
        for (uint8_t& k : known)
            k = 0;
        haveTable = false;
    }
};

// UpdateGroundMix of the blocks of column x of the map, through the memo of one pass.
void MixGroundColumnOf(CGameMap& map, int x, TGroundMixMemo& memo);
