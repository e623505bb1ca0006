/*
 * Gives every unit its shared behaviour: reference counting over its lifetime, owner and
 * visibility queries, healing, turning toward a facing, following another unit, taking and leaving
 * map blocks with its sight, screen hit tests, the info panel, and a debug page and log. SetOnMap
 * is the centre of placement. It sets placed, centre and sightRangeInUse, adds or withdraws the
 * owner's sight, and claims or frees every block of the footprint. DetachFromMap and RefreshSight
 * are built on it. Sight is always withdrawn with the stored sightRangeInUse, so a removal undoes
 * exactly what the matching placement added.
 */
#include "units/C_Unit.h"

#include "buildings/C_Building.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_System.h"
#include "platform/P_Warnings.h"
#include "ui/C_Selection.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <cmath>
#include <string>

// The constructor takes three draws of the shared generator, in the order direction, frame and
// follow countdown; UnitCreationDraws counts these. The direction is a multiple of 45, and the
// shown facing starts equal to it, so the unit does not turn at birth.
CUnit::CUnit(int x, int y, int unitOwner) : owner(unitOwner)
{
    GlobalFunc::AddUnitReferences(1);
    // If either coordinate is -1, the block position keeps its defaults of 0.
    if (x != -1 && y != -1)
    {
        blockX = x;
        blockY = y;
    }
    direction = shownDirection = 45 * RandomInt(8);
    frame = static_cast<float>(RandomInt(100));
    followCountdown = RandomInt(64) + 1;
}

CUnit::~CUnit()
{
    // Leaves the selection before the reference count drops, so the selection never holds a unit
    // that is no longer counted.
    Selection.OnUnitRemoved(this);
    GlobalFunc::AddUnitReferences(-1);
}

bool CUnit::AnimateFrame(int) { return true; }

void CUnit::DodgeProjectile(void*, bool wide)
{
    // Only units of a valid player other than the local one dodge, and only while idle or
    // patrolling.
    if (owner < 0 || owner >= PlayerCount || owner == LocalPlayerIndex) return;
    if (command != CMD_NONE && command != CMD_PATROL) return;
    CPlayer& player = Players[owner];
    const int level = player.kind == PLAYER_COMPUTER ? player.computerAI.dodgeLevel : 0;
    // Dodging needs a computer player with a positive dodge level and a draw of 0: level 1 draws
    // from RandomInt(100), level 100 from RandomInt(1).
    if (level <= 0 || RandomInt(101 - level) != 0) return;
    // A wide projectile adds 2 to the search value, which FindPath also receives doubled; a size-1
    // unit facing a wide projectile passes 3 and 6.
    const int r = GetSize() + (wide ? 2 : 0);
    // The formation offset is cleared so the dodge path is not shifted by the unit's place in a
    // group.
    formationOffset[0] = formationOffset[1] = 0;
    ThePathFinder.SetUnit(owner, this);
    int end[2] = {blockX, blockY};
    // Searches from the unit's own block to itself, with the step directions written into
    // pathSteps.
    const int count = ThePathFinder.FindPath(blockX, blockY, blockX, blockY, GetSize(), GetMovementLayer(), r, 2 * r,
                                             nullptr, nullptr, 0, 0, TPathDirections(pathSteps), end);
    // A found path starts a fresh move from its last step with the counters reset; with no path
    // the unit stops moving.
    if (count > 0)
    {
        pathStepCount = count;
        currentStep = count;
        subStepsLeft = 0;
        blockedRetries = 0;
        moving = 1;
    }
    else
        moving = 0;
}

int CUnit::GetAttack(int* base, int* bonus)
{
    // Null out-pointers are skipped; the base class has no research bonus.
    if (base) *base = 5;
    if (bonus) *bonus = 0;
    return 5;
}

int CUnit::GetRange(int* base, int* bonus)
{
    if (base) *base = 1;
    if (bonus) *bonus = 0;
    return 1;
}

// ---- Owner, life --------------------------------------------------------------------------------

