/*
 * Routes the computer player's building operations through a replaceable object.
 * ComputerAIServices starts out pointing at a file-local default instance, and each of that
 * instance's methods forwards its call to the building it is given.
 */
#include "script/C_ComputerAI_Services.h"

#include "buildings/C_Building.h"

namespace
{
CComputerAIServices DefaultServices;
} // namespace

CComputerAIServices* ComputerAIServices = &DefaultServices;

bool CComputerAIServices::IsTownBuilding(CBuilding* building)
{
    return building->IsTownBuilding();
}

bool CComputerAIServices::AddToProductionQueue(CBuilding* building, TTechTreeItem* row)
{
    return building->AddToProductionQueue(row);
}

bool CComputerAIServices::StartResearch(CBuilding* building, int technology)
{
    return building->StartResearch(technology);
}

bool CComputerAIServices::IsBusy(CBuilding* building)
{
    // A building counts as busy when its production queue is non-empty, a research is running, or
    // its production state is anything but PS_IDLE. TrainUnit, ResearchTechnology and
    // FindAffordableTechnologyOfGroup skip such buildings.
    return building->queueCount > 0 || building->research != nullptr || building->prodState != PS_IDLE;
}

int CComputerAIServices::GetTowerArcherCount(CBuilding* tower)
{
    return tower->GetArcherCount();
}

void CComputerAIServices::PlaceConstruction(CBuilding* building)
{
    building->PlaceOnMap();
}
