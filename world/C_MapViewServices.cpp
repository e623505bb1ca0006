// Stand-ins for the operations the map view calls on units, buildings, particles and the
// selection, until their own classes take them over.
#include "world/C_MapView.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"

#include <algorithm>
#include <vector>

namespace
{
CMapViewServices DefaultServices;

int LocalIndex()
{
    return (LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount) ? LocalPlayerIndex : 0;
}

// A unit's stand-in screen box: 24 x 32 pixels standing on its centre.
bool UnitScreenBox(CUnit* unit, int* box)
{
    float view[3];
    const float x = unit->centre[0], y = unit->centre[1];
    TheMapView.MapToScreenAtHeight(x, y, TheMapView.GetSurfaceHeight(x, y), view);
    if (!(view[2] > 0)) return false;
    int p[2] = {0, 0};
    ProjectToScreen(view[0], view[1], view[2], p);
    box[0] = p[0] - 12;
    box[1] = p[1] - 32;
    box[2] = p[0] + 12;
    box[3] = p[1];
    return true;
}
} // namespace

CMapViewServices* MapViewServices = &DefaultServices;

int CMapViewServices::LocalPlayer()
{
    return LocalIndex();
}
int CMapViewServices::FogLevel(int x, int y)
{
    return Players[LocalIndex()].GetFogOfWarLevel(x, y);
}
bool CMapViewServices::IsExploredAndVisible(int x, int y)
{
    return Players[LocalIndex()].IsBlockExploredAndVisible(x, y);
}
bool CMapViewServices::WasAttackedRecently(int x, int y)
{
    return Players[LocalIndex()].WasAttackedRecently(x, y);
}

bool CMapViewServices::IsTrapVisible(CBuilding*)
{
    return true;
}
int CMapViewServices::GetShadowKind(CBuilding*)
{
    return 0;
}
bool CMapViewServices::IsPickableDecoration(CBuilding*)
{
    return false;
}
bool CMapViewServices::ShowsOnMinimap(CBuilding*)
{
    return true;
}
void CMapViewServices::RenderBuilding(CBuilding*, float, bool) {}
bool CMapViewServices::BuildingHitTest(CBuilding*, int, int, float*)
{
    return false;
}
bool CMapViewServices::BuildingMeetsRect(CBuilding*, int, int, int, int)
{
    return false;
}
void CMapViewServices::AnimateBuilding(CBuilding*, int) {}
uint32_t CMapViewServices::BuildingLastHitTick(CBuilding*)
{
    return 0;
}
const char* CMapViewServices::BuildingName(CBuilding*)
{
    return "";
}

int CMapViewServices::DecorationFrameCount(int)
{
    return 0;
}
void CMapViewServices::RenderDecoration(int, float, float, float, int) {}

void CMapViewServices::RenderUnit(CUnit* unit, float, bool) { unit->Render(); }
bool CMapViewServices::UnitHitTest(CUnit* unit, int x, int y, float* depth)
{
    int box[4];
    if (!UnitScreenBox(unit, box)) return false;
    if (x < box[0] || x > box[2] || y < box[1] || y > box[3]) return false;
    float view[3];
    TheMapView.MapToScreenAtHeight(unit->centre[0], unit->centre[1], 0, view);
    *depth = view[2];
    return true;
}
bool CMapViewServices::UnitMeetsRect(CUnit* unit, int x1, int y1, int x2, int y2)
{
    int box[4];
    if (!UnitScreenBox(unit, box)) return false;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    return box[0] <= x2 && box[2] >= x1 && box[1] <= y2 && box[3] >= y1;
}
uint32_t CMapViewServices::UnitLastHitTick(CUnit* unit) { return unit->lastHitTick; }
const char* CMapViewServices::UnitName(CUnit* unit) { return unit->GetName(); }

void CMapViewServices::RenderPreWater()
{
    Particles.RenderPreWater();
}
void CMapViewServices::RenderWaterFlashBlock(int x, int y, int strength, int variation)
{
    Particles.RenderWaterFlashBlock(x, y, strength, variation);
}
void CMapViewServices::RenderRainBlock(int x, int y, int variation, int value)
{
    Particles.RenderRainBlock(x, y, variation, value);
}
void CMapViewServices::RenderSnowBlock(int x, int y, int variation, int value)
{
    Particles.RenderSnowBlock(x, y, variation, value);
}

void CMapViewServices::UpdateHoverAction(CUnit*, CUnit*, CBuilding*, CBuilding*, CBuilding*, int, int, int) {}
void CMapViewServices::RenderSelection() {}
// The selection store is the one selection.
void CMapViewServices::ClearSelection() { Selection.Clear(); }
void CMapViewServices::AddUnit(CUnit* unit, int flag) { Selection.AddUnit(unit, flag); }
void CMapViewServices::RemoveUnit(CUnit* unit) { Selection.RemoveUnit(unit); }
void CMapViewServices::SelectBuilding(CBuilding* building) { Selection.SelectBuilding(building); }
int CMapViewServices::SelectedUnitCount() { return Selection.unitCount; }
CUnit* CMapViewServices::FirstSelectedUnit() { return Selection.FirstUnit(); }
CBuilding* CMapViewServices::SelectedBuilding() { return Selection.building; }
void CMapViewServices::OnLeftClick() {}
void CMapViewServices::OnRightClick() {}
void CMapViewServices::OrderToPosition(int, int) {}
void CMapViewServices::BuildAlongDrag(int, int, int, int) {}
void CMapViewServices::SelectNextIdleUnit(bool) {}
bool CMapViewServices::IsPointOverGamePanel(int x, int y)
{
    // The command panel: x < 205, with a slanted edge up to x 276.
    if (x < 205) return true;
    if (x >= 277) return false;
    return y > 768 - (x - 205) * 768 / 72;
}
uint32_t CMapViewServices::TickCount()
{
    return plat::GetTickCount();
}

void CMapViewServices::RenderHoverIcons(CUnit*, CBuilding*, int, int) {}
void CMapViewServices::RenderHealthBar(int x, int y, int length, float percent)
{
    // Stand-in for the three bar images: a plain bar in green, yellow or red.
    if (!D3DDevice || length <= 0) return;
    const uint32_t colour = percent > 50 ? 0xFF00C000u : (percent > 25 ? 0xFFE0E000u : 0xFFE00000u);
    D3DDevice->SetTexture(0, nullptr);
    TheVXBuffer.Begin2d(4);
    TheVXBuffer.Add2d(static_cast<float>(x), static_cast<float>(y), colour, 0, 0);
    TheVXBuffer.Add2d(static_cast<float>(x + length), static_cast<float>(y), colour, 0, 0);
    TheVXBuffer.Add2d(static_cast<float>(x + length), static_cast<float>(y + 6), colour, 0, 0);
    TheVXBuffer.Add2d(static_cast<float>(x), static_cast<float>(y + 6), colour, 0, 0);
    TheVXBuffer.Show2d();
}
int CMapViewServices::PathFinderCount()
{
    return ThePathFinder.searches;
}
int CMapViewServices::PathFinderFailedCount()
{
    return ThePathFinder.failures;
}
int CMapViewServices::ParticleCount()
{
    return Particles.ParticleCount();
}

int CMapViewServices::PlayerColourScheme(int player)
{
    return (player >= 0 && player < PlayerCount) ? Players[player].colourScheme : 0;
}
