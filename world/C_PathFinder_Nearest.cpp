/*
 * Runs the nearest-block searches: the ring queue of the breadth-first searches, the search for
 * the nearest block where a unit can stand, the AI's search for a place to put a building, and one
 * step of the region flood fill. The ring and the best-first heap share the open list's places, so
 * one must be emptied before the other is used. BreadthFirst pops ring blocks and hands their
 * neighbours to a per-search callback, which records a cost and pushes the neighbours it keeps.
 * Each search ends with NextSearch, so its costs do not count in the next one.
 */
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
// The ring queue of the breadth-first searches, on the open list's places

void CPathFinder::ResetRing()
{
    // Both start at -1 because push and pop advance before they use a place, so the first entry
    // goes to place 0.
    ringHead = -1;
    ringTail = -1;
    EmptyOpenList();
}

bool CPathFinder::PushRing(int x, int y)
{
    // openCount is the number of queued blocks; with 20000 queued, the block is not queued and
    // false is returned.
    if (openCount >= PathOpenListSize)
    {
        TheLog.Write("#DEBUG: CPathFinder::PushRing -> Ring-queue overflow");
        return false;
    }
    // Wraps at PathOpenListSize, not the list's room: a tail of 19999 advances to 20000 and
    // becomes 0.
    if (++ringTail == PathOpenListSize) ringTail = 0;
    openList[ringTail].x = static_cast<uint8_t>(x);
    openList[ringTail].y = static_cast<uint8_t>(y);
    openCount++;
    return true;
}

