/*
 * Provides the default CPlayerServices object that PlayerServices points to; its virtual methods
 * answer CPlayer's building and particle calls, and another object can be installed through the
 * pointer. Several methods give fixed answers, while PlaceOnMap and Destroy tie a building to the
 * map blocks and to its owner's lists.
 */
#include "world/C_PlayerServices.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <initializer_list>

namespace
{
CPlayerServices DefaultServices;

bool CastIn(int cast, std::initializer_list<int> casts)
{
    for (int c : casts)
        if (c == cast) return true;
    return false;
}
} // namespace

CPlayerServices* PlayerServices = &DefaultServices;

bool CPlayerServices::IsProducer(CBuilding* building)
{
    // True only for the eight casts listed.
    return CastIn(building->GetBuildingCast(), {1, 2, 3, 4, 8, 11, 13, 15});
}

bool CPlayerServices::IsListed(CBuilding* building)
{
    return !CastIn(building->GetBuildingCast(), {10, 18});
}

void CPlayerServices::PlaceOnMap(CBuilding* building)
{
    // Writes the building into every block of its width × height footprint from (x, y), skipping
    // blocks off the map. A 2 × 3 building at (5, 7) fills x 5..6 and y 7..9.
    for (int i = 0; i < building->GetWidth(); i++)
        for (int j = 0; j < building->GetHeight(); j++)
            if (TheMap.IsOnMap(building->x + i, building->y + j))
                TheMap.Block(building->x + i, building->y + j).building = building;
    // A placed building is under construction until it is finished.
    if (building->owner >= 0 && building->owner < PlayerCount && building->buildProgress < 100.0f)
        Players[building->owner].AddBuildingUnderConstruction(building);
}

// The map keeps the object (and deletes it when freed); only the owner's lists let it go.
void CPlayerServices::Destroy(CBuilding* building)
{
    // Owners outside 0 to PlayerCount - 1 skip the removal.
    if (building->owner >= 0 && building->owner < PlayerCount)
        Players[building->owner].RemoveBuilding(building);
}

void CPlayerServices::SetResourceAmount(CBuilding* building, int amount)
{
    building->SetResourceAmount(amount);
}
bool CPlayerServices::DecorationCoversBlock(CBuilding* decoration, int x, int y)
{
    // Converts map coordinates into footprint-relative ones before the test.
    return decoration->IsFootprintBlockSet(x - decoration->x, y - decoration->y);
}
int CPlayerServices::GetTiltMargin(CBuilding*)
{
    return 0;
}
int CPlayerServices::GetBuildingScriptId(CBuilding*)
{
    return 0;
}
int CPlayerServices::GetTowerUnits(CBuilding*, CUnit**, int)
{
    return 0;
}
void CPlayerServices::BuildingSightsEnemy(CBuilding*, CUnit*) {}
void CPlayerServices::AddMinimapMarker(int x, int y, uint32_t colour)
{
    Particles.AddMinimapMarker(x, y, colour);
}
