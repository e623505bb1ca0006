// Per-class placement constants: fire points, decoration footprints and torch flames.
#pragma once

class CBuilding;

struct TFirePointRow
{
    float threshold, x, y, z, size;
};

// Fire-point capacity and rows of a player building cast; capacity 0 and no rows for the others.
int GetFirePointCapacity(int buildingCast);
int GetFirePointRows(int buildingCast, const TFirePointRow** rows);
// Allocates the cast's capacity and adds its rows in order.
void AddClassFirePoints(CBuilding* building, int buildingCast);

// Decoration classes whose footprints depend on the subtype.
enum TDecorationShapeClass
{
    DSC_PLAIN,
    DSC_GRAVE,
    DSC_CAVEWALL,
    DSC_TORCH,
    DSC_COLUMN,
};

// Footprint and mask (x fastest) of a decoration subtype; 0 x 0 and "" when the class lacks it.
const char* GetDecorationFootprint(int shapeClass, int subtype, int* width, int* height);

struct TTorchFlame
{
    float dx, dz, dh, size;
    bool firePit; // else a flame emitter
};

// The flame a torch subtype starts, or null.
const TTorchFlame* GetTorchFlame(int subtype);
// Starts the subtype's flame at the block (x, y); -1 when it has none.
int StartTorchFlame(int subtype, int x, int y);
