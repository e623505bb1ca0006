// Hits, repair, destruction, cancelled construction and conversion of buildings.
#include "buildings/C_Building.h"

#include "buildings/C_BuildingCommon.h"
#include "effects/C_Particles.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_TechTree.h"

namespace
{
// Projectiles test the model's hit boxes grown by this much on every side.
constexpr float BoxMargin = 5.0f;
// Written into the tree's corner block when a wood resource is destroyed.
constexpr int16_t ChoppedTreeObject = 254;
// Destroy picks rubble objects from FirstRubbleObject plus RandomInt(RubbleObjectCount).
constexpr int FirstRubbleObject = 259;
constexpr int RubbleObjectCount = 7;

// Truncates the health percentage to whole hit points. Example: max 250 at health 0.3 gives 0.75,
// so 0, and the callers treat the building as dead.
int HitPoints(CBuilding* building)
{
    return static_cast<int>(static_cast<float>(building->GetMaxHitPoints()) * building->health * 0.01f);
}

// Each handle ends as -1 and fireLevel as 0, so a second call frees nothing.
void FreeFireParticles(CBuilding* building)
{
    for (int i = 0; i < building->firePointCapacity; i++)
    {
        int& particle = building->firePoints[i].particle;
        if (particle == -1) continue;
        // Only a live PT_FIRE_PIT inside the pool is freed; any other handle is logged and dropped
        // without touching the pool.
        if (particle < 0 || particle >= Particles.capacity || !Particles.IsLive(particle) ||
            Particles[particle].type != PT_FIRE_PIT)
            TheLog.Write("#DEBUG: Invalid firepit particle deleted");
        else
            Particles.FreeParticle(particle, false);
        particle = -1;
    }
    building->fireLevel = 0;
}
} // namespace

// Runs for every player slot, whether or not its unit list exists. Destroy and CancelConstruction
// call it right after RemoveFromMap, so units, AI, selection and particles hold no pointer to this
// building afterwards.
void CBuilding::ForgetEverywhere()
{
    for (CPlayer& player : Players)
    {
        for (int i = 0; player.unitList && i < player.unitCount; i++)
            player.unitList[i]->ForgetBuilding(this);
        player.NotifyAIBattleEvent(this, nullptr);
    }
    Selection.OnBuildingRemoved(this);
    Particles.ForgetBuilding(this);
}

// Kinds 1 and 6 use the close factor, kinds 2, 3 and 7 the ranged factor, and kinds 4, 8 and 9 the
// siege factor. Any other kind, 5 among them, gets 0.
float CBuilding::GetDamageFactor(int kind)
{
    switch (kind)
    {
    case 1:
    case 6:
        return GetDamageFactorClose();
    case 2:
    case 3:
    case 7:
        return GetDamageFactorRanged();
    case 4:
    case 8:
    case 9:
        return GetDamageFactorSiege();
    default:
        return 0.0f;
    }
}

// Null pointers are skipped, so a caller may ask for only one of the two values.
void CBuilding::GetDebrisPair(int* stones, int* woods)
{
    if (stones) *stones = 3;
    if (woods) *woods = 2;
}

