// The shared frames of the breadth-first searches and of their routes, for the path finder's sources
// that use them.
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

// A cheapest route from the start (its cost set) to (toX, toY), which the caller knows is reached.
// steps (x, y) gives the directions that stay on the map as bits; passes (x, y, nx, ny, direction)
// tests a step that would lower the cost of (nx, ny). False when the open list overflowed first.
template <class Steps, class Test> bool CPathFinder::RouteOver(int toX, int toY, Steps&& steps, Test&& passes)
{
    EmptyOpenList();
    const int saveX = goalX, saveY = goalY;
    goalX = toX;
    goalY = toY;
    const int target = pathsteps::BlockIndex(toX, toY);
    PushNode(startX, startY, RouteKey(startX, startY, floor));
    bool reached = false;
    while (openCount > 0)
    {
        const int x = openList[0].x, y = openList[0].y;
        const int from = pathsteps::BlockIndex(x, y);
        PopTop();
        TPathRecord& record = records[from];
        if (record.flags & PathRecordExpanded) continue;
        record.flags |= PathRecordExpanded;
        if (from == target)
        {
            reached = true;
            break;
        }
        const int g = record.cost;
        for (uint32_t bits = steps(x, y); bits; bits &= bits - 1)
        {
            const int direction = __builtin_ctz(bits);
            const int nx = x + PathDirectionX[direction], ny = y + PathDirectionY[direction];
            const int cost = g + ((direction & 1) ? 14 : 10);
            TPathRecord& next = Touch(pathsteps::BlockIndex(nx, ny));
            if (cost >= next.cost) continue;
            if (!passes(x, y, nx, ny, direction)) continue;
            next.cost = cost;
            next.direction = static_cast<uint8_t>(direction);
            next.flags = 0;
            PushNode(nx, ny, RouteKey(nx, ny, cost));
        }
    }
    EmptyOpenList();
    goalX = saveX;
    goalY = saveY;
    return reached;
}
