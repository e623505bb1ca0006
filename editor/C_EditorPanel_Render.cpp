// The editor panel's life, drawing and clicks: icons, counters, menus, brushes, the placement
// preview, new and loaded maps.
#include "editor/C_EditorPanel.h"

#include "buildings/C_Building.h"
#include "buildings/C_DecorationTypes.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_MemoryBlock.h"
#include "engine/C_Startup.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_Warnings.h"
#include "ui/C_CtrlGame.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"

#include <algorithm>
#include <string>

using namespace plat;

// The values follow the field order of TEditorChoices: no main menu, 1x1 brush, rectangle shape,
// texture 0, no action, player 0, no special, theme 0, stance 1, no unit, building, resource or
// tree, weather 0, unit page 1, and no decoration picks.
const TEditorChoices CEditorPanel::StartChoices = {-1, EDIT_BRUSH_1, EDIT_SHAPE_RECT, 0, -1, 0, -1, 0, 1, 0, 0, 0, 0, 0, 1, -1, -1};

namespace
{
// An icon's index in this table is the number used across the panel. Indices 0..10 match the
// EDIT_MENU_ codes, 11..15 the brush codes and 16/17 the shapes, and 18..23 serve the raise,
// lower, smooth, level, water and blockmap actions. A tool code can therefore be passed straight
// to RenderButton as its icon.
const char* const IconFiles[CEditorPanel::IconCount] = {
    "Editor\\cmd_players.tga",        "Editor\\cmd_weather.tga",        "Editor\\cmd_delete.tga",
    "Editor\\cmd_misc.tga",           "Editor\\cmd_terrain.tga",        "Editor\\cmd_units.tga",
    "Editor\\cmd_buildings.tga",      "Editor\\cmd_resources.tga",      "Editor\\cmd_geometry.tga",
    "Editor\\cmd_decorobjects.tga",   "Editor\\cmd_decorbuildings.tga", "Editor\\ink_0.tga",
    "Editor\\ink_1.tga",              "Editor\\ink_2.tga",              "Editor\\ink_3.tga",
    "Editor\\ink_5.tga",              "Editor\\ink_type_box.tga",       "Editor\\ink_type_circle.tga",
    "Editor\\cmd_scroll_up.tga",      "Editor\\cmd_scroll_down.tga",    "Editor\\cmd_smooth.tga",
    "Editor\\cmd_pick_level.tga",     "Editor\\cmd_water.tga",          "InGame\\CommandIcons\\stop.tga",
    "Editor\\player.tga",             "Editor\\cmd_save.tga",           "Editor\\cmd_load.tga",
    "Editor\\cmd_new_32x32.tga",      "Editor\\cmd_new_64x64.tga",      "Editor\\cmd_new_128x128.tga",
    "Editor\\cmd_new_256x256.tga",    "Editor\\cmd_empty.tga",          "Editor\\cmd_reinit_map.tga",
    "Editor\\theme_continental.tga",  "Editor\\theme_winter.tga",       "Editor\\theme_swamp.tga",
    "Editor\\theme_cave.tga",         "Editor\\cmd_weather_none.tga",   "Editor\\cmd_weather_rain.tga",
    "Editor\\cmd_weather_snow.tga",   "Editor\\cmd_weather_set_all.tga", "Editor\\cmd_set_startpoint.tga",
    "Editor\\cmd_25_percent.tga",     "Editor\\cmd_50_percent.tga",     "Editor\\cmd_75_percent.tga",
    "Editor\\cmd_100_percent.tga",
};
// The frame drawn over each terrain texture swatch; Init loads it with per-pixel alpha instead of
// a colour key.
constexpr int EmptyIcon = 31;

// The hints are indexed by main menu code, 0..10.
const char* const MainHints[11] = {"Current player", "Edit weather",   "Delete objects",   "Special settings",
                                   "Edit terrain",   "Create unit",    "Create building",  "Create resource",
                                   "Terrain geometry", "Map decoration", "Decor.building"};

// One submenu button: the subGrid cell it occupies, its hint text, and the value a hover writes
// into the hovered choices.
struct TButton
{
    int position;
    const char* hint;
    int value;
};

// Unit page 1 fills cells 0..14; RenderSubMenu draws 15 entries from it, so the count there must
// match this table. Cell 15 holds the page switch and cells 16..18 hold the stances.
const TButton UnitPage1[] = {{0, "Worker", 1},         {1, "Warrior", 2},         {2, "Archer", 3},
                             {3, "Catapult", 4},       {4, "Light cavalry", 6},   {5, "Transport ship", 7},
                             {6, "Priest", 5},         {7, "Crossbowman", 9},     {8, "Knight", 10},
                             {9, "War galley", 11},    {10, "Gnome bomber", 12},  {11, "Heavy cavalry", 13},
                             {12, "Giant", 20},        {13, "Demon", 21},         {14, "Undead", 22}};
const TButton UnitPage2[] = {{0, "King", 33}, {1, "Settler", 34}, {2, "Cavalry-Hero", 35}};
const TButton Stances[] = {{16, "Agressive stance", 1}, {17, "Defensive stance", 2}, {18, "Stand ground", 3}};
const TButton BuildingButtons[] = {{0, "House", 5},     {1, "Warehouse", 7}, {2, "Blacksmith", 4}, {3, "Alchemy", 3},
                                   {4, "Barracks", 2},  {5, "Monastery", 8}, {6, "Castle", 1},     {7, "Tower", 6},
                                   {8, "Wall", 9},      {9, "Keep", 11},     {10, "Trap", 12},     {11, "Docks", 13},
                                   {12, "Dark altar", 15}};
// Tree cells skip 2 and 3, which hold the stone and gold mine buttons.
const TButton Trees[] = {{0, "Pine tree", 1}, {1, "Pine tree2", 2}, {4, "Oak tree", 3},    {5, "Oak tree", 4},
                         {8, "Palm tree", 5}, {9, "Dead tree", 6},  {12, "Plane tree", 7}, {13, "Swamp tree", 8}};
const TButton Geometry[] = {{0, "Raise ground", 18}, {1, "Lower ground", 19}, {2, "Same ground level", 21},
                            {3, "Smooth", 20},       {4, "Water", 22},        {5, "BlockMap", 23}};
// Each value is both the brush code and its icon index. Cells 4 and 5 of the brush grid are left
// for the shape buttons that Render adds under the geometry menu.
const TButton Brushes[] = {{0, "Ink 1x1", 12}, {1, "Ink 2x2", 13}, {2, "Ink 3x3", 14}, {3, "Ink 5x5", 15}, {7, "Ink corner", 11}};

// The command icon of a unit or building type from the type table; 0 when none.
int TypeIcon(bool unit, int cast)
{
    // Unit rows run 0..FirstBuildingRow - 1 and building rows FirstBuildingRow..FirstTechnologyRow
    // - 1; the first row whose cast matches gives the icon. Callers negate the result so
    // RenderButton draws an interface image rather than an editor icon.
    if (!TechTreeItems)
        return 0;
    const int from = unit ? 0 : FirstBuildingRow, to = unit ? FirstBuildingRow : FirstTechnologyRow;
    for (int i = from; i < to; ++i)
        if (static_cast<int>(unit ? TechTreeItems[i].unitCast : TechTreeItems[i].buildingCast) == cast)
            return static_cast<int>(TechTreeItems[i].icon);
    return 0;
}

C2DImage* InterfaceImage(int index)
{
    // Null when the images are not loaded or the index is out of range, so callers draw nothing.
    return Images2D && index >= 0 && index < InterfaceImageCount ? &Images2D[index] : nullptr;
}

} // namespace

