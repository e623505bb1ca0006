// The game's entry point (minimal start-up: settings, the application object, exit).
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"

int main()
{
    ReadConfig();
    MountDataFile(Config.DataDir.c_str(), 0);
    TheGame.screenWidth = Config.ScreenWidth;
    TheGame.screenHeight = Config.ScreenHeight;
    TheGame.screenBpp = Config.ScreenBpp;
    TheGame.Run(nullptr, "vornk");
    return 0;
}
