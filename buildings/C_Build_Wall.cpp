/*
 * Gives each wall piece one of three shapes, chosen from the walls on its four sides, and one of
 * three states. ShapeModel maps that pair to a model. Building a piece claims its block, but no
 * progress is made while a unit stands there. Completion finishes the building, reshapes it and
 * refreshes the surrounding shading. Placing a piece, and removing one through UpdateWallsAround,
 * makes the neighbours reshape themselves. The save data holds shape, tilt and spare in that
 * order.
 */
#include "buildings/C_Build_Wall.h"

#include "buildings/C_BuildingCommon.h"
#include "world/C_GameMap.h"
#include "world/C_SaveGame.h"

namespace
{
// Rows are shapes 0 to 2; columns are the states under construction, complete and damaged.
constexpr int WallModels[3][3] = {{197, 196, 200}, {187, 186, 190}, {192, 191, 195}};

bool IsWallAt(int x, int y)
{
    // A block off the map counts as having no wall.
    if (!TheMap.IsOnMap(x, y)) return false;
    CBuilding* building = TheMap.Block(x, y).building;
    return building && building->GetBuildingCast() == BC_WALL;
}
} // namespace

int CBuildingWall::ShapeModel(int wallShape, int state)
{
    // An out-of-range shape falls back to 0; state is not checked, so callers pass only 0 to 2.
    if (wallShape < 0 || wallShape > 2) wallShape = 0;
    return WallModels[wallShape][state];
}

void CBuildingWall::UpdateModel()
{
    // A complete wall at 49.9 health takes state 2, the damaged model.
    const int state = !IsComplete() ? 0 : (health >= 50.0f ? 1 : 2);
    model = static_cast<uint32_t>(ShapeModel(shape, state));
}

bool CBuildingWall::AddBuildProgress(float amount, bool finishNow)
{
    if (IsComplete()) return false;
    // An amount of zero without finishNow skips the block claim and adds nothing.
    if (amount != 0.0f || finishNow)
    {
        if (TheMap.IsOnMap(x, y))
        {
            TMapBlock& block = TheMap.Block(x, y);
            // A unit on the block stops the step with no progress made.
            if (block.unit) return false;
            block.blocked = 1;
        }
        if (finishNow) buildProgress = 100.0f;
    }
    if (!finishNow) RaiseDust(info->dust, false);
    if (!finishNow) buildProgress += GetBuildSpeed() * amount;
    model = static_cast<uint32_t>(ShapeModel(shape, 0));
    if (buildProgress < 100.0f) return true;
    buildProgress = 100.0f;
    BuildingFinished();
    UpdateWallShape();
    UpdateModel();
    TheMap.UpdateShading(x - 2, y - 2, 5, 5);
    RevealSurroundings(owner);
    return false;
}

// Sites keep the construction model whatever their health.
void CBuildingWall::onHealthChanged()
{
    if (IsComplete()) UpdateModel();
}

void CBuildingWall::UpdateWallShape()
{
    const bool east = IsWallAt(x - 1, y), west = IsWallAt(x + 1, y);
    const bool north = IsWallAt(x, y - 1), south = IsWallAt(x, y + 1);
    // Shape 1 needs walls at both x neighbours and at neither y neighbour. A corner or a
    // T-junction therefore gets shape 0.
    if (east && west && !north && !south)
        shape = 1;
    else if (north && south && !east && !west)
        shape = 2;
    else
        shape = 0;
    UpdateModel();
}

void UpdateWallsAround(int x, int y)
{
    const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    // Every building on the four sides is asked; buildings other than walls use the base's empty
    // UpdateWallShape.
    for (const auto& at : around)
        if (TheMap.IsOnMap(at[0], at[1]))
            if (CBuilding* building = TheMap.Block(at[0], at[1]).building) building->UpdateWallShape();
}

void CBuildingWall::onPlaced()
{
    // The neighbours reshape first, then this piece reads them.
    UpdateWallsAround(x, y);
    UpdateWallShape();
}

void CBuildingWall::SetWallShape(int newShape)
{
    shape = newShape;
    // The model always uses the complete state, whatever the health.
    model = static_cast<uint32_t>(ShapeModel(shape, 1));
}

void CBuildingWall::SaveClassData(CSaveGame* stream)
{
    stream->WriteInt32(shape);
    stream->WriteFloat(tilt);
    stream->WriteInt32(spare);
}

bool CBuildingWall::LoadClassData(CSaveGame* stream)
{
    const int32_t newShape = stream->ReadInt32();
    const float newTilt = stream->ReadFloat();
    const int32_t newSpare = stream->ReadInt32();
    // All three values are read before checking, so the stream is consumed. On a read error or a
    // shape outside 0 to 2, the object keeps its old fields.
    if (stream->error || newShape < 0 || newShape > 2) return false;
    shape = newShape;
    tilt = newTilt;
    spare = newSpare;
    return true;
}
