// Base class of buildings, resources and decorations.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class C3DObject;
class CSaveGame;
class CTechnology;
class CUnit;
struct TTechTreeItem;

// TENUMBUILDCAST
enum TENUMBUILDCAST
{
    BC_CASTLE = 1,
    BC_BARRACKS = 2,
    BC_ALCHEMY = 3,
    BC_BLACKSMITH = 4,
    BC_HOUSE = 5,
    BC_TOWER = 6,
    BC_WAREHOUSE = 7,
    BC_MONASTERY = 8,
    BC_WALL = 9,
    BC_RESOURCE = 10,
    BC_KEEP = 11,
    BC_TRAP = 12,
    BC_DOCKS = 13,
    BC_DARKALTAR = 15,
    BC_DECORATION = 18
};

// TENUMRESOURCE
enum TENUMRESOURCE
{
    RES_EXHAUSTED_GOLDMINE = 1,
    RES_WOOD = 2,
    RES_STONE = 3,
    RES_GOLD = 4
};

// ProductionState
enum
{
    PS_IDLE = 0,
    PS_PRODUCING = 1,
    PS_RESEARCHING = 2,
    PS_UNIT_WAITING = 3,
    PS_NEED_HOUSES = 4,
    PS_POPULATION_LIMIT = 5
};

constexpr int MaxProductionQueue = 28;
// Building commands of the panel: choose the rally point, let the king out.
constexpr int CommandRallyPoint = 13;
constexpr int CommandUngarrisonKing = 18;
constexpr int MaxFootprintCorners = 8;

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

// The corners under a placed footprint, put back when it leaves the map.
struct TSavedCorners
{
    uint32_t texture[MaxFootprintCorners][MaxFootprintCorners] = {};
    int32_t height[MaxFootprintCorners][MaxFootprintCorners] = {};
};

// The production queue's entries, null past the count. Most buildings (trees, rocks, decorations)
// never queue anything, so the entries are made on first use; until then every entry reads null.
class TProductionQueue
{
  public:
    TTechTreeItem*& operator[](int i)
    {
        if (!items) items.reset(new TTechTreeItem*[MaxProductionQueue]());
        return items[i];
    }
    TTechTreeItem* operator[](int i) const { return items ? items[i] : nullptr; }
    bool IsMade() const { return items != nullptr; }