int CUnit::GetHitPoints() { return static_cast<int>(GetMaxHitPoints() * (energy - starving) * 0.01f); }

// Alive means at least one whole hit point after truncation: with a maximum of 50 and energy 1.5,
// 50 × 1.5 × 0.01 = 0.75 truncates to 0, so the unit counts as dead.
bool CUnit::IsAlive() { return GetHitPoints() > 0; }

bool CUnit::IsFriendlyTo(int player) const
{
    // An index outside the players gives false; otherwise the asked player's own view of the owner
    // decides.
    if (player < 0 || player >= PlayerCount) return false;
    return Players[player].IsFriendlyTo(owner);
}

bool CUnit::IsVisibleToLocalPlayer()
{
    // Without fog of war, and for the local player's own units, everything is visible.
    if (owner == LocalPlayerIndex || !Config.FogOfWar) return true;
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount) return false;
    // Tests the block at the footprint's centre: a size-3 unit at (10,10) tests (11,11).
    const int half = GetSize() / 2;
    return Players[LocalPlayerIndex].IsBlockExploredAndVisible(blockX + half, blockY + half);
}

int CUnit::GetColourScheme()
{
    // An owner outside the player range is returned as its own colour scheme.
    if (owner < 0 || owner >= PlayerCount) return owner;
    return Players[owner].colourScheme;
}

C3DObject* CUnit::Get3DObject()
{
    // Null when no models are loaded or the model index is outside the slots.
    if (!Objects3D || model < 0 || model >= ModelSlotCount) return nullptr;
    return &Objects3D[model];
}

// Heals by a share of the maximum; the starving share is not taken twice.
bool CUnit::Heal(float amount)
{
    // The exact compare with 100 holds because the clamp below stores exactly 100.
    if (!IsAlive() || energy == 100.0f) return false;
    const float max = GetMaxHitPoints();
    // The amount is in hit points and energy is a percentage: healing 10 with a maximum of 50 adds
    // 20 energy.
    energy += amount / max * 100.0f;
    if (energy > 100.0f) energy = 100.0f;
    // True only while the unit is still below full, so a caller can keep healing; 90 + 20 clamps
    // to 100 and returns false.
    return energy != 100.0f;
}

void CUnit::PushWaypoint(int x, int y)
{
    // Once MaxUnitWaypoints are stored, further waypoints are silently dropped.
    if (waypointCount >= MaxUnitWaypoints) return;
    waypoints[waypointCount][0] = x;
    waypoints[waypointCount][1] = y;
    waypointCount++;
}

int CUnit::GetIslandId()
{
    // -1 both for an unplaced unit and for a centre block outside the map.
    if (!placed) return -1;
    const int half = GetSize() / 2;
    if (!TheMap.IsOnMap(blockX + half, blockY + half)) return -1;
    return TheMap.Block(blockX + half, blockY + half).regionId;
}

CUnit* CUnit::FindTransportShip()
{
    if (owner < 0 || owner >= PlayerCount) return nullptr;
    CPlayer& player = Players[owner];
    // Scans the owner's unit list for a transport ship, other than this unit, that says it carries
    // this unit.
    for (int i = 0; i < player.unitCount; i++)
    {
        CUnit* ship = player.unitList[i];
        if (ship != this && ship->GetUnitCast() == UNIT_TRANSPORTSHIP && ship->Carries(this)) return ship;
    }
    return nullptr;
}

bool CUnit::EnterBuilding(CBuilding* building)
{
    // On refusal the unit stays selected and on the map.
    if (!building || !CanEnterBuilding(building)) return false;
    // Leaving the selection first keeps the selection from holding a unit that is about to vanish
    // from the map.
    Selection.RemoveUnit(this);
    SetOnMap(false);
    return true;
}

bool CUnit::EnterBuilding(CUnit* ship)
{
    // The ship's TakeAboard decides; only on success does the unit leave the selection and the
    // map.
    if (!ship || !ship->TakeAboard(this)) return false;
    Selection.RemoveUnit(this);
    SetOnMap(false);
    return true;
}

