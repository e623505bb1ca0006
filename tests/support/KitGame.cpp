/*
 * Turns the built kit into a windowless running game for tests, plus helpers that act on it.
 * OpenKitGame prepares a private temp folder holding the kit, points the configuration at it,
 * starts the game and a drawing device, then builds the technology tree, the particle pool and the
 * media. CloseKitGame undoes all of that and deletes the folder; it also runs when the device
 * cannot be opened. Map loads and random games both seed the shared generator first. The other
 * helpers work on the globals a loaded map fills: free ground, the nearest resource, a harvest
 * order given through the selection, exploring, the camera and a drawn frame read back.
 */
#include "tests/support/KitGame.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_RandomMapStart.h"
#include "tests/support/DrawingDevice.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"
#include "ui/C_Selection.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"
#include "world/C_TechTree.h"

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
// Ends in a slash and is empty while no game is open; CloseKitGame removes the folder only when
// this is set.
std::string Folder;
// Lets CloseKitGame close the device only when one was opened.
bool DeviceOpen = false;

// Both the device size and the size of every frame DrawMapFrame returns.
constexpr int FrameW = 1024, FrameH = 768;

// Any block off the map, or holding a unit, a building, a blocked mark or water, rejects the whole
// rectangle. A width or height of 0 or less checks nothing and returns true.
bool FreeBlocks(int x, int y, int w, int h)
{
    for (int i = 0; i < w; i++)
        for (int j = 0; j < h; j++)
        {
            if (!TheMap.IsOnMap(x + i, y + j))
                return false;
            const TMapBlock& b = TheMap.Block(x + i, y + j);
            if (b.unit || b.building || b.blocked || b.waterLevel != 0)
                return false;
        }
    return true;
}
} // namespace

