// The operations the map view calls on units, buildings, particles, the selection and the panel.
#include "world/C_MapView.h"

#include "buildings/C_Building.h"
#include "buildings/C_BuildingRender.h"
#include "buildings/C_Decoration.h"
#include "effects/C_Particles.h"
#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Startup.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "ui/C_GamePanel.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"

#include <algorithm>
#include <vector>

namespace
{
// The object MapViewServices points to at start; every call the view makes lands here until the
// pointer is set to another object.
CMapViewServices DefaultServices;

// An out-of-range LocalPlayerIndex (for example -1, or equal to PlayerCount) falls back to player
// 0. The Players lookups below then stay inside 0..PlayerCount-1 whenever PlayerCount is positive.
int LocalIndex()
{
    return (LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount) ? LocalPlayerIndex : 0;
}

} // namespace

// Pointing this at a subclass redirects every call the view makes through it, because all the
// members are virtual.
CMapViewServices* MapViewServices = &DefaultServices;

int CMapViewServices::LocalPlayer()
{
    return LocalIndex();
}
// The fog, visibility and attack queries all ask the local player's records, so the view shows the
// map as that player sees it.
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

bool CMapViewServices::IsTrapVisible(CBuilding* building)
{
    return building->IsTrapVisibleTo(LocalIndex());
}
int CMapViewServices::GetShadowKind(CBuilding* building)
{
    return building->GetShadowKind();
}
bool CMapViewServices::IsPickableDecoration(CBuilding* building)
{
    // The dynamic_cast gives null for any building that is not a CDecoration, so only decorations
    // can answer true here.
    auto* decoration = dynamic_cast<CDecoration*>(building);
    return decoration && decoration->IsPickable();
}
bool CMapViewServices::ShowsOnMinimap(CBuilding* building)
{
    return building->ShowsOnMinimap();
}
// The brightness goes on the building's 3D object before Render, so this draw uses the view's
// light. A building without a 3D object renders with its brightness unchanged. Its shadow is drawn
// after it.
void CMapViewServices::RenderBuilding(CBuilding* building, float light, bool shadow)
{
    if (C3DObject* object = building->Get3DObject()) object->brightness = light;
    building->Render(0.0f);
    if (shadow) building->RenderShadow();
}
void CMapViewServices::RenderBuildingShadows()
{
    ::RenderBuildingShadows();
}
// The depth is written even on a miss. A negative hit-test result means no hit, and a depth of
// exactly 0 counts as a hit.
bool CMapViewServices::BuildingHitTest(CBuilding* building, int x, int y, float* depth)
{
    const float d = building->HitTestScreen(x, y);
    if (depth) *depth = d;
    return d >= 0.0f;
}
bool CMapViewServices::BuildingMeetsRect(CBuilding* building, int x1, int y1, int x2, int y2)
{
    return building->IntersectsScreenRect(x1, y1, x2, y2);
}
void CMapViewServices::AnimateBuilding(CBuilding* building, int ticks)
{
    building->Animate(ticks);
}
// The tick of the building's last hit (not saved: a loaded game starts with none).
uint32_t CMapViewServices::BuildingLastHitTick(CBuilding* building)
{
    return building->lastHitTime;
}
const char* CMapViewServices::BuildingName(CBuilding* building)
{
    return building->GetName();
}

// A missing model table, an out-of-range slot or a model with no faces all give 0, which the view
// reads as an empty slot.
int CMapViewServices::DecorationFrameCount(int model)
{
    if (!Objects3D || model < 0 || model >= ModelSlotCount || Objects3D[model].faceCount == 0) return 0;
    return Objects3D[model].frameCount;
}
// Each draw sets the shared model's brightness and resets its current slot to 0, so one model
// serves every decoration drawn with it. The map position is projected at height 0.
void CMapViewServices::RenderDecoration(int model, float x, float y, float light, int frame)
{
    if (!Objects3D || model < 0 || model >= ModelSlotCount) return;
    C3DObject& object = Objects3D[model];
    object.brightness = light;
    object.currentSlot = 0;
    float p[3];
    TheMap.MapToScreen(x, y, 0.0f, p);
    DrawModel(&object, ModelFrame(&object, static_cast<float>(frame)), p, nullptr);
}

