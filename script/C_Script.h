// The rule script of a player (for now: the calls the player makes; the compiler comes later).
#pragma once

#include <cstdint>

class CSaveGame;
class CUnit;
class CBuilding;

class CScript
{
  public:
    void Init(int player);
    // True when the file compiled.
    bool Compile(const char* fileName);
    void Reset();
    void SaveGame(CSaveGame* stream);
    void LoadGame(CSaveGame* stream);

    // Event hooks.
    void OnUnitDied(int specId);
    void OnBuildingDestroyed(int specId);
    void OnBuildingInRange(int type, int x, int y);
    void OnBuildingInRegion(int type, int mapRegionId);
    void OnBuildingBuilt(int type);
    void OnUnitTrained(int type);
    void OnUnitConverted(CUnit* unit);
    void OnBuildingConverted(CBuilding* building);
    // Unit hooks (C_Script_UnitHooks.cpp until the script language lands).
    void OnUnitMoved(int specId, int x, int y);
    void OnUnitAttacked(int specId);

    int32_t owner = -1;
    uint8_t compiled = 0;
    int32_t eventCount = 0; // events fired since the last reset
};
