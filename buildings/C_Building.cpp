/*
 * Implements the shared building behaviour. Each object is tracked in three live lists; objects
 * enter an unsorted list on construction and are filed by kind when a list is first requested.
 * PlaceOnMap claims the footprint blocks, saves the corner textures and heights, levels the ground
 * and adds sight. RemoveFromMap undoes each of these steps. BuildingFinished swaps construction
 * sight for building sight once progress reaches 100. Fire points light and go out against health.
 * Helpers test placement, search for free blocks around the building, play positioned sounds, set
 * the rally point and write logs.
 */
#include "buildings/C_Building.h"

#include "buildings/C_BuildingCommon.h"
#include "buildings/C_Build_Wall.h"
#include "editor/C_EditorPanel.h"
#include "effects/C_Particles.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "engine/GlobalFunc_Screen.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_Technology.h"

#include "engine/C_Localizer.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Selection.h"
#include "world/C_TechTree.h"

#include <mutex>
#include <string>

void AddLogMessage(const char* key, uint32_t colour, const char* replacement)
{
    // With a replacement, the first %s in the localized text is replaced before the text is
    // logged.
    const char* text = TheLocalizer.GetText(key, true);
    if (replacement)
        MessageLog.Add(ReplaceFirstPercentS(text, replacement).c_str(), colour);
    else
        MessageLog.Add(text, colour);
}

void AddLogText(const char* text, uint32_t colour) { MessageLog.Add(text, colour); }

namespace
{
// True only for the span of PlaceOnMapKeepingTerrain; PlaceOnMap then skips painting and
// levelling.
bool KeepTerrain = false;
}

namespace
{
// Lists of live buildings: not sorted yet, of players, resources and decorations. Never freed,
// so that buildings outliving the program's statics still unlink.
enum
{
    LiveUnsorted,
    LivePlayer,
    LiveNature,
    LiveListCount
};
std::vector<CBuilding*>* LiveLists = new std::vector<CBuilding*>[LiveListCount];
// Guards the lists in the constructor, destructor and both getters; LinkLive and UnlinkLive do not
// lock for themselves.
std::mutex LiveMutex;
} // namespace

void CBuilding::LinkLive(int list)
{
    std::vector<CBuilding*>& v = LiveLists[list];
    liveList = static_cast<int8_t>(list);
    // The index is recorded so UnlinkLive can find the entry without searching.
    liveIndex = static_cast<int32_t>(v.size());
    v.push_back(this);
}

void CBuilding::UnlinkLive()
{
    // An object that is not linked is left alone, so a second unlink does nothing.
    if (liveList < 0 || liveList >= LiveListCount) return;
    std::vector<CBuilding*>& v = LiveLists[liveList];
    if (liveIndex >= 0 && liveIndex < static_cast<int32_t>(v.size()) && v[static_cast<size_t>(liveIndex)] == this)
    {
        // Swap and pop: the last entry fills the hole and gets its index rewritten. Unlinking A
        // from [A, B, C] leaves [C, B] with C at index 0.
        v[static_cast<size_t>(liveIndex)] = v.back();
        v[static_cast<size_t>(liveIndex)]->liveIndex = liveIndex;
        v.pop_back();
    }
    liveList = -1;
    liveIndex = -1;
}

void CBuilding::SortLiveBuildings()
{
    std::vector<CBuilding*>& unsorted = LiveLists[LiveUnsorted];
    while (!unsorted.empty())
    {
        CBuilding* building = unsorted.back();
        building->UnlinkLive();
        // The cast is asked for here rather than in the constructor, where the virtual call would
        // reach only CBuilding's version.
        const int cast = building->GetBuildingCast();
        building->LinkLive(cast == BC_RESOURCE || cast == BC_DECORATION ? LiveNature : LivePlayer);
    }
}

const std::vector<CBuilding*>& CBuilding::LivePlayerBuildings()
{
    std::lock_guard<std::mutex> lock(LiveMutex);
    // The reference is returned after the lock is released.
    SortLiveBuildings();
    return LiveLists[LivePlayer];
}

const std::vector<CBuilding*>& CBuilding::LiveNatureBuildings()
{
    std::lock_guard<std::mutex> lock(LiveMutex);
    SortLiveBuildings();
    return LiveLists[LiveNature];
}

