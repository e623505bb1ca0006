// The map's view: camera, visible-block scan, picking, terrain and water drawing, the minimap and
// the map's share of mouse and key input. Works on one CGameMap (TheMap in the game).
#pragma once

#include "world/C_GameMap.h"

#include <cstdint>
#include <vector>

class CTexture;
class CUnit;
class CBuilding;

constexpr uint32_t MinimapAlertRed = 0xFF0000;
constexpr uint32_t MinimapAlertWindowMs = 10000;
constexpr int CommandBuildAlongLine = 6;

// The water tables and the values drawn from them.
int WaterGreyLevel(int k);                 // 191..255 for k = 0..359
int WaterFlashStrength(int waterLevel);     // 0 up to 3, then 4, 3, 2, and 1 from 10 on
int WaterAlpha(int waterLevel);             // trunc(level x 4.5), at most 255
int ShoreAlpha(float t);                    // 0 <= t < 1: fades in, then out
// Yaw brought into [0, 360).
float NormalizeYaw(float yaw);
// Minimap corner index o for the yaw: P(o) is the map corner (0, 0).
int MinimapOrientation(float yaw);
// The scroll step for the speeds at the yaw's quadrant.
void CameraStep(float yaw, float sx, float sy, float* dx, float* dy);
// Top left corner of the hover box of width w (60 high) for the cursor, kept inside the frame.
void HoverBoxPosition(int cursorX, int cursorY, int w, int* x, int* y);
// One colour packed as a 16-bit texel: code 16 R5G6B5, code 15 A1R5G5B5 (alpha 255).
uint16_t PackMinimapTexel(uint32_t rgb, int code);

// Operations of units, buildings, particles, selection and interface that the view calls. Their
// own classes take them over as they are built; until then this object answers (tests replace it).
class CMapViewServices
{
  public:
    virtual ~CMapViewServices() = default;

    // Local player.
    virtual int LocalPlayer();
    virtual int FogLevel(int x, int y);
    virtual bool IsExploredAndVisible(int x, int y);
    virtual bool WasAttackedRecently(int x, int y);

    // Buildings, resources, decorations.
    virtual bool IsTrapVisible(CBuilding* building);
    virtual int GetShadowKind(CBuilding* building);
    virtual bool IsPickableDecoration(CBuilding* building);
    virtual bool ShowsOnMinimap(CBuilding* building);
    virtual void RenderBuilding(CBuilding* building, float light, bool shadow);
    // Draws the shadows RenderBuilding laid, after the last building of the frame.
    virtual void RenderBuildingShadows();
    // Screen hit test; depth of the hit into *depth.
    virtual bool BuildingHitTest(CBuilding* building, int x, int y, float* depth);
    virtual bool BuildingMeetsRect(CBuilding* building, int x1, int y1, int x2, int y2);
    virtual void AnimateBuilding(CBuilding* building, int ticks);
    virtual uint32_t BuildingLastHitTick(CBuilding* building); // 0 = never
    virtual const char* BuildingName(CBuilding* building);

    // Small decoration models; frame count 0 = empty slot.
    virtual int DecorationFrameCount(int model);
    virtual void RenderDecoration(int model, float x, float y, float light, int frame);

    // Units.
    virtual void RenderUnit(CUnit* unit, float light, bool shadow);
    virtual uint32_t UnitLastHitTick(CUnit* unit); // 0 = never
    virtual const char* UnitName(CUnit* unit);

    // Particles.
    virtual void RenderPreWater();
    virtual void RenderWaterFlashBlock(int x, int y, int strength, int variation);
    virtual void RenderRainBlock(int x, int y, int variation, int value);
    virtual void RenderSnowBlock(int x, int y, int variation, int value);

    // Selection and interface.
    virtual void UpdateHoverAction(CUnit* ownUnit, CUnit* otherUnit, CBuilding* ownBuilding,
                                   CBuilding* otherBuilding, CBuilding* resource, int command, int bx, int by);
    virtual void RenderSelection();
    virtual void ClearSelection();
    virtual void AddUnit(CUnit* unit, int flag);
    virtual void RemoveUnit(CUnit* unit);
    virtual void SelectBuilding(CBuilding* building);
    virtual int SelectedUnitCount();
    virtual CUnit* FirstSelectedUnit();
    virtual CBuilding* SelectedBuilding();
    virtual void OnLeftClick();
    virtual void OnRightClick();
    virtual void OrderToPosition(int x, int y);
    virtual void BuildAlongDrag(int x1, int y1, int x2, int y2);
    virtual void SelectNextIdleUnit(bool worker);
    virtual bool IsPointOverGamePanel(int x, int y);
    virtual uint32_t TickCount();
    // Hover box parts: the object's icon (and a unit's action icon) at the box's left, and the
    // health bar image for the health: above 50 %, above 25 %, otherwise.
    virtual void RenderHoverIcons(CUnit* unit, CBuilding* building, int x, int y);
    virtual void RenderHealthBar(int x, int y, int length, float percent);
    // Debug page counters: path finder searches and failures, live particles.
    virtual int PathFinderCount();
    virtual int PathFinderFailedCount();
    virtual int ParticleCount();
    virtual int PlayerColourScheme(int player);
};

