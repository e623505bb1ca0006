// Base class of every unit on the map.
#pragma once

#include "engine/C_Str.h"

#include <cstdint>
#include <string>
#include <vector>

class CSaveGame;
class CBuilding;
class CRangeTable;
class C3DObject;
class CTexture;
class CUnitList;

// TENUMUNITCAST
enum TENUMUNITCAST
{
    UNIT_NONE = 0,
    UNIT_WORKER = 1,
    UNIT_WARRIOR = 2,
    UNIT_ARCHER = 3,
    UNIT_CATAPULT = 4,
    UNIT_PRIEST = 5,
    UNIT_LIGHTCAVALRY = 6,
    UNIT_TRANSPORTSHIP = 7,
    UNIT_TOWERARCHER = 8,
    UNIT_CROSSBOWMAN = 9,
    UNIT_KNIGHT = 10,
    UNIT_WARGALLEY = 11,
    UNIT_DEMOLISHMAN = 12,
    UNIT_HEAVYCAVALRY = 13,
    UNIT_GIANT = 20,
    UNIT_DEMON = 21,
    UNIT_UNDEAD = 22,
    UNIT_TEZKO = 30,
    UNIT_BRUTOK = 31,
    UNIT_VARLOCK = 32,
    UNIT_KING = 33,
    UNIT_SETTLER = 34,
    UNIT_HEROCAVALRY = 35
};

// TENUMUNITANIMATION
enum TENUMUNITANIMATION
{
    ANIM_STAND = 0,
    ANIM_WALK = 1,
    ANIM_ATTACK = 2,
    ANIM_LOST = 3,
    ANIM_DIE = 4,
    ANIM_CORPSE = 5,
    ANIM_CHOPTREE = 6,
    ANIM_MINEGOLD = 7,
    ANIM_MINESTONE = 8,
    ANIM_BUILD = 9,
    ANIM_REPAIR = 10,
    ANIM_RELOAD = 11,
    ANIM_SPELL = 12
};

// TENUMSTANCE
enum TENUMSTANCE
{
    STANCE_AGGRESSIVE = 1,
    STANCE_DEFENSIVE = 2,
    STANCE_STANDGROUND = 3
};

// TENUMUNITCOMMAND; negative codes are a unit's own intermediate steps, 15 and 17 belong to classes.
enum TENUMUNITCOMMAND
{
    CMD_FINDUNGARRISONCOAST = -11,
    CMD_MOVETOGARRISON = -10,
    CMD_MOVETODEFENSEPOS = -9,
    CMD_RETURNTOHARVESTPOINT = -8,
    CMD_RUNAWAY = -7,
    CMD_FINDENEMY = -6,
    CMD_FINDUNCOMPLETEDBUILDING = -5,
    CMD_FINDRESOURCE = -4,
    CMD_FINDSTORAGE = -3,
    CMD_MOVETO = -2,
    CMD_NONE = 0,
    CMD_ATTACK = 1,
    CMD_ATTACKGROUND = 2,
    CMD_PATROL = 3,
    CMD_BUILD = 5,
    CMD_HARVEST = 7,
    CMD_REPAIR = 8,
    CMD_RETURNGOODS = 9,
    CMD_GARRISONSHIP = 10,
    CMD_UNGARRISON = 11,
    CMD_UNGARRISONONEUNIT = 12,
    CMD_HEAL = 14,
    CMD_FOUNDKEEP = 15,
    CMD_CASTMAGIC = 16,
    CMD_GOTOKEEP = 17
};

// TENUMUNITTARGETTYPE
enum TENUMUNITTARGETTYPE
{
    TARGET_NONE = 0,
    TARGET_UNIT = 1,
    TARGET_BUILDING = 2,
    TARGET_RESOURCE = 3,
    TARGET_BLOCK = 4
};

// TENUMUNITORDERSTATE
enum TENUMUNITORDERSTATE
{
    ORDER_NONE = 0,
    ORDER_GUARD = 1,
    ORDER_PATROL = 2
};

