// Target search, hits, starvation, death and the passing of a unit to another player.
#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "script/C_UnitList.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_TechTree.h"

namespace
{
constexpr int BuildingCastCastle = 1;
constexpr int BuildingCastTower = 6;
constexpr int BuildingCastWall = 9;
constexpr int BuildingCastKeep = 11;
constexpr int BuildingCastTrap = 12;

} // namespace

bool IsUnitHitKind(int kind)
{
    // Unit hit kinds are 0..9, except 5.
    return kind >= 0 && kind <= 9 && kind != 5;
}

void CUnit::Hit(CUnit* from, int damage, int kind, uint8_t retaliate)
{
    // The hit is sent over the network only when the unit belongs to a multiplayer player and the
    // hitter is the local player; the message goes out before the hit is applied.
    const bool crosses =
        from && IsPlayerIndex(owner) && Players[owner].kind == PLAYER_MULTIPLAYER && from->owner == LocalPlayerIndex;
    if (crosses)
        Players[owner].SendUnitHitMessage(from, this, damage, kind);
    const int before = GetHitPoints();
    ApplyHit(from, damage, kind, retaliate);
    if (crosses)
        LogNetworkHit("Network hit sent", from, this, before);
}

void CUnit::ApplyHit(CUnit* from, int damage, int kind, uint8_t retaliate)
{
    // Unplaced units ignore hits.
    if (!placed) return;
    if (!IsAlive())
    {
        // A hit on a dead unit only tells the hitter that its target is lost.
        if (from) from->onTargetLost(this, nullptr);
        return;
    }
    const float old = energy;
    float factor = 0.0f;
    bool harmful = true;
    switch (kind)
    {
    case 1:
    case 6:
        factor = GetDamageTakenCloseCombat();
        break;
    case 2:
        factor = GetDamageTakenRanged();
        break;
    case 3:
    case 7:
        // Kinds 3 and 7 use the ranged factor on living units and the siege factor on others.
        factor = IsLiving() ? GetDamageTakenRanged() : GetDamageTakenSiege();
        break;
    case 4:
    case 8:
    case 9:
        factor = GetDamageTakenSiege();
        break;
    default:
        // Any other kind does no damage, but still plays a sound, triggers retaliation and alerts.
        harmful = false;
        break;
    }
    const float max = GetMaxHitPoints();
    if (harmful)
    {
        // Energy keeps the starving share: the hit takes only its own points off.
        const float hitPoints = max * (energy - starving) * 0.01f;
        const float left = hitPoints - factor * static_cast<float>(damage);
        // A hit that takes all the points zeroes energy, including the starving share.
        energy = left > 0.0f ? left / max * 100.0f + starving : 0.0f;
    }
    const uint32_t previousHit = lastHitTick;
    const uint32_t now = plat::GetTickCount();
    lastHitTick = now;
    PlayHitSound(kind);

    if (retaliate && from)
    {
        CBuilding* tower = nullptr;
        // A hitter standing on a tower block makes the unit answer the tower instead of the unit.
        if (TheMap.IsOnMap(from->blockX, from->blockY))
        {
            CBuilding* b = TheMap.Block(from->blockX, from->blockY).building;
            if (b && IsPlayerIndex(b->owner) && b->GetBuildingCast() == BuildingCastTower) tower = b;
        }
        if (tower)
            onAttacked(nullptr, tower);
        else
            onAttacked(from, nullptr);
    }
    if (from && IsPlayerIndex(owner))
    {
        Players[owner].OnUnitAttacked(this, from, retaliate != 0);
        if (attackedEventPending && scriptId != 0 && IsAlive())
        {
            // Cleared first, so the script hears the attack only once until the flag is set again.
            attackedEventPending = 0;
            Players[owner].script.OnUnitAttacked(scriptId);
        }
    }
    // Followers are alerted at most once per UnitHitAlertMs. The signed difference keeps this
    // right when the tick count wraps.
    if (from && (previousHit == 0 || static_cast<int32_t>(now - previousHit) >= static_cast<int32_t>(UnitHitAlertMs)))
    {
        CUnitList followers;
        CollectFollowers(&followers);
        for (int i = 0; i < followers.count; i++)
            followers.entries[i]->ReactToAttacker(from);
        followers.Clear();
    }

    const uint8_t hidden = IsVisibleToLocalPlayer() ? 0 : 1;
    const float ground = TheMap.width > 0 ? TheMap.GetHeight(centre[0], centre[1]) : 0.0f;
    switch (GetHitEffectKind())
    {
    case 1:
    {
        // One blood splash per whole energy point lost; every tenth splash gets flag 1.
        const int n = static_cast<int>(old - energy);
        for (int i = 0; i < n; i++)
        {
            const float dx = static_cast<float>(RandomInt(20) - 10) * 0.04f;
            const float dy = static_cast<float>(RandomInt(20) - 10) * 0.04f;
            const float h = ground + 40.0f + static_cast<float>(RandomInt(20));
            Particles.AddBloodSplash(hidden, centre[0] + dx, h, centre[1] + dy, 8.0f, i % 10 == 0 ? 1 : 0);
        }
        break;
    }
    case 2:
    case 3:
    {
        // 0.3 debris per energy point lost: a loss of 20 gives 6 pieces, type 25 for effect 2 and
        // 24 for effect 3.
        const int n = static_cast<int>((old - energy) * 0.3f);
        const int type = GetHitEffectKind() == 2 ? 25 : 24;
        for (int i = 0; i < n; i++)
        {
            const float dx = static_cast<float>(RandomInt(40) - 20) * 0.04f;
            const float dy = static_cast<float>(RandomInt(40) - 20) * 0.04f;
            const float h = ground + 20.0f + static_cast<float>(RandomInt(20));
            Particles.AddSmashDebris(hidden, centre[0] + dx, h, centre[1] + dy, type);
        }
        break;
    }
    default:
        break;
    }

    if (from && IsPlayerIndex(owner))
    {
        const int size = from->GetSize();
        // The owner explores around the hitter with the range disc of the hitter's size.
        if (RangeDiscs && size >= 0 && size < RangeDiscCount)
            Players[owner].ExploreArea(from->blockX + size / 2, from->blockY + size / 2, &RangeDiscs[size]);
        // The local player briefly sees a foreign hitter.
        if (owner == LocalPlayerIndex && from->owner != LocalPlayerIndex) Particles.AddUnitSight(from, size, 2.0f);
    }

    if (!IsAlive())
    {
        if (from && IsPlayerIndex(from->owner)) Players[from->owner].gameCounters[COUNTER_UNITS_KILLED]++;
        // A kind 8 hit that takes more than a third of GetMaxHitPoints in energy shatters the
        // unit.
        if (kind == 8 && old - energy > max / 3.0f) shattered = 1;
        energy = 0.0f;
        Kill();
    }
}