void DrawTextureQuad(CTexture* texture, int x, int y, int w, int h)
{
    if (!D3DDevice || !texture || !texture->texture)
        return;
    ReportFatalD3DError("CEditorPanel::Render/1", D3DDevice->SetTexture(0, texture->texture));
    CVXBuffer& vb = TheVXBuffer;
    vb.Begin2d(4);
    // The four vertices run clockwise from the top-left, with texture coordinates spanning 0..1
    // and a white vertex colour, so the whole texture is drawn unmodulated.
    vb.Add2d(static_cast<float>(x), static_cast<float>(y), 0xFFFFFFFF, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x + w), static_cast<float>(y), 0xFFFFFFFF, 1.0f, 0.0f);
    vb.Add2d(static_cast<float>(x + w), static_cast<float>(y + h), 0xFFFFFFFF, 1.0f, 1.0f);
    vb.Add2d(static_cast<float>(x), static_cast<float>(y + h), 0xFFFFFFFF, 0.0f, 1.0f);
    vb.Show2d();
}

CEditorPanel::CEditorPanel() : hovered(StartChoices), current(StartChoices) {}

CEditorPanel::~CEditorPanel()
{
    Shutdown();
}

void CEditorPanel::Init()
{
    LoadFileList("editorpanel.fls");
    TheLog.Write("Initializing editor panel");
    // Any images from an earlier Init are freed first, so a second call does not leak them.
    Shutdown();
    skin = new C2DImage;
    // Pixels of the key colour are made transparent when the image loads.
    skin->colorKey = 0xFF0000;
    skin->Load("InGame\\Skins\\Default\\gamepanel.tga");
    separator = new C2DImage;
    separator->colorKey = 0xFF0000;
    separator->Load("InGame\\Skins\\Default\\menuseparator.tga");
    icons = new C2DImage[IconCount];
    for (int i = 0; i < IconCount; ++i)
    {
        // The empty frame is clear inside by its own alpha.
        if (i != EmptyIcon)
            icons[i].colorKey = 0xFF0000;
        else
            icons[i].alpha = PerPixelAlpha;
        icons[i].Load(IconFiles[i]);
    }
    for (int i = 0; i < GridSize; ++i)
    {
        // Four columns 45 pixels apart start at x 5, and rows are 45 pixels apart. The three grids
        // differ only in their first row's y: 240, 400 and 640. For example, cell 5 is column 1,
        // row 1, so its main grid position is (50, 285).
        const int x = 5 + 45 * (i % 4), row = 45 * (i / 4);
        subGrid[i][0] = mainGrid[i][0] = brushGrid[i][0] = x;
        subGrid[i][1] = 400 + row;
        mainGrid[i][1] = 240 + row;
        brushGrid[i][1] = 640 + row;
    }
    current = hovered = StartChoices;
    currentTexture = 0;
    pickedLevel = 0;
    decorTypeCount = 0;
    // Decoration types are counted up to the first null or empty name, or up to
    // MaxDecorationTypes.
    while (decorTypeCount < MaxDecorationTypes && DecorationTypes[decorTypeCount].name &&
           DecorationTypes[decorTypeCount].name[0])
        ++decorTypeCount;
    decorScroll = 0;
    BuildDecorBuildList();
}

