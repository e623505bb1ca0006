// Generated 256 x 256 grids for the path finder benchmarks, and the exact reference search.
#pragma once

#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <queue>
#include <random>
#include <utility>
#include <vector>

namespace benchmaps
{
inline void Clear(int w, int h)
{
    TheMap.width = w;
    TheMap.height = h;
    for (TMapBlock& block : TheMap.Blocks)
    {
        block = TMapBlock{};
        block.regionId = NoRegion;
        block.decorationObject = NoDecorationObject;
    }
}

inline void Block(int x, int y, bool on = true) { TheMap.Block(x, y).blocked = on ? 1 : 0; }

inline void Open() { Clear(256, 256); }

inline void Random(std::mt19937& rng, double density)
{
    Clear(256, 256);
    std::uniform_real_distribution<double> u(0, 1);
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++)
            if (u(rng) < density) Block(x, y);
}

// Corridors one block wide; the last row and column stay walls.
inline void Maze(std::mt19937& rng)
{
    Clear(256, 256);
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++) Block(x, y);
    const int cells = 127;
    std::vector<char> seen(cells * cells, 0);
    std::vector<std::pair<int, int>> stack{{0, 0}};
    seen[0] = 1;
    Block(1, 1, false);
    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    while (!stack.empty())
    {
        auto [cx, cy] = stack.back();
        int options[4], n = 0;
        for (int k = 0; k < 4; k++)
        {
            const int nx = cx + dx[k], ny = cy + dy[k];
            if (nx >= 0 && ny >= 0 && nx < cells && ny < cells && !seen[nx * cells + ny]) options[n++] = k;
        }
        if (n == 0)
        {
            stack.pop_back();
            continue;
        }
        const int k = options[rng() % n];
        const int nx = cx + dx[k], ny = cy + dy[k];
        seen[nx * cells + ny] = 1;
        Block(2 * cx + 1 + dx[k], 2 * cy + 1 + dy[k], false);
        Block(2 * nx + 1, 2 * ny + 1, false);
        stack.push_back({nx, ny});
    }
}

// 16 x 16 rooms with walls and a door of 2 blocks in most walls.
inline void Rooms(std::mt19937& rng)
{
    Clear(256, 256);
    for (int i = 0; i < 256; i += 16)
        for (int j = 0; j < 256; j++)
        {
            Block(i, j);
            Block(j, i);
        }
    for (int rx = 0; rx < 16; rx++)
        for (int ry = 0; ry < 16; ry++)
        {
            if (rx > 0 && rng() % 5 != 0)
            {
                const int door = ry * 16 + 2 + static_cast<int>(rng() % 12);
                Block(rx * 16, door, false);
                Block(rx * 16, door + 1, false);
            }
            if (ry > 0 && rng() % 5 != 0)
            {
                const int door = rx * 16 + 2 + static_cast<int>(rng() % 12);
                Block(door, ry * 16, false);
                Block(door + 1, ry * 16, false);
            }
        }
}

inline bool Free(int x, int y)
{
    return x >= 0 && y >= 0 && x < TheMap.width && y < TheMap.height && !TheMap.Block(x, y).blocked;
}

// A start block and a goal block.
using TQuery = std::pair<std::pair<int, int>, std::pair<int, int>>;

// Queries between random free blocks.
inline std::vector<TQuery> Queries(std::mt19937& rng, int count)
{
    std::vector<TQuery> out;
    auto pick = [&]() {
        for (;;)
        {
            const int x = static_cast<int>(rng() % 256), y = static_cast<int>(rng() % 256);
            if (Free(x, y)) return std::make_pair(x, y);
        }
    };
    for (int i = 0; i < count; i++) out.push_back({pick(), pick()});
    return out;
}

// The plain reference: an exact A* under the same eight steps, costs 10 / 14 and diagonal rule,
// with the octile distance as its estimate and a plain binary heap; it stops when the goal is
// taken from the queue. Returns the cost or -1. It leaves out what the game's finder also does:
// unit sizes, layers, standing units, target objects and writing the route.
class CReferenceSearch
{
  public:
    CReferenceSearch() : dist(MapBlockCount) {}

    int Find(int sx, int sy, int gx, int gy)
    {
        std::fill(dist.begin(), dist.end(), -1);
        std::priority_queue<std::pair<int, int>, std::vector<std::pair<int, int>>, std::greater<>> open;
        auto estimate = [&](int x, int y) {
            const int dx = std::abs(x - gx), dy = std::abs(y - gy);
            return dx > dy ? 10 * dx + 4 * dy : 10 * dy + 4 * dx;
        };
        dist[sx * 256 + sy] = 0;
        open.push({estimate(sx, sy), sx * 256 + sy});
        const int goal = gx * 256 + gy;
        while (!open.empty())
        {
            auto [f, index] = open.top();
            open.pop();
            if (index == goal) return dist[index];
            const int x = index / 256, y = index % 256;
            const int d = dist[index];
            if (f != d + estimate(x, y)) continue;
            for (int dir = 0; dir < 8; dir++)
            {
                const int nx = x + PathDirectionX[dir], ny = y + PathDirectionY[dir];
                if (!Free(nx, ny)) continue;
                if ((dir & 1) && (!Free(nx, y) || !Free(x, ny))) continue;
                const int n = nx * 256 + ny;
                const int nd = d + ((dir & 1) ? 14 : 10);
                if (dist[n] < 0 || nd < dist[n])
                {
                    dist[n] = nd;
                    open.push({nd + estimate(nx, ny), n});
                }
            }
        }
        return -1;
    }

  private:
    std::vector<int> dist;
};
} // namespace benchmaps
