/*
 * Gives each player building cast its constants from one static table and builds the shared
 * behaviour on them. The constructor finds the entry for its cast and keeps it in info, so every
 * getter reads that entry or the type-table row it names. Construction runs through
 * AddBuildProgress, which shows stage models from GetModels until progress reaches 100 and then
 * calls the virtual FinishConstruction; derived classes override GetModels, GetCompletionKey and
 * FinishConstruction to change what is shown and done. Hit points and damage factors combine the
 * type-table row with the owner's researched technologies.
 */
#include "buildings/C_Build_Player.h"

#include "buildings/C_BuildingCommon.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/GlobalFunc.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"

#include <cstring>

namespace
{
// clang-format off
const TPlayerBuildingInfo Infos[] = {
    // cast icon w h name row message bonus margin rally prod storage town sound repair debris models dust anim target mask depth
    {BC_CASTLE, 52, 7, 7, "BD_CASTLE", 31, "BD_MSG_CASTLE", 1000, 3, true, true, false, true, 186, {0.3f, 0.8f, 0}, {5, 0},
     {108, 109, 110, 111, 112}, 20, 0.3f, {3.5f, 95.81f, 3.5f}, nullptr, 350},
    {BC_BARRACKS, 54, 5, 6, "BD_BARRACKS", 27, "BD_MSG_BARRACKS", 0, 3, true, true, false, true, 187, {0.5f, 0.5f, 0}, {3, 2},
     {115, 116, 117, 118, 119}, 15, 0.3f, {2.0f, 67.98f, 2.0f}, nullptr, 250},
    {BC_ALCHEMY, 55, 5, 5, "BD_ALCHEMY", 37, "BD_MSG_ALCHEMY", 0, 1, false, true, false, true, 188, {0.5f, 0.5f, 0.5f}, {4, 1},
     {122, 123, 124, 125, 126}, 10, 0.8f, {1.65f, 44.71f, 2.51f},
     "011100" "111100" "111110" "111110" "111100" "011100", 300},
    {BC_BLACKSMITH, 58, 4, 4, "BD_BLACKSMITH", 28, "BD_MSG_BLACKSMITH", 0, 1, false, true, false, true, 189, {0.5f, 0.5f, 0}, {4, 1},
     {150, 151, 152, 153, 154}, 10, 0.0f, {2.0f, 51.15f, 1.5f}, "11111" "11111" "11111" "11111" "01110", 250},
    {BC_HOUSE, 53, 3, 2, "BD_HOUSE", 25, "BD_MSG_HOUSE", 0, 1, false, false, false, true, 190, {1, 0, 0}, {4, 1},
     {129, 130, 131, 132, 133}, 5, 0.0f, {1.39f, 63.8f, 0.84f}, "1111" "1111" "1110", 250},
    {BC_TOWER, 56, 2, 2, "BD_TOWER", 29, "BD_MSG_TOWER", 200, 0, false, false, false, true, 191, {0, 1, 0}, {5, 0},
     {136, 137, 138, 139, 140}, 5, 0.3f, {1.0f, 98.8f, 1.0f}, nullptr, 300},
    {BC_WAREHOUSE, 57, 2, 2, "BD_WAREHOUSE", 26, "BD_MSG_WAREHOUSE", 0, 1, false, false, true, false, 192, {1, 0, 0}, {0, 5},
     {143, 144, 145, 146, 147}, 5, 0.0f, {1.0f, 52.0f, 1.0f}, nullptr, 250},
    {BC_MONASTERY, 59, 4, 5, "BD_MONASTERY", 32, "BD_MSG_MONASTERY", 0, 1, true, true, false, true, 193, {0.5f, 0.5f, 0}, {4, 1},
     {157, 158, 159, 160, 161}, 10, 0.3f, {2.35f, 44.77f, 2.39f},
     "00110" "11111" "11111" "11111" "11111" "00110", 300},
    {BC_WALL, 62, 1, 1, "BD_WALL", 30, nullptr, 500, 0, false, false, false, true, 255, {0, 1, 0}, {5, 0},
     {196, 197, 197, 197, 197}, 5, 0.0f, {0.5f, 45.3f, 0.5f}, "", 300},
    {BC_KEEP, 60, 4, 4, "BD_KEEP", 35, "BD_MSG_KEEP", 0, 4, true, true, true, true, 194, {0.8f, 0.2f, 0}, {0, 5},
     {164, 165, 166, 167, 168}, 10, 0.3f, {1.23f, 68.47f, 1.0f}, "11111" "11111" "11111" "11100" "11100", 350},
    {BC_TRAP, 63, 1, 1, "BD_TRAP", 33, "BD_MSG_TRAP", 0, 0, false, false, false, false, 255, {1, 0, 0}, {5, 0},
     {201, 201, 201, 201, 201}, 5, 0.0f, {0.5f, 0.0f, 0.5f}, "", 300},
    {BC_DOCKS, 64, 6, 6, "BD_DOCKS", 34, "BD_MSG_DOCKS", 0, 1, true, true, false, false, 195, {1, 0, 0}, {0, 5},
     {203, 204, 205, 206, 207}, 0, 0.3f, {2.98f, 47.32f, 2.82f}, "", 200},
    {BC_DARKALTAR, 65, 4, 5, "BD_DARKALTAR", 38, "BD_MSG_DARKALTAR", 0, 3, true, true, false, true, 196, {0.2f, 0.8f, 0}, {5, 0},
     {179, 180, 181, 182, 183}, 15, 0.3f, {2.0f, 67.98f, 2.0f}, "11111" "11111" "11111" "11111" "11011" "00000", 250},
};
// clang-format on
} // namespace