void CEditorPanel::Shutdown()
{
    // The log line appears only when something was loaded; each pointer is nulled after delete, so
    // Init and the destructor can both call this.
    if (skin || icons)
        TheLog.Write("Shutting down editor panel");
    delete skin;
    skin = nullptr;
    delete separator;
    separator = nullptr;
    delete[] icons;
    icons = nullptr;
    delete preview;
    preview = nullptr;
}

void CEditorPanel::BuildDecorBuildList()
{
    decorBuildList.Build(TheMap.theme);
    // The scroll returns to the top because the new theme's list may be shorter.
    decorBuildScroll = 0;
}

bool CEditorPanel::OnChar(uint32_t ch)
{
    switch (ch)
    {
    case 'B':
    // A true return means the key was used; letters other than b, g and w pass through as false.
    case 'b': Config.ShowBlocked = Config.ShowBlocked ? 0 : 1; return true;
    case 'G':
    case 'g': Config.ShowGrid = Config.ShowGrid ? 0 : 1; return true;
    case 'W':
    case 'w': TheMapView.input.debugWeather = !TheMapView.input.debugWeather; return true;
    default: return false;
    }
}

// ---- Maps ----------------------------------------------------------------------------------------

void CEditorPanel::RevealMap()
{
    // Each player explores the whole map, becomes local and is allied with every player, so the
    // editor sees all of it.
    for (int p = 0; p < PlayerCount; ++p)
    {
        Players[p].ExploreAll();
        Players[p].kind = PLAYER_LOCAL;
        for (int a = 0; a < PlayerCount; ++a)
            Players[p].ally[a] = 1;
    }
    // This is the same full shading call that the Reinit map button makes.
    TheMap.UpdateShading(0, 0, -1, -1);
}