void PlaceOnMapKeepingTerrain(CBuilding* building)
{
    KeepTerrain = true;
    building->PlaceOnMap();
    KeepTerrain = false;
}

// Progress starts at 0.1, so a new object is never complete; health starts at 100 percent.
CBuilding::CBuilding(int bx, int by, int buildingOwner)
    : reserved0(0), x(bx), y(by), health(100.0f), buildProgress(0.1f), owner(buildingOwner),
      firePoints(nullptr), firePointCapacity(0), firePointCount(0), fireLevel(0)
{
    GlobalFunc::AddBuildingReferences(1);
    std::lock_guard<std::mutex> lock(LiveMutex);
    LinkLive(LiveUnsorted);
}

CBuilding::~CBuilding()
{
    delete[] firePoints;
    // A unit still listed by a living player is the building's; a freed player took its units along.
    if (finishedUnit && OwnerIsPlayer(owner) && Players[owner].HasUnit(finishedUnit))
    {
        Players[owner].RemoveUnit(finishedUnit);
        delete finishedUnit;
    }
    GlobalFunc::AddBuildingReferences(-1);
    std::lock_guard<std::mutex> lock(LiveMutex);
    UnlinkLive();
}

// Points start zeroed with no particle; a capacity of zero or less leaves no points.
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
    // A point beyond the capacity is logged and dropped.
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
        // Health is a percent. With a threshold of 50, health 40 lights the point, health 60 puts
        // it out, and health exactly 50 changes nothing. Sites never change their points.
        if (point.threshold > health && point.particle == -1 && complete)
        {
            // The height is taken at the footprint origin, and negative heights are raised to 0.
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
    // The burning sizes are divided by the footprint area in integers: sizes 3 and 2 on a 2x2
    // building give 5 / 4 = 1.
    const int area = GetWidth() * GetHeight();
    fireLevel = area > 0 ? level / area : 0;
}

void CBuilding::StopFirePoints()
{
    // Walks the full capacity rather than the count.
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
    // A missing owner or player on either side counts as friendly; any other out-of-range index
    // counts as unfriendly.
    if (owner == -1 || player == -1) return true;
    if (player < 0 || player >= PlayerCount || owner < 0 || owner >= PlayerCount) return false;
    return Players[player].IsFriendlyTo(owner);
}

bool CBuilding::IsAlive()
{
    // Hit points are truncated: 4000 maximum at 0.02 percent gives 0.8, which becomes 0, so the
    // building counts as dead.
    return static_cast<int>(GetMaxHitPoints() * health * 0.01f) > 0;
}