// A linear search returns the first entry with that cast, or null for a cast not in the table; the
// constructor dereferences the result at once, so it must be given a listed cast.
const TPlayerBuildingInfo* FindPlayerBuildingInfo(int cast)
{
    for (const TPlayerBuildingInfo& info : Infos)
        if (info.cast == cast) return &info;
    return nullptr;
}

CPlayerBuilding::CPlayerBuilding(int bx, int by, int buildingOwner, int cast)
    : CBuilding(bx, by, buildingOwner), info(FindPlayerBuildingInfo(cast))
{
    // A new building starts on models[0], the final model; the first AddBuildProgress step below
    // 100 replaces it with a stage model.
    model = static_cast<uint32_t>(info->models[0]);
}

const char* CPlayerBuilding::GetName() { return TheLocalizer.GetText(info->nameKey, false); }

bool CPlayerBuilding::OwnerHasTechnology(int id) const
{
    return OwnerIsPlayer(owner) && IsValidTechnologyId(id) && Players[owner].technologies[id].IsResearched();
}

// Null while TechTreeItems is not yet loaded; callers then fall back to zero values.
TTechTreeItem* CPlayerBuilding::GetRow() { return TechTreeItems ? &TechTreeItems[info->row] : nullptr; }

int CPlayerBuilding::GetMaxHitPoints()
{
    const TTechTreeItem* row = TechTreeItems ? &TechTreeItems[info->row] : nullptr;
    // Hit points grow with progress, truncated: a row of 2000 hit points at progress 50 gives 2000
    // × 50 × 0.01 = 1000.
    int hp = row ? static_cast<int>(static_cast<float>(row->hitPoints) * buildProgress * 0.01f) : 0;
    // Only casts with a nonzero bonus gain it (castle 1000, tower 200, wall 500). It is added
    // after the scaling, so an unfinished building gets the whole bonus.
    if (info->hitPointBonus && OwnerHasTechnology(TC_FF_WALL)) hp += info->hitPointBonus;
    // Never below 1, e.g. at progress 0 or with no row.
    return hp < 1 ? 1 : hp;
}

float CPlayerBuilding::GetBuildSpeed()
{
    const TTechTreeItem* row = GetRow();
    return row ? row->rate : 0.0f;
}

float CPlayerBuilding::GetDamageFactorClose()
{
    const TTechTreeItem* row = GetRow();
    return row ? row->factor[0] : 0.0f;
}

float CPlayerBuilding::GetDamageFactorRanged()
{
    const TTechTreeItem* row = GetRow();
    return row ? row->factor[1] : 0.0f;
}

float CPlayerBuilding::GetDamageFactorSiege()
{
    const TTechTreeItem* row = GetRow();
    float factor = row ? row->factor[2] : 0.0f;
    // TC_BUILD_D_2 takes precedence and the two reductions do not add up: a factor of 0.5 becomes
    // 0.2 with it, or 0.4 with TC_BUILD_D_1 alone.
    if (OwnerHasTechnology(TC_BUILD_D_2))
        factor -= 0.3f;
    else if (OwnerHasTechnology(TC_BUILD_D_1))
        factor -= 0.1f;
    // Clamped at zero, so 0.2 with TC_BUILD_D_2 gives 0 rather than -0.1.
    return factor < 0.0f ? 0.0f : factor;
}

void CPlayerBuilding::GetRepairCost(float* woodCost, float* stoneCost, float* goldCost)
{
    // Any out pointer may be null; only the non-null ones are written.
    if (woodCost) *woodCost = info->repairCost[0];
    if (stoneCost) *stoneCost = info->repairCost[1];
    if (goldCost) *goldCost = info->repairCost[2];
}

void CPlayerBuilding::GetDebrisPair(int* stones, int* woods)
{
    if (stones) *stones = info->debris[0];
    if (woods) *woods = info->debris[1];
}

// Both pointers are written without checks; the count is always 1.
void CPlayerBuilding::GetSelectSound(int* first, int* count)
{
    *first = info->selectSound;
    *count = 1;
}

