// The building, resource and decoration factory of the players.
#include "buildings/C_Build_Alchemy.h"
#include "buildings/C_Build_Barracks.h"
#include "buildings/C_Build_Blacksmith.h"
#include "buildings/C_Build_Castle.h"
#include "buildings/C_Build_DarkAltar.h"
#include "buildings/C_Build_Docks.h"
#include "buildings/C_Build_House.h"
#include "buildings/C_Build_Keep.h"
#include "buildings/C_Build_Monastery.h"
#include "buildings/C_Build_Tower.h"
#include "buildings/C_Build_Trap.h"
#include "buildings/C_Build_Wall.h"
#include "buildings/C_Build_Warehouse.h"
#include "buildings/C_BuildingPlacement.h"
#include "buildings/C_Decoration.h"
#include "buildings/C_Resource.h"
#include "engine/C_Log.h"
#include "world/C_Player.h"
#include "world/C_Technology.h"

namespace
{
// Makes a new building for a player cast, placed at -1,-1 with the given owner; the caller owns
// it. Any cast not listed here gives null, resources and decorations included.
CBuilding* NewPlayerBuilding(int cast, int owner)
{
    switch (cast)
    {
    case BC_CASTLE:
        return new CBuildingCastle(-1, -1, owner);
    case BC_BARRACKS:
        return new CBuildingBarracks(-1, -1, owner);
    case BC_ALCHEMY:
        return new CBuildingAlchemy(-1, -1, owner);
    case BC_BLACKSMITH:
        return new CBuildingBlacksmith(-1, -1, owner);
    case BC_HOUSE:
        return new CBuildingHouse(-1, -1, owner);
    case BC_TOWER:
        return new CBuildingTower(-1, -1, owner);
    case BC_WAREHOUSE:
        return new CBuildingWarehouse(-1, -1, owner);
    case BC_MONASTERY:
        return new CBuildingMonastery(-1, -1, owner);
    case BC_WALL:
        return new CBuildingWall(-1, -1, owner);
    case BC_KEEP:
        return new CBuildingKeep(-1, -1, owner);
    case BC_TRAP:
        return new CBuildingTrap(-1, -1, owner);
    case BC_DOCKS:
        return new CBuildingDocks(-1, -1, owner);
    case BC_DARKALTAR:
        return new CBuildingDarkAltar(-1, -1, owner);
    default:
        return nullptr;
    }
}
} // namespace

// Resources and decorations return before the player's index is used, through their own factory
// functions with the same warning flag. Every other cast is made with this player as its owner.
CBuilding* CPlayer::CreateBuilding(int buildingCast, int resourceKind, int treeCast, int subtype)
{
    // Resources and decorations: their own classes, owned by nobody whoever creates them.
    if (buildingCast == BC_RESOURCE) return CreateResource(resourceKind, treeCast, reportUnknownTypes);
    if (buildingCast == BC_DECORATION) return CreateDecoration(subtype, reportUnknownTypes);
    CBuilding* building = NewPlayerBuilding(buildingCast, index);
    // An unknown cast returns here, before fire points or tower setup touch the object.
    if (!building)
    {
        if (reportUnknownTypes) TheLog.Write("#DEBUG: Building factory: Unknown building type");
        return nullptr;
    }
    // Runs for every player building whether or not warnings are on, so probe objects get their
    // fire points too.
    AddClassFirePoints(building, buildingCast);
    // The player's probes of every cast (warnings off) are thrown away: no archer drawn for them.
    if (buildingCast == BC_TOWER && reportUnknownTypes) static_cast<CBuildingTower*>(building)->InitTower();
    // Only keeps made after TC_TRONGHOLD is researched get model 172; keeps that already stand are
    // not changed here.
    if (buildingCast == BC_KEEP && technologies[TC_TRONGHOLD].IsResearched()) building->model = 172;
    return building;
}
