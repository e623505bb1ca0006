// The wall: one-block pieces that join their neighbours into straight runs.
#pragma once

#include "buildings/C_Build_Player.h"

class CBuildingWall : public CPlayerBuilding
{
  public:
    CBuildingWall(int x, int y, int owner) : CPlayerBuilding(x, y, owner, BC_WALL) {}

    bool AddBuildProgress(float amount, bool finishNow) override;
    void onHealthChanged() override;
    bool IsListed() override { return false; }
    bool IsConvertible() override { return false; }
    int GetShadowKind() override { return 1; }
    // Shape from the four neighbours: 1 along x, 2 along y, else 0.
    void UpdateWallShape() override;
    void onPlaced() override;
    void SetWallShape(int newShape) override;
    // Shape 0 upright at the corner; joined pieces tilted along the ground from their edge's middle.
    void Render(float sink) override;
    int GetWinterModel() override;
    void RenderParts(float, float) override {}
    void SaveClassData(CSaveGame* stream) override;
    bool LoadClassData(CSaveGame* stream) override;

    // Model of the shape: under construction, complete, damaged.
    static int ShapeModel(int shape, int state);
    void UpdateModel();

    int32_t shape = 0;
    float tilt = 0.0f;
    int32_t spare = 0;
};

// The walls around a block that left the map take their shapes again.
void UpdateWallsAround(int x, int y);
