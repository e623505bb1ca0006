// The keep: shelters the king; raised to a stronghold by research.
#pragma once

#include "buildings/C_Build_Player.h"

class CUnit;

class CBuildingKeep : public CPlayerBuilding
{
  public:
    CBuildingKeep(int x, int y, int owner) : CPlayerBuilding(x, y, owner, BC_KEEP) {}

    // The owner's TC_TRONGHOLD is complete.
    bool IsStronghold() const;
    const char* GetName() override;
    uint32_t GetIconIndex() override { return IsStronghold() ? 61 : 60; }
    float GetBuildSpeed() override;
    void GetSelectSound(int* first, int* count) override;
    void GetRepairCost(float* woodCost, float* stoneCost, float* goldCost) override;
    void GetDebrisPair(int* stones, int* woods) override;
    const int* GetModels() override;
    const char* GetCompletionKey() override { return IsStronghold() ? "BD_MSG_STRONGHOLD" : "BD_MSG_KEEP"; }
    void FinishConstruction() override;
    bool Animate(int ticks) override;
    void OnDestroyed() override;
    bool UngarrisonKing() override { return ReleaseKing(); }
    // The stronghold switch, then the shared drawing.
    void Render(float sink) override;
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

    // The stronghold switch of a complete keep when drawn: model 172, the flame freed once.
    void UpdateStrongholdState();
    // The king enters; any other unit is refused.
    void SetKing(CUnit* unit);
    // True when no king is inside or he found a block next to the keep.
    bool ReleaseKing();
    void FreeFlame();

    int32_t flameParticle = -1;
    CUnit* king = nullptr;
};