  private:
    std::unique_ptr<TTechTreeItem*[]> items;
};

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
    // The building's own saved-game section, references as ids (C_Building_SaveGame.cpp); damaged
    // data fails the stream with "Error reading file".
    void SaveGame(CSaveGame* stream);
    void LoadGame(CSaveGame* stream);
    virtual bool IsConvertible() { return true; }
    // A unit left the map or died.
    virtual void onUnitRemoved(CUnit*) {}
    // A trap springs under a living unit.
    virtual void GoOff() {}

    virtual const char* GetName() { return "Default"; }
    virtual uint32_t GetIconIndex() { return 0; }
    // Construction step; false when nothing more is to be built.
    virtual bool AddBuildProgress(float amount, bool finishNow)
    {
        (void)amount;
        (void)finishNow;
        return false;
    }
    virtual void onHealthChanged() {}
    virtual bool IsGroundCorner(int cx, int cy)
    {
        (void)cx;
        (void)cy;
        return false;
    }
    virtual void RenderDetailsOnPanel() {}
    virtual void SetupCommandPanel() {}
    virtual float GetBuildSpeed() { return 1.0f; }
    // Wood, stone and gold a worker's repair stroke costs.
    virtual void GetRepairCost(float* woodCost, float* stoneCost, float* goldCost)
    {
        (void)woodCost;
        (void)stoneCost;
        (void)goldCost;
    }
    virtual void OnDestroyed() {}
    virtual void GetTargetPosition(float* out);
    virtual bool CanSetRallyPoint() { return false; }
    virtual bool IsListed() { return true; }
    virtual void StartEffects() {}
    virtual void Activate(int state) { (void)state; }
    virtual int GetClearanceMargin() { return 0; }
    // Counts as part of a town for the computer players and scripts.
    virtual bool IsTownBuilding() { return false; }
    virtual bool IsProductionBuilding() { return false; }
    virtual int GetShadowKind() { return 2; }
    virtual bool GivesSight() { return true; }
    virtual bool IsOnIsland(int island) { return GetIslandId() == island; }
    virtual void OnHitEffect(int kind) { (void)kind; }
    virtual void GetSelectSound(int* first, int* count)
    {
        *first = 255;
        *count = 1;
    }
    virtual void SetResourceAmount(int amount) { (void)amount; }
    virtual bool Animate(int ticks)
    {
        (void)ticks;
        return true;
    }
    virtual void onEnemySighted(CUnit* enemy) { (void)enemy; }
    // Walls: re-join with the neighbours; take a shape.
    virtual void UpdateWallShape() {}
    virtual void onPlaced() {}
    virtual void SetWallShape(int shape) { (void)shape; }
    // Traps: seen by the player; springs under the unit; armed.
    virtual bool IsTrapVisibleTo(int player)
    {
        (void)player;
        return false;
    }
    virtual void OnTrapEntered(CUnit* unit) { (void)unit; }
    virtual bool IsTrapArmed() { return false; }
    virtual bool ShowsOnMinimap() { return true; }
    virtual bool ReservedFlag() { return false; }
    virtual void SaveClassData(CSaveGame* stream) { (void)stream; }
    // False refuses the saved data.
    virtual bool LoadClassData(CSaveGame* stream)
    {
        (void)stream;
        return true;
    }
    // Tower archers (count kept in 1..5 by the tower); 0 elsewhere.
    virtual int GetArcherCount() { return 0; }
    virtual void SetArcherCount(int count) { (void)count; }
    // A trained tower archer joins the tower; false when it has no room.
    virtual bool AddArcher() { return false; }
    // Building command 18: the keep lets the king out; false when he finds no block.
    virtual bool UngarrisonKing();
    virtual int GetTowerUnits(CUnit** out, int max)
    {
        (void)out;
        (void)max;
        return 0;
    }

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
    // Passes to another player without leaving the map (C_Building_Hit.cpp).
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

    // ---- Members the particles call (C_Building_Hit.cpp) ----
    // Applies a hit; true when it destroyed the building or changed its health.
    bool Hit(CUnit* attacker, int damage, int kind, int value);
    // Kinds 1 and 6 take the first factor, 2, 3 and 7 the second, 4, 8 and 9 the third; others 0.
    virtual float GetDamageFactor(int kind);
    virtual float GetDamageFactorClose() { return 0.0f; }
    virtual float GetDamageFactorRanged() { return 0.0f; }
    virtual float GetDamageFactorSiege() { return 1.0f; }
    // Debris of a smash: stones and woods.
    virtual void GetDebrisPair(int* stones, int* woods);
    // The footprint box up to the given height above the terrain.
    bool ContainsPoint(float px, float py, float pz);
    bool IntersectSegment(const float* from, const float* to, float* out);
    virtual void Render(float sink) { (void)sink; }

    // ---- Resources, decorations and drawing ----
    // Depth of the model under the screen point, -1.0 when not hit.
    virtual float HitTestScreen(int sx, int sy);
    virtual bool IntersectsScreenRect(int x0, int y0, int x1, int y1);
    // The map's standing-tree test.
    virtual bool CastsShadow() { return false; }
    // One harvest stroke: the amount taken (0 when nothing is left).
    virtual int Harvest() { return 0; }
    // The worker's harvest stroke.
    virtual int TakeResource() { return Harvest(); }
    C3DObject* Get3DObject();
    int GetOwnerColourScheme() const;
    // Drawings laid over the map: shadow texture (queued for RenderBuildingShadows), footprint
    // outline, rally flag.
    void RenderShadow();
    void RenderSelectionFrame(int code);
    void RenderRallyPoint();
    // The icon as a panel button at (x, y): over it, the panel's hovered command and the highlight.
    bool DrawPanelButton(int x, int y, uint32_t icon, int command);
    // The details every player building shows on the panel (C_Building_Panel.cpp).
    void RenderBaseDetails(const char* name, uint32_t icon);

    // ---- Map, sight and lists (C_Building.cpp) ----
    void PlaceOnMap();
    void RemoveFromMap();
    void BuildingFinished();
    void RevealSurroundings(int player);
    void UpdateSight(int delta);
    void UpdateConstructionSight(int delta);
    int GetIslandId();
    bool FindFreeBlockAround(int size, int kind, int* position);
    bool IsVisibleToLocalPlayer();
    void PlaySound(int first, int count, bool loop);
    void PlaySelectSound();
    void SetRallyPoint(int bx, int by);
    void DebugDump();
    void WriteLog();

    // ---- Hits, repair, destruction (C_Building_Hit.cpp) ----
    bool Repair(float amount);
    // Every holder but a ruin lets the building go (units, computer players, selection, particles).
    void ForgetEverywhere();
    void Destroy();
    void CancelConstruction();

    // ---- Production and research (C_Building_Production.cpp) ----
    bool AddToProductionQueue(TTechTreeItem* item);
    bool StartResearch(int technology);
    // The panel's pending command: item to produce (null none), technology (-1 none), cancel index
    // (-1 none, -2 construction), building command; Shift queues five.
    bool ExecutePanelCommand(TTechTreeItem* item, int technology, int cancelIndex, int command, bool shift);
    void UpdateProduction(int ticks);
    // Takes the queue entry out and gives its cost back; k beyond the queue is ignored.
    void CancelQueueEntry(int k);
    // The first entry leaves the owner's in-training counts, once.
    void LowerTrainingCount();
    static constexpr uint32_t SiteTakenOver = 1;

    // Bit 0: a construction site taken over from another player; its cost was never paid by
    // the owner, so cancelling it gives nothing back.
    uint32_t savedWord = 0;
    uint8_t groundSaved = 0;
    uint32_t scriptId = 0;
    uint8_t attackEventArmed = 1;
    uint32_t model = 0;
    float animFrame = 0.0f;
    int32_t groupKey = 0; // selection group, 0 none
    TProductionQueue queue;
    int32_t queueCount = 0;
    float prodProgress = 0.0f;
    CUnit* finishedUnit = nullptr;
    uint32_t prodState = PS_IDLE;
    int32_t rallyX = -1;
    int32_t rallyY = -1;
    uint32_t panelCommand = 0;
    CTechnology* research = nullptr;
    // Made when first written (placing or loading); absent, every corner reads zero.
    std::unique_ptr<TSavedCorners> savedCorners;
    TSavedCorners& SavedCorners()
    {
        if (!savedCorners) savedCorners = std::make_unique<TSavedCorners>();
        return *savedCorners;
    }
    uint32_t lastHitTime = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    // The first queue entry is in the owner's in-training counts (derived again on loading).
    uint8_t trainingCounted = 0;

    // Every building object alive that is not a resource or a decoration (those never store goods
    // nor take a king), in no order: searches for a player's building ask it whether any could
    // answer them. Objects are sorted in when first asked for.
    static const std::vector<CBuilding*>& LivePlayerBuildings();
    // Resources and decorations.
    static const std::vector<CBuilding*>& LiveNatureBuildings();

  private:
    // Where the object stands in the lists of live buildings.
    int8_t liveList = -1;
    int32_t liveIndex = -1;
    void LinkLive(int list);
    void UnlinkLive();
    // Files the objects made since the last call by their kind; the caller holds the lists' lock.
    static void SortLiveBuildings();
};
