// The shared frame of the breadth-first searches, for the path finder's sources that use it.
#pragma once

#include "world/C_PathFinder_Steps.h"

// The shared frame. addNeighbour (fromX, fromY, x, y, cost, step, direction) returns true when the
// search ends at the from-block.
template <class Neighbour> bool CPathFinder::BreadthFirst(int fromX, int fromY, Neighbour&& addNeighbour)
{
    searches++;
    foundObject = nullptr;
    targetUnit = nullptr;
    targetBuilding = nullptr;
    if (StartSearch(fromX, fromY))
    {
        ResetRing();
        PushRing(fromX, fromY);
        int x, y;
        while (PopRing(x, y))
        {
            const int g = Cost(pathsteps::BlockIndex(x, y));
            for (int k = 0; k < 8; k++)
            {
                const int direction = pathsteps::ExpandOrder[k];
                if (addNeighbour(x, y, x + PathDirectionX[direction], y + PathDirectionY[direction],
                                 g + pathsteps::ExpandCost[k], pathsteps::ExpandCost[k], direction))
                {
                    endX = x;
                    endY = y;
                    ResetRing();
                    return true;
                }
            }
        }
    }
    ResetRing();
    searches--;
    failures++;
    foundObject = nullptr;
    return false;
}
