/*
 * Holds constant tables for building classes and decorations, and answers lookups on them:
 * fire-point rows by building cast, decoration footprints by shape class and subtype, and torch
 * flames by subtype. FindClassFire scans ClassFires for the three fire-point functions, so a cast
 * missing from that table gets capacity 0 and no rows. GetDecorationFootprint scans Footprints in
 * order and stops at the first row whose class and inclusive subtype range match. StartTorchFlame
 * takes its offsets from GetTorchFlame, sets the flame on the terrain height and returns the
 * particle index from the pool, or -1.
 */
#include "buildings/C_BuildingPlacement.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "world/C_GameMap.h"

#include <iterator>

namespace
{
// Each row is threshold, x, y, z and size, the order in which AddClassFirePoints passes them to
// AddFirePoint. Every table in this file lists its rows by threshold, from highest to lowest.
constexpr TFirePointRow Castle[] = {{60, 1.2f, 106, 5.5f, 50}, {55, 6.1f, 106, 1.2f, 40},
                                    {50, 5.9f, 106, 5.7f, 30}, {50, 1.4f, 100, 1.2f, 40},
                                    {45, 1.1f, 70, 3.2f, 50},  {45, 3.1f, 52, 2.9f, 30},
                                    {40, 3.4f, 74, 4.7f, 20},  {40, 4.6f, 52, 0.6f, 40},
                                    {35, 3.8f, 81, 5.9f, 50},  {30, 4.7f, 93, 4, 30}};
constexpr TFirePointRow Barracks[] = {
    {60, 3.2f, 69, 2, 30},    {50, 0.3f, 55, 4.2f, 30}, {50, 4.6f, 55, 1, 30},    {45, 4.5f, 55, 5.2f, 30},
    {40, 0.5f, 46, 2.8f, 40}, {30, 1.3f, 5, 2.8f, 30},  {30, 4.6f, 55, 2.9f, 35}, {30, 1, 55, 0.3f, 35},
    {30, 0.3f, 55, 2, 30},    {20, 2.8f, 5, 1.6f, 40}};
constexpr TFirePointRow Alchemy[] = {
    {60, 1.6f, 67.4f, 4, 30},    {55, 2.3f, 58.8f, 0.7f, 40}, {50, 2.4f, 60.7f, 4.3f, 40},
    {45, 2.7f, 21.7f, 1.6f, 30}, {40, 2.2f, 64.9f, 3.1f, 30}, {35, 2.3f, 62.6f, 2.5f, 30},
    {35, 0.8f, 23.7f, 1.5f, 30}, {30, 1, 63.6f, 2.2f, 20},    {30, 4.4f, 20.3f, 1.5f, 20}};
constexpr TFirePointRow House[] = {{60, 1.9f, 64, 1.2f, 20},
                                   {50, 0.7f, 64, 0.5f, 30},
                                   {40, 0.8f, 72, 1.5f, 40},
                                   {40, 2.4f, 83, 0.8f, 40},
                                   {30, 1.6f, 52, 0.3f, 30}};
constexpr TFirePointRow Tower[] = {{60, 1.3f, 146, 1, 30},
                                   {50, 0.6f, 146, 1.2f, 20},
                                   {40, 1.9f, 11, 1, 30},
                                   {30, 0.3f, 124, 0.9f, 20},
                                   {20, 1.5f, 124, 0.3f, 20}};
constexpr TFirePointRow Warehouse[] = {{60, 1, 72, 1, 50},
                                       {50, 0.5f, 72, 0.5f, 30},
                                       {40, 1.5f, 72, 1.5f, 30},
                                       {30, 1.5f, 72, 0.5f, 30},
                                       {20, 0.5f, 72, 1.5f, 30}};
constexpr TFirePointRow Monastery[] = {
    {60, 1, 106, 3.5f, 40},   {50, 2, 72, 3.6f, 40},    {50, 2.8f, 72, 2.1f, 50},
    {45, 1, 38, 1.8f, 40},    {44, 2.8f, 72, 4, 30},    {40, 2.8f, 72, 2.1f, 30},
    {30, 2.2f, 72, 1.1f, 40}, {20, 3.4f, 43, 2.6f, 30}, {20, 2.6f, 8, 4.3f, 20}};
constexpr TFirePointRow Blacksmith[] = {
    {60, 3.3f, 22.4f, 3, 20},    {50, 0.8f, 67.9f, 0.5f, 40}, {40, 2.5f, 76.8f, 2.1f, 50},
    {40, 3.4f, 67.5f, 0.6f, 30}, {35, 1.8f, 79.8f, 3.5f, 40}, {30, 1.2f, 80.8f, 1.1f, 30},
    {25, 2, 8.9f, 2, 30},        {20, 0.9f, 22.2f, 3, 30},    {20, 0.9f, 77.8f, 1.4f, 40}};
constexpr TFirePointRow Docks[] = {
    {60, 2.2f, 73, 2, 40}, {50, 3.8f, 75, 4, 40},    {50, 2, 26, 5, 30},         {45, 3, 82.6f, 3.9f, 20},
    {40, 5, 26, 5, 30},    {40, 3.5f, 76, 2, 30},    {35, 1, 26, 3, 40},         {35, 5, 26, 3, 20},
    {30, 1, 26, 1, 50},    {25, 4.4f, 26, 1.5f, 40}, {20, 2.3f, 36.8f, 4.1f, 50}};
constexpr TFirePointRow Keep[] = {{60, 0.6f, 91.6f, 0.5f, 30}, {50, 1, 91.6f, 1.7f, 30},
                                  {40, 1, 47.4f, 3, 30},       {35, 1.9f, 91.6f, 0.5f, 20},
                                  {30, 2.5f, 51.7f, 1.1f, 30}, {20, 1.2f, 5.4f, 2.2f, 30}};
constexpr TFirePointRow DarkAltar[] = {{60, 2.8f, 59.7f, 2.6f, 30}, {50, 1.5f, 70.9f, 3.8f, 30},
                                       {45, 2.6f, 70.2f, 3.3f, 30}, {40, 1.7f, 41.4f, 2, 30},
                                       {30, 2.6f, 13.6f, 0.7f, 40}, {30, 2, 0.1f, 3.1f, 30},
                                       {30, 2, 58.3f, 4.3f, 20},    {30, 1, 56.8f, 3, 30},
                                       {20, 1.9f, 70.1f, 2.1f, 30}, {20, 3, 58.8f, 3, 20}};

// Links a building cast to its fire-point table. AllocFirePoints receives capacity, and
// AddFirePoint runs once for each of the count rows. In every entry capacity is at least count;
// House reserves 6 slots for its 5 rows.
struct TClassFire
{
    int cast;
    int capacity;
    const TFirePointRow* rows;
    int count;
};

// Expands to the table pointer and its element count, so count always equals the table's real
// length; the macro is undefined right after its one use.
#define FIRE_ROWS(table) table, static_cast<int>(std::size(table))
// The casts are not contiguous (1 to 8, 11, 13, 15), so a cast such as 9 or 12 finds no entry and
// gets capacity 0.
constexpr TClassFire ClassFires[] = {
    {1, 10, FIRE_ROWS(Castle)},    {2, 10, FIRE_ROWS(Barracks)},   {3, 9, FIRE_ROWS(Alchemy)},
    {4, 9, FIRE_ROWS(Blacksmith)}, {5, 6, FIRE_ROWS(House)},       {6, 5, FIRE_ROWS(Tower)},
    {7, 5, FIRE_ROWS(Warehouse)},  {8, 9, FIRE_ROWS(Monastery)},   {11, 6, FIRE_ROWS(Keep)},
    {13, 11, FIRE_ROWS(Docks)},    {15, 10, FIRE_ROWS(DarkAltar)},
};
#undef FIRE_ROWS

// Linear scan that returns the first entry with the cast, or null. Each cast appears only once, so
// the order of the entries does not change the result.
const TClassFire* FindClassFire(int cast)
{
    for (const TClassFire& entry : ClassFires)
        if (entry.cast == cast) return &entry;
    return nullptr;
}

// The subtype range is inclusive at both ends. The mask holds width x height characters with x
// running fastest.
struct TFootprintRow
{
    int shapeClass;
    int first, last; // subtype range
    int width, height;
    const char* mask;
};

// No two rows of one class have overlapping ranges, so stopping at the first match depends on
// nothing but the subtype. Example: DSC_CAVEWALL subtype 69 gives 3 x 2 "111110", so only cell (x
// 2, y 1) is "0".
constexpr TFootprintRow Footprints[] = {
    {DSC_GRAVE, 27, 27, 1, 2, "11"},
    {DSC_GRAVE, 30, 30, 1, 2, "11"},
    {DSC_GRAVE, 28, 28, 1, 1, "1"},
    {DSC_GRAVE, 29, 29, 2, 1, "11"},
    {DSC_CAVEWALL, 41, 42, 4, 1, "1111"},
    {DSC_CAVEWALL, 45, 46, 4, 1, "1111"},
    {DSC_CAVEWALL, 43, 44, 1, 4, "1111"},
    {DSC_CAVEWALL, 47, 48, 1, 4, "1111"},
    {DSC_CAVEWALL, 49, 60, 1, 1, "1"},
    {DSC_CAVEWALL, 65, 65, 1, 1, "1"},
    {DSC_CAVEWALL, 68, 68, 1, 1, "1"},
    {DSC_CAVEWALL, 61, 62, 2, 1, "11"},
    {DSC_CAVEWALL, 63, 64, 1, 2, "11"},
    {DSC_CAVEWALL, 66, 66, 2, 2, "1111"},
    {DSC_CAVEWALL, 67, 67, 3, 3, "111111111"},
    {DSC_CAVEWALL, 69, 69, 3, 2, "111110"},
    {DSC_TORCH, 33, 33, 2, 2, "1111"},
    {DSC_TORCH, 32, 32, 1, 1, "1"},
    {DSC_TORCH, 34, 36, 1, 1, "1"},
    {DSC_TORCH, 76, 79, 1, 1, "1"},
    {DSC_COLUMN, 72, 72, 1, 1, "1"},
    {DSC_COLUMN, 73, 73, 2, 2, "1111"},
};

// Fields are dx, dz, dh, size and firePit. An offset of (0.5, 0.5) puts the flame in the middle of
// a 1 x 1 block. Flame33 uses (1, 1), the middle of subtype 33's 2 x 2 footprint, and is the only
// fire pit.
constexpr TTorchFlame Flame32{0.5f, 0.5f, 74, 15, false};
constexpr TTorchFlame Flame33{1.0f, 1.0f, 25, 40, true};
constexpr TTorchFlame Flame34{0.5f, 0.5f, 42, 10, false};
constexpr TTorchFlame Flame35{0.5f, 0.5f, 6, 15, false};
constexpr TTorchFlame Flame36{0.5f, 0.5f, 12, 23, false};
// Shared by subtypes 76 to 79 through GetTorchFlame.
constexpr TTorchFlame Flame76{0.5f, 0.5f, 84, 17, false};
} // namespace

