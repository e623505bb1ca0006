// Stand-in bodies of the building operations the particles call, until the building classes exist.
#include "buildings/C_Building.h"

#include "world/C_GameMap.h"

namespace
{
constexpr float StandInBuildingHeight = 96.0f;
}

float CBuilding::GetDamageFactor(int kind)
{
    // Only damage of kinds 4, 8 and 9 counts; every other kind gets factor 0, so Hit reports no
    // hit for it.
    return (kind == 4 || kind == 8 || kind == 9) ? 1.0f : 0.0f;
}

void CBuilding::GetDebrisPair(int* stones, int* woods)
{
    if (stones) *stones = 3;
    if (woods) *woods = 2;
}

bool CBuilding::Hit(CUnit*, int damage, int kind, int)
{
    const int max = GetMaxHitPoints();
    // Whole hit points are the max times health percent, truncated: max 500 at health 0.1 gives
    // 0.5, truncated to 0, so the building takes no more hits.
    if (max <= 0 || static_cast<int>(max * health * 0.01f) < 1) return false;
    // Loss is in health percent: 50 damage against max 200 at factor 1 takes 25 points.
    const float lost = static_cast<float>(damage) * GetDamageFactor(kind) * 100.0f / static_cast<float>(max);
    // The negated test also turns away a NaN loss.
    if (!(lost > 0)) return false;
    health -= lost;
    if (health < 0) health = 0;
    return true;
}

bool CBuilding::ContainsPoint(float px, float py, float pz)
{
    // The map's second coordinate is the point's z, checked against y; the footprint edges are
    // inclusive.
    if (px < x || pz < y || px > x + GetWidth() || pz > y + GetHeight()) return false;
    return py <= TheMap.GetHeight(px, pz) + StandInBuildingHeight;
}

bool CBuilding::IntersectSegment(const float* from, const float* to, float* out)
{
    if (static_cast<int>(GetMaxHitPoints() * health * 0.01f) < 1) return false;
    // Samples 17 evenly spaced points, both ends included, and reports the first one inside,
    // nearest to from.
    constexpr int Steps = 16;
    for (int k = 0; k <= Steps; k++)
    {
        const float t = static_cast<float>(k) / Steps;
        const float p[3] = {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t,
                            from[2] + (to[2] - from[2]) * t};
        if (ContainsPoint(p[0], p[1], p[2]))
        {
            if (out)
                for (int i = 0; i < 3; i++) out[i] = p[i];
            return true;
        }
    }
    return false;
}