void CUnit::PlaySoundAt(int first, int count, bool loop)
{
    int volume = 0;
    // Full volume when the local player sees the unit's origin block, half for an unseen friendly
    // unit, and silence otherwise, including when there is no valid local player.
    if (LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount &&
        Players[LocalPlayerIndex].IsBlockExploredAndVisible(blockX, blockY))
        volume = 100;
    else if (IsFriendlyTo(LocalPlayerIndex))
        volume = 50;
    if (volume == 0) return;
    TheVoiceBank.PlayAt(blockX, blockY, first, count, loop, volume, 0.0f);
}

// ---- Facing and following -------------------------------------------------------------------------

int CUnit::SetDirection(int degrees)
{
    // Wraps by one turn only, so inputs from -360 to 719 land in 0..359: -45 becomes 315.
    if (degrees < 0)
        degrees += 360;
    else if (degrees >= 360)
        degrees -= 360;
    direction = degrees;
    return direction;
}

void CUnit::TurnToward(bool free, float x, float y, float offset)
{
    float a = GlobalFunc::GetAngle(centre[0], centre[1], x, y) + offset;
    // Unless free, the angle snaps to the nearest of eight directions: 100 becomes (122.5 / 45) =
    // 2.72, truncated to 2, giving 90.
    if (!free) a = static_cast<float>(static_cast<int>((a + 22.5f) / 45.0f) * 45);
    SetDirection(static_cast<int>(a));
}

void CUnit::UpdateTurning(int steps)
{
    // Moves the shown facing at most 10 degrees per step and stops early once it matches.
    for (int i = 0; i < steps && shownDirection != direction; i++)
    {
        // Shifts the shown facing by 360 so it turns the short way: with a target of 10 and a
        // shown 350, the shown value becomes -10 and reaches 10 in two steps. Midway, it can stay
        // outside 0..359.
        if (direction < 181 && shownDirection > direction + 180)
            shownDirection -= 360;
        else if (direction >= 181 && shownDirection < direction - 180)
            shownDirection += 360;
        if (shownDirection < direction)
            shownDirection = shownDirection + 10 > direction ? direction : shownDirection + 10;
        else if (shownDirection > direction)
            shownDirection = shownDirection - 10 < direction ? direction : shownDirection - 10;
    }
}

void CUnit::UpdateFollow(int steps)
{
    if (!followedUnit) return;
    // The countdown keeps its overshoot: at 3 with 5 steps it goes to -2, then to 62.
    followCountdown -= steps;
    if (followCountdown >= 1) return;
    followCountdown += 64;
    const int half = GetSize() / 2, otherHalf = followedUnit->GetSize() / 2;
    // Compares the distance between footprint centres, which DistanceX10 gives in tenths, in whole
    // blocks.
    const int d = DistanceX10(blockX + half, blockY + half, followedUnit->blockX + otherHalf,
                                          followedUnit->blockY + otherHalf) /
                  10;
    const int sight = GetSightRange();
    // A followed unit still within sight range needs no move.
    if (d < sight) return;
    // Once it is out of sight, the unit is sent after it. The ranges are set afterwards so they
    // replace whatever SetCommand leaves: a sight of 6 stops the follower within 4 blocks.
    SetCommand(followedUnit, nullptr, nullptr, 0, 0, CMD_MOVETO, TARGET_UNIT, 1, 1);
    minRange = 0;
    maxRange = sight - 2;
}

// ---- Placement and sight --------------------------------------------------------------------------

const CRangeTable* CUnit::SightTable(int index)
{
    // Clamps so that a sight range beyond the tables uses the largest one.
    if (index < 0) index = 0;
    if (index >= RangeDiscCount) index = RangeDiscCount - 1;
    // Odd sizes use RangeDiscs and even sizes use RangeDiscsWithEdge; null when that set is not
    // loaded.
    CRangeTable* tables = (GetSize() % 2) ? RangeDiscs : RangeDiscsWithEdge;
    return tables ? &tables[index] : nullptr;
}

