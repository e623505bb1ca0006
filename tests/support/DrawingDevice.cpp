/*
 * Opens a headless drawing device through the platform's Direct3D 8 style layer, draws test frames
 * on it and reads each finished frame back into one shared byte buffer. OpenDrawingDevice must
 * succeed before BeginTestFrame. EndTestFrame fills the buffer that ReadFramePixel and
 * SaveFramePpm read, so they always see the last frame ended. The file also makes per-process
 * temporary data folders, which are removed when the program ends. OpenKitScreen and
 * CloseKitScreen wrap the device with the kit's mounted data, locale texts and fonts.
 */
#include "tests/support/DrawingDevice.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_VXBuffer.h"
#include "platform/P_Window.h"

#include <cstdio>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <vector>

namespace
{
// Bytes of the last frame read back by EndTestFrame, 4 per pixel. frameW and frameH stay 0 until
// the first read, so until then ReadFramePixel answers 0xFFFFFFFF for every pixel.
std::vector<uint8_t> frame;
int frameW = 0, frameH = 0;
} // namespace

bool OpenDrawingDevice(int w, int h)
{
    Config.ScreenWidth = w;
    Config.ScreenHeight = h;
    Config.ScreenBpp = 32;
    // A window left over from an earlier open is reused. A new one is made only when none exists.
    if (!plat::GameWindowExists() && !plat::CreateGameWindow("test", w, h))
        return false;
    if (!Direct3D)
        Direct3D = plat::Direct3DCreate8(plat::D3D_SDK_VERSION);
    if (!Direct3D)
        return false;
    PresentParameters = plat::D3DPRESENT_PARAMETERS{};
    PresentParameters.BackBufferWidth = (uint32_t)w;
    PresentParameters.BackBufferHeight = (uint32_t)h;
    PresentParameters.BackBufferFormat = plat::D3DFMT_X8R8G8B8;
    PresentParameters.BackBufferCount = 1;
    PresentParameters.SwapEffect = plat::D3DSWAPEFFECT_DISCARD;
    PresentParameters.EnableAutoDepthStencil = true;
    PresentParameters.AutoDepthStencilFormat = plat::D3DFMT_D16;
    // When a device already exists it is kept as it is, and the parameters just filled are not
    // applied to it.
    if (!D3DDevice &&
        Direct3D->CreateDevice(plat::D3DADAPTER_DEFAULT, plat::D3DDEVTYPE_HAL, plat::GameWindowHandle(), 0,
                               &PresentParameters, &D3DDevice) != plat::D3D_OK)
        return false;
    TheGame.screenWidth = w;
    TheGame.screenHeight = h;
    // The standing states only: not the custom states of whichever screen is current.
    CCtrlBase* current = TheGame.currentController.exchange(nullptr);
    TheGame.SetupRenderStates();
    // The same controller is put back, so opening the device does not change the game's current
    // screen.
    TheGame.currentController.store(current);
    TheVXBuffer.Init(12288);
    return true;
}

// Direct3D and the device are checked and then set to null, so a second call does not release them
// twice.
void CloseDrawingDevice()
{
    TheVXBuffer.Release();
    if (D3DDevice)
        D3DDevice->Release();
    D3DDevice = nullptr;
    if (Direct3D)
        Direct3D->Release();
    Direct3D = nullptr;
    plat::DestroyGameWindow();
}

void BeginTestFrame(uint32_t color)
{
    // Colour and depth are cleared together: depth to 1.0, stencil to 0.
    D3DDevice->Clear(0, nullptr, plat::D3DCLEAR_TARGET | plat::D3DCLEAR_ZBUFFER, color, 1.0f, 0);
    D3DDevice->BeginScene();
}

void EndTestFrame()
{
    D3DDevice->EndScene();
    int pitch = 0;
    plat::D3DFORMAT format;
    // ReadFramePixel indexes the buffer as frameW * 4 bytes per row.
    D3DDevice->ReadBackBuffer(frame, &pitch, &frameW, &frameH, &format);
}

uint32_t ReadFramePixel(int x, int y)
{
    // A pixel that was read always has a zero top byte, so 0xFFFFFFFF never comes from the frame
    // itself. For example, pixel (2, 1) of a 1024-wide frame starts at byte (1 * 1024 + 2) * 4 =
    // 4104.
    if (x < 0 || y < 0 || x >= frameW || y >= frameH)
        return 0xFFFFFFFF;
    // Rows come top first; 4 bytes a pixel: B, G, R, X.
    const uint8_t* p = frame.data() + ((size_t)y * frameW + x) * 4;
    // The X byte is dropped, which gives 0x00RRGGBB.
    return ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
}

void SaveFramePpm(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    // Before any frame has been read, the header says 0 0 and no pixel bytes follow.
    fprintf(f, "P6\n%d %d\n255\n", frameW, frameH);
    for (int y = 0; y < frameH; ++y)
        for (int x = 0; x < frameW; ++x)
        {
            uint32_t c = ReadFramePixel(x, y);
            uint8_t rgb[3] = {(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c};
            fwrite(rgb, 1, 3, f);
        }
    fclose(f);
}

namespace
{
// Folders made for this process, removed when it ends.
struct TestDataFolders
{
    // Each folder is listed once. Removal errors go into the error_code, so a folder that has
    // already gone does not throw at exit.
    std::vector<std::filesystem::path> dirs;
    ~TestDataFolders()
    {
        for (const auto& d : dirs)
        {
            std::error_code ec;
            std::filesystem::remove_all(d, ec);
        }
    }
};
// A global object, so its destructor removes the folders at normal program end.
TestDataFolders madeFolders;
}

std::string MakeTestDataFolder(const char* name)
{
    // The process id keeps concurrent test processes apart. The same name used twice in one
    // process gives the same folder, which remove_all empties first.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (std::string("vornk-") + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The find check stops the same folder from being listed twice when a name is reused.
    if (std::find(madeFolders.dirs.begin(), madeFolders.dirs.end(), dir) == madeFolders.dirs.end())
        madeFolders.dirs.push_back(dir);
    std::string s = dir.string() + "/";
    MountDataFile(s.c_str(), 0);
    return s;
}

std::string OpenKitScreen(const std::string& probe)
{
    const std::string kit = std::string(TestBinaryDir()) + "/kit-src/";
    // The probe is checked before the device opens, so a missing kit leaves nothing to close.
    if (!std::filesystem::exists(kit + probe))
        return "sample kit not built (" + kit + ")";
    if (!OpenDrawingDevice(1024, 768))
        return "no display";
    MountDataFile(kit.c_str(), 0);
    Config.SetDefaults();
    Config.AudioEnabled = 0;
    Config.Logging = 0;
    TheLocalizer.Clear();
    if (!LoadLocaleFiles())
    {
        // CloseKitScreen closes the device and unmounts the kit. ADD_FAILURE marks the test failed
        // and the message is still returned.
        CloseKitScreen();
        ADD_FAILURE() << "the kit's locale texts could not be read";
        return "the kit's locale texts could not be read";
    }
    LoadGameFonts();
    return "";
}

void CloseKitScreen()
{
    // This is the reverse of OpenKitScreen. Fonts, texts and cursors go first, then the device,
    // and the kit mount goes last.
    for (C2DFont& font : GameFonts)
        font.Release();
    TheLocalizer.Clear();
    TheCursors.Release();
    CloseDrawingDevice();
    MountDataFile("", 0);
}