void CUnit::FindEnemyInRange(const CRangeTable* table, CUnit** outUnit, CBuilding** outBuilding,
                             uint8_t preferBuildings)
{
    *outUnit = nullptr;
    *outBuilding = nullptr;
    if (!table) return;
    const int cx = static_cast<int>(centre[0]), cy = static_cast<int>(centre[1]);
    CUnit* firstUnit = nullptr;
    CBuilding* tower = nullptr;
    CBuilding* keep = nullptr;
    CBuilding* castle = nullptr;
    CBuilding* any = nullptr;
    for (int n = 0; n < table->count; n++)
    {
        const int x = cx + table->entries[n].dx, y = cy + table->entries[n].dy;
        if (!TheMap.IsOnMap(x, y)) continue;
        const TMapBlock& block = TheMap.Block(x, y);
        CUnit* unit = block.unit;
        // The first live, hostile unit in table order. Without preferBuildings it is returned at
        // once.
        if (!firstUnit && unit && unit != this && !unit->IsFriendlyTo(owner) && unit->IsAlive())
        {
            firstUnit = unit;
            if (!preferBuildings)
            {
                *outUnit = unit;
                return;
            }
        }
        CBuilding* b = block.building;
        if (b && !b->IsFriendlyTo(owner) && b->IsAlive())
        {
            const int cast = b->GetBuildingCast();
            // Walls and traps are never chosen.
            if (cast == BuildingCastWall || cast == BuildingCastTrap) continue;
            if (cast == BuildingCastTower && !tower) tower = b;
            if (cast == BuildingCastKeep && !keep) keep = b;
            if (cast == BuildingCastCastle && !castle) castle = b;
            if (!any) any = b;
        }
    }
    // Buildings rank tower, then keep, then castle, then the first other building found.
    CBuilding* best = tower ? tower : (keep ? keep : (castle ? castle : any));
    if (preferBuildings && best)
    {
        *outBuilding = best;
        return;
    }
    // When buildings are preferred but none was found, the first unit is used; otherwise the best
    // building is the fallback.
    if (firstUnit)
    {
        *outUnit = firstUnit;
        return;
    }
    *outBuilding = best;
}

void CUnit::CollectFollowers(CUnitList* list)
{
    if (!list || !IsPlayerIndex(owner)) return;
    CPlayer& player = Players[owner];
    for (int i = 0; i < player.unitCount && player.unitList; i++)
        if (player.unitList[i]->followedUnit == this) list->Add(player.unitList[i]);
}