void CEditorPanel::NewMap(int side)
{
    // The map takes the current texture and theme before the texture choice is reset to 0 below.
    TheMap.New(side, side, currentTexture, current.theme);
    RevealMap();
    currentTexture = 0;
    current.texture = 0;
    current.weather = static_cast<int32_t>(TheMap.weatherKind);
    BuildDecorBuildList();
    // The camera goes to the middle: side 64 gives 32.0 for both axes.
    TheMap.centreX = TheMap.centreY = static_cast<float>(side / 2);
}

bool CEditorPanel::LoadMap(const char* path, const char** message)
{
    // The text is static so the pointer stored in *message stays valid after return; the next
    // damaged load overwrites it.
    static std::string text;
    TheLog.Write((std::string("Loading map file: ") + (path ? path : "")).c_str());
    CMemoryBlock stream;
    stream.Create(16384);
    // A null path is reported as not found.
    if (!path || !stream.LoadFromFile(path) || stream.error)
    {
        TheLog.Write("Map file not found");
        if (message)
            *message = "Map file not found";
        return false;
    }
    const char* reason = nullptr;
    if (!ReadMapFile(TheMap, stream, true, &reason))
    {
        text = std::string("Damaged file: ") + path + " (" + (reason ? reason : "") + ")";
        TheLog.Write(text.c_str());
        if (message)
            *message = text.c_str();
        return false;
    }
    TheLog.Write("Loading end");
    ResetView(TheMap);
    // The theme comes from the loaded map, so the decoration building list rebuilt below matches
    // it.
    current.theme = TheMap.theme;
    RevealMap();
    currentTexture = 0;
    current.texture = 0;
    current.weather = static_cast<int32_t>(TheMap.weatherKind);
    TheMap.centreX = TheMap.centreY = 0.0f;
    BuildDecorBuildList();
    // The preview is rebuilt for the new map and its players.
    RebuildPreview();
    return true;
}

void CEditorPanel::RebuildPreview()
{
    delete preview;
    preview = nullptr;
    // An out-of-range player falls back to player 0.
    CPlayer& player = Players[current.player >= 0 && current.player < PlayerCount ? current.player : 0];
    // Position -1, -1 leaves the new object off the map until RenderPreview moves it. The kind
    // follows the main menu, and the preview stays null when that menu has nothing chosen or the
    // decoration index is out of range.
    if (current.mainMenu == EDIT_MENU_BUILDINGS && current.buildingCast != 0)
        preview = player.AddBuilding(current.buildingCast, -1, -1);
    else if (current.mainMenu == EDIT_MENU_RESOURCES && current.resourceKind != 0)
        preview = player.AddResource(current.resourceKind, -1, -1, 1, current.treeCast);
    else if (current.mainMenu == EDIT_MENU_DECORBUILDING && current.decorBuilding >= 0 &&
             current.decorBuilding < decorBuildList.count)
        preview = player.AddDecoration(decorBuildList.entries[current.decorBuilding].subtype, -1, -1);
}

// ---- Clicks --------------------------------------------------------------------------------------

