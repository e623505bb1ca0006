#include "buildings/C_Building.h"

#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

CBuilding::CBuilding(int bx, int by, int buildingOwner)
    : reserved0(0), x(bx), y(by), health(100.0f), buildProgress(0.1f), owner(buildingOwner),
      firePoints(nullptr), firePointCapacity(0), firePointCount(0), fireLevel(0)
{
    GlobalFunc::AddBuildingReferences(1);
}

CBuilding::~CBuilding()
{
    delete[] firePoints;
    GlobalFunc::AddBuildingReferences(-1);
}

void CBuilding::AllocFirePoints(int capacity)
{
    delete[] firePoints;
    firePoints = nullptr;
    firePointCapacity = firePointCount = 0;
    if (capacity <= 0) return;
    firePoints = new TFirePoint[capacity]();
    for (int i = 0; i < capacity; i++)
        firePoints[i].particle = -1;
    firePointCapacity = capacity;
}

void CBuilding::AddFirePoint(float threshold, float px, float py, float pz, float size)
{
    if (firePointCount >= firePointCapacity)
    {
        LogAssert("#DEBUG: Too many firepos", __LINE__, "C_Building");
        return;
    }
    firePoints[firePointCount++] = TFirePoint{threshold, px, py, pz, size, -1};
}

void CBuilding::UpdateFirePoints()
{
    int level = 0;
    const bool complete = IsComplete();
    for (int i = 0; i < firePointCount; i++)
    {
        TFirePoint& point = firePoints[i];
        if (point.threshold > health && point.particle == -1 && complete)
        {
            float ground = TheMap.GetHeight(static_cast<float>(x), static_cast<float>(y));
            if (ground < 0) ground = 0;
            point.particle = Particles.AddFirePit(0, x + point.x, ground + point.y, y + point.z, point.size);
        }
        else if (point.threshold < health && point.particle != -1 && complete)
        {
            Particles.FreeParticle(point.particle, false);
            point.particle = -1;
        }
        if (point.particle != -1) level += static_cast<int>(point.size);
    }
    const int area = GetWidth() * GetHeight();
    fireLevel = area > 0 ? level / area : 0;
}

void CBuilding::StopFirePoints()
{
    for (int i = 0; i < firePointCapacity; i++)
        if (firePoints[i].particle != -1)
        {
            Particles.FreeParticle(firePoints[i].particle, false);
            firePoints[i].particle = -1;
        }
    fireLevel = 0;
}

bool CBuilding::IsFriendlyTo(int player) const
{
    if (owner == -1 || player == -1) return true;
    if (player < 0 || player >= PlayerCount || owner < 0 || owner >= PlayerCount) return false;
    return Players[player].IsFriendlyTo(owner);
}

bool CBuilding::IsAlive()
{
    return static_cast<int>(GetMaxHitPoints() * health * 0.01f) > 0;
}

bool CBuilding::CanPlace(int player, int margin, bool checkTilt, bool checkExplored)
{
    const int w = GetWidth(), h = GetHeight();
    if (x < 0 || y < 0 || x + w > TheMap.width || y + h > TheMap.height) return false;
    const bool explored = checkExplored && player == LocalPlayerIndex && player >= 0 && player < PlayerCount;
    int lowest = TheMap.CornerHeight[x * MapCornerSize + y], highest = lowest;
    for (int i = 0; i < w; i++)
        for (int j = 0; j < h; j++)
        {
            const TMapBlock& block = TheMap.Block(x + i, y + j);
            if (block.blocked || block.unit || block.waterLevel > 0) return false;
            if (checkTilt && TheMap.AITiltMap[(x + i) * MapMaxSize + y + j] != 0) return false;
            if (explored && Players[player].GetFogOfWarLevel(x + i, y + j) == 0) return false;
            const int corner = TheMap.CornerHeight[(x + i) * MapCornerSize + y + j];
            if (corner < lowest) lowest = corner;
            if (corner > highest) highest = corner;
        }
    if (highest - lowest > 48) return false;
    if (w == 1 && h == 1) return true;
    for (int i = -margin; i < w + margin; i++)
        for (int j = -margin; j < h + margin; j++)
        {
            if (!TheMap.IsOnMap(x + i, y + j)) continue;
            const TMapBlock& block = TheMap.Block(x + i, y + j);
            const bool small =
                block.building && block.building->GetWidth() == 1 && block.building->GetHeight() == 1;
            if (small) continue;
            if (block.blocked) return false;
            if (checkTilt && TheMap.AITiltMap[(x + i) * MapMaxSize + y + j] != 0) return false;
        }
    return true;
}

void CBuilding::Convert(int newOwner)
{
    if (newOwner < 0 || newOwner >= PlayerCount || newOwner == owner) return;
    if (owner >= 0 && owner < PlayerCount) Players[owner].RemoveBuilding(this);
    owner = newOwner;
    Players[newOwner].AddConvertedBuilding(this);
}