bool CBuilding::CanPlace(int player, int margin, bool checkTilt, bool checkExplored)
{
    const int w = GetWidth(), h = GetHeight();
    if (x < 0 || y < 0 || x + w > TheMap.width || y + h > TheMap.height) return false;
    // The fog test applies only when the player is the local one.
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
    // Corner heights under the footprint may differ by at most 48.
    if (highest - lowest > 48) return false;
    // A single block skips the margin ring.
    if (w == 1 && h == 1) return true;
    // In the ring of margin width around the footprint, 1x1 buildings do not block, but any other
    // blocked block or tilt refuses.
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

// ---- Map ------------------------------------------------------------------------------------

void CBuilding::PlaceOnMap()
{
    const int w = GetWidth(), h = GetHeight();
    // Decorations claim only the blocks set in their mask and never destroy what stands there.
    const bool decoration = GetBuildingCast() == BC_DECORATION;
    for (int i = 0; i < w; i++)
        for (int j = 0; j < h; j++)
        {
            if (!TheMap.IsOnMap(x + i, y + j)) continue;
            if (decoration && !IsFootprintBlockSet(i, j)) continue;
            TMapBlock& block = TheMap.Block(x + i, y + j);
            if (!decoration)
            {
                CBuilding* other = block.building;
                if (other && other != this) other->Destroy(); // takes it off the map first
                Particles.RemoveAtTile(x + i, y + j);
            }
            block.building = this;
            block.blocked = 1;
            CGameMap::SyncTree(block);
            block.decorationObject = NoDecorationObject;
        }
    TSavedCorners& saved = SavedCorners();
    // Saves the (w+1) by (h+1) corners, capped at 8 per side; a 3x3 building saves 16 corners,
    // which RemoveFromMap restores.
    for (int i = 0; i <= w && i < MaxFootprintCorners; i++)
        for (int j = 0; j <= h && j < MaxFootprintCorners; j++)
        {
            const int cx = x + i, cy = y + j;
            if (cx < 0 || cy < 0 || cx >= MapCornerSize || cy >= MapCornerSize) continue;
            saved.texture[i][j] = TheMap.CornerTexture[cx * MapCornerSize + cy];
            saved.height[i][j] = TheMap.CornerHeight[cx * MapCornerSize + cy];
            if (!KeepTerrain && IsGroundCorner(i, j)) CEditorPanel::PaintCurrentTexture(cx, cy);
        }
    // Docks and 1x1 buildings are not levelled, which matches keepHeights in RemoveFromMap.
    if (!KeepTerrain && decoration)
        CEditorPanel::LevelGroundUnderBuilding(this);
    else if (!KeepTerrain && GetBuildingCast() != BC_DOCKS && !(w == 1 && h == 1))
        CEditorPanel::LevelGround(x, y, w, h);
    if (OwnerIsPlayer(owner))
    {
        UpdateConstructionSight(1);
        // The whole footprint is explored at level 255.
        Players[owner].ExploreRectangle(x, y, x + w - 1, y + h - 1, 255);
    }
    TheMap.AddAITilt(this, x, y, 0, 1);
    onPlaced();
    // Tells RemoveFromMap that there are saved corners to restore.
    groundSaved = 1;
    if (OwnerIsPlayer(owner) && !IsComplete()) Players[owner].AddBuildingUnderConstruction(this);
    StartEffects();
}

void CBuilding::RemoveFromMap()
{
    const int w = GetWidth(), h = GetHeight();
    for (int i = 0; i < w; i++)
        for (int j = 0; j < h; j++)
        {
            if (!TheMap.IsOnMap(x + i, y + j)) continue;
            TMapBlock& block = TheMap.Block(x + i, y + j);
            // Blocks that another object has since taken are left to it.
            if (block.building != this) continue;
            block.building = nullptr;
            block.blocked = 0;
            CGameMap::SyncTree(block);
        }
    // A piece leaving a run lets its neighbours take their shapes again.
    if (GetBuildingCast() == BC_WALL) UpdateWallsAround(x, y);
    if (groundSaved)
    {
        if (GetBuildingCast() == BC_RESOURCE && GetResourceKind() == RES_WOOD)
            TheLog.Write("#DEBUG: RemoveFromMap->Resource");
        // Textures are always restored; heights are restored only where PlaceOnMap levelled.
        const bool keepHeights = (w == 1 && h == 1) || GetBuildingCast() == BC_DOCKS;
        const TSavedCorners& saved = SavedCorners();
        for (int i = 0; i <= w && i < MaxFootprintCorners; i++)
            for (int j = 0; j <= h && j < MaxFootprintCorners; j++)
            {
                const int cx = x + i, cy = y + j;
                if (cx < 0 || cy < 0 || cx >= MapCornerSize || cy >= MapCornerSize) continue;
                TheMap.CornerTexture[cx * MapCornerSize + cy] = static_cast<uint8_t>(saved.texture[i][j]);
                if (!keepHeights) TheMap.CornerHeight[cx * MapCornerSize + cy] = saved.height[i][j];
            }
        TheMap.UpdateShading(x - 1, y - 1, w + 2, h + 2);
        groundSaved = 0;
    }
    // The AI tilt is not taken back while the map is freeing every building.
    if (!TheMap.freeingBuildings) TheMap.AddAITilt(this, x, y, 0, -1);
    if (OwnerIsPlayer(owner))
    {
        // Takes back building sight if complete, construction sight if not, the way they were
        // added.
        if (IsComplete())
        {
            if (GivesSight()) Players[owner].AddBuildingSight(x, y, x + w - 1, y + h - 1, -1);
            if (Config.FogOfWar && owner == LocalPlayerIndex) TheMap.UpdateShading(x - 6, y - 6, w + 12, h + 12);
        }
        else
            UpdateConstructionSight(-1);
    }
}

// ---- Completion and sight -------------------------------------------------------------------

void CBuilding::BuildingFinished()
{
    // The owner is told first, then sight moves from construction to building.
    if (OwnerIsPlayer(owner)) Players[owner].OnBuildingCompleted(this);
    UpdateFirePoints();
    const int w = GetWidth(), h = GetHeight();
    if (OwnerIsPlayer(owner))
    {
        if (GivesSight()) Players[owner].AddBuildingSight(x, y, x + w - 1, y + h - 1, 1);
        UpdateConstructionSight(-1);
        if (Config.FogOfWar && owner == LocalPlayerIndex)
        {
            // The shading radius is 5 by default. A tower uses its first archer's sight range, or
            // that of a temporary unit of type 8 that is made and deleted again. With r = 5, a 2x2
            // building at (10,10) reshades from (4,4) over 14 by 14 blocks.
            int r = 5;
            if (GetBuildingCast() == BC_TOWER)
            {
                CUnit* archers[1] = {nullptr};
                if (GetTowerUnits(archers, 1) > 0 && archers[0])
                    r = archers[0]->GetSightRange();
                else
                {
                    TheLog.Write("#DEBUG: The tower doesn't contain any archers. InitTower() should be called "
                                 "before BuildingFinished()");
                    CUnit* probe = Players[owner].CreateUnit(8);
                    if (probe) r = probe->GetSightRange();
                    delete probe;
                }
            }
            TheMap.UpdateShading(x - r - 1, y - r - 1, w + 2 * (r + 1), h + 2 * (r + 1));
        }
    }
}

void CBuilding::RevealSurroundings(int player)
{
    // -1 stands for the local player.
    if (player == -1) player = LocalPlayerIndex;
    if (!OwnerIsPlayer(player)) return;
    const int w = GetWidth(), h = GetHeight();
    for (int i = 0; i < w; i++)
        for (int j = 0; j < h; j++)
        {
            // Each footprint block explores through each range table that is loaded.
            if (RangeDiscs) Players[player].ExploreArea(x + i, y + j, &RangeDiscs[3]);
            if (FalloffRanges) Players[player].ExploreArea(x + i, y + j, &FalloffRanges[4]);
        }
    TheMap.UpdateShading(x - 6, y - 6, w + 12, h + 12);
}

void CBuilding::UpdateSight(int delta)
{
    if (!OwnerIsPlayer(owner)) return;
    if (IsComplete())
    {
        if (GivesSight())
            Players[owner].AddBuildingSight(x, y, x + GetWidth() - 1, y + GetHeight() - 1, delta);
    }
    else
        UpdateConstructionSight(delta);
}

// A site under construction sees its own footprint.
void CBuilding::UpdateConstructionSight(int delta)
{
    if (!OwnerIsPlayer(owner)) return;
    CPlayer& player = Players[owner];
    player.MarkViewWritten(x, y, x + GetWidth() - 1, y + GetHeight() - 1);
    for (int i = 0; i < GetWidth(); i++)
        for (int j = 0; j < GetHeight(); j++)
        {
            if (!TheMap.IsOnMap(x + i, y + j)) continue;
            uint16_t& count = player.buildingSight[(x + i) * MapMaxSize + y + j];
            // Counts stop at zero instead of wrapping: a count of 0 with a delta of -1 stays 0.
            if (delta < 0 && count < static_cast<uint16_t>(-delta))
                count = 0;
            else
                count = static_cast<uint16_t>(count + delta);
        }
}

int CBuilding::GetIslandId()
{
    // The region id of the centre block; -1 when that block is off the map.
    const int cx = x + GetWidth() / 2, cy = y + GetHeight() / 2;
    if (!TheMap.IsOnMap(cx, cy)) return -1;
    return static_cast<uint16_t>(TheMap.Block(cx, cy).regionId);
}

bool CBuilding::FindFreeBlockAround(int size, int kind, int* position)
{
    // A position passed in that is still free is kept; (-1, -1) means no position was given.
    if (position[0] != -1 || position[1] != -1)
        if (GlobalFunc::IsAreaFree(position[0], position[1], size, kind)) return true;
    const int w = GetWidth(), h = GetHeight();
    auto tryAt = [&](int px, int py)
    {
        position[0] = px;
        position[1] = py;
        return GlobalFunc::IsAreaFree(px, py, size, kind);
    };
    // Tries row y+h from x-size to x+w, then column x+w from y+h down to y-size, then column
    // x-size the same way, then row y-size from x to x+w. On failure, position holds the last spot
    // tried.
    for (int px = x - size; px <= x + w; px++)
        if (tryAt(px, y + h)) return true;
    for (int py = y + h; py >= y - size; py--)
        if (tryAt(x + w, py)) return true;
    for (int py = y + h; py >= y - size; py--)
        if (tryAt(x - size, py)) return true;
    for (int px = x; px <= x + w; px++)
        if (tryAt(px, y - size)) return true;
    return false;
}

int CBuilding::GetOwnerColourScheme() const
{
    // Non-player owners pass their raw owner value through.
    return OwnerIsPlayer(owner) ? Players[owner].colourScheme : owner;
}

bool CBuilding::IsVisibleToLocalPlayer()
{
    // Otherwise the centre block must be visible to the local player.
    if (owner == LocalPlayerIndex || !Config.FogOfWar) return true;
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount) return false;
    return Players[LocalPlayerIndex].IsBlockVisible(x + GetWidth() / 2, y + GetHeight() / 2);
}

