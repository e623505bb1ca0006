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
    virtual void Starve(CUnit* unit, float amount);
    virtual void SetOnMap(CUnit* unit, bool on);
    virtual void Kill(CUnit* unit);
    virtual void Stop(CUnit* unit);
    virtual void ApplyHit(CUnit* attacker, CUnit* target, int valueA, int valueB, int flag);
    virtual int GetScriptId(CUnit* unit);

    // Buildings, resources and decorations.
    virtual bool IsProducer(CBuilding* building);
    virtual bool IsListed(CBuilding* building);
    virtual void PlaceOnMap(CBuilding* building);
    virtual void Destroy(CBuilding* building);
    virtual void SetResourceAmount(CBuilding* building, int amount);
    virtual bool DecorationCoversBlock(CBuilding* decoration, int x, int y);
    virtual int GetTiltMargin(CBuilding* building);
    virtual int GetScriptId(CBuilding* building);
    // The units inside a tower: up to max into out, returns the number.
    virtual int GetTowerUnits(CBuilding* tower, CUnit** out, int max);

    // Particles and network.
    virtual void AddMinimapMarker(int x, int y, uint32_t colour);
    virtual void SendNetworkMessage(const TNetMessage& message);
};

extern CPlayerServices* PlayerServices;
