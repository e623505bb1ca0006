// The worker: harvests, carries loads to storage, builds and repairs; runs from attackers.
#pragma once

#include "units/C_UnitClass.h"

// Resource kinds a worker gathers.
constexpr int WoodKind = 2, StoneKind = 3, GoldKind = 4;

class CUnitWorker : public CClassUnit
{
  public:
    explicit CUnitWorker(int owner);

    const char* GetName() override;
    bool AnimateFrame(int steps) override;
    void StartAnimation() override;
    bool IsCarryingGoods() override { return carriedAmount != 0; }
    bool CanStarve() override { return false; }
    void PlayHitSound(int kind) override;
    void RenderCorpse(float a, float b, int) override { RenderCorpseModels(11, 12, a, b); }
    void RenderDetailsOnPanel() override;
    void SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command) override;
    void onAttacked(CUnit* unit, CBuilding* building) override;
    void onPerformAction() override;
    void onTargetUnreachable() override;
    void onTargetLost(CUnit*, CBuilding*) override {}
    void onEnemySighted(CUnit*) override {}
    void DodgeProjectile(void*, bool) override {} // a worker never dodges
    void onIdle() override;
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    int GetCarryCapacity();
    float GetHarvestRate(int kind);
    float GetWorkRate();
    // Pays one repair stroke of the given costs (wood, stone, gold) from the credit, buying whole
    // units from the stock where the credit is short; false when a needed stock is empty.
    bool PayRepairCosts(const float cost[3]);
    bool PayRepairStroke(CUnit* target);
    bool PayRepairStroke(CBuilding* target);
    // Out of the mine (when inside) and off to storage.
    void GoReturnGoods();

    uint32_t carriedKind = 0; // TENUMRESOURCE
    int32_t carriedAmount = 0;
    int32_t harvestPoint[2] = {0, 0};
    uint8_t returnFlag = 0;
    float repairCredit[3] = {0.0f, 0.0f, 0.0f};

  private:
    // Work strokes; false ends the turn.
    bool HarvestStep();
    bool MineGoldStep();
    bool BuildStep();
    bool RepairStep();
    void Unload();
    void Search(int found, CBuilding* object, int newCommand, int newType);
};
