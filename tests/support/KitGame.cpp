#include "tests/support/KitGame.h"

#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "tests/support/DrawingDevice.h"
#include "ui/C_CtrlGame.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"

#include <filesystem>
#include <unistd.h>

namespace
{
std::string Folder;
bool DeviceOpen = false;
} // namespace

bool OpenKitGame(const char* name, const char* binaryDir)
{
    namespace fs = std::filesystem;
    const std::string kit = std::string(binaryDir) + "/app/vornk.med";
    if (!fs::exists(kit))
        return false;
    Folder = (fs::temp_directory_path() / (std::string("vornk_") + name + "_" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(Folder);
    fs::copy_file(kit, Folder + "vornk.med", fs::copy_options::overwrite_existing);
    Config.SetDefaults();
    Config.DataDir = Folder.c_str();
    Config.Logging = 0;
    Config.FogOfWar = 0;
    InitGame();
    DeviceOpen = OpenDrawingDevice(1024, 768);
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
    LoadMapFile(TheMap, (std::string("Maps\\") + file).c_str(), false);
    return TheMap.width > 0 && Players[0].kind != PLAYER_DISABLED;
}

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
