#include "world/C_PlayerServices.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "units/C_Unit.h"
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

bool CPlayerServices::PerformAction(CUnit*, int)
{
    return false;
}

bool CPlayerServices::IsMilitary(CUnit* unit)
{
    return CastIn(unit->GetUnitCast(), {2, 3, 4, 6, 8, 9, 10, 11, 13, 20, 21, 22, 30, 31, 32, 35});
}

bool CPlayerServices::CanStarve(CUnit* unit)
{
    return CastIn(unit->GetUnitCast(), {2, 3, 5, 6, 9, 10, 12, 13, 20});
}

void CPlayerServices::Starve(CUnit* unit, int amount)
{
    unit->starving += static_cast<float>(amount) * 0.1f;
    if (unit->starving < 0.0f) unit->starving = 0.0f;
    if (unit->starving > 100.0f) unit->starving = 100.0f;
    if (!unit->IsAlive()) Kill(unit);
}

// The unit enters (or leaves) the blocks of its footprint.
void CPlayerServices::SetOnMap(CUnit* unit, bool on)
{
    unit->placed = on ? 1 : 0;
    const int s = unit->GetSize();
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j)
            if (TheMap.IsOnMap(unit->blockX + i, unit->blockY + j))
                TheMap.Block(unit->blockX + i, unit->blockY + j).unit = on ? unit : nullptr;
}
void CPlayerServices::Kill(CUnit* unit)
{
    unit->energy = 0.0f;
}
void CPlayerServices::Stop(CUnit*) {}
void CPlayerServices::ApplyHit(CUnit*, CUnit*, int, int, int) {}
int CPlayerServices::GetUnitScriptId(CUnit*)
{
    return 0;
}
bool CPlayerServices::IsVisible(CUnit*)
{
    return true;
}
int CPlayerServices::GetCommand(CUnit*)
{
    return 0;
}
void CPlayerServices::UnitSightsEnemy(CUnit*, CUnit*) {}

bool CPlayerServices::IsProducer(CBuilding* building)
{
    return CastIn(building->GetBuildingCast(), {1, 2, 3, 4, 8, 11, 13, 15});
}

bool CPlayerServices::IsListed(CBuilding* building)
{
    return !CastIn(building->GetBuildingCast(), {10, 18});
}

void CPlayerServices::PlaceOnMap(CBuilding* building)
{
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
    if (building->owner >= 0 && building->owner < PlayerCount)
        Players[building->owner].RemoveBuilding(building);
}

void CPlayerServices::SetResourceAmount(CBuilding*, int) {}
bool CPlayerServices::DecorationCoversBlock(CBuilding*, int, int)
{
    return true;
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
CUnit* CPlayerServices::GetFirstSelectedUnit()
{
    return nullptr;
}
void CPlayerServices::ClearSelection() {}
void CPlayerServices::SelectUnit(CUnit*) {}
void CPlayerServices::AddMinimapMarker(int x, int y, uint32_t colour)
{
    Particles.AddMinimapMarker(x, y, colour);
}
void CPlayerServices::SendNetworkMessage(const TNetMessage&) {}
