#include "buildings/C_Building.h"

#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

CBuilding::CBuilding(int bx, int by, int buildingOwner)
    : reserved0(0), x(bx), y(by), health(100.0f), buildProgress(0.1f), owner(buildingOwner)
{
    GlobalFunc::AddBuildingReferences(1);
}

CBuilding::~CBuilding() { GlobalFunc::AddBuildingReferences(-1); }

bool CBuilding::IsFriendlyTo(int player) const
{
    if (owner == -1 || player == -1) return true;
    if (player < 0 || player >= PlayerCount || owner < 0 || owner >= PlayerCount) return false;
    return Players[player].IsFriendlyTo(owner);
}

bool CBuilding::IsAlive() { return static_cast<int>(GetMaxHitPoints() * health * 0.01f) > 0; }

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
            const bool small = block.building && block.building->GetWidth() == 1 && block.building->GetHeight() == 1;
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
