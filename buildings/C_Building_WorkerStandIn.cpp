// Least stand-ins of the construction, repair and exit operations the worker calls.
#include "buildings/C_Building.h"

#include "units/C_Unit.h"
#include "world/C_GameMap.h"

// Returns true while the building is still under 100 after the addition. An already complete
// building returns false and stays unchanged. With finishAtOnce, the amount still gets added and
// then clamped, so the result is false. Example: 95 plus 10 gives 105, clamped to 100, so the
// method returns false.
bool CBuilding::AddBuildProgress(float amount, bool finishAtOnce)
{
    if (buildProgress >= 100.0f) return false;
    if (finishAtOnce) buildProgress = 100.0f;
    buildProgress += amount;
    if (buildProgress >= 100.0f) buildProgress = 100.0f;
    return buildProgress < 100.0f;
}

// Every cost is zero, and any null output is skipped.
void CBuilding::GetRepairCost(float* wood, float* stone, float* gold)
{
    if (wood) *wood = 0.0f;
    if (stone) *stone = 0.0f;
    if (gold) *gold = 0.0f;
}

// Health is clamped to 100, and the method returns true once it is full.
bool CBuilding::Repair(float amount)
{
    health += amount;
    if (health >= 100.0f) health = 100.0f;
    return health >= 100.0f;
}

// Checks every size-by-size square next to the footprint and keeps the one closest to (fromX,
// fromY) by squared distance. Layer 2 needs water blocks (water level 7 or more); every other
// layer needs dry ones. The outputs are written only when a square is found.
bool CBuilding::FindFreeBlockAround(int layer, int size, int fromX, int fromY, int* outX, int* outY)
{
    const int w = GetWidth(), h = GetHeight();
    int best = -1;
    for (int bx = x - size; bx <= x + w; bx++)
        for (int by = y - size; by <= y + h; by++)
        {
            // The bounds are exclusive, so exactly the squares that would cover a footprint block
            // are skipped.
            if (bx > x - size && bx < x + w && by > y - size && by < y + h) continue; // overlaps the footprint
            bool free = true;
            for (int i = 0; i < size && free; i++)
                for (int j = 0; j < size && free; j++)
                {
                    if (!TheMap.IsOnMap(bx + i, by + j))
                    {
                        free = false;
                        // This break leaves only the inner loop; the free test in the outer loop's
                        // condition ends that loop too.
                        break;
                    }
                    const TMapBlock& b = TheMap.Block(bx + i, by + j);
                    const bool water = b.waterLevel >= 7;
                    free = !b.blocked && !b.unit && !b.building && (layer == 2 ? water : !water);
                }
            if (!free) continue;
            const int d = (bx - fromX) * (bx - fromX) + (by - fromY) * (by - fromY);
            // The comparison is strict, so on equal distance the first square in scan order is
            // kept.
            if (best < 0 || d < best)
            {
                best = d;
                *outX = bx;
                *outY = by;
            }
        }
    return best >= 0;
}