void CUnit::Kill()
{
    // Energy is zeroed before the die animation, so IsAlive fails for everything that runs after.
    energy = 0.0f;
    ForgetEverywhere();
    animation = ANIM_DIE;
    StartAnimation();
}

void CUnit::ForgetEverywhere()
{
    // Every player's units and buildings drop their references to the unit, as do alerts, the AI
    // and the selection.
    for (CPlayer& player : Players)
    {
        for (int i = 0; i < player.unitCount && player.unitList; i++)
            player.unitList[i]->ForgetUnit(this);
        for (int i = 0; i < player.buildingCount && player.buildingList; i++)
            player.buildingList[i]->onUnitRemoved(this);
        player.ClearAlertsOf(this);
        player.NotifyAIBattleEvent(nullptr, this);
    }
    Selection.OnUnitRemoved(this);
}

bool CUnit::FinishDeath()
{
    const int hidden = IsVisibleToLocalPlayer() ? 0 : 1;
    if (owner == LocalPlayerIndex) Particles.AddUnitSight(this, -1, 2.0f);
    // The unit leaves its owner's list and the map before it becomes a corpse.
    if (IsPlayerIndex(owner) && Players[owner].unitList) Players[owner].RemoveUnit(this);
    DetachFromMap();
    animation = ANIM_CORPSE;
    // Last: on a full pool the corpse deletes the unit at once.
    Particles.AddCorpse(hidden, this);
    // False ends the unit's animation updates.
    return false;
}

void CUnit::Starve(int amount)
{
    // The amount is in tenths: 25 adds 2.5, and the result is clamped to 0..100.
    starving += static_cast<float>(amount) * 0.1f;
    if (starving < 0.0f) starving = 0.0f;
    if (starving > 100.0f) starving = 100.0f;
    // Starving can end a life, so the unit is killed here unless it is already dying or a corpse.
    if (!IsAlive() && animation != ANIM_DIE && animation != ANIM_CORPSE) Kill();
}

void CUnit::ForgetUnit(CUnit* unit)
{
    if (!unit) return;
    if (targetUnit == unit)
    {
        onTargetLost(unit, nullptr);
        // onTargetLost may pick a new target, so the target is cleared only if it is still the
        // lost unit.
        if (targetUnit == unit) targetUnit = nullptr;
    }
    if (commandUnit == unit) commandUnit = nullptr;
    if (attacker == unit)
    {
        attacker = nullptr;
        // lastHitTick is reset so the next hit alerts followers at once.
        lastHitTick = 0;
    }
    if (followedUnit == unit) followedUnit = nullptr;
}

void CUnit::ForgetBuilding(CBuilding* building)
{
    if (!building) return;
    if (targetBuilding == building)
    {
        onTargetLost(nullptr, building);
        if (targetBuilding == building) targetBuilding = nullptr;
    }
    if (commandBuilding == building)
    {
        commandBuilding = nullptr;
        // A building-targeted command stops when its building is gone.
        if (targetType == TARGET_BUILDING) Stop();
    }
    if (commandResource == building) commandResource = nullptr;
}

// Refuses (false, nothing changed) when the new owner's list is full.
bool CUnit::Convert(int newOwner, uint8_t showMessage)
{
    if (!IsPlayerIndex(newOwner) || newOwner == owner) return false;
    CPlayer& to = Players[newOwner];
    // A new owner without a list, or with a full one, refuses the unit and nothing changes.
    if (!to.unitList || to.unitCount >= MaxPlayerUnits) return false;
    if (IsPlayerIndex(owner) && Players[owner].unitList && Players[owner].HasUnit(this))
    {
        // The units-lost counter is decremented, so a conversion does not count as a loss.
        Players[owner].gameCounters[COUNTER_UNITS_LOST]--;
        Players[owner].RemoveUnit(this);
    }
    // Sight is removed under the old owner and added under the new one.
    AddSight(-1);
    owner = newOwner;
    to.AddConvertedUnit(this);
    AddSight(1);
    RevealSurroundings();
    Stop();
    if (newOwner == LocalPlayerIndex)
    {
        const int half = GetSize() / 2;
        Particles.AddOrderMarker(this, nullptr, 0.0f, 0.0f, 0.0f);
        // The new local unit is marked in green on the minimap.
        Particles.AddMinimapMarker(blockX + half, blockY + half, 0x00FF00);
        if (showMessage)
        {
            const CStr text = ReplaceFirstPercentS(TheLocalizer.GetText("MSG_UNIT_CONVERETD", true), GetName());
            MessageLog.Add(text.c_str(), 0x00FF00);
        }
    }
    return true;
}