namespace
{
const CRangeTable* Falloff(int index)
{
    // Null when the falloff tables are absent or the index is outside them.
    if (!FalloffRanges || index < 0 || index >= FalloffRangeCount) return nullptr;
    return &FalloffRanges[index];
}

const CRangeTable* Disc(int index)
{
    // Unlike SightTable, this ignores the unit's size and does not clamp.
    if (!RangeDiscs || index < 0 || index >= RangeDiscCount) return nullptr;
    return &RangeDiscs[index];
}

} // namespace

void CUnit::AddSight(int delta)
{
    // The delta is +1 to add the unit's sight and -1 to withdraw it.
    AddSightAt(blockX, blockY, delta);
}

void CUnit::AddSightAt(int x, int y, int delta)
{
    if (!IsPlayerIndex(owner)) return;
    // Uses the stored sightRangeInUse, not the current GetSightRange, so a withdrawal matches the
    // earlier addition even if the sight range has changed since.
    const CRangeTable* table = SightTable(sightRangeInUse);
    if (!table) return;
    const int half = GetSize() / 2;
    Players[owner].AddUnitSight(x + half, y + half, table, delta);
}

namespace
{
void ExploreAround(CUnit* unit, int x, int y, int s)
{
    if (!IsPlayerIndex(unit->owner)) return;
    CPlayer& player = Players[unit->owner];
    // Explores a solid disc four blocks smaller than the sight, then the falloff of the full
    // range. A sight of 6 uses disc 2 and falloff 6; a sight of 4 or less uses the falloff only.
    if (s - 4 > 0)
        if (const CRangeTable* disc = Disc(s - 4)) player.ExploreArea(x, y, disc);
    if (const CRangeTable* falloff = Falloff(s)) player.ExploreArea(x, y, falloff);
}
} // namespace

void CUnit::SetOnMap(bool on)
{
    const int size = GetSize();
    const int half = size / 2;
    // The placed flag and centre are set first, because the hooks and queries below read them. A
    // size-2 unit at (10,10) gets the centre (11.0, 11.0).
    placed = on ? 1 : 0;
    centre[0] = static_cast<float>(blockX) + static_cast<float>(size) * 0.5f;
    centre[1] = static_cast<float>(blockY) + static_cast<float>(size) * 0.5f;
    if (on)
    {
        // The clamped range is stored before AddSight(1), since AddSight reads it and the later
        // AddSight(-1) must use the same value.
        int s = GetSightRange();
        if (s < 0) s = 0;
        if (s >= RangeDiscCount) s = RangeDiscCount - 1;
        sightRangeInUse = s;
        AddSight(1);
        ExploreAround(this, blockX + half, blockY + half, s);
        onPlacedOnMap();
    }
    else
    {
        AddSight(-1);
        onRemovedFromMap();
    }
    // Placing claims every footprint block on the map; removing frees only the blocks that still
    // point to this unit, so a block another unit has since taken keeps it.
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++)
            if (TheMap.IsOnMap(blockX + i, blockY + j))
            {
                TMapBlock& block = TheMap.Block(blockX + i, blockY + j);
                if (on)
                    block.unit = this;
                else if (block.unit == this)
                    block.unit = nullptr;
            }
    if (on)
    {
        // Enemy sighting and Stop run after the blocks are claimed, so they see the unit in place.
        CheckEnemySight();
        Stop();
    }
    else
    {
        // On removal, every player's units and buildings drop their links to this unit, and the
        // action buffer state is reset.
        for (CPlayer& player : Players)
        {
            for (int i = 0; i < player.unitCount && player.unitList; i++)
                player.unitList[i]->ForgetUnit(this);
            for (int i = 0; i < player.buildingCount && player.buildingList; i++)
                player.buildingList[i]->onUnitRemoved(this);
        }
        bufferState = 0;
    }
    if (Config.FogOfWar && owner == LocalPlayerIndex && TheMap.width > 0)
    {
        const int sight = sightRangeInUse;
        // Reshades a square of side 2 × sight + 2 around the centre block so the fog matches the
        // changed sight.
        TheMap.UpdateShading(blockX + half - sight - 1, blockY + half - sight - 1, 2 * sight + 2, 2 * sight + 2);
    }
}

