// The buildings and units of a map at their origin block, in block order (x outer, y inner): the
// order in which map files, exports and saved games list them.
#pragma once

#include "buildings/C_Building.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"

// visit (building, x, y) for each building whose origin lies in the first width x height blocks.
template <class Visit> void ForEachBuildingOrigin(CGameMap& map, int width, int height, Visit&& visit)
{
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            CBuilding* building = map.Block(x, y).building;
            if (building && building->x == x && building->y == y)
                visit(building, x, y);
        }
}

// visit (unit, x, y) for each unit whose block lies in the first width x height blocks.
template <class Visit> void ForEachUnitOrigin(CGameMap& map, int width, int height, Visit&& visit)
{
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            CUnit* unit = map.Block(x, y).unit;
            if (unit && unit->blockX == x && unit->blockY == y)
                visit(unit, x, y);
        }
}