// Corners form a (w + 1) × (h + 1) grid around the footprint. For the 3 × 2 house the grid is 4 ×
// 3, and corner (3, 2) reads mask index 2 × 4 + 3 = 11, which is '0'.
bool CPlayerBuilding::IsGroundCorner(int cx, int cy)
{
    const int w = info->width + 1, h = info->height + 1;
    if (cx < 0 || cy < 0 || cx >= w || cy >= h) return false;
    // A null mask accepts every corner inside the grid.
    if (!info->groundMask) return true;
    // A mask shorter than the grid, including the empty one of the wall, trap and docks, rejects
    // every corner.
    if (static_cast<int>(std::strlen(info->groundMask)) < w * h) return false;
    return info->groundMask[cy * w + cx] == '1';
}

void CPlayerBuilding::GetTargetPosition(float* out)
{
    // out must hold three floats: x offset, height, y offset.
    out[0] = static_cast<float>(x) + info->target[0];
    // Docks stand in the water: their site is aimed at above it.
    out[1] = IsComplete() ? info->target[1] : (info->cast == BC_DOCKS ? 25.0f : 0.0f);
    out[2] = static_cast<float>(y) + info->target[2];
}

int CPlayerBuilding::StageModel(float progress)
{
    // The thresholds are strict: progress exactly 25 still gives models[1], 25.1 gives models[2],
    // and 75 gives models[3].
    const int* models = GetModels();
    if (progress > 75.0f) return models[4];
    if (progress > 50.0f) return models[3];
    if (progress > 25.0f) return models[2];
    return models[1];
}

void CPlayerBuilding::RaiseDust(int count, bool hidden)
{
    const int w = GetWidth(), h = GetHeight();
    for (int k = 0; k < count; k++)
    {
        // A random point inside the footprint in steps of a tenth of a block.
        const float px = static_cast<float>(x) + static_cast<float>(RandomInt(w * 10)) * 0.1f;
        const float py = static_cast<float>(y) + static_cast<float>(RandomInt(h * 10)) * 0.1f;
        // Lifted 10 plus a random amount above the surface at that point.
        const float height = TheMap.GetSurfaceHeight(px, py) + static_cast<float>(RandomInt(20)) + 10.0f;
        Particles.AddSmoke(hidden ? 1 : 0, px, height, py, 20.0f, 2.0f);
    }
}

bool CPlayerBuilding::AddBuildProgress(float amount, bool finishNow)
{
    // Returns true only while still under construction after the step. It returns false when the
    // building was already complete or has just completed.
    if (IsComplete()) return false;
    if (finishNow)
        buildProgress = 100.0f;
    else
    {
        // A normal step raises dust and adds speed × amount, e.g. rate 2 and amount 5 add 10.
        // finishNow skips both.
        RaiseDust(info->dust, false);
        buildProgress += GetBuildSpeed() * amount;
    }
    if (buildProgress < 100.0f)
    {
        model = static_cast<uint32_t>(StageModel(buildProgress));
        return true;
    }
    // An overshoot such as 104 is stored as 100 before FinishConstruction runs.
    buildProgress = 100.0f;
    FinishConstruction();
    // Marker, log message and sound are given only for the local player's building and only when
    // it finishes by normal progress.
    if (!finishNow && owner == LocalPlayerIndex)
    {
        Particles.AddMinimapMarker(x + GetWidth() / 2, y + GetHeight() / 2, MessageYellow);
        if (const char* key = GetCompletionKey()) AddLogMessage(key, MessageGreen);
        PlaySelectSound();
    }
    return false;
}

void CPlayerBuilding::FinishConstruction()
{
    // Base order: BuildingFinished, the final model, then sight. The tower overrides this with its
    // own order.
    BuildingFinished();
    model = static_cast<uint32_t>(GetModels()[0]);
    RevealSurroundings(owner);
}

void CPlayerBuilding::OnHitEffect(int kind)
{
    // The house and the warehouse skip the extra sound on hit kinds 4 and 9.
    const bool light = info->cast == BC_HOUSE || info->cast == BC_WAREHOUSE;
    switch (kind)
    {
    case 1:
        PlaySound(165, 4, false);
        break;
    case 2:
    case 3:
        PlaySound(169, 4, false);
        break;
    case 4:
    case 9:
        PlaySound(173, 4, false);
        if (!light) PlaySound(184, 1, false);
        break;
    case 6:
        PlaySound(177, 2, false);
        break;
    case 7:
    case 8:
        PlaySound(179, 1, false);
        break;
    // Kind 5 and any unlisted kind play no hit sound.
    default:
        break;
    }
    // Current hit points are the maximum × health %. For example, 250 × 0.3 × 0.01 = 0.75
    // truncates to 0, so the extra sound also plays.
    if (static_cast<int>(static_cast<float>(GetMaxHitPoints()) * health * 0.01f) <= 0) PlaySound(180, 4, false);
}

bool CPlayerBuilding::Animate(int ticks)
{
    // The frame advances by animRate per tick, e.g. 0.3 × 10 ticks = 3 frames; it is not wrapped
    // here.
    animFrame += info->animRate * static_cast<float>(ticks);
    return true;
}