void CUnit::DetachFromMap()
{
    if (!placed) return;
    // SetOnMap(false) recomputes the centre from the block, so the in-between position is saved
    // and restored.
    const float x = centre[0], y = centre[1];
    SetOnMap(false);
    centre[0] = x;
    centre[1] = y;
    // The unit stays flagged as placed while it holds neither blocks nor sight.
    placed = 1;
}

void CUnit::RefreshSight()
{
    if (!placed) return;
    // The old sight is withdrawn with the old stored range before the new range is computed.
    AddSight(-1);
    int s = GetSightRange();
    if (s < 0) s = 0;
    if (s >= RangeDiscCount) s = RangeDiscCount - 1;
    sightRangeInUse = s;
    AddSight(1);
    const int half = GetSize() / 2;
    ExploreAround(this, blockX + half, blockY + half, s);
    // An idle unit is stopped again after its sight changes.
    if (command == CMD_NONE) Stop();
}

void CUnit::RevealSurroundings()
{
    const int r = GetSightRange();
    // Explores with the unclamped sight range; Falloff and Disc return null for indices outside
    // their tables.
    const int x = static_cast<int>(centre[0]), y = static_cast<int>(centre[1]);
    ExploreAround(this, x, y, r);
    if (TheMap.width > 0) TheMap.UpdateShading(blockX - r - 1, blockY - r - 1, 2 * r + 2, 2 * r + 2);
}

void CUnit::CheckEnemySight()
{
    const int half = GetSize() / 2;
    for (int p = 0; p < PlayerCount; p++)
    {
        CPlayer& player = Players[p];
        // Skips friendly, disabled and defeated players.
        if (IsFriendlyTo(p) || player.kind == PLAYER_DISABLED || player.kind == PLAYER_DEFEATED) continue;
        if (player.IsBlockExploredAndVisible(blockX + half, blockY + half)) player.OnEnemyUnitSighted(this);
    }
}

// ---- Screen and panel -----------------------------------------------------------------------------

float CUnit::HitTestScreen(int x, int y)
{
    // Returns -1 on a miss, otherwise a positive value: the drawn depth, or 1 when that depth is
    // not positive.
    if (!placed || !IsAlive()) return -1.0f;
    C3DObject* object = Get3DObject();
    if (!object) return -1.0f;
    int lo[2] = {0, 0}, hi[2] = {0, 0};
    // The screen rectangle comes from the position noted when the body was last drawn.
    object->GetScreenRect(drawnPosition[0], drawnPosition[1], drawnPosition[2], 0, lo, hi);
    if (x < lo[0] || x > hi[0] || y < lo[1] || y > hi[1]) return -1.0f;
    return drawnPosition[2] > 0.0f ? drawnPosition[2] : 1.0f;
}

bool CUnit::IntersectsScreenRect(int x1, int y1, int x2, int y2)
{
    if (!placed || !IsAlive()) return false;
    C3DObject* object = Get3DObject();
    if (!object) return false;
    int lo[2] = {0, 0}, hi[2] = {0, 0};
    object->GetScreenRect(drawnPosition[0], drawnPosition[1], drawnPosition[2], 0, lo, hi);
    // An inclusive overlap test, so touching edges count as a hit.
    return lo[0] <= x2 && hi[0] >= x1 && lo[1] <= y2 && hi[1] >= y1;
}

int CUnit::GetActionIconIndex()
{
    if (owner != LocalPlayerIndex || !Config.ShowUnitActionIcons) return -1;
    // Negative intermediate steps share an index with the order they serve. Idle and runaway show
    // no icon, and unlisted codes such as 15 and 17 fall to the default.
    switch (command)
    {
    case -11:
    case -10:
    case -2:
    case 10:
    case 11:
    case 12:
        return 80;
    case -9:
    case 3:
        return 83;
    case -8:
    case -4:
    case -3:
    case 7:
    case 9:
        return 81;
    case -7:
    case 0:
        return -1;
    case -6:
    case 1:
    case 2:
        return 84;
    case -5:
    case 5:
    case 8:
        return 82;
    case 14:
    case 16:
        return 85;
    default:
        return 86;
    }
}

