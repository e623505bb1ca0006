// What the thirteen player building classes share: their constants and the common rules of
// construction, hit points, damage, sounds, animation and target point.
#pragma once

#include "buildings/C_Building.h"

struct TPlayerBuildingInfo
{
    int cast;
    uint32_t icon;
    int width, height;
    const char* nameKey;
    int row;                // type-table row
    const char* messageKey; // completion message, null for none
    int hitPointBonus;      // with TC_FF_WALL
    int clearanceMargin;
    bool rallyPoint;
    bool production;
    bool storage; // once complete
    bool town;
    int selectSound;
    float repairCost[3];
    int debris[2];
    int models[5]; // final, then the stages <= 25, > 25, > 50, > 75
    int dust;      // particles per construction step
    float animRate;
    float target[3]; // dx, height when complete, dy
    const char* groundMask; // (w + 1) x (h + 1) rows from y 0, x fastest; null: all corners; "" none
    float sinkDepth;
};

// The constants of a player building cast, or null.
const TPlayerBuildingInfo* FindPlayerBuildingInfo(int cast);

class CPlayerBuilding : public CBuilding
{
  public:
    CPlayerBuilding(int x, int y, int owner, int cast);

    const char* GetName() override;
    uint32_t GetIconIndex() override { return info->icon; }
    int GetMaxHitPoints() override;
    int GetWidth() override { return info->width; }
    int GetHeight() override { return info->height; }
    int GetBuildingCast() override { return info->cast; }
    bool AddBuildProgress(float amount, bool finishNow) override;
    bool IsGroundCorner(int cx, int cy) override;
    float GetBuildSpeed() override;
    void GetRepairCost(float* woodCost, float* stoneCost, float* goldCost) override;
    void GetTargetPosition(float* out) override;
    bool CanSetRallyPoint() override { return info->rallyPoint; }
    int GetClearanceMargin() override { return info->clearanceMargin; }
    bool IsTownBuilding() override { return info->town; }
    bool IsProductionBuilding() override { return info->production; }
    void OnHitEffect(int kind) override;
    void GetSelectSound(int* first, int* count) override;
    float GetDamageFactorClose() override;
    float GetDamageFactorRanged() override;
    float GetDamageFactorSiege() override;
    void GetDebrisPair(int* stones, int* woods) override;
    bool IsStorage() override { return info->storage && IsComplete(); }
    bool Animate(int ticks) override;
    // Panel (C_Building_Panel.cpp): the shared details, and the command set's buttons and hotkeys.
    void RenderDetailsOnPanel() override;
    void SetupCommandPanel() override;
    // Drawing (C_Build_Render.cpp): the current model at position, then the winter cover and the parts.
    void Render(float sink) override;
    // Any box of the current model, as last drawn, under the point: the depth of position.
    float HitTestScreen(int sx, int sy) override;
    bool IntersectsScreenRect(int x0, int y0, int x1, int y1) override;

    // The winter cover of the complete building, -1 for none.
    virtual int GetWinterModel() { return GetModels()[0] + 5; }
    // Flags (and moving parts) of a complete building.
    virtual void RenderParts(float sink, float light);
    // Brightness read, the pulse for the blocked mark (owner 9), texture from the colour scheme;
    // returns the brightness read before the pulse.
    float PrepareModel(C3DObject* object);
    // position: the footprint point (dx, dy) on the ground, or lowered and shaken while sinking.
    void PlaceModel(float sink, float dx, float dy);
    // The winter cover over the body, drawn as the body was, with the brightness read first.
    void RenderWinterCover(float light, float shearA, float shearB);

    // The type-table row the class reads now (null before the table exists).
    virtual TTechTreeItem* GetRow();
    // Models of the current state: final, then the four stages.
    virtual const int* GetModels() { return info->models; }
    virtual const char* GetCompletionKey() { return info->messageKey; }
    // The stage model for a progress below 100 (strict thresholds).
    int StageModel(float progress);
    // Dust of one construction step over the footprint; hidden when the local player does not see it.
    void RaiseDust(int count, bool hidden);
    // Completion at 100: BuildingFinished, final model, sight; the classes add their own steps.
    virtual void FinishConstruction();
    bool OwnerHasTechnology(int id) const;

    const TPlayerBuildingInfo* info;
};