bool CEditorPanel::OnClick()
{
    // Above y 240, where the main grid starts, lie the counters and the minimap; a click there
    // goes to the minimap.
    if (MousePosition.y < 240)
    {
        TheMap.OnMinimapClick();
        return true;
    }
    const TEditorChoices& h = hovered;
    TEditorChoices& c = current;
    // Render resets hovered to -1 or 0 each frame, so each field is copied only when it holds a
    // real value, meaning something was under the mouse during the last frame.
    if (h.mainMenu != -1) c.mainMenu = h.mainMenu;
    if (h.brushSize != -1) c.brushSize = h.brushSize;
    if (h.brushShape != -1) c.brushShape = h.brushShape;
    // The chosen texture also becomes the shared current texture that the paint helpers use.
    if (h.texture != -1) c.texture = currentTexture = h.texture;
    if (h.player != -1)
    {
        c.player = h.player;
        // The chosen player also becomes the local player.
        LocalPlayerIndex = h.player;
    }
    if (h.theme != -1) c.theme = h.theme;
    if (h.stance != 0) c.stance = h.stance;
    if (h.unitCast != 0) c.unitCast = h.unitCast;
    if (h.buildingCast != 0) c.buildingCast = h.buildingCast;
    if (h.resourceKind != 0) c.resourceKind = h.resourceKind;
    if (h.treeCast != 0) c.treeCast = h.treeCast;
    if (h.weather != -1)
    {
        c.weather = h.weather;
        // Weather is written into the map at once.
        TheMap.weatherKind = static_cast<uint32_t>(h.weather);
    }
    if (h.unitPage != 0) c.unitPage = h.unitPage;
    if (h.decorBuilding != -1) c.decorBuilding = h.decorBuilding;
    if (h.decorObject != -1) c.decorObject = h.decorObject;
    // The action is read against the main menu in force after this click, which may have just
    // changed it.
    if (h.action != -1)
        switch (c.mainMenu)
        {
        case EDIT_MENU_PLAYER:
            if (h.action == EDIT_SET_STARTPOINT && c.player >= 0 && c.player < PlayerCount)
            {
                // The start view stores the camera centre, truncated to whole blocks.
                TheMap.playerDefaults[c.player].startViewX = static_cast<int32_t>(TheMap.centreX);
                TheMap.playerDefaults[c.player].startViewY = static_cast<int32_t>(TheMap.centreY);
            }
            break;
        case EDIT_MENU_WEATHER:
            // Delete all clears the whole weather array, while Set all fills only the map's width
            // by height at a row stride of MapMaxSize; Add and Subtract are kept as the brush
            // action.
            if (h.action == EDIT_DELETE_WEATHER)
                std::fill(std::begin(TheMap.WeatherMap), std::end(TheMap.WeatherMap), uint8_t{0});
            else if (h.action == EDIT_SET_WEATHER)
            {
                for (int x = 0; x < TheMap.width; ++x)
                    for (int y = 0; y < TheMap.height; ++y)
                        TheMap.WeatherMap[x * MapMaxSize + y] = 255;
            }
            else
                c.action = h.action;
            break;
        case EDIT_MENU_GEOMETRY: c.action = h.action; break;
        case EDIT_MENU_DECORATION:
            // Eleven rows are shown, so the scroll stays within 0..count - 11: fifteen types allow
            // 0..4. Raise scrolls up one row, and any other action scrolls down.
            decorScroll = h.action == EDIT_RAISE ? std::max(decorScroll - 1, 0)
                                                 : std::min(decorScroll + 1, std::max(decorTypeCount - 11, 0));
            break;
        case EDIT_MENU_DECORBUILDING:
            decorBuildScroll = h.action == EDIT_RAISE
                                   ? std::max(decorBuildScroll - 1, 0)
                                   : std::min(decorBuildScroll + 1, std::max(decorBuildList.count - 11, 0));
            break;
        default: break;
        }
    // Codes 27..30 double the side from 32: code 29 gives 32 << 2 = 128.
    if (h.special >= EDIT_NEW_32 && h.special <= EDIT_NEW_256)
        NewMap(32 << (h.special - EDIT_NEW_32));
    else if (h.special == EDIT_REINIT)
        TheMap.UpdateShading(0, 0, -1, -1);
    // The preview is rebuilt after each click so it follows whatever choice changed.
    RebuildPreview();
    return true;
}

// ---- Drawing -------------------------------------------------------------------------------------

bool CEditorPanel::RenderButton(int x, int y, int icon, const char* text, bool selected)
{
    // A negative icon picks interface image -icon, which is how the type icons from TypeIcon are
    // drawn.
    if (icons && icon >= 0 && icon < IconCount)
        icons[icon].Render(x, y);
    else if (C2DImage* image = InterfaceImage(-icon))
        image->Render(x, y);
    // The hit box is the 40 by 40 icon. A hover sets the hint and draws interface image 5 over it;
    // a selection draws image 6, 5 pixels up and left. The caller uses the return value to write
    // the hovered choice.
    const bool over = GlobalFunc::IsMouseInRect(x, y, 40, 40);
    if (over)
    {
        hint = text;
        if (C2DImage* highlight = InterfaceImage(5))
            highlight->Render(x, y);
    }
    if (selected)
        if (C2DImage* frame = InterfaceImage(6))
            frame->Render(x - 5, y - 5);
    return over;
}

