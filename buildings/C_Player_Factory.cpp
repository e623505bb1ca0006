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
#include "engine/C_Log.h"
#include "world/C_Player.h"
#include "world/C_Technology.h"

namespace
{
// Stand-in for the resource and decoration classes: answers its creation values, keeps its amount.
class CCastBuilding : public CBuilding
{
  public:
    CCastBuilding(int cast, int resourceKind, int treeCast, int subtype)
        : CBuilding(-1, -1, -1), cast(cast), resourceKind(resourceKind), treeCast(treeCast), subtype(subtype)
    {
        amount = cast != BC_RESOURCE ? 0 : (resourceKind == RES_STONE ? 800 : 100);
    }
    int GetBuildingCast() override { return cast; }
    int GetResourceKind() override { return resourceKind; }
    int GetTreeCast() override { return treeCast; }
    int GetSubtype() override { return subtype; }
    int GetResourceAmount() override { return amount; }
    void SetResourceAmount(int value) override { amount = value; }
    bool IsConvertible() override { return cast != BC_RESOURCE; }

  private:
    int cast, resourceKind, treeCast, subtype;
    int amount;
};

bool KnownResource(int kind) { return kind >= RES_EXHAUSTED_GOLDMINE && kind <= RES_GOLD; }
bool KnownDecoration(int subtype) { return subtype >= 1 && subtype <= 79 && (subtype < 24 || subtype > 26); }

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

CBuilding* CPlayer::CreateBuilding(int buildingCast, int resourceKind, int treeCast, int subtype)
{
    if (buildingCast == BC_RESOURCE)
    {
        if (!KnownResource(resourceKind))
        {
            if (reportUnknownTypes) TheLog.Write("#DEBUG: Building factory: Unknown resource type");
            return nullptr;
        }
        CBuilding* resource = new CCastBuilding(buildingCast, resourceKind, treeCast, subtype);
        resource->buildProgress = 100.0f;
        return resource;
    }
    if (buildingCast == BC_DECORATION)
    {
        if (!KnownDecoration(subtype))
        {
            if (reportUnknownTypes) TheLog.Write("#DEBUG: Building factory: Unknown decoration type");
            return nullptr;
        }
        CBuilding* decoration = new CCastBuilding(buildingCast, resourceKind, treeCast, subtype);
        decoration->buildProgress = 100.0f;
        return decoration;
    }
    CBuilding* building = NewPlayerBuilding(buildingCast, index);
    if (!building)
    {
        if (reportUnknownTypes) TheLog.Write("#DEBUG: Building factory: Unknown building type");
        return nullptr;
    }
    AddClassFirePoints(building, buildingCast);
    // The player's probes of every cast (warnings off) are thrown away: no archer drawn for them.
    if (buildingCast == BC_TOWER && reportUnknownTypes) static_cast<CBuildingTower*>(building)->InitTower();
    if (buildingCast == BC_KEEP && technologies[TC_TRONGHOLD].IsResearched()) building->model = 172;
    return building;
}
