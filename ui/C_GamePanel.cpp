#include "ui/C_GamePanel.h"

#include "engine/GlobalFunc_Screen.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"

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