namespace
{
C2DImage* Image(int index)
{
    // Null when the images are not loaded or the index is outside the interface images.
    if (!Images2D || index < 0 || index >= InterfaceImageCount) return nullptr;
    return &Images2D[index];
}
} // namespace

void CUnit::RenderPanelIcon(int x, int y)
{
    if (C2DImage* icon = Image(GetIconIndex())) icon->Render(x, y);
    const float p = energy - starving;
    // The bar image depends on health: above 50, above 25, or 25 and below. At 30 the bar uses
    // image 4 and is 12 pixels wide, since 40 pixels means full health.
    const int stripe = p > 50.0f ? 2 : (p > 25.0f ? 4 : 3);
    if (C2DImage* bar = Image(stripe)) bar->RenderStretch(x, y + 41, static_cast<int>(p * 0.4f), 5, false);
    const int action = GetActionIconIndex();
    if (action != -1)
        if (C2DImage* icon = Image(action)) icon->Render(x + 40 - 16, y + 41);
}

void CUnit::RenderDetailsOnPanel()
{
    constexpr uint32_t White = 0xFFFFFF, Yellow = 0xFFFF00;
    RenderPanelIcon(5, 240);
    // A unit of ours hit in the last ten seconds blinks red.
    const uint32_t now = plat::GetTickCount();
    // The tick difference is taken as signed so the test still works when the tick counter wraps;
    // a lastHitTick of 0 means the unit was never hit.
    if (owner == LocalPlayerIndex && lastHitTick != 0 && static_cast<int32_t>(now - lastHitTick) < 10000 &&
        TheMap.blinkPhase)
        DrawBox(5, 240, 45, 280, 0x80FF0000u);
    C2DFont& font = GameFonts[0];
    // The type and owner names centred right of the icon.
    font.Print(115, 240, GetName(), White, 2);
    if (IsPlayerIndex(owner)) font.Print(115, 260, Players[owner].name.c_str(), Yellow, 2);
    // base and bonus are filled first by GetAttack and then by GetRange.
    int base = 0, bonus = 0;
    const std::string hp = std::to_string(GetHitPoints()) + "/" + std::to_string(static_cast<int>(GetMaxHitPoints()));
    font.Print(60, 290, hp.c_str(), White, 0);
    // A base value in white, its research bonus after "+" in yellow.
    auto withBonus = [&](int y, int value, int extra)
    {
        const std::string text = std::to_string(value);
        font.Print(60, y, text.c_str(), White, 0);
        // GCC 12 reports an overlapping copy inside std::string that cannot happen.
        VORNK_GCC_IGNORE("-Wrestrict")
        if (extra != 0)
            font.Print(60 + font.GetTextWidth(text.c_str()), y, ("+" + std::to_string(extra)).c_str(), Yellow, 0);
        VORNK_GCC_RESTORE
    };
    GetAttack(&base, &bonus);
    withBonus(310, base, bonus);
    GetRange(&base, &bonus);
    withBonus(330, base, bonus);
    font.Print(60, 350, std::to_string(GetSightRange()).c_str(), White, 0);
    // The three damage-taken factors are shown as truncated percentages: 0.75 prints as 75.
    const std::string factors = std::to_string(static_cast<int>(GetDamageTakenCloseCombat() * 100.0f)) + "/" +
                                std::to_string(static_cast<int>(GetDamageTakenRanged() * 100.0f)) + "/" +
                                std::to_string(static_cast<int>(GetDamageTakenSiege() * 100.0f));
    font.Print(60, 370, factors.c_str(), White, 0);
    // The owner's relation to the local player.
    if (owner != LocalPlayerIndex && IsPlayerIndex(owner) && IsPlayerIndex(LocalPlayerIndex))
    {
        // Ally is the default. An unfriendly owner shows as enemy before its kind is checked, so a
        // disabled or defeated owner reads as neutral or defeated only when friendly.
        const char* key = "UN_TYPE_ALLY";
        uint32_t colour = 0x00FF00;
        if (!IsFriendlyTo(LocalPlayerIndex))
        {
            key = "UN_TYPE_ENEMY";
            colour = 0xFF4040;
        }
        else if (Players[owner].kind == PLAYER_DISABLED)
        {
            key = "UN_TYPE_NEUTRAL";
            colour = Yellow;
        }
        else if (Players[owner].kind == PLAYER_DEFEATED)
        {
            key = "UN_TYPE_DEFEATED";
            colour = 0xFF0000;
        }
        const char* text = TheLocalizer.GetText(key, false);
        // Falls back to printing the key itself when there is no translation.
        font.Print(115, 395, text ? text : key, colour, 1);
    }
}