bool OpenKitGame(const char* name, const char* binaryDir)
{
    namespace fs = std::filesystem;
    // A missing kit returns before any folder or game state is made.
    const std::string kit = std::string(binaryDir) + "/app/vornk.med";
    if (!fs::exists(kit))
        return false;
    // The start-up writes its log and profiles beside the data file: a folder of its own, the kit linked in.
    Folder = (fs::temp_directory_path() / (std::string("vornk_") + name + "_" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(Folder);
    std::error_code error;
    // An existing entry would make create_symlink fail, so it is removed first; the error from a
    // missing file is ignored.
    fs::remove(Folder + "vornk.med", error);
    fs::create_symlink(fs::absolute(kit), Folder + "vornk.med", error);
    // Where the link cannot be made, a full copy takes its place.
    if (error)
        fs::copy_file(kit, Folder + "vornk.med", fs::copy_options::overwrite_existing);
    // Defaults come first so that only these three settings differ from a fresh configuration.
    Config.SetDefaults();
    Config.DataDir = Folder.c_str();
    Config.Logging = 0;
    Config.FogOfWar = 0;
    InitGame();
    DeviceOpen = OpenDrawingDevice(FrameW, FrameH);
    // CloseKitGame undoes InitGame and removes the folder, leaving nothing open as the header
    // promises.
    if (!DeviceOpen)
    {
        CloseKitGame();
        return false;
    }
    // As the application object does after the device: the type table and the particles.
    BuildTechnologyTree();
    Particles.InitPool(65536);
    CtrlGame.ResourcesLoaded = false;
    CtrlGame.LoadGameResources();
    return true;
}

bool LoadKitMap(const char* file, unsigned seed)
{
    SeedRandom(seed);
    // The map name is joined with a backslash, so "a.map" becomes "Maps\a.map". Success means a
    // map with width and a player 0 that is not disabled.
    LoadMapFile(TheMap, (std::string("Maps\\") + file).c_str(), false);
    return TheMap.width > 0 && Players[0].kind != PLAYER_DISABLED;
}

bool StartRandomGame(const TRandomGameSettings& settings, unsigned seed)
{
    SeedRandom(seed);
    GenerateRandomGame(settings, nullptr);
    // The generated map is dropped from memory so that the scenario start reads back the written
    // map, as the menu's Begin does.
    TheMap.Free();
    TheMission.Reset();
    TheMission.startMode = 3;
    CtrlGame.StartScenario();
    return TheMap.width > 0;
}

// Each player is freed, destroyed and rebuilt in place with its own index; the array storage never
// moves.
void ResetPlayersAsAtStartUp()
{
    for (int i = 0; i < PlayerCount; ++i)
    {
        Players[i].Free();
        Players[i].~CPlayer();
        new (&Players[i]) CPlayer(i);
    }
    BuildTechnologyTree();
}

// Runs after a partial open too: the device is closed only if it opened, and the folder is removed
// only if it was made.
void CloseKitGame()
{
    TheMap.Free();
    Particles.Shutdown();
    CtrlGame.UnloadGameResources();
    CtrlGame.ResourcesLoaded = false;
    FreeGlobals();
    ShutdownFileSystem();
    if (DeviceOpen)
        CloseDrawingDevice();
    DeviceOpen = false;
    if (!Folder.empty())
        std::filesystem::remove_all(Folder);
    Folder.clear();
}

bool FindFreeArea(int x, int y, int w, int h, int radius, int* atX, int* atY)
{
    for (int r = 0; r <= radius; r++)
        for (int dx = -r; dx <= r; dx++)
            for (int dy = -r; dy <= r; dy++)
            {
                if (std::abs(dx) != r && std::abs(dy) != r)
                    continue; // inner rings were searched already
                if (FreeBlocks(x + dx - 1, y + dy - 1, w + 2, h + 2))
                {
                    *atX = x + dx;
                    *atY = y + dy;
                    return true;
                }
            }
    return false;
}

// Scans every block of the map and uses the Manhattan distance from (x, y). A building on several
// blocks is measured from its nearest block. Ties keep the first found, the one with the lower bx
// and then the lower by.
CBuilding* NearestResource(int kind, int x, int y)
{
    CBuilding* best = nullptr;
    // Large enough that the first match always replaces it.
    int bestDistance = 1 << 30;
    for (int bx = 0; bx < TheMap.width; bx++)
        for (int by = 0; by < TheMap.height; by++)
        {
            CBuilding* b = TheMap.Block(bx, by).building;
            if (!b || b->GetBuildingCast() != 10 || b->GetResourceKind() != kind || b->GetResourceAmount() == 0) continue;
            const int d = std::abs(bx - x) + std::abs(by - y);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = b;
            }
        }
    return best;
}

bool OrderHarvest(CUnit* worker, CBuilding* resource)
{
    // The worker is made the only selected unit; clearing afterwards leaves the test no selection.
    Selection.Clear();
    Selection.AddUnit(worker, 0);
    // Hovers as the pointer would over the resource at its own position; the right-button action
    // chosen is compared with 7 before the click.
    Selection.UpdateHoverAction(nullptr, nullptr, nullptr, nullptr, resource, 0, resource->x, resource->y);
    const bool harvest = Selection.right.action == 7;
    if (harvest) Selection.OnRightClick(false);
    Selection.Clear();
    return harvest;
}

void ExploreAround(int x, int y)
{
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount)
        return;
    CPlayer& local = Players[LocalPlayerIndex];
    // Fresh tables on each call: explore reaches 14 blocks with falloff, and sight reaches 9.
    // Exploring comes first, then sight, then the fog colours are refreshed for the explored area.
    CRangeTable explore, sight;
    explore.BuildWithFalloff(0, 14);
    sight.Build(0, 9, false, nullptr);
    local.ExploreArea(x, y, &explore);
    local.AddUnitSight(x, y, &sight, 1);
    local.RefreshFogColours(x, y, &explore, true);
}

void PoseCamera(float x, float y, int yaw, float distance)
{
    TheMap.centreX = x;
    TheMap.centreY = y;
    // Setting the target yaw too keeps the camera from turning back toward an old target.
    TheMap.yaw = TheMap.targetYaw = yaw;
    TheMap.distance = distance;
    // The eye sits distance above the ground height at (x, y), so the view clears hills.
    TheMap.viewOffset[2] = TheMap.GetSurfaceHeight(x, y) + distance;
}

// Rows are read top to bottom, so pixel (x, y) is at y * 1024 + x in 786432 entries.
std::vector<uint32_t> DrawMapFrame(int cursorX, int cursorY)
{
    TheMapView.input.cursorX = cursorX;
    TheMapView.input.cursorY = cursorY;
    BeginTestFrame(0);
    TheMap.Render();
    EndTestFrame();
    std::vector<uint32_t> frame;
    frame.reserve(size_t(FrameW) * FrameH);
    for (int y = 0; y < FrameH; y++)
        for (int x = 0; x < FrameW; x++)
            frame.push_back(ReadFramePixel(x, y));
    return frame;
}