int GetFirePointCapacity(int buildingCast)
{
    const TClassFire* entry = FindClassFire(buildingCast);
    return entry ? entry->capacity : 0;
}

// rows may be null when the caller wants only the count. For an unknown cast *rows becomes null
// and the count is 0.
int GetFirePointRows(int buildingCast, const TFirePointRow** rows)
{
    const TClassFire* entry = FindClassFire(buildingCast);
    if (rows) *rows = entry ? entry->rows : nullptr;
    return entry ? entry->count : 0;
}

// AllocFirePoints is called before the early return, with 0 when the cast has no entry.
void AddClassFirePoints(CBuilding* building, int buildingCast)
{
    const TClassFire* entry = FindClassFire(buildingCast);
    building->AllocFirePoints(entry ? entry->capacity : 0);
    if (!entry) return;
    for (int i = 0; i < entry->count; i++)
    {
        const TFirePointRow& row = entry->rows[i];
        building->AddFirePoint(row.threshold, row.x, row.y, row.z, row.size);
    }
}

// width and height may be null. DSC_PLAIN is handled without the table and is 1 x 1 "1" for every
// subtype. A class and subtype with no row leave both sizes at 0 and return the initial mask.
const char* GetDecorationFootprint(int shapeClass, int subtype, int* width, int* height)
{
    int w = 0, h = 0;
    const char* mask = "";
    if (shapeClass == DSC_PLAIN)
    {
        w = h = 1;
        mask = "1";
    }
    else
        for (const TFootprintRow& row : Footprints)
            if (row.shapeClass == shapeClass && subtype >= row.first && subtype <= row.last)
            {
                w = row.width;
                h = row.height;
                mask = row.mask;
                break;
            }
    if (width) *width = w;
    if (height) *height = h;
    return mask;
}

const TTorchFlame* GetTorchFlame(int subtype)
{
    switch (subtype)
    {
    case 32:
        return &Flame32;
    case 33:
        return &Flame33;
    case 34:
        return &Flame34;
    case 35:
        return &Flame35;
    case 36:
        return &Flame36;
    case 76:
    case 77:
    case 78:
    case 79:
        return &Flame76;
    default:
        return nullptr;
    }
}

// Example: subtype 34 at block (10, 4) gives px 10.5 and pz 4.5, py the terrain height there plus
// 42, and a flame emitter of size 10.
int StartTorchFlame(int subtype, int x, int y)
{
    const TTorchFlame* flame = GetTorchFlame(subtype);
    if (!flame) return -1;
    // The map's y axis becomes world z, matching the (x, z) arguments of GetHeight.
    const float px = x + flame->dx, pz = y + flame->dz;
    // Torches stand at the terrain height, below zero too.
    const float py = TheMap.GetHeight(px, pz) + flame->dh;
    return flame->firePit ? Particles.AddFirePit(0, px, py, pz, flame->size)
                          : Particles.AddFlameEmitter(0, px, py, pz, flame->size);
}
