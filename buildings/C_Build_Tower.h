// The tower: up to five tower archers shoot from it and give it sight.
#pragma once

#include "buildings/C_Build_Player.h"

class CBuildingTower : public CPlayerBuilding
{
  public:
    static constexpr int MaxArchers = 5;

    CBuildingTower(int x, int y, int owner);
    ~CBuildingTower() override;

    // Reads the archers' sight range from a throw-away archer; touches no map, sight or list.
    void InitTower();
    bool AddArcher() override;
    // Drops the last archer while more than one is held; every holder forgets it first.
    void RemoveArcher();
    void SetArcherCount(int count) override;
    int GetArcherCount() override { return archerCount; }
    int GetTowerUnits(CUnit** out, int max) override;
    // The archers' sight again after a technology changed it.
    void RefreshSight();

    void FinishConstruction() override;
    bool Animate(int ticks) override;
    void onEnemySighted(CUnit* enemy) override;
    void onUnitRemoved(CUnit* unit) override;
    void OnDestroyed() override;
    // The details, then the first archer's attack and range.
    void RenderDetailsOnPanel() override;
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

    int32_t archerSight = 0;
    int32_t archerCount = 0;
    CUnit* archers[MaxArchers] = {};

  private:
    void ArcherSight(CUnit* archer, int delta);
    // Every unit and particle lets the archer go.
    static void ForgetArcher(CUnit* archer);
};

// The towers' archers see again (a technology changed the archers' sight).
void RefreshTowerSight(CBuilding* building);
