// The ships: the transport ship carries land units, the war galley fires broadsides.
#pragma once

#include "units/C_Unit_Civilian.h"

class CReferenceBase;

// The pieces both ships share: wake, sinking rings, drawing on the water, wreck and hit sounds.
namespace ShipParts
{
// One wake step (Stand or Walk) at the ship's hull points.
void Wake(CUnit* ship, int32_t& counter, const float (*hull)[3], float standFactor, bool walking);
void SinkingRings(CUnit* ship);
void Render(CUnit* ship);
void RenderWreck(CUnit* ship, float weight, int alpha, float depth);
void PlayHitSound(CUnit* ship, int kind);
// Wood per repair stroke; no stone or gold.
inline void RepairCost(float woodCost, float* wood, float* stone, float* gold)
{
    if (wood) *wood = woodCost;
    if (stone) *stone = 0.0f;
    if (gold) *gold = 0.0f;
}
} // namespace ShipParts

constexpr int MaxShipCargo = 16;

class CUnitTransportShip : public CCivilianUnit
{
  public:
    explicit CUnitTransportShip(int owner);
    ~CUnitTransportShip() override;

    bool AnimateFrame(int steps) override;
    void StartAnimation() override;
    void Render() override { ShipParts::Render(this); }
    void RenderDetailsOnPanel() override;
    void PlayHitSound(int kind) override { ShipParts::PlayHitSound(this, kind); }
    void RenderCorpse(float weight, float, int alpha) override { ShipParts::RenderWreck(this, weight, alpha, 100.0f); }
    void SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command) override;
    void onTargetUnreachable() override {}
    void onPerformAction() override;
    void onIdle() override {}
    bool TakeAboard(CUnit* unit) override;
    bool Carries(CUnit* unit) override { return IsAboard(unit); }
    bool IsShip() override { return true; }
    void GetRepairCost(float* wood, float* stone, float* gold) override { ShipParts::RepairCost(0.3f, wood, stone, gold); }
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    bool IsAboard(CUnit* unit);
    void UnloadAll();
    void UnloadOne(CUnit* unit);
    bool FindUnloadPlace(int size, int* block);
    // Deletes the cargo with the ship: every holder forgets each unit first.
    void SinkCargo();
    // The cargo icon under the mouse on the panel (lowest index), or -1.
    int HoveredCargoIcon(int mouseX, int mouseY);

    int32_t wakeCounter = 0;
    CUnit** cargo = nullptr;
    int32_t cargoCount = 0;
    int32_t meetingRegion = 0;

  private:
    // Lands cargo unit i on the block; the later units move up.
    void Land(int i, const int* block);
};

class CUnitWarGalley : public CClassUnit
{
  public:
    explicit CUnitWarGalley(int owner);

    bool AnimateFrame(int steps) override;
    void StartAnimation() override;
    void Render() override { ShipParts::Render(this); }
    void PlayHitSound(int kind) override { ShipParts::PlayHitSound(this, kind); }
    void RenderCorpse(float weight, float, int alpha) override { ShipParts::RenderWreck(this, weight, alpha, 160.0f); }
    void SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command) override;
    void onTargetUnreachable() override;
    void onPerformAction() override;
    void onEnterBlock(int x, int y, bool* stop) override { PatrolScan(x, y, stop, true, true); }
    void onAttacked(CUnit* unit, CBuilding* building) override;
    void onTargetLost(CUnit* unit, CBuilding* building) override;
    void onEnemySighted(CUnit* enemy) override { Sighting(enemy, 1); }
    void onIdle() override { IdleSearch(1); }
    bool IsShip() override { return true; }
    void GetRepairCost(float* wood, float* stone, float* gold) override { ShipParts::RepairCost(0.5f, wood, stone, gold); }
    void SaveClassData(CSaveGame* stream) override;
    void LoadClassData(CSaveGame* stream) override;

    int32_t broadside = 0;
    int32_t wakeCounter = 0;
    uint8_t firstShot = 0;
    uint8_t secondShot = 0;

  private:
    void BroadsideStep(bool lost);
    void FireCannon(int cannon);
};

// The cargo checks that need every unit read: no unit in two ships, no cargo unit on the map.
bool CheckLoadedCargo(CReferenceBase& references);
