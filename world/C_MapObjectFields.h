// Object fields and operations that map files and exports read and write: special (script) ids,
// stance, custom names, tower archers, resource amounts, build progress, decoration set-up and the
// idle reaction. The unit and building classes take them over as they are built; until then this
// object keeps the values per object (tests may replace it).
#pragma once

#include "engine/C_Str.h"

#include <cstdint>

class CUnit;
class CBuilding;

class CMapObjectFields
{
  public:
    virtual ~CMapObjectFields() = default;

    virtual uint32_t GetSpecialId(CUnit* unit);
    virtual void SetSpecialId(CUnit* unit, uint32_t id);
    virtual uint32_t GetSpecialId(CBuilding* building);
    virtual void SetSpecialId(CBuilding* building, uint32_t id);
    virtual uint32_t GetStance(CUnit* unit); // TENUMSTANCE, 3 at construction
    virtual void SetStance(CUnit* unit, uint32_t stance);
    virtual const char* GetCustomName(CUnit* unit); // never null
    virtual void SetCustomName(CUnit* unit, const char* name);
    virtual int GetTowerArchers(CBuilding* tower);
    virtual void SetTowerArchers(CBuilding* tower, int count);
    virtual int GetResourceAmount(CBuilding* resource);
    virtual void SetResourceAmount(CBuilding* resource, int amount);
    // AddBuildProgress (amount, finish at once): false when complete.
    virtual bool AddBuildProgress(CBuilding* building, float amount, bool finishAtOnce);
    virtual void SetUpDecoration(CBuilding* decoration);
    // onIdle, when the unit's action-buffer command is 0 or 3.
    virtual void IdleIfWaiting(CUnit* unit);

    // The kept values of objects that are gone (the map was freed).
    virtual void ForgetAll();
};

extern CMapObjectFields* MapObjectFields;