constexpr int MaxUnitPathSteps = 512;
constexpr int MaxUnitWaypoints = 64;
constexpr uint32_t UnitHitAlertMs = 10000;

// Two words some unit answers carry.
struct TUnitRecord
{
    int32_t a;
    int32_t b;
};

// Damage look of a drawn model by health: 0 none, else every n-th vertex darkened.
int UnitDamageStep(float health);
// The mounted body's look: 16, 8, 4 below 50, 25, 5.
int MountedDamageStep(float health);
// The kinds a unit's hit carries: 0 harmless, 1 and 6 close combat, 2 ranged, 3 and 7 fire (ranged on
// the living, siege on the rest), 4, 8 and 9 siege.
bool IsUnitHitKind(int kind);

// Draws of the shared generator a unit's creation takes (direction, frame, follow countdown).
constexpr int UnitCreationDraws = 3;

class CUnit
{
  public:
    CUnit(int x, int y, int owner);
    CUnit(const CUnit&) = delete;
    CUnit& operator=(const CUnit&) = delete;

    // Class answers, in slot order.
    virtual ~CUnit();
    virtual const char* GetName() { return "Default"; }
    virtual int GetIconIndex() { return 0; }
    virtual float GetMaxHitPoints() { return 50.0f; }
    virtual bool AnimateFrame(int steps);
    // A tower archer's finding, facing and shooting, run by its tower; others do nothing.
    virtual void UpdateTowerArcher(int ticks) { (void)ticks; }
    virtual void StartAnimation() {}
    virtual bool IsMilitary() { return false; }
    virtual bool IsRangedAttacker() { return false; }
    virtual bool IsShip() { return false; }
    virtual int GetUnitCast() { return 0; }      // TENUMUNITCAST
    virtual int GetMovementLayer() { return 0; } // 1 land, 2 water
    virtual bool IsCarryingGoods() { return false; }
    virtual int GetSize() { return 1; } // footprint side in blocks
    virtual bool IsMachine() { return false; }
    virtual bool IsLiving() { return false; }
    virtual void Render() {}
    virtual void RenderDetailsOnPanel();
    virtual bool CanBeClaimed() { return true; }
    virtual int GetHitEffectKind() { return 0; } // 0 none, 1 blood, 2 wood, 3 stone
    virtual bool CanStarve() { return true; }
    virtual void PlayHitSound(int) {}
    virtual TUnitRecord GetExtraRecord1() { return {255, 1}; }
    virtual TUnitRecord GetExtraRecord2() { return {255, 1}; }
    virtual TUnitRecord GetExtraRecord3() { return {255, 1}; }
    virtual void RenderCorpse(float, float, int) {}
    virtual void SetOrder(CUnit*, CBuilding*, CBuilding*, int, int, int) {}
    virtual void onTargetUnreachable() {}
    virtual void onPerformAction() {}
    virtual void onEnterBlock(int, int, bool* stop) { *stop = false; }
    virtual void onAttacked(CUnit*, CBuilding*) {}
    virtual void onTargetLost(CUnit*, CBuilding*) {}
    virtual void onEnemySighted(CUnit*) {}
    virtual void onIdle() {}
    virtual void onConverted(int) {}
    virtual void onPlacedOnMap() {}
    virtual void onRemovedFromMap() {}
    virtual void DodgeProjectile(void* projectile, bool wide);
    virtual int GetAttack(int* base, int* bonus);
    virtual int GetRange(int* base, int* bonus); // maximum range in blocks
    virtual int GetSightRange() { return 6; }
    virtual int GetMinRange() { return 0; }
    virtual float GetDamageTakenCloseCombat() { return 1.0f; }
    virtual float GetDamageTakenRanged() { return 1.0f; }
    virtual float GetDamageTakenSiege() { return 1.0f; }
    virtual float GetAttackRate() { return 0.0f; }
    virtual bool TakeAboard(CUnit*) { return false; }
    virtual bool CanEnterBuilding(CBuilding*) { return false; }
    virtual void GetRepairCost(float*, float*, float*) {}
    virtual void SaveClassData(CSaveGame*) {}
    virtual void LoadClassData(CSaveGame*) {}
    // Whether the unit is aboard this ship.
    virtual bool Carries(CUnit*) { return false; }
    // Workers repair machines and ships; priests heal the living.
    bool IsRepairable() { return IsMachine() || IsShip(); }
    bool IsHealable() { return IsLiving(); }