void CEditorPanel::RenderCounters()
{
    if (current.player < 0 || current.player >= PlayerCount)
        return;
    const TPlayerDefaults& d = TheMap.playerDefaults[current.player];
    C2DFont& font = GameFonts[0];
    const struct
    {
        int icon, iconX, numberX;
        uint32_t value;
    } counters[] = {{87, 15, 31, d.initialWood}, {88, 75, 91, d.initialStone}, {89, 135, 151, d.initialGold}};
    for (const auto& c : counters)
    {
        if (C2DImage* image = InterfaceImage(c.icon))
            image->Render(c.iconX, 2);
        font.PrintShadow(c.numberX, 32, std::to_string(static_cast<int32_t>(c.value)).c_str(), 0xFFFFFFFF, 2);
    }
    if (C2DImage* image = InterfaceImage(90))
        image->Render(205, 2);
    const CPlayer& p = Players[current.player];
    // The unit count is shown against the population capacity.
    const int units = p.unitCount, capacity = p.GetPopulationCapacity();
    // GCC 12 reports an overlapping copy inside std::string that cannot happen.
    VORNK_GCC_IGNORE("-Wrestrict")
    const std::string count = std::to_string(units), rest = "/" + std::to_string(capacity);
    VORNK_GCC_RESTORE
    if (units < capacity)
        font.PrintShadow(221, 32, (count + rest).c_str(), 0xFFFFFFFF, 2);
    else
    {
        // At or over capacity, the count is printed green when equal or red when over, followed by
        // a white "/capacity". The pair is placed so its middle falls on x 221.
        const int left = 221 - font.GetTextWidth((count + rest).c_str()) / 2;
        font.PrintShadow(left, 32, count.c_str(), units == capacity ? 0xFF00FF00u : 0xFFFF0000u, 0);
        font.PrintShadow(left + font.GetTextWidth(count.c_str()), 32, rest.c_str(), 0xFFFFFFFF, 0);
    }
}

void CEditorPanel::RenderList(bool buildings)
{
    C2DFont& font = GameFonts[0];
    const int rowHeight = std::max(font.lineHeight, 1);
    const int count = buildings ? decorBuildList.count : decorTypeCount;
    int& scroll = buildings ? decorBuildScroll : decorScroll;
    // The scroll is clamped here as well, because the list may have shrunk since the last click.
    scroll = std::clamp(scroll, 0, std::max(count - 11, 0));
    const int x = subGrid[0][0], y = subGrid[0][1];
    for (int row = 0; row < 11 && scroll + row < count; ++row)
    {
        const int index = scroll + row;
        const char* name = buildings ? decorBuildList.entries[index].name.c_str() : DecorationTypes[index].name;
        const int ry = y + row * rowHeight;
        // A row is hit from the list's left edge up to x 200 and over one font line. The hovered
        // row is yellow, the chosen one green and the rest white.
        const bool over = MousePosition.x >= x && MousePosition.x < 200 && MousePosition.y >= ry &&
                          MousePosition.y < ry + rowHeight;
        const int chosen = buildings ? current.decorBuilding : current.decorObject;
        const uint32_t colour = over ? 0xFFFFFF00u : (index == chosen ? 0xFF00FF00u : 0xFFFFFFFFu);
        font.Print(x, ry, name ? name : "", colour, 0);
        if (over)
            (buildings ? hovered.decorBuilding : hovered.decorObject) = index;
    }
    // Scroll buttons appear only when more than 11 entries exist and that direction has room. They
    // set hovered.action, which OnClick turns into a scroll.
    if (count > 11)
    {
        if (scroll > 0 && RenderButton(subGrid[3][0], subGrid[3][1], 18, "", false))
            hovered.action = EDIT_RAISE;
        if (scroll < count - 11 && RenderButton(subGrid[19][0], subGrid[19][1], 19, "", false))
            hovered.action = EDIT_LOWER;
    }
}

