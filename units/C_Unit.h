// Base class of every unit on the map.
#pragma once

#include <cstdint>

class CSaveGame;

class CUnit
{
  public:
    CUnit(int x, int y, int owner);
    virtual ~CUnit();
    CUnit(const CUnit&) = delete;
    CUnit& operator=(const CUnit&) = delete;

    virtual float GetMaxHitPoints() { return 50.0f; }
    virtual int GetUnitCast() { return 0; }         // TENUMUNITCAST
    virtual int GetMovementLayer() { return 0; }    // 1 land, 2 water
    virtual int GetSize() { return 1; }             // footprint side in blocks
    virtual int GetRange(int* base, int* bonus);    // maximum range in blocks
    virtual int GetSightRange() { return 6; }
    // The unit's own saved-game section, references as ids.
    virtual void SaveGame(CSaveGame*) {}
    virtual void LoadGame(CSaveGame*) {}

    // The owner's player is friendly toward the given player.
    bool IsFriendlyTo(int player) const;
    bool IsAlive();

    int32_t listIndex;
    uint8_t placed;
    float centre[2];
    int32_t blockX;
    int32_t blockY;
    float energy;
    float starving;
    int32_t owner;
    float classFloatA;
    int32_t direction;
    int32_t shownDirection;
    uint8_t moving;
    float speed; // blocks per movement sub-step

    // ---- Stand-in members the particles call (units/C_Unit_ParticleStandIn.cpp) ----
    // Applies an attack hit (kinds: 2 arrow, 3 fire arrow, 4 stone or bomb, 7 flame, 8 splash, 9 cannon).
    void Hit(CUnit* attacker, int damage, int kind, int value);
    virtual int GetAttack(int* base, int* bonus); // base 5
    // A unit warned of a falling stone may step aside; base does nothing.
    virtual void DodgeProjectile(CUnit* shooter, bool wide);
    // Off the blocks and out of sight, keeping its position and placed flag.
    void DetachFromMap();
    // Draws the dead unit for its corpse (two weights 0..1, light 0..255); base does nothing.
    virtual void RenderCorpse(float fresh, float fade, int light);
    void RenderSelectionCircle(int style);
    // ---- end of stand-in members ----
};