namespace
{
const char* CommandWord(int command)
{
    // Returns null for codes without a word, so the caller prints the number instead.
    switch (command)
    {
    case -11: return "Find ungarrison coast";
    case -10: return "Move to garrison";
    case -9: return "Move to defense pos";
    case -8: return "Return to harvest point";
    case -7: return "Runaway";
    case -6: return "Find enemy";
    case -5: return "Finding uncompleted building";
    case -4: return "Find resource";
    case -3: return "Find storage";
    case -2: return "Move to";
    case 0: return "None";
    case 1: return "Attack";
    case 2: return "Attack Ground";
    case 3: return "Patrol";
    case 5: return "Build";
    case 7: return "Harvest";
    case 8: return "Repair";
    case 9: return "Return goods";
    case 10: return "Garrison ship";
    case 11: return "Ungarrison";
    case 12: return "Ungarrison 1 unit";
    case 14: return "Heal";
    case 16: return "Cast magic";
    default: return nullptr;
    }
}

const char* AnimationWord(int animation)
{
    static const char* const words[] = {"Stand", "Walk",      "Attack",     "--Unknown--", "Die",    "Corpse", "Chop tree",
                                        "Mine gold", "Mine stone", "Build", "Repair",      "Reload", "Spell"};
    // Indices outside 0..12 read as unknown, as does index 3.
    return animation >= 0 && animation <= 12 ? words[animation] : "--Unknown--";
}

std::string Pair(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }
} // namespace