// Returns false with no effects when the building is already below 1 hit point or has no maximum.
// Example: max 400 at health 50 gives hp 200; damage 40 with factor 1.5 sets health to (200 - 60)
// / 400 x 100 = 35. Kind 5 and kinds outside 1 to 9 leave health alone but still run the effects,
// fire points and owner events below.
bool CBuilding::Hit(CUnit* attacker, int damage, int kind, int value)
{
    const int max = GetMaxHitPoints();
    int hp = static_cast<int>(static_cast<float>(max) * health * 0.01f);
    if (hp < 1 || max <= 0) return false;
    const float before = health;
    if (kind >= 1 && kind <= 9 && kind != 5)
    {
        health = (static_cast<float>(hp) - GetDamageFactor(kind) * static_cast<float>(damage)) /
                 static_cast<float>(max) * 100.0f;
        hp = HitPoints(this);
    }
    OnHitEffect(kind);
    UpdateFirePoints();
    onHealthChanged();
    const bool owned = OwnerIsPlayer(owner);
    if (owned && attacker)
    {
        Players[owner].OnBuildingAttacked(this, attacker, value != 0);
        // The flag is cleared before the script runs, so the event fires once while it stays
        // cleared. A killing hit (hp 0) never fires it.
        if (attackEventArmed && scriptId != 0 && hp > 0)
        {
            attackEventArmed = 0;
            Players[owner].script.OnBuildingAttacked(static_cast<int>(scriptId));
        }
    }
    lastHitTime = plat::GetTickCount();
    if (owned && attacker)
    {
        const int sight = attacker->GetSightRange();
        // Sight is a 1-based index into RangeDiscs; a sight outside 1 to RangeDiscCount explores
        // nothing.
        if (RangeDiscs && sight >= 1 && sight <= RangeDiscCount)
            Players[owner].ExploreArea(static_cast<int>(attacker->centre[0]), static_cast<int>(attacker->centre[1]),
                                       &RangeDiscs[sight - 1]);
        if (owner == LocalPlayerIndex && attacker->owner != owner) Particles.AddUnitSight(attacker, -1, 1.0f);
    }
    // A surviving building returns whether health moved, so a hit that changes nothing returns
    // false.
    if (hp >= 1) return health != before;

    // Damage can push health below zero; it is set to exactly 0 before destruction.
    health = 0.0f;
    const int cast = GetBuildingCast();
    const float cx = static_cast<float>(x) + GetWidth() * 0.5f, cz = static_cast<float>(y) + GetHeight() * 0.5f;
    if (cast == BC_RESOURCE && GetResourceKind() == RES_WOOD)
    {
        if (TheMap.IsOnMap(x, y)) TheMap.Block(x, y).decorationObject = ChoppedTreeObject;
        for (int k = 0; k < 50; k++)
        {
            const float px = cx + static_cast<float>(RandomInt(101) - 50) / 100.0f;
            const float pz = cz + static_cast<float>(RandomInt(101) - 50) / 100.0f;
            Particles.AddSmashDebris(0, px, TheMap.GetHeight(px, pz), pz, PT_SMASH_TREE);
        }
    }
    // Walls and resources leave no explosion mark and add nothing to the attacker's
    // destroyed-buildings counter.
    const bool counts = cast != BC_WALL && cast != BC_RESOURCE;
    if (counts) Particles.AddExplosionMark(0, cx, TheMap.GetHeight(cx, cz), cz, 1.0f * GetWidth(), 0.0f);
    // A null attacker (a bomb whose caster is gone, a chat command) counts for nobody.
    if (counts && attacker && OwnerIsPlayer(attacker->owner))
        Players[attacker->owner].gameCounters[COUNTER_BUILDINGS_DESTROYED]++;
    // Destroy may delete this, so the method returns right after it without touching members.
    Destroy();
    return true;
}

// Dead or full buildings are refused. Each call adds GetBuildSpeed() x 0.5 x amount, capped at
// 100. Example: build speed 4 with amount 1 adds 2. The result is true while health stays below
// 100, so a caller can keep repairing until it turns false.
bool CBuilding::Repair(float amount)
{
    if (HitPoints(this) < 1 || health == 100.0f) return false;
    health += GetBuildSpeed() * 0.5f * amount;
    if (health >= 100.0f) health = 100.0f;
    UpdateFirePoints();
    onHealthChanged();
    return health < 100.0f;
}

// The building leaves the map, every reference and its owner's list before anything else. The
// research link is cleared on both sides, and a finished unit is taken from the owner and deleted.
// Resources and docks leave no rubble. Each other footprint block gets a rubble object when
// RandomInt(2) is 0.
void CBuilding::Destroy()
{
    RemoveFromMap();
    ForgetEverywhere();
    if (OwnerIsPlayer(owner)) Players[owner].RemoveBuilding(this);
    if (research)
    {
        research->building = nullptr;
        research = nullptr;
    }
    LowerTrainingCount();
    if (finishedUnit)
    {
        if (OwnerIsPlayer(owner) && Players[owner].HasUnit(finishedUnit)) Players[owner].RemoveUnit(finishedUnit);
        CUnit* unit = finishedUnit;
        finishedUnit = nullptr;
        delete unit;
    }
    FreeFireParticles(this);
    const int w = GetWidth(), h = GetHeight();
    const int cast = GetBuildingCast();
    if (cast != BC_RESOURCE && cast != BC_DOCKS)
        for (int i = 0; i < w; i++)
            for (int j = 0; j < h; j++)
                if (TheMap.IsOnMap(x + i, y + j) && RandomInt(2) == 0)
                    TheMap.Block(x + i, y + j).decorationObject = static_cast<int16_t>(FirstRubbleObject + RandomInt(RubbleObjectCount));
    // The 2-block margin covers neighbours whose shading the footprint touched. Example: a 3 x 3
    // building at (10, 10) updates 7 x 7 blocks from (8, 8).
    TheMap.UpdateShading(x - 2, y - 2, w + 4, h + 4);
    const bool local = OwnerIsPlayer(owner) && owner == LocalPlayerIndex;
    // The ruin may end (and delete this) at once when the pool is full: nothing touches this after it.
    if (local)
    {
        // A tower's view is its first archer's.
        CUnit* archer = nullptr;
        if (cast == BC_TOWER && GetTowerUnits(&archer, 1) > 0 && archer)
            Particles.AddUnitSight(archer, -1, 1.0f);
        else
            Particles.AddBuildingSight(this, 1.0f);
    }
    // OnDestroyed must run before AddRuin, because AddRuin may end the ruin and delete this at
    // once.
    OnDestroyed();
    Particles.AddRuin(0, this);
}