void CEditorPanel::RenderSubMenu()
{
    // The lambda maps a subGrid cell to its screen position.
    auto at = [this](int position, int icon, const char* text, bool selected) {
        return RenderButton(subGrid[position][0], subGrid[position][1], icon, text, selected);
    };
    switch (current.mainMenu)
    {
    case EDIT_MENU_PLAYER:
        for (int p = 0; p < PlayerCount; ++p)
        {
            const std::string text = "Player #" + std::to_string(p + 1);
            // The hint strings are static because RenderButton only keeps a pointer to the hint,
            // and Render prints it after this function returns.
            static std::string hints[PlayerCount];
            hints[p] = text;
            if (at(p, 24, hints[p].c_str(), current.player == p))
                hovered.player = p;
            GameFonts[0].Print(subGrid[p][0] + 20, subGrid[p][1] + 5, std::to_string(p + 1).c_str(),
                               0xFF000000u | PlayerColorTable[p], 0);
        }
        {
            const TPlayerDefaults& d = TheMap.playerDefaults[std::clamp(current.player, 0, PlayerCount - 1)];
            // The start point button shows as selected once the player has a nonzero start view.
            if (at(12, 41, "Set startpoint", d.startViewX != 0 || d.startViewY != 0))
                hovered.action = EDIT_SET_STARTPOINT;
        }
        break;
    case EDIT_MENU_WEATHER: {
        const char* names[3] = {"None", "Rain", "Snow"};
        for (int k = 0; k < 3; ++k)
            if (at(k, 37 + k, names[k], current.weather == k))
                hovered.weather = k;
        if (at(4, 18, "Add", current.action == EDIT_RAISE)) hovered.action = EDIT_RAISE;
        if (at(5, 19, "Subtract", current.action == EDIT_LOWER)) hovered.action = EDIT_LOWER;
        if (at(6, 2, "Delete all", false)) hovered.action = EDIT_DELETE_WEATHER;
        if (at(7, 40, "Set all", false)) hovered.action = EDIT_SET_WEATHER;
        break;
    }
    case EDIT_MENU_SPECIAL: {
        const char* sizes[4] = {"New 32x32", "New 64x64", "New 128x128", "New 256x256"};
        for (int k = 0; k < 4; ++k)
            if (at(k, 27 + k, sizes[k], false))
                hovered.special = EDIT_NEW_32 + k;
        if (at(4, 32, "Reinit map", false)) hovered.special = EDIT_REINIT;
        const char* themes[4] = {"Continental", "Winter", "Swamp", "Cave"};
        for (int k = 0; k < 4; ++k)
            if (at(12 + k, 33 + k, themes[k], current.theme == k))
                hovered.theme = k;
        break;
    }
    case EDIT_MENU_TERRAIN:
        for (int t = 0; t < TheMap.textureCount && t < GridSize; ++t)
        {
            const int x = subGrid[t][0], y = subGrid[t][1];
            if (TheMap.terrainTextures)
                DrawTextureQuad(TheMap.terrainTextures[t].texture, x + 1, y + 1, 38, 38);
            if (at(t, EmptyIcon, "", currentTexture == t))
                hovered.texture = t;
        }
        break;
    case EDIT_MENU_UNITS: {
        const bool first = current.unitPage != 2;
        const TButton* list = first ? UnitPage1 : UnitPage2;
        const int n = first ? 15 : 3;
        for (int k = 0; k < n; ++k)
            if (at(list[k].position, -TypeIcon(true, list[k].value), list[k].hint, current.unitCast == list[k].value))
                hovered.unitCast = list[k].value;
        // The page switch reuses the scroll icons: down to reach the unique units and up to
        // return.
        if (at(15, first ? 19 : 18, first ? "Unique units" : "Normal units", false))
            hovered.unitPage = first ? 2 : 1;
        for (const TButton& b : Stances)
            if (at(b.position, -TypeIcon(true, 2), b.hint, current.stance == b.value))
                hovered.stance = b.value;
        break;
    }
    case EDIT_MENU_BUILDINGS:
        for (const TButton& b : BuildingButtons)
            if (at(b.position, -TypeIcon(false, b.value), b.hint, current.buildingCast == b.value))
                hovered.buildingCast = b.value;
        break;
    case EDIT_MENU_RESOURCES:
        for (const TButton& b : Trees)
            if (at(b.position, 7, b.hint, current.resourceKind == 2 && current.treeCast == b.value))
            {
                // A tree button sets both the resource kind (2) and the tree cast; the mine
                // buttons set only the kind.
                hovered.resourceKind = 2;
                hovered.treeCast = b.value;
            }
        if (at(2, 7, "Stone mine", current.resourceKind == 3)) hovered.resourceKind = 3;
        if (at(3, 7, "Gold mine", current.resourceKind == 4)) hovered.resourceKind = 4;
        break;
    case EDIT_MENU_GEOMETRY:
        for (const TButton& b : Geometry)
            if (at(b.position, b.value, b.hint, current.action == b.value))
                hovered.action = b.value;
        break;
    case EDIT_MENU_DECORATION: RenderList(false); break;
    case EDIT_MENU_DECORBUILDING: RenderList(true); break;
    default: break;
    }
}

