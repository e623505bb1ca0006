#include "world/C_PathFinder.h"
#include "world/C_PathFinder_Breadth.h"

#include "buildings/C_Build_Keep.h"
#include "buildings/C_Building.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace pathsteps;

// ---------------------------------------------------------------------------------------------
// Unloading a transport ship: the coast to sail to and the places to land units on

int CPathFinder::FindUngarrisonCoast(int fromX, int fromY, int shipSize, int limit, TPathDirections directions,
                                     int* end)
{
    size = shipSize < 1 ? 1 : shipSize;
    layer = 2;
    costLimit = limit;
    const int64_t refuse = LimitCost(limit);
    // The whole square must lie on the map.
    const int maxX = TheMap.width - size, maxY = TheMap.height - size;
    const bool found = BreadthFirst(fromX, fromY, [&](int fx, int fy, int x, int y, int cost, int, int direction) {
        if (!OpenNeighbour(fx, fy, x, y, cost, direction, refuse, maxX, maxY,
                           "#DEBUG: CPathFinder::AddNeighbourUngarrisonCoast -> minvalue underrun"))
            return false;
        const int index = BlockIndex(x, y);
        for (int i = 0; i < size; i++)
            for (int j = 0; j < size; j++)
            {
                const TMapBlock& block = TheMap.Blocks[BlockIndex(x + i, y + j)];
                if (block.waterLevel <= 7 && !block.blocked && !block.unit) return true;
            }
        if (CellTest(x, y))
        {
            SetCost(index, cost, direction);
            PushRing(x, y);
        }
        return false;
    });
    const int count = found ? WritePath(directions, end) : 0;
    NextSearch();
    return count;
}

int CPathFinder::FindUngarrUnitPos(int fromX, int fromY, int unitSize, int limit, int* end)
{
    size = unitSize < 1 ? 1 : unitSize;
    layer = 1;
    costLimit = limit;
    const int64_t refuse = LimitCost(limit);
    const int maxX = TheMap.width - size, maxY = TheMap.height - size;
    auto clear = [](const TMapBlock& block) { return block.waterLevel <= 7 && !block.blocked && !block.unit; };
    int placeX = fromX, placeY = fromY;
    const bool found = BreadthFirst(fromX, fromY, [&](int fx, int fy, int x, int y, int cost, int, int direction) {
        if (!OpenNeighbour(fx, fy, x, y, cost, direction, refuse, maxX, maxY,
                           "#DEBUG: CPathFinder::AddNeighbourUngarrUnitPos -> minvalue underrun"))
            return false;
        const int index = BlockIndex(x, y);
        bool allClear = true;
        for (int j = 0; j < size && allClear; j++)
            for (int i = 0; i < size && allClear; i++)
                allClear = clear(TheMap.Blocks[BlockIndex(x + i, y + j)]);
        if (allClear)
        {
            placeX = x;
            placeY = y;
            return true;
        }
        // Walk on through clear ground and through the owner's own units.
        const TMapBlock& anchor = TheMap.Blocks[index];
        if (clear(anchor) || (anchor.unit && (anchor.unit == unit || anchor.unit->owner == owner)))
        {
            SetCost(index, cost, direction);
            PushRing(x, y);
        }
        return false;
    });
    // The place is the clear square itself, not the block it was reached from (which may hold the
    // ship or other units).
    if (found && end)
    {
        end[0] = placeX;
        end[1] = placeY;
    }
    NextSearch();
    return found ? 1 : 0;
}
