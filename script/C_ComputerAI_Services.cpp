#include "script/C_ComputerAI_Services.h"

#include "buildings/C_Building.h"
#include "world/C_PlayerServices.h"

namespace
{
CComputerAIServices DefaultServices;
} // namespace

CComputerAIServices* ComputerAIServices = &DefaultServices;

// Until the building classes answer these, a building takes no orders from the computer player.
bool CComputerAIServices::IsTownBuilding(CBuilding* building)
{
    const int cast = building->GetBuildingCast();
    return cast >= 1 && cast <= 15 && cast != 9 && cast != 10 && cast != 12 && cast != 14;
}

bool CComputerAIServices::AddToProductionQueue(CBuilding*, TTechTreeItem*)
{
    return false;
}

bool CComputerAIServices::StartResearch(CBuilding*, int)
{
    return false;
}

bool CComputerAIServices::IsBusy(CBuilding*)
{
    return false;
}

int CComputerAIServices::GetTowerArcherCount(CBuilding* tower)
{
    return PlayerServices->GetTowerUnits(tower, nullptr, 0);
}

void CComputerAIServices::PlaceConstruction(CBuilding* building)
{
    PlayerServices->PlaceOnMap(building);
}