    // Lifetime, owner, position.
    bool IsAlive();
    int GetHitPoints(); // max x (energy - starving) %, truncated
    bool IsFriendlyTo(int player) const;
    bool IsVisibleToLocalPlayer();
    int GetColourScheme();
    C3DObject* Get3DObject();
    bool Heal(float amount);
    void PushWaypoint(int x, int y);
    int GetIslandId();
    CUnit* FindTransportShip();
    bool EnterBuilding(CBuilding* building);
    bool EnterBuilding(CUnit* ship);
    void PlaySoundAt(int first, int count, bool loop);

    // Facing and following.
    int SetDirection(int degrees);
    void TurnToward(bool free, float x, float y, float offset);
    void UpdateTurning(int steps);
    void UpdateFollow(int steps);

    // Placement and sight.
    void SetOnMap(bool on);
    void DetachFromMap();
    void AddSight(int delta);
    // The unit's sight as if it stood on block (x, y).
    void AddSightAt(int x, int y, int delta);
    void RefreshSight();
    void RevealSurroundings();
    void CheckEnemySight();
    // The sight table of index s for the unit's size: plain discs for odd sizes, edge cells for even.
    const CRangeTable* SightTable(int index);

    // Screen and panel.
    float HitTestScreen(int x, int y);
    bool IntersectsScreenRect(int x1, int y1, int x2, int y2);
    int GetActionIconIndex();
    void RenderPanelIcon(int x, int y);
    void RenderSelectionCircle(int colour);
    void RenderShadow();
    // The current model at the current frame, turned to the shown facing, in the owner's colour, at the
    // given height (C_Unit_Render.cpp); notes the drawn position the screen tests use.
    void RenderBody(float height, bool damageLook);
    // The same with a given damage look, tilted by pitch and roll (radians) before the facing.
    void RenderBodyWithStep(float height, int damageStep, float pitch, float roll);
    void LayOnGround(CTexture* texture, uint32_t colour, const char* const* tags);
    void DebugDump();
    void WriteLog();

    // Command and action buffer (C_UnitActionBuffer.cpp).
    void SetCommand(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command,
                    int type, int threaded, int ranged);
    bool PerformAction(int pass);
    void Stop();
    void CancelCommand();
    void SetTimeout(uint32_t ms); // the one place a timeout is set
    bool IsTargetInRange();
    bool IsTouchingUnit(CUnit* other);
    bool IsNextToBuilding(CBuilding* building);
    bool IsNextToRegion(int regionId);
    void ResumeAfterAnimation();

    // Movement (C_UnitActionBuffer.cpp).
    void StartMove();
    void UpdateActionBuffer(int steps);
    void StartNextStep();
    void GetNextStepBlock(int* x, int* y);
    void GetMovePosition(float* x, float* y);
    void MoveToBlock(int x, int y);
    int CheckStepBlocked(int x, int y);
    bool CheckTraps();
    void ClaimAbandoned();
    void ClearPath() { pathStepCount = 0; }

    // Combat, death and conversion (C_Unit_Combat.cpp).
    void Hit(CUnit* attacker, int damage, int kind, uint8_t retaliate);
    void ApplyHit(CUnit* attacker, int damage, int kind, uint8_t retaliate);
    void FindEnemyInRange(const CRangeTable* table, CUnit** unit, CBuilding** building, uint8_t preferBuildings);
    void ReactToAttacker(CUnit* unit) { onAttacked(unit, nullptr); }
    void CollectFollowers(CUnitList* list);
    void Kill();
    // Kill's clean-up: every holder forgets the unit (units, buildings, alerts, AI, selection).
    void ForgetEverywhere();
    void Starve(int amount);
    void ForgetUnit(CUnit* unit);
    void ForgetBuilding(CBuilding* building);
    bool Convert(int newOwner, uint8_t showMessage);
    // The death ending every class shares once its death animation is over: the corpse takes the unit.
    bool FinishDeath();
    // A value sent by a map script; no class reacts to it.
    void OnScriptCommand(int) {}