extern CMapViewServices* MapViewServices;

// The in-game controller's state that the view reads; the controller writes it every frame.
struct TMapViewInput
{
    int cursorX = 0; // in the 1024 x 768 frame
    int cursorY = 0;
    int command = 0; // the pending game command (6 = building along a line)
    bool shift = false;
    uint32_t globalTick = 0; // decoration animation
    bool debugWeather = false; // the weather overlay (blocked and alarm overlays are in Config)
    bool dimMinimap = false;
    bool hideBuildings = false;
    bool secondMinimapByte = false; // not read from the file; off
};

struct TVisibleBlock
{
    uint8_t x;
    uint8_t y;
};

class CMapView
{
  public:
    explicit CMapView(CGameMap& gameMap);
    ~CMapView();
    CMapView(const CMapView&) = delete;
    CMapView& operator=(const CMapView&) = delete;

    // View space and the scan.
    void MapToScreenAtHeight(float x, float y, float height, float* out) const;
    float GetHeight(float x, float y) const;
    float GetSurfaceHeight(float x, float y) const;
    void ComputeVisibleBlocks();
    bool IsBlockOnScreen(int x, int y);
    // Corner (cx, cy) projected this frame (projects it when its stamp is old).
    void ProjectCorner(int cx, int cy);
    // The cursor lies inside the block's quad (ring blocks: also just beyond the map edge).
    bool IsCursorOnBlock(int x, int y, int px, int py) const;
    bool IsPointInQuad(const int* quad, int px, int py) const;

    // The frame.
    void Render();
    void RenderTerrainBlock(int x, int y);
    void RenderWaters();
    void RenderWaterBlock(int x, int y);
    void RenderWaterBlockSecondLayer(int x, int y);
    void RenderShoreBlock(int layer, int x, int y);
    void DrawBorderPolygon(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void SpawnWeatherParticles();
    void AnimateVisibleObjects(int ticks);
    void RenderHoovered(CUnit* unit, CBuilding* building);
    void RenderDebugInfo();
    // Whether a building at block (bx, by) is drawn there this frame (stamps its origin).
    bool ShouldDrawBuildingAt(CBuilding* building, int bx, int by);
    // Whether a unit at block (bx, by) is drawn from that block.
    bool ShouldDrawUnitAt(CUnit* unit, int bx, int by) const;
    bool IsUnitShown(CUnit* unit, int bx, int by);

    // Camera and keys.
    void UpdateCamera(int ticks);
    bool OnKeyDown(uint32_t key);
    bool OnChar(uint32_t character);

    // Minimap.
    void SizeMinimapTexels();
    void UpdateMinimap();
    void RenderMinimap();
    bool MinimapFractions(int px, int py, float* fx, float* fy) const;
    bool OnMinimapClick();
    bool OnMinimapRightClick();
    // The diamond's corner i (0..3).
    static void MinimapCorner(int i, float* x, float* y);

    // Selection input.
    bool DoSelectionLeftAction();
    bool DoSelectionRightAction();
    void BeginDragRect();
    void UpdateDragRect();
    void EndDragRect(int x1, int y1, int x2, int y2);
    bool SelectInRectangle(int x1, int y1, int x2, int y2);
    bool SelectSameKindOnScreen();

    CGameMap& map;
    TMapViewInput input;

    // Per-frame grids, index x * 257 + y.
    std::vector<uint32_t> cornerStamps;
    std::vector<int32_t> screenCorners;  // two per corner
    std::vector<float> projectedCorners; // three per corner
    std::vector<TVisibleBlock> VisibleBlocks;
    uint32_t visibleCount = 0;
    float pickDepth[6] = {}; // own unit, other unit, own building, other building, resource, decoration

    // Cursor objects of the last frame.
    CUnit* ownUnit = nullptr;
    CUnit* otherUnit = nullptr;
    CBuilding* ownBuilding = nullptr;
    CBuilding* otherBuilding = nullptr;
    CBuilding* resource = nullptr;

    // Water tables.
    float waveA[360][2];
    float waveB[360][2];
    uint32_t waterGrey[360];

    // Minimap texels, uploaded into the map's two minimap textures: terrain width x height
    // (code 16), units side x side (code 15).
    std::vector<uint16_t> minimapTerrain;
    std::vector<uint16_t> minimapUnits;
    int minimapWidth = 0;
    int minimapHeight = 0;

  private:
    void DrawDebugQuad(int x, int y, uint32_t colour);
    void DrawEdgeMasks(int x, int y, const int* quad, bool water);
    void RenderObjects();
    void UploadMinimap();
    uint32_t UnitMinimapColour(int bx, int by, bool* local);
    uint32_t TerrainSample(int texture, int level, int sx, int sy) const;
    uint32_t ResourceColour(int kind, int level) const;
    uint32_t WaterColour(int level) const;
};

extern CMapView TheMapView;
