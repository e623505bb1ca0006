// Base class of buildings, resources and decorations.
#pragma once

#include <cstdint>

class C3DObject;
class CSaveGame;
class CUnit;
struct TTechTreeItem;

// A point that burns while the building's health is below its threshold.
struct TFirePoint
{
    float threshold;
    float x; // blocks from the footprint corner
    float y; // height above the terrain
    float z; // blocks from the footprint corner
    float size;
    int32_t particle; // fire particle, -1 none
};
static_assert(sizeof(TFirePoint) == 24, "saved as 24 bytes");

class CBuilding
{
  public:
    CBuilding(int x, int y, int owner);
    virtual ~CBuilding();
    CBuilding(const CBuilding&) = delete;
    CBuilding& operator=(const CBuilding&) = delete;

    virtual int GetMaxHitPoints() { return 4000; }
    virtual int GetWidth() { return 1; }
    virtual int GetHeight() { return 1; }
    virtual int GetBuildingCast() { return 0; } // TENUMBUILDCAST
    // Whether the building may stand at its origin for the player.
    virtual bool CanPlace(int player, int margin, bool checkTilt, bool checkExplored);
    virtual int GetResourceKind() { return 0; } // TENUMRESOURCE: 2 tree, 3 rock, 4 gold mine
    virtual int GetResourceAmount() { return 0; }
    virtual bool IsStorage() { return false; }
    virtual int GetTreeCast() { return 0; } // TENUMTREECAST
    virtual int GetSubtype() { return 0; }  // decoration subtype (cast 18)
    // (x, y) relative to the origin lies in the footprint and its mask character is '1'.
    virtual bool IsFootprintBlockSet(int fx, int fy)
    {
        return fx >= 0 && fy >= 0 && fx < GetWidth() && fy < GetHeight();
    }
    // The building's own saved-game section, references as ids.
    virtual void SaveGame(CSaveGame*) {}
    virtual void LoadGame(CSaveGame*) {}
    virtual bool IsConvertible() { return true; }
    // A unit left the map or died.
    virtual void onUnitRemoved(CUnit*) {}
    // A trap springs under a living unit.
    virtual void GoOff() {}

    // True when the building or the player has no owner, else the players' friendliness.
    bool IsFriendlyTo(int player) const;
    bool IsAlive();
    bool IsComplete() const { return buildProgress == 100.0f; }

    // Fire points: records start zeroed with no particle, so unfilled ones save defined.
    void AllocFirePoints(int capacity);
    void AddFirePoint(float threshold, float px, float py, float pz, float size);
    // Lights points whose threshold is above the health, puts out those below it (complete only).
    void UpdateFirePoints();
    // Frees every fire particle the points hold.
    void StopFirePoints();
    // Passes to another player (lists only until the building classes land).
    void Convert(int newOwner);

    int32_t reserved0;
    int32_t x; // footprint origin
    int32_t y;
    float health;        // percent
    float buildProgress; // percent; exactly 100.0 = complete
    int32_t owner;       // -1 = none

    TFirePoint* firePoints;
    int32_t firePointCapacity;
    int32_t firePointCount;
    int32_t fireLevel;

    // ---- Stand-in members the particles call (buildings/C_Building_ParticleStandIn.cpp) ----
    // Applies a hit; false when it changes nothing (destroyed already, or the kind does no harm).
    bool Hit(CUnit* attacker, int damage, int kind, int value);
    virtual float GetDamageFactor(int kind); // kinds 4, 8, 9: 1.0; others 0.0
    // Debris of a smash: stones and woods.
    virtual void GetDebrisPair(int* stones, int* woods);
    // The footprint box up to the given height above the terrain.
    bool ContainsPoint(float px, float py, float pz);
    bool IntersectSegment(const float* from, const float* to, float* out);
    virtual void Render(float sink) { (void)sink; }
    // ---- end of stand-in members ----

    // ---- Resources, decorations and drawing ----
    virtual const char* GetName() { return "Default"; }
    virtual uint32_t GetIconIndex() { return 0; }
    // Depth of the model under the screen point, -1.0 when not hit.
    virtual float HitTestScreen(int sx, int sy);
    virtual bool IntersectsScreenRect(int x0, int y0, int x1, int y1);
    virtual void OnDestroyed() {}
    virtual bool IsListed() { return true; }
    virtual void StartEffects() {}
    virtual void Activate(int state) { (void)state; }
    virtual int GetClearanceMargin() { return 0; }
    // 0 none, 1 the map's shading darkens the ground, 2 a shadow texture.
    virtual int GetShadowKind() { return 2; }
    virtual void OnHitEffect(int kind) { (void)kind; }
    virtual void GetSelectSound(int* first, int* count)
    {
        *first = 255;
        *count = 1;
    }
    virtual int Harvest() { return 0; }
    virtual void SetResourceAmount(int amount) { (void)amount; }
    virtual bool Animate(int ticks)
    {
        (void)ticks;
        return true;
    }
    virtual bool ShowsOnMinimap() { return true; }
    // The map's standing-tree test.
    virtual bool CastsShadow() { return false; }
    virtual void SaveClassData(CSaveGame*) {}
    virtual void LoadClassData(CSaveGame*) {}

    // Takes the building off the map and hands it to a ruin.
    void Destroy();
    // A positional sound at the footprint centre.
    void PlaySound(int first, int count, bool loop);
    C3DObject* Get3DObject();
    int GetOwnerColourScheme();
    // Drawings laid over the map: shadow texture, footprint outline, rally flag.
    void RenderShadow();
    void RenderSelectionFrame(int code);
    void RenderRallyPoint();

    uint32_t model = 0;
    float animFrame = 0.0f;
    int32_t rallyX = -1;
    int32_t rallyY = -1;
    float position[3] = {0, 0, 0}; // view-space position of the last drawing

    // ---- Stand-in members the selection and the command panel call (C_Building_SelectionStandIn.cpp) ----
    virtual bool CanSetRallyPoint() { return false; }
    virtual void RenderDetailsOnPanel() {}
    virtual void SetupCommandPanel() {}
    // Walls: 0 end or corner piece, 1 along x, 2 along y; others: the placement look.
    virtual void SetWallShape(int shape) { (void)shape; }
    void PlaySelectSound();
    void SetRallyPoint(int bx, int by);
    // The panel's pending command: item to produce (null none), technology (-1 none), cancel index
    // (-1 none), building command; Shift queues five.
    bool ExecutePanelCommand(TTechTreeItem* item, int technology, int cancelIndex, int command, bool shift);
    int32_t groupKey = 0; // selection group, 0 none
    // ---- end of stand-in members ----

    // ---- Stand-in members the worker calls (buildings/C_Building_WorkerStandIn.cpp) ----
    // One harvest stroke: the amount taken (0 when nothing is left).
    virtual int TakeResource() { return 0; }
    // Raises the construction; true while still unfinished afterwards.
    virtual bool AddBuildProgress(float amount, bool finishAtOnce);
    // The resources one repair stroke costs.
    virtual void GetRepairCost(float* wood, float* stone, float* gold);
    // One repair stroke; true when the building is at full health afterwards.
    bool Repair(float amount);
    // The free block around the footprint nearest (fromX, fromY) for a unit of the layer and size.
    bool FindFreeBlockAround(int layer, int size, int fromX, int fromY, int* outX, int* outY);
    // ---- end of the worker's stand-in members ----
};