    // Saved games (C_Unit_SaveGame.cpp); a damaged record fails the stream.
    void SaveGame(CSaveGame* stream);
    bool LoadGame(CSaveGame* stream);

    int32_t listIndex = 0;
    uint8_t placed = 0;
    float centre[2] = {0.0f, 0.0f};
    int32_t blockX = 0;
    int32_t blockY = 0;
    float energy = 100.0f;
    float starving = 0.0f;
    int32_t owner = 0;
    float classFloatA = 0.0f;
    int32_t direction = 0;
    int32_t shownDirection = 0;
    uint8_t moving = 0;
    float speed = 0.0f; // blocks per movement sub-step
    float classFloatB = 0.0f;
    int32_t scriptId = 0;
    uint8_t attackedEventPending = 1;
    uint8_t scriptControlled = 0;
    int32_t moveToUnitDistance[2] = {0, 0};
    CStr customName;
    int32_t customAIData = 0;
    uint8_t battleFlag = 0;
    int32_t formationOffset[2] = {0, 0};
    int32_t patrolDestination[2] = {0, 0};
    int32_t patrolOrigin[2] = {0, 0};
    uint8_t pathSteps[MaxUnitPathSteps] = {};
    int32_t pathStepCount = 0;
    int32_t currentStep = 0;
    int32_t moveDestination[2] = {0, 0};
    float subStepDelta[2] = {0.0f, 0.0f};
    int32_t subStepsLeft = 0;
    int32_t blockedRetries = 0;
    int32_t waypoints[MaxUnitWaypoints][2] = {};
    int32_t waypointCount = 0;
    int32_t animation = ANIM_STAND;
    float frame = 0.0f;
    int32_t model = 0;
    uint8_t shattered = 0;
    CUnit* targetUnit = nullptr;
    CBuilding* targetBuilding = nullptr;
    // Action buffer.
    int32_t bufferState = 0;
    int32_t command = CMD_NONE;
    uint8_t enabled = 1;
    uint32_t timeout = 0; // 0 = none
    uint8_t clearTimeoutFlag = 0;
    CUnit* commandUnit = nullptr;
    CBuilding* commandBuilding = nullptr;
    CBuilding* commandResource = nullptr;
    int32_t commandBlock[2] = {0, 0};
    int32_t targetType = TARGET_NONE;
    uint8_t idleFlag = 0;
    uint8_t threadedMove = 0;
    uint8_t rangedAction = 0;
    int32_t resourceKind = 0;
    int32_t minRange = 0;
    int32_t maxRange = 0;
    int32_t rangePoint[2] = {0, 0};
    // Orders and combat.
    int32_t stance = STANCE_STANDGROUND;
    CUnit* attacker = nullptr;
    int32_t defenseBlock[2] = {-1, -1};
    int32_t orderState = ORDER_NONE;
    int32_t sightRangeInUse = 0;
    uint32_t lastHitTick = 0; // 0 = never
    CUnit* followedUnit = nullptr;
    int32_t followCountdown = 1;
    float drawnPosition[3] = {0.0f, 0.0f, 0.0f};
    int32_t groupKey = 0; // selection group, 0 none
};

// One unit's share of a world-update step: turning, action buffer, following, animation; false
// when the unit left its list.
bool UpdateUnitStep(CUnit* unit, int steps);
// The free unit-and-building world update (steps 2-5 of a frame): units animate, walk, turn and
// follow by the given number of simulation steps, dead units that finished leave their lists, and
// the players' buildings animate (towers run their archers).
void UpdateUnitsAndBuildings(int steps);

// The lines of a unit's debug page, in order.
std::vector<std::string> UnitDebugLines(CUnit* unit);