// The lines of the debug page, in order.
std::vector<std::string> UnitDebugLines(CUnit* u)
{
    // Each table lookup is range-checked and falls back to "Unknown" or "none", so unexpected
    // values still give a line.
    std::vector<std::string> lines;
    lines.push_back("---===( UNIT General )===---");
    lines.push_back("Pos:" + Pair(u->blockX, u->blockY));
    lines.push_back(u->moving ? "Moving" : "Not moving");
    lines.push_back("Formation offest:" + Pair(u->formationOffset[0], u->formationOffset[1]));
    lines.push_back("---===( Current move )===---");
    lines.push_back("Move step num:" + std::to_string(u->pathStepCount));
    lines.push_back("Current move step:" + std::to_string(u->currentStep));
    lines.push_back("Move destination:" + Pair(u->moveDestination[0], u->moveDestination[1]));
    lines.push_back("Move count:" + std::to_string(u->subStepsLeft));
    lines.push_back("Move timeout:" + std::to_string(u->blockedRetries));
    lines.push_back("---===( Action buffer )===---");
    lines.push_back("Block:" + Pair(u->commandBlock[0], u->commandBlock[1]));
    lines.push_back("Buffer state:" + std::to_string(u->bufferState));
    static const char* const orders[] = {"None", "Guard", "Patrol"};
    // orderState indexes the order names only within 0..2.
    lines.push_back(std::string("Last order:") +
                    (u->orderState >= 0 && u->orderState <= 2 ? orders[u->orderState] : "Unknown"));
    lines.push_back("Defense block:" + Pair(u->defenseBlock[0], u->defenseBlock[1]));
    const char* word = CommandWord(u->command);
    lines.push_back(word ? std::string("Current command:") + word
                         : "Current command:Other command = " + std::to_string(u->command));
    lines.push_back(u->enabled ? "Enabled" : "Disabled");
    lines.push_back(u->threadedMove ? "Threaded move" : "Manual move");
    lines.push_back(u->rangedAction ? "Ranged action" : "Close action");
    lines.push_back(std::string("Building:") + (u->commandBuilding ? "yes" : "none"));
    lines.push_back(std::string("Resource:") + (u->commandResource ? "yes" : "none"));
    lines.push_back(std::string("Unit:") + (u->commandUnit ? u->commandUnit->GetName() : "none"));
    static const char* const types[] = {"None", "Unit", "Building", "Resource", "Block"};
    lines.push_back(std::string("Target type:") +
                    (u->targetType >= 0 && u->targetType <= 4 ? types[u->targetType] : "Unknown"));
    lines.push_back("Timeout:" + std::to_string(u->timeout));
    lines.push_back("---===( Animation )===---");
    lines.push_back(std::string("Anim type:") + AnimationWord(u->animation));
    lines.push_back("Model:" + std::to_string(u->model));
    lines.push_back("Frame:" + std::to_string(u->frame));
    lines.push_back("Direction:" + std::to_string(u->direction));
    lines.push_back("---===( Target )===---");
    lines.push_back(std::string("Target unit:") + (u->targetUnit ? u->targetUnit->GetName() : "none"));
    lines.push_back(std::string("Target building:") +
                    (u->targetBuilding ? " pos=" + Pair(u->targetBuilding->x, u->targetBuilding->y) : "none"));
    lines.push_back(std::string("Attacker:") + (u->attacker ? u->attacker->GetName() : "none"));
    lines.push_back("Energy:" + std::to_string(u->energy));
    lines.push_back("Starving:" + std::to_string(u->starving));
    lines.push_back("Waypoints:" + std::to_string(u->waypointCount));
    lines.push_back("Custom ai data:" + std::to_string(u->customAIData));
    return lines;
}

void CUnit::DebugDump()
{
    C2DFont& font = GameFonts[0];
    int y = 0;
    // One line every 20 pixels from the top of the screen, at x 270.
    for (const std::string& line : UnitDebugLines(this))
    {
        font.Print(270, y, line.c_str(), 0xFFFFFF, 0);
        y += 20;
    }
}

void CUnit::WriteLog()
{
    TheLog.Write("#DEBUG: unit log - START");
    TheLog.Write(("PlayerID=" + std::to_string(owner)).c_str());
    TheLog.Write(("Pos=" + Pair(blockX, blockY)).c_str());
    TheLog.Write(("CastID=" + std::to_string(GetUnitCast())).c_str());
    TheLog.Write((std::string("CastName=") + GetName()).c_str());
    TheLog.Write(("Actionbuffer.UnitCommand=" + std::to_string(command)).c_str());
    TheLog.Write((std::string("Actionbuffer.Unit=") + (commandUnit ? "set" : "none")).c_str());
    TheLog.Write((std::string("Actionbuffer.Building=") + (commandBuilding ? "set" : "none")).c_str());
    TheLog.Write((std::string("Actionbuffer.Resource=") + (commandResource ? "set" : "none")).c_str());
    TheLog.Write(("move.waypointnum=" + std::to_string(waypointCount)).c_str());
    // Logs the action unit's position only when it is another unit, since this unit's own position
    // is already written above.
    if (commandUnit && commandUnit != this)
    {
        TheLog.Write("-- ActionUnit Log --");
        TheLog.Write(("Pos=" + Pair(commandUnit->blockX, commandUnit->blockY)).c_str());
    }
    if (commandBuilding)
    {
        TheLog.Write("-- ActionBuilding Log --");
        TheLog.Write(("Pos=" + Pair(commandBuilding->x, commandBuilding->y)).c_str());
    }
    TheLog.Write("#DEBUG: unit log - END");
}
