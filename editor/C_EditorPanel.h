// The editor panel: the tool panel of the world editor on the screen's left (counters, minimap, the
// tool menus and brushes), the tools that edit the global map, and the ground helpers that building
// placement, the computer players and the random map generator share.
#pragma once

#include <cstdint>

#include "editor/C_DecorBuildList.h"

class CBuilding;
class CUnit;
class C2DImage;
class CTexture;

// Draws the texture stretched over the screen rectangle.
void DrawTextureQuad(CTexture* texture, int x, int y, int w, int h);

// The panel's choices; the hovered record uses the same layout.
struct TEditorChoices
{
    int32_t mainMenu;      // 0..10, -1 none
    int32_t brushSize;     // 11 corner, 12 1x1, 13 2x2, 14 3x3, 15 5x5
    int32_t brushShape;    // 16 rectangle, 17 circle
    int32_t texture;       // terrain texture index
    int32_t action;        // tool action, list scroll request or immediate action
    int32_t player;        // 0..7
    int32_t special;       // 27-30 new map, 32 reinit (executed, never stored)
    int32_t theme;         // 0..3
    int32_t stance;        // 1..3 (0: none hovered)
    int32_t unitCast;      // 0 none
    int32_t buildingCast;  // 0 none
    int32_t resourceKind;  // 2 tree, 3 stone mine, 4 gold mine, 0 none
    int32_t treeCast;      // 1..8, 0 none
    int32_t weather;       // 0 none, 1 rain, 2 snow
    int32_t unitPage;      // 1 normal, 2 unique (0: none hovered)
    int32_t decorBuilding; // decoration building list index, -1 none
    int32_t decorObject;   // decoration type index, -1 none
};

// Editor tool codes.
enum
{
    EDIT_MENU_PLAYER = 0,
    EDIT_MENU_WEATHER = 1,
    EDIT_MENU_DELETE = 2,
    EDIT_MENU_SPECIAL = 3,
    EDIT_MENU_TERRAIN = 4,
    EDIT_MENU_UNITS = 5,
    EDIT_MENU_BUILDINGS = 6,
    EDIT_MENU_RESOURCES = 7,
    EDIT_MENU_GEOMETRY = 8,
    EDIT_MENU_DECORATION = 9,
    EDIT_MENU_DECORBUILDING = 10,
    EDIT_BRUSH_CORNER = 11,
    EDIT_BRUSH_1 = 12,
    EDIT_BRUSH_2 = 13,
    EDIT_BRUSH_3 = 14,
    EDIT_BRUSH_5 = 15,
    EDIT_SHAPE_RECT = 16,
    EDIT_SHAPE_CIRCLE = 17,
    EDIT_RAISE = 18,
    EDIT_LOWER = 19,
    EDIT_SMOOTH = 20,
    EDIT_SAME_LEVEL = 21,
    EDIT_WATER = 22,
    EDIT_BLOCKMAP = 23,
    EDIT_DELETE_WEATHER = 2,
    EDIT_SET_WEATHER = 40,
    EDIT_SET_STARTPOINT = 41,
    EDIT_NEW_32 = 27,
    EDIT_NEW_256 = 30,
    EDIT_REINIT = 32,
};

// The block rectangle a tool changed, grown as it goes (x0 > x1: nothing).
struct TEditArea
{
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
    void Add(int x, int y, int w, int h);
    bool Empty() const { return x0 > x1; }
};

class CEditorPanel
{
  public:
    static constexpr int IconCount = 46;
    static constexpr int GridSize = 48;

    CEditorPanel();
    ~CEditorPanel();
    CEditorPanel(const CEditorPanel&) = delete;
    CEditorPanel& operator=(const CEditorPanel&) = delete;

