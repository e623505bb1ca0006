// The unit, building, particle and network operations that CPlayer calls. Their own classes take
// them over as they are built; until then this object answers for them (tests replace it).
#pragma once

#include <cstdint>

class CUnit;
class CBuilding;
struct TNetMessage;

class CPlayerServices
{
  public:
    virtual ~CPlayerServices() = default;

    // Units.
    virtual bool PerformAction(CUnit* unit, int pass);
    virtual bool IsMilitary(CUnit* unit);
    virtual bool CanStarve(CUnit* unit);
    virtual void Starve(CUnit* unit, int amount);
    virtual void SetOnMap(CUnit* unit, bool on);
    virtual void Kill(CUnit* unit);
    virtual void Stop(CUnit* unit);
    virtual void ApplyHit(CUnit* attacker, CUnit* target, int valueA, int valueB, int flag);
    virtual int GetUnitScriptId(CUnit* unit);
    virtual bool IsVisible(CUnit* unit); // the unit's visible flag
    virtual int GetCommand(CUnit* unit); // action-buffer command (TENUMUNITCOMMAND)
    virtual void UnitSightsEnemy(CUnit* unit, CUnit* enemy);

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

    // Selection.
    virtual CUnit* GetFirstSelectedUnit();
    virtual void ClearSelection();
    virtual void SelectUnit(CUnit* unit);

    // Particles and network.
    virtual void AddMinimapMarker(int x, int y, uint32_t colour);
    virtual void SendNetworkMessage(const TNetMessage& message);
};

extern CPlayerServices* PlayerServices;
