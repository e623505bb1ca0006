// The building operations the computer player calls. The default bodies call the buildings;
// tests replace the object.
#pragma once

class CBuilding;
struct TTechTreeItem;

class CComputerAIServices
{
  public:
    virtual ~CComputerAIServices() = default;

    // The building's town-membership test.
    virtual bool IsTownBuilding(CBuilding* building);
    // Pays and queues a unit (CBuilding::AddToProductionQueue); false when refused.
    virtual bool AddToProductionQueue(CBuilding* building, TTechTreeItem* row);
    // Starts a research (CBuilding::StartResearch); false when refused.
    virtual bool StartResearch(CBuilding* building, int technology);
    // The building is producing, has a queue or researches.
    virtual bool IsBusy(CBuilding* building);
    // Tower archers inside and in production.
    virtual int GetTowerArcherCount(CBuilding* tower);
    // Puts a paid building on the map as a construction site (CBuilding::PlaceOnMap).
    virtual void PlaceConstruction(CBuilding* building);
};

extern CComputerAIServices* ComputerAIServices;
