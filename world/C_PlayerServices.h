// The building and particle operations that CPlayer calls. Their own classes take
// them over as they are built; until then this object answers for them (tests replace it).
#pragma once

#include <cstdint>

class CUnit;
class CBuilding;

class CPlayerServices
{
  public:
    virtual ~CPlayerServices() = default;

    // Buildings, resources and decorations.
    virtual bool IsProducer(CBuilding* building);
    virtual bool IsListed(CBuilding* building);
    virtual void PlaceOnMap(CBuilding* building);
    virtual void Destroy(CBuilding* building);
    virtual void SetResourceAmount(CBuilding* building, int amount);
    virtual bool DecorationCoversBlock(CBuilding* decoration, int x, int y);
    virtual int GetTiltMargin(CBuilding* building);
    virtual int GetBuildingScriptId(CBuilding* building);
    // The units inside a tower: up to max into out, returns the number.
    virtual int GetTowerUnits(CBuilding* tower, CUnit** out, int max);
    virtual void BuildingSightsEnemy(CBuilding* building, CUnit* enemy);

    // Particles.
    virtual void AddMinimapMarker(int x, int y, uint32_t colour);
};

extern CPlayerServices* PlayerServices;
