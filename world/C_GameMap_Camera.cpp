// The camera tick, the map's keys, and the drag rectangle and box selection.
#include "world/C_MapView.h"

#include "buildings/C_Building.h"
#include "units/C_Unit.h"

#include <algorithm>
#include <cmath>

// Runs the camera one timer tick at a time and handles the map view's keys, characters, drag
// rectangle and box selection. Each tick of UpdateCamera first builds up the scroll speeds from
// the held input. CameraStep then turns the speeds into a map-space step for the current yaw. The
// centre is kept on the map, the yaw turns 5 degrees toward targetYaw, and the eye height eases
// toward the ground below the centre. NormalizeYaw maps any finite yaw into [0, 360) and a NaN or
// infinite yaw to 0. Selection goes through MapViewServices and walks the visible-block list
// (VisibleBlocks, visibleCount).
float NormalizeYaw(float yaw)
{
    if (!std::isfinite(yaw)) return 0;
    float y = std::fmod(yaw, 360.0f);
    if (y < 0) y += 360.0f;
    if (y >= 360.0f) y -= 360.0f;
    return y;
}

// Picks one of four 90-degree quarters centred on 0, 90, 180 and 270, and each quarter rotates
// (sx, sy) a quarter turn from the last; yaw must already be in [0, 360). Example: sx 0.2, sy 0
// gives (0.2, -0.2) at yaw 0 and (0.2, 0.2) at yaw 90.
void CameraStep(float yaw, float sx, float sy, float* dx, float* dy)
{
    if (yaw >= 315 || yaw < 45)
    {
        *dx = sy + sx;
        *dy = sy - sx;
    }
    else if (yaw < 135)
    {
        *dx = sx - sy;
        *dy = sy + sx;
    }
    else if (yaw < 225)
    {
        *dx = -sx - sy;
        *dy = sx - sy;
    }
    else
    {
        *dx = sy - sx;
        *dy = -sx - sy;
    }
}

namespace
{
// A new or reversed input restarts at input * 0.1, and the same direction grows by 1.3 a tick, up
// to 0.25 either way. Example with input 1: 0.1, 0.13, 0.169, 0.22, then 0.25 (0.286 clamped). No
// input leaves the speed to Decay.
void Accelerate(float& speed, int input)
{
    if (input == 0) return;
    const float in = static_cast<float>(input);
    if (speed == 0 || (speed > 0) != (in > 0))
        speed = in * 0.1f;
    else
        speed = speed * 1.3f;
    speed = std::clamp(speed, -0.25f, 0.25f);
}

void Decay(float& speed, int input)
{
    // Only released input slows the speed, by 1.1 a tick; any speed under 0.1 snaps to 0. From
    // 0.25 that takes 10 ticks (0.25 / 1.1^10 is about 0.096). A fresh 0.1 start is not under 0.1,
    // so it survives.
    if (input == 0) speed = speed / 1.1f;
    if (std::fabs(speed) < 0.1f) speed = 0;
}
} // namespace