void CBuilding::PlaySound(int first, int count, bool loop)
{
    const int cx = x + GetWidth() / 2, cy = y + GetHeight() / 2;
    const bool seen = LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount && TheMap.IsOnMap(cx, cy) &&
                      Players[LocalPlayerIndex].IsBlockVisible(cx, cy);
    // Volume is 100 where the local player sees the centre block, 50 elsewhere.
    TheVoiceBank.PlayAt(cx, cy, first, count, loop, seen ? 100 : 50, 0.0f);
}

void CBuilding::PlaySelectSound()
{
    if (GetBuildingCast() == BC_RESOURCE || owner != LocalPlayerIndex) return;
    int first = 185, count = 1;
    // Sites keep 185, 1; a complete building lets the subclass choose.
    if (IsComplete()) GetSelectSound(&first, &count);
    TheVoiceBank.Request(first, count, false, 100, 0.0f);
}

void CBuilding::SetRallyPoint(int bx, int by)
{
    // Clicking on its own footprint clears the rally point. Either way, the pending panel command
    // resets.
    if (TheMap.IsOnMap(bx, by) && TheMap.Block(bx, by).building == this)
        rallyX = rallyY = -1;
    else
    {
        rallyX = bx;
        rallyY = by;
    }
    panelCommand = 0;
}

