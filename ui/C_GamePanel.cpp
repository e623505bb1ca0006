#include "ui/C_GamePanel.h"

#include "buildings/C_Building.h"
#include "engine/GlobalFunc_Screen.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"

CGamePanel::~CGamePanel()
{
    Shutdown();
}

void CGamePanel::Shutdown()
{
    DropGhosts();
    delete[] ghosts;
    ghosts = nullptr;
}

void CGamePanel::OnRightClick()
{
    if (MousePosition.y < 240)
        TheMap.OnMinimapRightClick();
}

void CGamePanel::OnMinimapButton(bool leftHeld)
{
    if (leftHeld && MousePosition.y < 240)
        TheMap.OnMinimapClick();
}

bool CGamePanel::IsPointOverGamePanel(int x, int y)
{
    return MapViewServices && MapViewServices->IsPointOverGamePanel(x, y);
}

// The panel's picture: 205 wide, with a slanted edge from (276, 154) down to (205, 197).
bool CGamePanel::IsOverPanelPicture(int x, int y)
{
    if (x < 205) return true;
    if (x > 275 || y < 0) return false;
    // Left of the line through (276, 154) and (205, 197): y <= 154 + (276 - x) * 43 / 71.
    return (y - 154) * 71 <= (276 - x) * 43;
}

void CGamePanel::DropGhosts()
{
    for (int i = 0; i < ghostCount; i++)
        delete ghosts[i];
    ghostCount = 0;
}

void CGamePanel::CancelCommandMode()
{
    commandMode = 0;
    DropGhosts();
}

CBuilding* CGamePanel::PlaceBuilding()
{
    return nullptr;
}

void CGamePanel::ResetBuildingCommand() {}

void CGamePanel::OnUnitRemoved(CUnit* unit)
{
    if (unitToUngarrison == unit) unitToUngarrison = nullptr;
}
