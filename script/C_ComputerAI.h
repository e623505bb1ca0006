// The computer player embedded in every player (for now: the calls the player and the script make).
#pragma once

#include <cstdint>
#include <string>

class CSaveGame;
class CUnit;
class CBuilding;

constexpr int StrategicNumberCount = 38;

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
    // A battle-plan unit found no path.
    void OnUnitPathFailed(CUnit* unit);
    int GetDodgeLevel() const { return dodgeLevel; }

    // What the script asks of the computer player.
    void GetRequestFlags(uint8_t* flags) const;
    void SetRequestFlags(const uint8_t* flags);
    bool CanAffordBuilding(int type);
    bool CanAffordUnit(int cast);
    bool CanAffordTechnology(int technology);
    int FindAffordableTechnologyOfGroup(int group);
    bool IsHouseNeeded();
    bool IsTowerNeeded();
    // True when a new storage is needed; the place is kept in storagePlace.
    bool FindStoragePlace();
    void TrainUnit(int cast);
    void BuildBuilding(int x, int y, int type); // x = y = -1: no place given
    void ResearchTechnology(int technology);
    void ResearchTechnologyOfGroup(int group);
    void AddBattlePlanAttackBuilding(CBuilding* building);
    void AddBattlePlanAttackBuildingCast(int player, int type);
    void AddBattlePlanAttackUnit(CUnit* unit);
    void AddBattlePlanAttackUnitCast(int player, int cast);
    void AddBattlePlanAttackArea(int x, int y, int radius, int player);
    void AttackPlayer(int player);
    void SetBuildingDefendProps(int type, int a, int b, int c);

    int32_t owner = -1;
    int32_t attackedCount = 0; // OnBeingAttacked calls since Init
    int32_t unitCount = 0;     // units taken in
    int32_t dodgeLevel = 0;
    int32_t pathFailures = 0;
    int32_t strategicNumbers[StrategicNumberCount] = {};
    uint8_t requestFlags[3] = {};
    int32_t storagePlace[2] = {-1, -1};
    // The requests received, "Name a b ...;" each, until the computer player acts on them.
    std::string requests;
};
