// The computer player embedded in every player (for now: the calls the player makes).
#pragma once

#include <cstdint>

class CSaveGame;
class CUnit;
class CBuilding;

class CComputerAI
{
  public:
    void Init(int player);
    void Update();
    void DeleteBattlePlans();
    void SaveGame(CSaveGame* stream);
    void LoadGame(CSaveGame* stream);

    // Notifications.
    void AddUnit(CUnit* unit);
    void OnUnitDied(CUnit* unit);
    void OnBuildingDestroyed(CBuilding* building);
    void OnResourcesAdded(int wood, int stone, int gold);
    void OnBeingAttacked(CUnit* unit, CBuilding* building, CUnit* attacker);
    void NoteStoragePlace(CUnit* worker, int distance);
    void AddUnfinishedBuilding(CBuilding* building);
    void RemoveFromBattlePlans(CBuilding* building, CUnit* unit);
    // Unit hooks (C_Script_UnitHooks.cpp until the computer player lands).
    void OnUnitPathFailed(CUnit* unit);
    int GetDodgeLevel() const { return dodgeLevel; }
    int32_t dodgeLevel = 0;
    int32_t pathFailures = 0;

    int32_t owner = -1;
    int32_t attackedCount = 0; // OnBeingAttacked calls since Init
    int32_t unitCount = 0;     // units taken in
};