    void Init();
    void Shutdown();
    void Render();
    // Always true: a click over the panel is the panel's.
    bool OnClick();
    bool OnChar(uint32_t ch);
    void ApplyBrush(int x, int y);
    void ApplyDeleteBrush(int x, int y);
    // Loads a map file for editing; false (the map unchanged, *message set) for a missing or damaged file.
    bool LoadMap(const char* path, const char** message = nullptr);
    void RevealMap();
    // A new map of side blocks in the current texture and theme, revealed, camera at its centre.
    void NewMap(int side);
    void BuildDecorBuildList();
    // Deletes the old preview and makes the one the current choices ask for.
    void RebuildPreview();

    // The tools (x, y the origin of the s x s square unless stated).
    void PaintWeather(int x, int y, int s);
    void PlaceUnits(int x, int y, int s);
    void PlaceBuilding(int x, int y);
    void PlaceDecorBuilding(int x, int y);
    void PlaceResources(int x, int y, int ox, int oy, int s);
    void DeleteObjects(int x, int y, int s);
    void PaintBlockMap(int x, int y, int s);
    void PaintWater(int x, int y, int s);
    void ShapeGroundRect(int x, int y, int s);
    void ShapeGroundCircle(int x, int y, int s);
    void PaintDecorations(int x, int y, int s);

    // Removal: every holder forgets the object, then it is deleted (no ruin, no corpse); the
    // cleared footprint is added to the area.
    static void RemoveBuilding(CBuilding* building, TEditArea* area);
    static void RemoveUnit(CUnit* unit, TEditArea* area);
    // The derived data (ground mix, shading, water) of the area grown by `grow` blocks.
    static void Refresh(const TEditArea& area, int grow);

    // Ground helpers (shared with building placement, the computer players and the generator).
    // Corners x..x+w, y..y+h (clipped to the map) take (min + max) / 2 of their heights.
    static void LevelGround(int x, int y, int w, int h);
    // The same over a decoration's footprint, writing only corners that touch a mask block.
    static void LevelGroundUnderBuilding(CBuilding* building);
    // Paints corner (x, y) with the map's default texture, which becomes the current texture.
    static void PaintCurrentTexture(int x, int y);
    // Paints corner (x, y) with the texture, which becomes the current texture.
    static void PaintTexture(int x, int y, int texture);
    // Paints the corners x..x+w, y..y+h in the current texture and rebuilds the ground mix around.
    static void PaintTextureArea(int x, int y, int w, int h);

    // The current terrain texture, shared by every panel.
    static int32_t currentTexture;

    C2DImage* skin = nullptr;
    C2DImage* separator = nullptr;
    int32_t subGrid[GridSize][2] = {};
    int32_t mainGrid[GridSize][2] = {};
    int32_t brushGrid[GridSize][2] = {};
    C2DImage* icons = nullptr; // IconCount images
    TEditorChoices hovered{};
    TEditorChoices current{};
    int32_t pickedLevel = 0;
    int32_t decorTypeCount = 0;
    int32_t decorScroll = 0;
    CDecorBuildList decorBuildList;
    int32_t decorBuildScroll = 0;
    CBuilding* preview = nullptr;

    static const TEditorChoices StartChoices;

  private:
    bool RenderButton(int x, int y, int icon, const char* hint, bool selected);
    void RenderCounters();
    void RenderSubMenu();
    void RenderList(bool buildings);
    void RenderPreview();
    const char* hint = nullptr;
    // The preview's position for the hovered block, clamped into the map.
    void CentreOn(CBuilding* building, int x, int y);
    // Centres a building, mine or decoration on (x, y): true where it may stand (free ground round
    // it, except round a decoration).
    bool FitsCentred(CBuilding* building, int x, int y);
    // FitsCentred for a new one; where it may not stand, deletes it and says "Can't build there".
    bool StandsCentred(CBuilding* building, int x, int y);
    // Centres a new building on (x, y) and places it finished where it may stand; otherwise deletes
    // it and says so. Null does nothing.
    void PlaceCentred(CBuilding* building, int x, int y);
};