// Unlike buildings, the unit's shadow is drawn before the unit itself, and before its brightness
// is set.
void CMapViewServices::RenderUnit(CUnit* unit, float light, bool shadow)
{
    if (shadow) unit->RenderShadow();
    if (C3DObject* object = unit->Get3DObject()) object->brightness = light;
    unit->Render();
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

// Selection and panel: the one selection and the panel picture's edge.
void CMapViewServices::UpdateHoverAction(CUnit* ownUnit, CUnit* otherUnit, CBuilding* ownBuilding,
                                         CBuilding* otherBuilding, CBuilding* resource, int command, int bx, int by)
{
    Selection.UpdateHoverAction(ownUnit, otherUnit, ownBuilding, otherBuilding, resource, command, bx, by);
}
// These forward to the single Selection. The shift state comes from TheGame.shift, not from the
// view's input.shift.
void CMapViewServices::RenderSelection() { Selection.Render(); }
void CMapViewServices::ClearSelection() { Selection.Clear(); }
void CMapViewServices::AddUnit(CUnit* unit, int flag) { Selection.AddUnit(unit, flag); }
void CMapViewServices::RemoveUnit(CUnit* unit) { Selection.RemoveUnit(unit); }
void CMapViewServices::SelectBuilding(CBuilding* building) { Selection.SelectBuilding(building); }
int CMapViewServices::SelectedUnitCount() { return Selection.unitCount; }
CUnit* CMapViewServices::FirstSelectedUnit() { return Selection.FirstUnit(); }
CBuilding* CMapViewServices::SelectedBuilding() { return Selection.building; }
void CMapViewServices::OnLeftClick() { Selection.OnLeftClick(TheGame.shift); }
void CMapViewServices::OnRightClick() { Selection.OnRightClick(TheGame.shift); }
void CMapViewServices::OrderToPosition(int x, int y) { Selection.OrderToPosition(x, y, TheGame.shift); }
void CMapViewServices::BuildAlongDrag(int x1, int y1, int x2, int y2)
{
    // Without a panel on the selection, a drag along a line does nothing.
    if (Selection.panel) Selection.panel->BuildAlongDrag(x1, y1, x2, y2);
}
void CMapViewServices::SelectNextIdleUnit(bool worker)
{
    // A true flag cycles through the local player's idle workers, and false through its other idle
    // units.
    if (worker)
        Players[LocalIndex()].SelectNextIdleWorker();
    else
        Players[LocalIndex()].SelectNextIdleUnit();
}
bool CMapViewServices::IsPointOverGamePanel(int x, int y)
{
    return CGamePanel::IsOverPanelPicture(x, y);
}
uint32_t CMapViewServices::TickCount()
{
    return plat::GetTickCount();
}

// The object's icon at the box's left, a unit's action icon under it; both at half size.
void CMapViewServices::RenderHoverIcons(CUnit* unit, CBuilding* building, int x, int y)
{
    // Nothing is drawn until the 2D images exist. The lambda skips any icon index outside
    // 0..InterfaceImageCount-1, for example -1. Icons are 20 by 20 at x + 3. A unit's action icon
    // sits 26 pixels below its own icon.
    if (!Images2D) return;
    auto draw = [](int index, int ix, int iy) {
        if (index >= 0 && index < InterfaceImageCount) Images2D[index].RenderStretch(ix, iy, 20, 20, true);
    };
    if (unit)
    {
        draw(unit->GetIconIndex(), x + 3, y + 6);
        draw(unit->GetActionIconIndex(), x + 3, y + 32);
    }
    else if (building)
        draw(static_cast<int>(building->GetIconIndex()), x + 3, y + 6);
}
void CMapViewServices::RenderHealthBar(int x, int y, int length, float percent)
{
    // A plain bar in green, yellow or red.
    if (!D3DDevice || length <= 0) return;
    // The thresholds are strict. For example, 60 gives green, 50 gives yellow, 30 gives yellow and
    // 25 gives red.
    const uint32_t colour = percent > 50 ? 0xFF00C000u : (percent > 25 ? 0xFFE0E000u : 0xFFE00000u);
    // The texture stage is cleared, so the quad is drawn in flat vertex colour. The bar is always
    // 6 pixels high and length pixels wide, as one quad of four vertices.
    D3DDevice->SetTexture(0, nullptr);
    TheVXBuffer.Begin2d(4);
    TheVXBuffer.Add2d(static_cast<float>(x), static_cast<float>(y), colour, 0, 0);
    TheVXBuffer.Add2d(static_cast<float>(x + length), static_cast<float>(y), colour, 0, 0);
    TheVXBuffer.Add2d(static_cast<float>(x + length), static_cast<float>(y + 6), colour, 0, 0);
    TheVXBuffer.Add2d(static_cast<float>(x), static_cast<float>(y + 6), colour, 0, 0);
    TheVXBuffer.Show2d();
}
// These read ThePathFinder's running counters directly; the view only displays them.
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
    // A player index outside 0..PlayerCount-1 gets colour scheme 0 instead of indexing past
    // Players.
    return (player >= 0 && player < PlayerCount) ? Players[player].colourScheme : 0;
}
