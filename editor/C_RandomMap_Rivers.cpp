// The rivers map: land regions per player with water strips between them, joined by land bridges.
#include "editor/C_RandomMapGenerator.h"

#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "world/C_RangeTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Marks a block that no region owns. The memset below fills the whole owner table with it before
// any region grows.
constexpr uint8_t NoOwner = 255;
// Both radii index RangeDiscs at radius minus one, so this picks the disc at index 15 and
// BridgeRadius the disc at index 2.
constexpr int BridgeSearchRadius = 16;
constexpr int BridgeRadius = 3;
} // namespace

void CRandomMapRivers::ShapeLand()
{
    // Every block starts as kind 1 and every owner as NoOwner, so GrowRegion always starts from a
    // blank map.
    for (int x = 0; x < params.width; ++x)
        for (int y = 0; y < params.height; ++y)
            Block(x, y).kind = 1;
    std::memset(owners, NoOwner, RandomMapBlockSide * RandomMapBlockSide);
    // Example: a 128 by 128 map with 4 players gives 16384 / 4 - 640 = 3456 blocks per region. The
    // max keeps a zero player count from dividing by zero.
    const int size = params.width * params.height / std::max(params.players, 1) - 5 * params.width;
    for (int i = 0; i < params.players; ++i)
        GrowRegion(i, size, 5);
    BuildBridges();
}

void CRandomMapRivers::BuildBridges()
{
    if (!RangeDiscs)
        return;
    const int w = params.width, h = params.height;
    const CRangeTable& search = RangeDiscs[BridgeSearchRadius - 1];
    const CRangeTable& brush = RangeDiscs[BridgeRadius - 1];
    bool bridged[8][8] = {};
    auto owner = [&](int x, int y) { return owners[x * RandomMapBlockSide + y]; };
    for (int i = 0; i < params.players; ++i)
    {
        // Border blocks of region i with the nearest block of another region.
        std::vector<TRandomMapPoint> border[8], facing[8];
        // The outermost ring is skipped so the four neighbour reads below stay inside the map.
        for (int x = 1; x < w - 1; ++x)
            for (int y = 1; y < h - 1; ++y)
            {
                if (owner(x, y) != i)
                    continue;
                // Only region blocks with at least one kind-1 neighbour count as border blocks.
                if (Block(x - 1, y).kind != 1 && Block(x + 1, y).kind != 1 && Block(x, y - 1).kind != 1 &&
                    Block(x, y + 1).kind != 1)
                    continue;
                // The first disc entry, in the disc's order, that lies on the map and belongs to
                // another valid region is taken. Each border block is therefore recorded at most
                // once, against that one region.
                for (int e = 0; e < search.count; ++e)
                {
                    const int bx = x + search.entries[e].dx, by = y + search.entries[e].dy;
                    if (bx < 0 || by < 0 || bx >= w || by >= h)
                        continue;
                    const int other = owner(bx, by);
                    if (other == NoOwner || other == i || other >= params.players)
                        continue;
                    border[other].push_back({x, y});
                    facing[other].push_back({bx, by});
                    break;
                }
            }
        for (int j = 0; j < params.players; ++j)
        {
            // bridged is filled both ways, so each pair of regions gets one bridge. When region i
            // has bridged to j, j's later pass skips i.
            if (j == i || bridged[i][j])
                continue;
            const std::vector<TRandomMapPoint>& a = border[j];
            const std::vector<TRandomMapPoint>& b = facing[j];
            if (a.empty() || b.empty())
                continue;
            // The middle of the common border: the member whose farthest fellow is nearest.
            size_t best = 0;
            int bestReach = -1;
            // Example: border points at x 0, 5 and 10 on one row have farthest distances 100, 50
            // and 100 (distances are x10). The middle point wins, and on a tie the earlier point
            // is kept.
            for (size_t k = 0; k < a.size(); ++k)
            {
                int reach = 0;
                for (size_t m = 0; m < a.size(); ++m)
                    reach = std::max(reach, DistanceX10(a[k].x, a[k].y, a[m].x, a[m].y));
                if (bestReach < 0 || reach < bestReach)
                {
                    bestReach = reach;
                    best = k;
                }
            }
            const TRandomMapPoint start = a[best];
            // The end is the facing block nearest the chosen start.
            TRandomMapPoint end = b[0];
            int nearest = -1;
            for (const TRandomMapPoint& p : b)
            {
                const int d = DistanceX10(start.x, start.y, p.x, p.y);
                if (nearest < 0 || d < nearest)
                {
                    nearest = d;
                    end = p;
                }
            }
            // A thick line of land along the longer axis.
            const int dx = end.x - start.x, dy = end.y - start.y;
            // Example: dx 6, dy -3 gives 6 steps. x moves 1 per step, while y = start.y + (-3 * s)
            // / 6 truncates: s=1 gives 0 and s=2 gives -1. When start equals end, steps is 0 and
            // the disc is stamped once.
            const int steps = std::max(std::abs(dx), std::abs(dy));
            for (int s = 0; s <= steps; ++s)
            {
                const int px = steps ? start.x + dx * s / steps : start.x;
                const int py = steps ? start.y + dy * s / steps : start.y;
                // Each step stamps the radius-3 disc as kind 0, clipped to the map.
                for (int e = 0; e < brush.count; ++e)
                {
                    const int bx = px + brush.entries[e].dx, by = py + brush.entries[e].dy;
                    if (bx >= 0 && by >= 0 && bx < w && by < h)
                        Block(bx, by).kind = 0;
                }
            }
            // At most 8 connection points are kept per player. Further bridges are still carved
            // and added to bridges.
            if (playerRecords[i].connectionCount < 8)
                playerRecords[i].connections[playerRecords[i].connectionCount++] = start;
            if (playerRecords[j].connectionCount < 8)
                playerRecords[j].connections[playerRecords[j].connectionCount++] = end;
            bridges.Add(TRandomMapBridge{start, end});
            bridged[i][j] = bridged[j][i] = true;
        }
    }
}