void CMapView::UpdateCamera(int ticks)
{
    // Each tick runs the whole step once, so a late timer call with several ticks catches up by
    // the same amount of motion.
    if (ticks < 1) return;
    for (int t = 0; t < ticks; t++)
    {
        Accelerate(map.scrollSpeedX, map.scrollInputX);
        Accelerate(map.scrollSpeedY, map.scrollInputY);

        // Decay and the edge clamp run only while moving; a camera at rest is left as it is.
        if (map.scrollSpeedX != 0 || map.scrollSpeedY != 0)
        {
            float dx, dy;
            CameraStep(NormalizeYaw(map.yaw), map.scrollSpeedX, map.scrollSpeedY, &dx, &dy);
            map.centreX += dx;
            map.centreY += dy;
            Decay(map.scrollSpeedX, map.scrollInputX);
            Decay(map.scrollSpeedY, map.scrollInputY);
            // The centre may reach the far edges width and height themselves, the last corner line
            // of the map.
            map.centreX = std::clamp(map.centreX, 0.0f, static_cast<float>(map.width));
            map.centreY = std::clamp(map.centreY, 0.0f, static_cast<float>(map.height));
        }

        // Insert and Delete may push targetYaw outside [0, 360). Both are wrapped only on arrival,
        // so the turn takes the direction asked for. Example: from yaw 270 to target 360, 18 ticks
        // later yaw becomes 360, then 0 for both.
        if (map.yaw != map.targetYaw)
        {
            bool reached;
            if (map.targetYaw > map.yaw)
            {
                map.yaw += 5.0f;
                reached = map.yaw >= map.targetYaw;
            }
            else
            {
                map.yaw -= 5.0f;
                reached = map.yaw <= map.targetYaw;
            }
            if (reached)
            {
                map.yaw = map.targetYaw;
                while (map.yaw >= 360.0f)
                    map.yaw -= 360.0f;
                while (map.yaw < 0)
                    map.yaw += 360.0f;
                map.targetYaw = map.yaw;
            }
        }

        // The eye height moves at most 10 units a tick toward ground plus distance. Example: a gap
        // of 25 closes as 10, 10, then 5.
        const float eye = GetSurfaceHeight(map.centreX, map.centreY) + map.distance;
        const float diff = eye - map.viewOffset[2];
        map.viewOffset[2] += std::clamp(diff, -10.0f, 10.0f);
    }
}

bool CMapView::OnKeyDown(uint32_t key)
{
    switch (key)
    {
    // Centres on the middle of the first selected unit, or else of the selected building. The key
    // counts as handled even when nothing is selected.
    case 36: { // Home
        if (CUnit* unit = MapViewServices->FirstSelectedUnit())
        {
            const float half = static_cast<float>(unit->GetSize()) * 0.5f;
            map.centreX = static_cast<float>(unit->blockX) + half;
            map.centreY = static_cast<float>(unit->blockY) + half;
        }
        else if (CBuilding* building = MapViewServices->SelectedBuilding())
        {
            map.centreX = static_cast<float>(building->x) + static_cast<float>(building->GetWidth()) * 0.5f;
            map.centreY = static_cast<float>(building->y) + static_cast<float>(building->GetHeight()) * 0.5f;
        }
        return true;
    }
    case 45: // Insert
        // A new quarter turn is queued only when no turn is running, so targetYaw never gets more
        // than 90 degrees ahead of yaw.
        if (map.yaw == map.targetYaw) map.targetYaw += 90.0f;
        return true;
    case 46: // Delete
        if (map.yaw == map.targetYaw) map.targetYaw -= 90.0f;
        return true;
    case 107: // numeric +
        // Zoom moves in steps of 100 and the result stays within 300..800.
        map.distance = std::max(300.0f, map.distance - 100.0f);
        return true;
    case 109: // numeric -
        map.distance = std::min(800.0f, map.distance + 100.0f);
        return true;
    default: return false;
    }
}

bool CMapView::OnChar(uint32_t character)
{
    if (character == ',')
    {
        MapViewServices->SelectNextIdleUnit(false);
        return true;
    }
    if (character == '.')
    {
        MapViewServices->SelectNextIdleUnit(true);
        return true;
    }
    return false;
}

// ---- Clicks, drag rectangle, box selection ---------------------------------------------------------

bool CMapView::DoSelectionLeftAction()
{
    MapViewServices->OnLeftClick();
    return true;
}

bool CMapView::DoSelectionRightAction()
{
    MapViewServices->OnRightClick();
    return true;
}

void CMapView::BeginDragRect()
{
    map.dragStart = map.HooveredBlock;
    map.dragEnd = map.HooveredBlock;
}