// Unlike Destroy, no rubble, finished-unit clean-up or sight is left. The refund comes from this
// cast's tech-tree row, searched only between FirstBuildingRow and FirstTechnologyRow. A site
// marked SiteTakenOver by Convert refunds nothing.
void CBuilding::CancelConstruction()
{
    RemoveFromMap();
    ForgetEverywhere();
    if (OwnerIsPlayer(owner)) Players[owner].RemoveBuilding(this);
    const int w = GetWidth(), h = GetHeight();
    TheMap.UpdateShading(x - 2, y - 2, w + 4, h + 4);
    const TTechTreeItem* row = nullptr;
    for (int i = 0; TechTreeItems && i < TechTreeRowCount && !row; i++)
        if (static_cast<int>(TechTreeItems[i].buildingCast) == GetBuildingCast() && i >= FirstBuildingRow &&
            i < FirstTechnologyRow)
            row = &TechTreeItems[i];
    if (!row)
        TheLog.Write("#DEBUG: Building's property not found");
    else if (OwnerIsPlayer(owner) && !(savedWord & SiteTakenOver))
        Players[owner].AddResources(static_cast<int>(row->wood), static_cast<int>(row->stone),
                                    static_cast<int>(row->gold));
    PlaySound(180, 4, false);
    FreeFireParticles(this);
    Particles.AddRuin(0, this);
}

// Does nothing when the new owner is not a player or is already the owner. An unfinished site is
// marked SiteTakenOver, so cancelling it later returns no resources to the new owner.
void CBuilding::Convert(int newOwner)
{
    if (!OwnerIsPlayer(newOwner) || newOwner == owner) return;
    if (OwnerIsPlayer(owner))
    {
        Players[owner].gameCounters[COUNTER_BUILDINGS_LOST]--;
        Players[owner].RemoveBuilding(this);
    }
    // UpdateSight(-1) runs before owner changes and UpdateSight(1) after, so the view moves from
    // the old owner to the new one.
    UpdateSight(-1);
    owner = newOwner;
    if (buildProgress != 100.0f) savedWord |= SiteTakenOver;
    Players[newOwner].AddConvertedBuilding(this);
    UpdateSight(1);
    RevealSurroundings(newOwner);
    if (newOwner == LocalPlayerIndex)
    {
        const float cx = static_cast<float>(x) + GetWidth() * 0.5f, cz = static_cast<float>(y) + GetHeight() * 0.5f;
        Particles.AddOrderMarker(nullptr, this, cx, TheMap.GetHeight(cx, cz), cz);
        Particles.AddMinimapMarker(x + GetWidth() / 2, y + GetHeight() / 2, MessageGreen);
        AddLogMessage("MSG_BUILDING_CONVERTED", MessageGreen, GetName());
        PlaySelectSound();
    }
}

// The point in the model's frame: offsets from the footprint corner x 32 (map y runs along -z),
// height above the ground at the corner.
bool CBuilding::ContainsPoint(float px, float py, float pz)
{
    // Example: a building at (10, 20) and the point (10.5, ground + 3, 20.25) give m = (16, 3,
    // -8). Each box is then tested grown by BoxMargin.
    C3DObject* object = Get3DObject();
    if (!object || object->boxes.empty()) return false;
    const float m[3] = {(px - static_cast<float>(x)) * 32.0f,
                        py - TheMap.GetHeight(static_cast<float>(x), static_cast<float>(y)),
                        (pz - static_cast<float>(y)) * -32.0f};
    for (const THitBox& box : object->boxes)
    {
        bool inside = true;
        for (int k = 0; k < 3 && inside; k++)
            inside = m[k] >= box.min[k] - BoxMargin && m[k] <= box.max[k] + BoxMargin;
        if (inside) return true;
    }
    return false;
}

// Tests 17 evenly spaced samples from t = 0 to t = 1 and writes the first sample inside a box to
// out, which may be null. A building below 1 hit point never intersects.
bool CBuilding::IntersectSegment(const float* from, const float* to, float* out)
{
    if (HitPoints(this) < 1) return false;
    C3DObject* object = Get3DObject();
    if (!object || object->boxes.empty()) return false;
    constexpr int Steps = 16;
    for (int k = 0; k <= Steps; k++)
    {
        const float t = static_cast<float>(k) / Steps;
        const float p[3] = {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t,
                            from[2] + (to[2] - from[2]) * t};
        if (ContainsPoint(p[0], p[1], p[2]))
        {
            if (out)
                for (int i = 0; i < 3; i++)
                    out[i] = p[i];
            return true;
        }
    }
    return false;
}
