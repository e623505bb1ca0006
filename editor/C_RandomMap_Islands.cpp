// Land growth from the starts: one island per player on the islands map.
#include "editor/C_RandomMapGenerator.h"

#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "world/C_RangeTable.h"

#include <cstring>
#include <vector>

namespace
{
// Marks unclaimed blocks in owners. Player numbers are stored as bytes, so any real owner must be
// below this value.
constexpr uint8_t NoOwner = 255;
const int NeighbourX[4] = {0, 0, -1, 1}; // up, down, left, right
const int NeighbourY[4] = {-1, 1, 0, 0};
} // namespace

// Blocks within minDistance of an owned block are forbidden. Marking from the border blocks of the
// owned land gives the same mask as marking from every owned block.
void CRandomMapGenerator::MarkForbidden(int minDistance)
{
    // Cells are indexed x * RandomMapBlockSide + y. Range entry distances are compared against ten
    // times minDistance, so minDistance 4 covers entries up to 40.
    const int w = params.width, h = params.height;
    const int limit = minDistance * 10;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            // Skips unowned blocks. An owned block counts as border only if an in-map 4-neighbour
            // is unowned, so the map edge alone does not make a border.
            if (owners[x * RandomMapBlockSide + y] == NoOwner)
                continue;
            bool border = false;
            for (int k = 0; k < 4 && !border; ++k)
            {
                const int nx = x + NeighbourX[k], ny = y + NeighbourY[k];
                border = nx >= 0 && ny >= 0 && nx < w && ny < h && owners[nx * RandomMapBlockSide + ny] == NoOwner;
            }
            if (!border)
                continue;
            for (int e = 0; e < FullMapRange.count; ++e)
            {
                const TRangeEntry& entry = FullMapRange.entries[e];
                // Stops at the first entry past the limit, so only the entries before it are
                // marked.
                if (entry.distance > limit)
                    break;
                const int bx = x + entry.dx, by = y + entry.dy;
                if (bx >= 0 && by >= 0 && bx < w && by < h)
                    forbidden[bx * RandomMapBlockSide + by] = 1;
            }
        }
}

bool CRandomMapGenerator::HasFreeNeighbour(int x, int y) const
{
    for (int k = 0; k < 4; ++k)
    {
        const int nx = x + NeighbourX[k], ny = y + NeighbourY[k];
        if (nx < 0 || ny < 0 || nx >= params.width || ny >= params.height)
            continue;
        const int index = nx * RandomMapBlockSide + ny;
        // A block counts as free only if it is inside the map, unowned and not forbidden.
        if (owners[index] == NoOwner && !forbidden[index])
            return true;
    }
    return false;
}

void CRandomMapGenerator::GrowRegion(int player, int regionSize, int minDistance)
{
    // The mask is rebuilt for each player. It is marked before this player's start is claimed, so
    // only earlier players' islands block growth. The start block itself is not checked against
    // the mask.
    std::memset(forbidden, 0, RandomMapBlockSide * RandomMapBlockSide);
    MarkForbidden(minDistance);
    const int sx = starts[player].x, sy = starts[player].y;
    std::vector<TRandomMapPoint> frontier;
    owners[sx * RandomMapBlockSide + sy] = static_cast<uint8_t>(player);
    Block(sx, sy).kind = 0;
    frontier.push_back({sx, sy});
    int count = 1;
    size_t cursor = 0;
    // Growth stops at regionSize blocks or when no frontier block can grow, so an island can end
    // up smaller than requested.
    while (count < regionSize && !frontier.empty())
    {
        // The cursor advances round-robin through the frontier and wraps to 0. With one entry it
        // stays at 0. Removals reorder the frontier, so the visit order shifts.
        cursor = cursor + 1 >= frontier.size() ? 0 : cursor + 1;
        const TRandomMapPoint entry = frontier[cursor];
        TRandomMapPoint candidates[4];
        int found = 0;
        for (int k = 0; k < 4; ++k)
        {
            const int nx = entry.x + NeighbourX[k], ny = entry.y + NeighbourY[k];
            if (nx < 0 || ny < 0 || nx >= params.width || ny >= params.height)
                continue;
            const int index = nx * RandomMapBlockSide + ny;
            if (owners[index] == NoOwner && !forbidden[index])
                candidates[found++] = {nx, ny};
        }
        if (found == 0)
            LogAssert("#DEBUG: Invalid island border entry -> No valid extending direction", __LINE__,
                      "C_RandomMap_Islands");
        else
        {
            // Claims one random free neighbour and turns it into land (kind 0).
            const TRandomMapPoint pick = candidates[RandomInt(found)];
            owners[pick.x * RandomMapBlockSide + pick.y] = static_cast<uint8_t>(player);
            Block(pick.x, pick.y).kind = 0;
            frontier.push_back(pick);
            ++count;
        }
        // An entry that cannot grow any more leaves the frontier, so every pass grows or shrinks it.
        for (size_t k = 0; k < frontier.size();)
            if (!HasFreeNeighbour(frontier[k].x, frontier[k].y))
            {
                frontier[k] = frontier.back();
                frontier.pop_back();
            }
            else
                ++k;
    }
}

void CRandomMapIslands::ShapeLand()
{
    // Every block starts as kind 1, and only the grown blocks become 0.
    for (int x = 0; x < params.width; ++x)
        for (int y = 0; y < params.height; ++y)
            Block(x, y).kind = 1;
    std::memset(owners, NoOwner, RandomMapBlockSide * RandomMapBlockSide);
    const int divisor = params.islandDivisor > 0 ? params.islandDivisor : 1;
    // For a 64 by 64 map with divisor 4, 4096 / 4 = 1024 and 1024 * 0.4 truncates to 409 blocks
    // per island. The integer division happens first. A divisor of zero or less counts as 1.
    const int size = static_cast<int>(static_cast<float>(params.width * params.height / divisor) * 0.4f);
    for (int i = 0; i < params.players; ++i)
        GrowRegion(i, size, params.width / 8);
}