bool CPathFinder::PopRing(int& x, int& y)
{
    // An empty ring returns false, which ends BreadthFirst's loop.
    if (openCount <= 0) return false;
    if (++ringHead == PathOpenListSize) ringHead = 0;
    x = openList[ringHead].x;
    y = openList[ringHead].y;
    openCount--;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The nearest free block

void CPathFinder::MoveToNearestFree(int& x, int& y, int fromX, int fromY)
{
    // Clamps the block so the unit's footprint fits: for size 2 on a 256-wide map, x is at most
    // 254.
    const int maxX = TheMap.width - size, maxY = TheMap.height - size;
    if (maxX < 0 || maxY < 0) return;
    x = x < 0 ? 0 : (x > maxX ? maxX : x);
    y = y < 0 ? 0 : (y > maxY ? maxY : y);
    if (CellTest(x, y)) return;

    const int half = size / 2;
    // The start gets the floor cost and the heap is keyed by cost plus ten times the distance to
    // the other point.
    SetCost(BlockIndex(x, y), floor, 0);
    EmptyOpenList();
    const int d0 = DistanceX10(x, y, fromX, fromY);
    InsertNode(x, y, d0);
    int nearestX = x, nearestY = y, nearestCost = 0, nearestDistance = d0;
    bool found = false;
    // Bounded as the route searches are: past the limit the best block is taken.
    for (int taken = 0; openCount > 0 && !found && taken < PathExpandLimit; taken++)
    {
        const int bx = openList[0].x, by = openList[0].y;
        const int g = Cost(BlockIndex(bx, by));
        PopNode(0);
        // The distance is measured from the popped block's footprint centre and is used for all
        // eight of its neighbours.
        const int d = DistanceX10(bx + half, by + half, fromX, fromY);
        for (int k = 0; k < 8; k++)
        {
            const int direction = ExpandOrder[k];
            const int nx = bx + PathDirectionX[direction], ny = by + PathDirectionY[direction];
            if (nx < 0 || ny < 0 || nx > maxX || ny > maxY) continue;
            const int index = BlockIndex(nx, ny);
            const int cost = g + ExpandCost[k];
            if (cost >= Cost(index)) continue;
            Underrun("#DEBUG: CPathFinder::AddNeighbourInitEnd -> minvalue underrun", cost);
            SetCost(index, cost, direction);
            // The first neighbour that passes the cell test ends the search there.
            if (CellTest(nx, ny))
            {
                x = nx;
                y = ny;
                found = true;
                break;
            }
            InsertNode(nx, ny, cost + d);
            // The fallback is a block both farther along the search and nearer the other point
            // than the fallback so far.
            if (cost > nearestCost && d < nearestDistance)
            {
                nearestX = nx;
                nearestY = ny;
                nearestCost = cost;
                nearestDistance = d;
            }
        }
    }
    // With no passing block found before the limit or an empty heap, the fallback is taken; it
    // starts as the clamped block itself.
    if (!found)
    {
        x = nearestX;
        y = nearestY;
    }
    EmptyOpenList();
    NextSearch();
}

void CPathFinder::FindNearestFreeCells(int& ax, int& ay, int& bx, int& by, int unitSize, int unitLayer)
{
    size = unitSize < 1 ? 1 : unitSize;
    layer = unitLayer;
    targetUnit = nullptr;
    targetBuilding = nullptr;
    // a moves first, so b is searched toward a's new place.
    MoveToNearestFree(ax, ay, bx, by);
    MoveToNearestFree(bx, by, ax, ay);
}

// ---------------------------------------------------------------------------------------------
// Breadth-first searches

int64_t CPathFinder::LimitCost(int blocks) const
{
    // Ten per block: blocks = 5 gives floor + 50; blocks = 0 gives 0, which the callers read as no
    // limit.
    return blocks ? static_cast<int64_t>(floor) + blocks * 10LL : 0;
}

bool CPathFinder::OpenNeighbour(int fromX, int fromY, int x, int y, int cost, int direction, int64_t refuse,
                                int maxX, int maxY, const char* underrunMessage)
{
    // A refuse of 0 refuses nothing; otherwise only costs that improve the block's recorded cost
    // go on.
    if (refuse && cost >= refuse) return false;
    if (x < 0 || y < 0 || x > maxX || y > maxY) return false;
    if (cost >= Cost(BlockIndex(x, y))) return false;
    if (IsDiagonalBlocked(fromX, fromY, direction)) return false;
    Underrun(underrunMessage, cost);
    return true;
}

bool CPathFinder::SmartAI_FindBuildingPlace(int fromX, int fromY, CBuilding* building, int threat, int limit,
                                            int value, int* end)
{
    for (int i = 0; i < 10; i++) NextSearch();
    size = 1;
    layer = 1;
    threatLimit = threat;
    costLimit = limit;
    if (!building)
    {
        NextSearch();
        return false;
    }
    islandId = TheMap.IsOnMap(fromX, fromY) ? TheMap.Block(fromX, fromY).regionId : NoRegion;
    // Both limits are blocks above the floor.
    const int64_t costRefuse = LimitCost(limit);
    const int64_t threatFrom = LimitCost(threat);
    const int width = building->GetWidth(), height = building->GetHeight();
    // Docks skip the island test and try three origins per block.
    const bool docks = building->GetBuildingCast() == 13;
    CPlayer* player = owner >= 0 && owner < PlayerCount ? &Players[owner] : nullptr;
    const int maxX = TheMap.width - 1, maxY = TheMap.height - 1;
    int placeX = fromX, placeY = fromY;
    // Moves the building to each origin it tries, so after a failed search the building keeps the
    // last origin tried.
    auto tryOrigin = [&](int ox, int oy) {
        if (ox < 0 || oy < 0 || ox + width > TheMap.width || oy + height > TheMap.height) return false;
        building->x = ox;
        building->y = oy;
        if (!building->CanPlace(owner, value, true, true)) return false;
        placeX = ox;
        placeY = oy;
        return true;
    };
    const bool found = BreadthFirst(fromX, fromY, [&](int fx, int fy, int x, int y, int cost, int step, int direction) {
        // BreadthFirst passes the from-block's cost plus the step, so this recovers the
        // from-block's cost.
        const int g = cost - step;
        if (costRefuse && g >= costRefuse) return false;
        if (x < 0 || y < 0 || x > maxX || y > maxY) return false;
        // With threat 3, blocks reached below floor + 30 are never treated as threatened; with
        // threat 0 every block may be.
        const bool threatened = (threat == 0 || threatFrom <= g) && player && player->WasAttackedRecently(x, y);
        // A threatened step of s costs 10 * s, so routes around attacked blocks are preferred.
        const int newCost = g + (threatened ? step * 10 : step);
        const int index = BlockIndex(x, y);
        if (newCost >= Cost(index)) return false;
        const TMapBlock& block = TheMap.Blocks[index];
        if (!docks && block.regionId != islandId) return false;
        if (x + width > TheMap.width || y + height > TheMap.height) return false;
        if (block.building && block.building->owner == owner) return false;
        if (IsDiagonalBlocked(fx, fy, direction) || !IsCellPassable(x, y)) return false;
        Underrun("#DEBUG: CPathFinder::SmartAI_AddNeighbourBuildingPlace -> minvalue underrun", newCost);
        // Placement is tried only on unthreatened blocks whose new cost is past the threat limit;
        // otherwise the block is only passed through.
        if (!threatened && (threat == 0 || threatFrom <= newCost))
        {
            if (docks)
            {
                // Origins reaching back over the footprint, nearest last.
                for (int j = -2; j <= 0; j++)
                    if (tryOrigin(x + j * (width / 2), y + j * (height / 2))) return true;
            }
            else if (tryOrigin(x, y))
                return true;
        }
        // Recorded and queued only when no placement succeeded at the block.
        SetCost(index, newCost, direction);
        PushRing(x, y);
        return false;
    });
    // end receives the building's origin, not the block the search stopped at.
    if (found && end)
    {
        end[0] = placeX;
        end[1] = placeY;
    }
    NextSearch();
    return found;
}

// ---------------------------------------------------------------------------------------------
// Region flood fill

void CPathFinder::FloodRegion(int x, int y, int fromId, int toId, bool water)
{
    // Relabelling to the same id would queue the same blocks without end.
    if (!TheMap.IsOnMap(x, y) || static_cast<uint16_t>(fromId) == static_cast<uint16_t>(toId)) return;
    TMapBlock& block = TheMap.Block(x, y);
    // Blocks already relabelled no longer carry fromId, so each block is queued at most once per
    // fill.
    if (block.regionId != static_cast<uint16_t>(fromId) || (water ? block.waterLevel < 7 : block.waterLevel >= 7))
        return;
    block.regionId = static_cast<uint16_t>(toId);
    PushRing(x, y);
}

void CPathFinder::FloodRegionLand(int x, int y, int fromId, int toId) { FloodRegion(x, y, fromId, toId, false); }

void CPathFinder::FloodRegionWater(int x, int y, int fromId, int toId) { FloodRegion(x, y, fromId, toId, true); }