void CBuilding::GetTargetPosition(float* out)
{
    TheLog.Write("#DEBUG: CBuilding::GetTargetPosition");
    if (!out) return;
    // A 2x2 building at (10, 4) gives 11 and 5, with the terrain height at that point in between.
    out[0] = static_cast<float>(x) + GetWidth() * 0.5f;
    out[1] = TheMap.GetHeight(out[0], static_cast<float>(y) + GetHeight() * 0.5f);
    out[2] = static_cast<float>(y) + GetHeight() * 0.5f;
}

void CBuilding::DebugDump()
{
    TheLog.Write("---===( Building General )===---");
    TheLog.Write(("this*:" + std::to_string(reinterpret_cast<uintptr_t>(this))).c_str());
    TheLog.Write(("Prodnum:" + std::to_string(queueCount)).c_str());
    TheLog.Write(("Prodprogress:" + std::to_string(prodProgress)).c_str());
    TheLog.Write(("Prodstate:" + std::to_string(prodState)).c_str());
    // Prints None when there is no research or it has no name.
    const char* name = research && research->row && research->row->name ? research->row->name : "None";
    TheLog.Write((std::string("Research:") + name).c_str());
}

void CBuilding::WriteLog()
{
    TheLog.Write("#DEBUG: building log");
    TheLog.Write(("PlayerID=" + std::to_string(owner)).c_str());
    TheLog.Write(("Pos=" + std::to_string(x) + "," + std::to_string(y)).c_str());
    TheLog.Write(("CastID=" + std::to_string(GetBuildingCast())).c_str());
}