void CMapView::UpdateDragRect()
{
    // Runs only when the hovered block has changed. While building along a line, each change asks
    // for the line again from the fixed start to the new end.
    if (map.HooveredBlock.x == map.dragEnd.x && map.HooveredBlock.y == map.dragEnd.y) return;
    map.dragEnd = map.HooveredBlock;
    if (input.command == CommandBuildAlongLine)
        MapViewServices->BuildAlongDrag(map.dragStart.x, map.dragStart.y, map.dragEnd.x, map.dragEnd.y);
}

// With the line-building command the drag ends as a left click; otherwise the rectangle becomes a
// box selection.
void CMapView::EndDragRect(int x1, int y1, int x2, int y2)
{
    if (input.command == CommandBuildAlongLine)
        DoSelectionLeftAction();
    else
        SelectInRectangle(x1, y1, x2, y2);
}

bool CMapView::SelectInRectangle(int x1, int y1, int x2, int y2)
{
    if (input.command == CommandBuildAlongLine) return true;
    if (!input.shift) MapViewServices->ClearSelection();
    const int local = MapViewServices->LocalPlayer();
    // A unit that may be picked: at its own position, on a block with fog, meeting the rectangle.
    auto candidate = [&](int x, int y) -> CUnit* {
        CUnit* unit = map.Block(x, y).unit;
        if (!unit || unit->blockX != x || unit->blockY != y) return nullptr;
        if (MapViewServices->FogLevel(x, y) == 0) return nullptr;
        if (!unit->IntersectsScreenRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))) return nullptr;
        return unit;
    };
    for (uint32_t n = 0; n < visibleCount; n++)
    {
        CUnit* unit = candidate(VisibleBlocks[n].x, VisibleBlocks[n].y);
        if (!unit || unit->owner != local) continue;
        // The check comes before the add, so at most 25 units are taken; with shift and 25 already
        // selected, nothing is added.
        if (MapViewServices->SelectedUnitCount() >= 25) break;
        MapViewServices->AddUnit(unit, 0);
    }
    // Only with an empty selection: the first foreign unit met becomes the whole selection, or
    // else the first building meeting the rectangle.
    if (MapViewServices->SelectedUnitCount() == 0 && !MapViewServices->SelectedBuilding())
    {
        for (uint32_t n = 0; n < visibleCount; n++)
        {
            CUnit* unit = candidate(VisibleBlocks[n].x, VisibleBlocks[n].y);
            if (!unit || unit->owner == local) continue;
            MapViewServices->ClearSelection();
            MapViewServices->AddUnit(unit, 0);
            return true;
        }
        for (uint32_t n = 0; n < visibleCount; n++)
        {
            CBuilding* building = map.Block(VisibleBlocks[n].x, VisibleBlocks[n].y).building;
            if (building && MapViewServices->BuildingMeetsRect(building, x1, y1, x2, y2))
            {
                MapViewServices->SelectBuilding(building);
                return true;
            }
        }
    }
    return true;
}

bool CMapView::SelectSameKindOnScreen()
{
    const int local = MapViewServices->LocalPlayer();
    CUnit* hovered = map.hooveredUnit;
    if (!hovered || hovered->owner != local) return true;
    const int kind = hovered->GetUnitCast();
    if (!input.shift) MapViewServices->ClearSelection();
    for (uint32_t n = 0; n < visibleCount; n++)
    {
        const int x = VisibleBlocks[n].x, y = VisibleBlocks[n].y;
        CUnit* unit = map.Block(x, y).unit;
        if (!unit || unit->owner != local || unit->blockX != x || unit->blockY != y) continue;
        if (MapViewServices->FogLevel(x, y) == 0 || unit->GetUnitCast() != kind) continue;
        // The unit is taken out before it is added back, so a unit already selected under shift is
        // added only once, and the cap is tested between the two calls.
        MapViewServices->RemoveUnit(unit);
        if (MapViewServices->SelectedUnitCount() >= 25) break;
        MapViewServices->AddUnit(unit, 0);
    }
    return true;
}