void CEditorPanel::RenderPreview()
{
    const TMapPoint& h = TheMap.HooveredBlock;
    // The preview is drawn only while the hovered block lies on the map and the mouse is not over
    // the game panel.
    if (!preview || h.x < 0 || h.y < 0 || (MapViewServices && MapViewServices->IsPointOverGamePanel(MousePosition.x, MousePosition.y)))
        return;
    const int player = std::clamp(current.player, 0, PlayerCount - 1);
    const int owner = preview->owner;
    // Trees and stones are painted block by block; a building, gold mine or decoration building
    // shows owner 9 (red) where placing it would say "Can't build there".
    if (preview->GetBuildingCast() != BC_RESOURCE || preview->GetResourceKind() == RES_GOLD)
    {
        const bool fits = FitsCentred(preview, h.x, h.y);
        // For this draw only, the owner becomes 9 when the object may not stand there, otherwise
        // the current player, unless the owner is negative, in which case it is kept.
        preview->owner = !fits ? 9 : (owner >= 0 ? player : owner);
    }
    else
        CentreOn(preview, h.x, h.y);
    // The object is drawn half faded at 0x80. It is fetched again after drawing and reset too, so
    // whichever object is current afterwards is left unfaded.
    C3DObject* look = preview->Get3DObject();
    if (look)
        look->fadeAlpha = 0x80;
    if (MapViewServices)
        MapViewServices->RenderBuilding(preview, 1.0f, false);
    if (look)
        look->fadeAlpha = -1;
    if (C3DObject* drawn = preview->Get3DObject())
        drawn->fadeAlpha = -1;
    // The real owner is restored once drawing is done.
    preview->owner = owner;
}

void CEditorPanel::Render()
{
    hovered = StartChoices;
    // Each field is set to the value OnClick reads as "nothing hovered", -1 or 0, so only what the
    // buttons drawn below report gets applied.
    hovered.mainMenu = hovered.brushSize = hovered.brushShape = hovered.texture = hovered.action = -1;
    hovered.player = hovered.special = hovered.theme = hovered.weather = -1;
    hovered.stance = hovered.unitCast = hovered.buildingCast = hovered.resourceKind = hovered.treeCast = 0;
    hovered.unitPage = 0;
    hovered.decorBuilding = hovered.decorObject = -1;
    hint = nullptr;
    if (skin)
        skin->Render(0, 0);
    RenderCounters();
    TheMap.RenderMinimap();
    if (separator)
        separator->Render(0, 215);
    for (int m = 0; m < 11; ++m)
        if (RenderButton(mainGrid[m][0], mainGrid[m][1], m, MainHints[m], current.mainMenu == m))
            hovered.mainMenu = m;
    RenderSubMenu();
    if (separator)
        separator->Render(0, 375);
    for (const TButton& b : Brushes)
        if (RenderButton(brushGrid[b.position][0], brushGrid[b.position][1], b.value, b.hint, current.brushSize == b.value))
            hovered.brushSize = b.value;
    if (current.mainMenu == EDIT_MENU_GEOMETRY)
    {
        if (RenderButton(brushGrid[4][0], brushGrid[4][1], 16, "Rectangle ink", current.brushShape == EDIT_SHAPE_RECT))
            hovered.brushShape = EDIT_SHAPE_RECT;
        if (RenderButton(brushGrid[5][0], brushGrid[5][1], 17, "Circle ink", current.brushShape == EDIT_SHAPE_CIRCLE))
            hovered.brushShape = EDIT_SHAPE_CIRCLE;
    }
    // The hint is printed after all buttons are drawn, since any of them may have set it.
    if (hint && *hint)
        GameFonts[0].PrintShadow(5, 740, hint, 0xFFFFFFFF, 0);
    // The preview is drawn last, after the panel.
    RenderPreview();
}
