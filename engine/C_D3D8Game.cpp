/*
 * Drives the game's whole Direct3D 8 life: Run opens the window, Init builds the device and every
 * subsystem in a fixed order, then each loop pass runs one frame of the current controller until a
 * quit is requested, and Shutdown releases everything. Frame asks the controller for its successor
 * and swaps controllers between frames. EndDraw presents the frame, waits out a lost device and
 * estimates the frame rate. A periodic timer drives sixteen software timers through OnTimerTick.
 * The tick callback and the controller swaps share currentController under tickLock. The globals
 * Direct3D, D3DDevice and PresentParameters are filled here and read by the reset path.
 */
#include "engine/C_D3D8Game.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "buildings/C_DecorationTypes.h"
#include "effects/C_Music.h"
#include "effects/C_Particles.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_2DFont.h"
#include "engine/C_VXBuffer.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_TGA.h"
#include "frontend/C_CtrlMainMenu.h"
#include "net/C_Multiplayer.h"
#include "platform/P_Audio.h"
#include "platform/P_System.h"
#include "platform/P_Timer.h"
#include "ui/C_CtrlBase.h"
#include "ui/C_Hint.h"
#include "ui/C_InterfaceTextures.h"
#include "ui/C_MessageLog.h"
#include "world/C_TechTree.h"

using namespace plat;

// The single game object. Its first controller is the main menu, which Init's last step
// initializes once every resource is loaded.
CD3D8Game TheGame(&CtrlMainMenu);

plat::Direct3D8* Direct3D = nullptr;
plat::Device* D3DDevice = nullptr;
plat::D3DPRESENT_PARAMETERS PresentParameters;
// Index 2, 1024x768, is the default that both the window fallback and the first display-mode
// fallback use. ModeAvailability has one row per entry: column 0 is set for R5G6B5 (16-bit) modes
// and column 1 for X8R8G8B8 (32-bit) modes.
const int StandardResolutions[5][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
bool ModeAvailability[5][2];

namespace
{
// _exit ends the process at once, without static destructors or atexit handlers, so nothing partly
// built is torn down.
[[noreturn]] void EndProgram()
{
    _exit(1);
}

// Every result passes to the fatal-error reporter tagged as Init, including results from
// SetupRenderStates when it runs after a reset or a controller switch.
void Check(long result)
{
    ReportFatalD3DError("CD3D8Game::Init", result, true);
}

// The periodic timer callback; user is the game object that StartTimer registered.
void GameTimerProc(void* user)
{
    static_cast<CD3D8Game*>(user)->OnTimerTick();
}

} // namespace

// The static string is refreshed on each call, so the returned pointer is valid only until the
// next call.
const char* GetProgramDirectory()
{
    static std::string folder;
    folder = plat::ProgramDirectory();
    return folder.c_str();
}

CD3D8Game::CD3D8Game(CCtrlBase* firstController)
{
    currentController.store(firstController);
    // Both ramps start as identity: i * 257 spreads 0..255 over 0..65535, e.g. 128 -> 32896 and
    // 255 -> 65535. The identity holds until LoadBaseRamp and SetGammaRamp run.
    memset(keyStates, 0, sizeof keyStates);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            gammaRamp[c][i] = baseRamp[c][i] = (uint16_t)(i * 257);
}

CD3D8Game::~CD3D8Game()
{
    // A nonzero timerId means StartTimer ran and StopTimer has not. Shutdown stops the timer, so
    // this only acts when Shutdown did not run.
    if (timerId)
        StopTimer();
}

void CD3D8Game::GetScreenSize(int* width, int* height)
{
    *width = screenWidth;
    *height = screenHeight;
}

void CD3D8Game::PreFrame() {}
void CD3D8Game::PostFrame() {}

bool CD3D8Game::IsQuitRequested()
{
    return quit;
}

// ---- Timers ------------------------------------------------------------------------------------------
void CD3D8Game::OnTimerTick()
{
    // Holding tickLock keeps SetController and SwitchController from replacing the controller
    // while a tick walks the timers.
    std::lock_guard<std::mutex> lock(tickLock);
    CCtrlBase* c = currentController.load();
    if (!c)
        return;
    // Each enabled timer counts down once per tick and fires when it drops below 1, then reloads
    // Period. With Period 4 it fires on every fourth tick. Period 0 or 1 fires on every tick.
    for (int i = 0; i < 16; ++i)
    {
        TSoftwareTimer& t = timers[i];
        if (!t.Enabled.load())
            continue;
        int32_t left = t.Remaining.load() - 1;
        t.Remaining.store(left);
        if (left < 1)
        {
            t.Remaining.store(t.Period.load());
            c->OnTimer(i);
        }
    }
}

void CD3D8Game::StartTimer(int rate)
{
    // The period is the integer 1000 / rate in milliseconds. For example, 128 gives 7 ms, about
    // 143 ticks a second.
    if (rate <= 0)
        rate = 128;
    timerId = StartPeriodicTimer((uint32_t)(1000 / rate), GameTimerProc, this);
}

void CD3D8Game::StopTimer()
{
    StopPeriodicTimer(timerId);
    timerId = 0;
}

// ---- Window life and the loop ------------------------------------------------------------------------
void CD3D8Game::Run(void* inst, const char* title)
{
    // window must be set before Init, because CreateDevice renders into it.
    instance = inst;
    windowClass = 1;
    // This is reached only when both the configured size and the 1024x768 retry have failed.
    if (!OpenGameWindow(title))
    {
        int w, h;
        GetScreenSize(&w, &h);
        char text[96];
        snprintf(text, sizeof text, "Unable to create the game window of %dx%d pixels", w, h);
        TheLog.Write(text);
        ShowMessageBox("vornk", text);
        EndProgram();
    }
    window = GameWindowHandle();
    quit = false;
    Init();
    // The loop runs until quit is set. That happens on the pass after a controller returns no
    // successor, because SwitchController stores null and Frame then finds no controller.
    do
    {
        PumpMessages();
        PreFrame();
        Frame();
        PostFrame();
        WaitForFrameFloor();
    } while (!IsQuitRequested());
    // The device and resources are released while the window still exists.
    Shutdown();
    DestroyGameWindow();
    window = nullptr;
    windowClass = 0;
}

bool CD3D8Game::OpenGameWindow(const char* title)
{
    int w, h;
    GetScreenSize(&w, &h);
    // On failure, the fallback size is written back to Config, so the saved settings name the size
    // that was actually tried.
    if (CreateGameWindow(title, w, h))
        return true;
    // The configured size is named, then the default mode is tried, as the mode fallback does.
    const int dw = StandardResolutions[2][0], dh = StandardResolutions[2][1];
    char line[128];
    snprintf(line, sizeof line, "Unable to create the game window of %dx%d pixels, trying %dx%d", w, h, dw, dh);
    TheLog.Write(line);
    // If the configured size already was the default, there is nothing else to try.
    if (w == dw && h == dh)
        return false;
    Config.ScreenWidth = screenWidth = dw;
    Config.ScreenHeight = screenHeight = dh;
    return CreateGameWindow(title, dw, dh);
}

void CD3D8Game::SetController(CCtrlBase* controller)
{
    // This swaps directly: it does not shut down the old controller, and it sets screenPresented,
    // so Frame drops no queued buttons for the new one.
    std::lock_guard<std::mutex> lock(tickLock);
    currentController.store(controller);
    shownScreen.clear();
    screenPresented = true;
}

void CD3D8Game::SwitchController(CCtrlBase* next)
{
    std::lock_guard<std::mutex> lock(tickLock);
    // Unlike SetController, the old controller is shut down here. Clearing screenPresented makes
    // Frame call DropQueuedButtons after the new screen's first presented frame. Clearing
    // shownScreen lets LogFirstFrame log the new screen.
    if (CCtrlBase* old = currentController.load())
        old->Shutdown();
    currentController.store(next);
    shownScreen.clear();
    screenPresented = false;
    buttonWaiting = false;
}

void CD3D8Game::Frame()
{
    CCtrlBase* current = currentController.load();
    // No controller means the previous frame ended the game, so the loop is told to stop.
    if (!current)
    {
        quit = true;
        return;
    }
    // The mouse position is copied once, so the whole frame works from one position even if input
    // moves it meanwhile.
    frameMouseX = mouseX;
    frameMouseY = mouseY;
    BeginDraw();
    // Run1Frame returns the controller for the next frame. Returning itself means stay.
    CCtrlBase* next = current->Run1Frame();
    // Forcing null shuts the current controller down through SwitchController, and the next Frame
    // then sets quit.
    if (IsCloseRequested())
        next = nullptr; // the window manager's close ends the program in order
    EndDraw();
    // The first presented frame after a switch discards buttons queued before the new screen was
    // visible.
    if (!screenPresented)
    {
        screenPresented = true;
        DropQueuedButtons();
    }
    LogFirstFrame(current);
    if (next == current)
        return;
    SwitchController(next);
    if (!next)
        return;
    // The new controller is initialized only after the old one has been shut down. Render states
    // are then reapplied, and the controller's own custom states are applied through
    // SetupRenderStates.
    next->Init();
    next->pendingGameCommand = 0;
    SetupRenderStates();
    TheCursors.ClipToScreen();
}

void CD3D8Game::LogFirstFrame(const CCtrlBase* drawn)
{
    // Only the first frame of each screen is logged, keyed by ScreenName. The same name drawn
    // again is not logged until a switch clears shownScreen.
    if (!Config.Logging || !D3DDevice)
        return;
    const char* name = drawn->ScreenName();
    if (!name || shownScreen == name)
        return;
    shownScreen = name;
    TheLog.Write(("First frame:" + shownScreen).c_str());
}

void CD3D8Game::BeginDraw()
{
    // inScene makes repeated calls harmless. The target is cleared to colour 0 and the depth
    // buffer to 1.0.
    if (inScene || !D3DDevice)
        return;
    ReportFatalD3DError("CD3D8Game::BeginDraw/1",
                        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    ReportFatalD3DError("CD3D8Game::BeginDraw/2", D3DDevice->BeginScene());
    inScene = true;
}

void CD3D8Game::EndDraw()
{
    if (!inScene)
        return;
    // The cursor is drawn last inside the scene, so it lies over everything the controller drew.
    inScene = false;
    TheCursors.Render();
    ReportFatalD3DError("CD3D8Game::EndDraw/1", D3DDevice->EndScene());
    // A requested reset happens after EndScene and before Present, followed by the states and
    // cursors that a reset requires again.
    if (resetPending)
    {
        D3DDevice->Reset(&PresentParameters);
        SetupRenderStates();
        TheCursors.Refresh();
        resetPending = false;
    }
    bool lostReported = false;
    // While the device is lost, this spins, pumping messages and telling the controller only once.
    // It retries Reset until it succeeds, then restores states and cursors and sends
    // KEY_DEVICE_RESTORED. Any other state falls through to Present.
    for (;;)
    {
        long state = D3DDevice->TestCooperativeLevel();
        if (state == D3DERR_DEVICELOST)
        {
            PumpMessages();
            if (!lostReported)
            {
                lostReported = true;
                if (CCtrlBase* c = currentController.load())
                    c->OnKeyDown(KEY_DEVICE_LOST);
            }
            continue;
        }
        if (state == D3DERR_DEVICENOTRESET)
        {
            if (D3DDevice->Reset(&PresentParameters) != D3D_OK)
                continue;
            SetupRenderStates();
            TheCursors.Refresh();
            TheCursors.ClipToScreen();
            if (CCtrlBase* c = currentController.load())
                c->OnKeyDown(KEY_DEVICE_RESTORED);
        }
        break;
    }
    ReportFatalD3DError("CD3D8Game::EndDraw/2", D3DDevice->Present(nullptr, nullptr, nullptr, nullptr));
    // Every 250 ms, four times the frames counted gives that window's rate, averaged with the old
    // estimate. For example, an estimate of 60 with 20 frames counted gives (60 + 80) / 2 = 70.
    // lastEstimate advances by 250 rather than jumping to now, so after a stall the following
    // frames each close one window until it catches up. The signed difference survives tick-count
    // wraparound.
    framesCounted++;
    uint32_t now = GetTickCount();
    if (lastEstimate == 0)
        lastEstimate = now;
    if ((int32_t)(now - lastEstimate) > 250)
    {
        framesPerSecond = (framesPerSecond + 4 * framesCounted) / 2;
        framesCounted = 0;
        lastEstimate += 250;
    }
}

// ---- Device start-up ---------------------------------------------------------------------------------
bool CD3D8Game::ChooseDisplayMode()
{
    memset(ModeAvailability, 0, sizeof ModeAvailability);
    bool found = false;
    // Only R5G6B5 and X8R8G8B8 modes mark availability or match the configuration. A configured
    // 15-bit depth therefore never matches and always goes to the fallback list.
    auto scan = [&](bool log) {
        uint32_t count = Direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT);
        for (uint32_t i = 0; i < count; ++i)
        {
            D3DDISPLAYMODE mode;
            if (Direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode) != D3D_OK)
                continue;
            const char* depth = mode.Format == D3DFMT_X1R5G5B5  ? " 15bit"
                                : mode.Format == D3DFMT_R5G6B5  ? " 16bit"
                                : mode.Format == D3DFMT_X8R8G8B8 ? " 32bit"
                                                                 : nullptr;
            if (log && depth)
            {
                char line[64];
                snprintf(line, sizeof line, "%ux%u%s", mode.Width, mode.Height, depth);
                TheLog.Write(line);
            }
            int slot = mode.Format == D3DFMT_R5G6B5 ? 0 : mode.Format == D3DFMT_X8R8G8B8 ? 1 : -1;
            if (slot < 0)
                continue;
            for (int r = 0; r < 5; ++r)
                if ((int)mode.Width == StandardResolutions[r][0] && (int)mode.Height == StandardResolutions[r][1])
                    ModeAvailability[r][slot] = true;
            if ((int)mode.Width == Config.ScreenWidth && (int)mode.Height == Config.ScreenHeight &&
                ((slot == 0 && Config.ScreenBpp == 16) || (slot == 1 && Config.ScreenBpp == 32)))
                found = true;
        }
    };
    // The first pass logs every 15-, 16- and 32-bit mode. The second pass repeats the scan
    // silently.
    scan(true);
    if (found)
    {
        screenWidth = Config.ScreenWidth;
        screenHeight = Config.ScreenHeight;
        screenBpp = Config.ScreenBpp;
        return true;
    }
    TheLog.Write("The selected screen resolution or color depth is not supported by your graphic hardware");
    TheLog.Write("Trying to find an better one");
    memset(ModeAvailability, 0, sizeof ModeAvailability);
    scan(false);
    // Fallbacks in preference order: 1024x768 at 32 then 16 bits, then 800x600, then 640x480. The
    // two larger standard sizes are never chosen here. The choice is written back into Config.
    static const int fallback[6][3] = {{2, 1, 32}, {2, 0, 16}, {1, 1, 32}, {1, 0, 16}, {0, 1, 32}, {0, 0, 16}};
    for (const auto& f : fallback)
        if (ModeAvailability[f[0]][f[1]])
        {
            Config.ScreenWidth = screenWidth = StandardResolutions[f[0]][0];
            Config.ScreenHeight = screenHeight = StandardResolutions[f[0]][1];
            Config.ScreenBpp = screenBpp = f[2];
            TheLog.Write("OK, new video mode selected");
            return true;
        }
    TheLog.Write("Unable to find an appropriate graphics mode");
    return false;
}

std::string CD3D8Game::CheckCapabilities(const D3DCAPS8& c)
{
    struct Row
    {
        const char* name;
        bool present;
    };
    // Each entry is logged as a [x]/[ ] checklist line. Some, such as the hardware cursor and
    // anisotropic filtering, are only logged and are not required.
    const Row rows[] = {
        {" Hardware cursor", (c.CursorCaps & D3DCURSORCAPS_COLOR) != 0},
        {" Immediate present interval", (c.PresentationIntervals & D3DPRESENT_INTERVAL_IMMEDIATE) != 0},
        {" Hardware rasterization", (c.DevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0},
        {" Hardware transform and light", (c.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0},
        {" Pure device", (c.DevCaps & D3DDEVCAPS_PUREDEVICE) != 0},
        {" Cull CCW", (c.PrimitiveMiscCaps & D3DPMISCCAPS_CULLCCW) != 0},
        {" Cull None", (c.PrimitiveMiscCaps & D3DPMISCCAPS_CULLNONE) != 0},
        {" Anisotropic filtering", (c.RasterCaps & D3DPRASTERCAPS_ANISOTROPY) != 0},
        {" Edge antialiasing", (c.RasterCaps & D3DPRASTERCAPS_ANTIALIASEDGES) != 0},
        {" Dither", (c.RasterCaps & D3DPRASTERCAPS_DITHER) != 0},
        {" Range-based fog", (c.RasterCaps & D3DPRASTERCAPS_FOGRANGE) != 0},
        {" Fog table", (c.RasterCaps & D3DPRASTERCAPS_FOGTABLE) != 0},
        {" Vertex fog", (c.RasterCaps & D3DPRASTERCAPS_FOGVERTEX) != 0},
        {" Mipmap LOD bias adjustment", (c.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) != 0},
        {" Z-Fog", (c.RasterCaps & D3DPRASTERCAPS_ZFOG) != 0},
        {" Source blend SRCALPHA", (c.SrcBlendCaps & D3DPBLENDCAPS_SRCALPHA) != 0},
        {" Destination blend INVSRCALPHA", (c.DestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA) != 0},
        {" Alpha gouraud interpollation", (c.ShadeCaps & D3DPSHADECAPS_ALPHAGOURAUDBLEND) != 0},
        {" Gouraud shade", (c.ShadeCaps & D3DPSHADECAPS_COLORGOURAUDRGB) != 0},
        {" Gouraud fog interpollation", (c.ShadeCaps & D3DPSHADECAPS_FOGGOURAUD) != 0},
        {" Texture aplha chanel", (c.TextureCaps & D3DPTEXTURECAPS_ALPHA) != 0},
        {" Texture mipmapping", (c.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0},
        {" Perspective texture mapping", (c.TextureCaps & D3DPTEXTURECAPS_PERSPECTIVE) != 0},
        {" Texture filter [D3DPTFILTERCAPS_MAGFPOINT]", (c.TextureFilterCaps & D3DPTFILTERCAPS_MAGFPOINT) != 0},
        {" Texture filter [D3DPTFILTERCAPS_MINFLINEAR]", (c.TextureFilterCaps & D3DPTFILTERCAPS_MINFLINEAR) != 0},
        {" Texture filter [D3DPTFILTERCAPS_MINFPOINT]", (c.TextureFilterCaps & D3DPTFILTERCAPS_MINFPOINT) != 0},
        {" Texture filter [D3DPTFILTERCAPS_MIPFLINEAR]", (c.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR) != 0},
        {" Texture filter [D3DPTFILTERCAPS_MIPFPOINT]", (c.TextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT) != 0},
        {" Clamp texture addressing", (c.TextureAddressCaps & D3DPTADDRESSCAPS_CLAMP) != 0},
        {" Wrap texture addressing", (c.TextureAddressCaps & D3DPTADDRESSCAPS_WRAP) != 0},
        {" IndependentUV texture addressing", (c.TextureAddressCaps & D3DPTADDRESSCAPS_INDEPENDENTUV) != 0},
        {" Texture operation [D3DTEXOPCAPS_ADD]", (c.TextureOpCaps & D3DTEXOPCAPS_ADD) != 0},
        {" Texture operation [D3DTEXOPCAPS_MODULATE]", (c.TextureOpCaps & D3DTEXOPCAPS_MODULATE) != 0},
        {" Directional lights", (c.VertexProcessingCaps & D3DVTXPCAPS_DIRECTIONALLIGHTS) != 0},
    };
    for (const Row& r : rows)
        TheLog.Write((std::string(r.present ? "[x]" : "[ ]") + r.name).c_str());
    char line[96];
    snprintf(line, sizeof line, "GuardBandLeft = %d", (int)c.GuardBandLeft);
    TheLog.Write(line);
    snprintf(line, sizeof line, "GuardBandTop = %d", (int)c.GuardBandTop);
    TheLog.Write(line);
    snprintf(line, sizeof line, "GuardBandRight = %d", (int)c.GuardBandRight);
    TheLog.Write(line);
    snprintf(line, sizeof line, "GuardBandBottom = %d", (int)c.GuardBandBottom);
    TheLog.Write(line);
    snprintf(line, sizeof line, "MaxTextureWidth = %u", c.MaxTextureWidth);
    TheLog.Write(line);
    snprintf(line, sizeof line, "MaxTextureHeight = %u", c.MaxTextureHeight);
    TheLog.Write(line);
    snprintf(line, sizeof line, "MaxSimultaneousTextures = %u", c.MaxSimultaneousTextures);
    TheLog.Write(line);
    snprintf(line, sizeof line, "Max primitive count = %u", c.MaxPrimitiveCount);
    TheLog.Write(line);

    struct Need
    {
        bool present;
        const char* text;
    };
    // These are the hard requirements. Each missing one adds its newline-ended text, and an empty
    // result means the hardware passes. Init shows a non-empty result and exits.
    const Need needs[] = {
        {(c.DevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0, "Hardware rasterization not supported\n"},
        {(c.PrimitiveMiscCaps & D3DPMISCCAPS_CULLCCW) != 0, "Primitive Cull CCW not supported\n"},
        {(c.PrimitiveMiscCaps & D3DPMISCCAPS_CULLNONE) != 0, "Primitive Cull None not supported\n"},
        {(c.RasterCaps & D3DPRASTERCAPS_DITHER) != 0, "Dithering not supported\n"},
        {(c.SrcBlendCaps & D3DPBLENDCAPS_SRCALPHA) != 0, "Source blend SRCALPHA not supported\n"},
        {(c.DestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA) != 0, "Destination blend INVSRCALPHA not supported\n"},
        {(c.ShadeCaps & D3DPSHADECAPS_ALPHAGOURAUDBLEND) != 0, "Alpha gouraud interpollation not supported\n"},
        {(c.ShadeCaps & D3DPSHADECAPS_COLORGOURAUDRGB) != 0, "Gouraud shading not supported\n"},
        {(c.ShadeCaps & D3DPSHADECAPS_FOGGOURAUD) != 0, "Gouraud fog interpollation not supported\n"},
        {(c.TextureCaps & D3DPTEXTURECAPS_ALPHA) != 0, "Texture aplha chanel not supporetd\n"},
        {(c.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0, "Texture mipmapping not supporetd\n"},
        {(c.TextureCaps & D3DPTEXTURECAPS_PERSPECTIVE) != 0, "Perspective texture mapping not supported\n"},
        {(c.TextureFilterCaps & D3DPTFILTERCAPS_MAGFPOINT) != 0,
         "Texture filter [D3DPTFILTERCAPS_MAGFPOINT] not supported\n"},
        {(c.TextureFilterCaps & D3DPTFILTERCAPS_MINFLINEAR) != 0,
         "Texture filter [D3DPTFILTERCAPS_MINFLINEAR] not supported\n"},
        {(c.TextureFilterCaps & D3DPTFILTERCAPS_MINFPOINT) != 0,
         "Texture filter [D3DPTFILTERCAPS_MINFPOINT] not supported\n"},
        {(c.TextureAddressCaps & D3DPTADDRESSCAPS_CLAMP) != 0, "Clamp texture addressing not supported\n"},
        {(c.TextureAddressCaps & D3DPTADDRESSCAPS_WRAP) != 0, "Wrap texture addressing not supported\n"},
        {(c.TextureOpCaps & D3DTEXOPCAPS_ADD) != 0, "Texture operation [D3DTEXOPCAPS_ADD] not supported\n"},
        {(c.TextureOpCaps & D3DTEXOPCAPS_MODULATE) != 0, "Texture operation [D3DTEXOPCAPS_MODULATE] not supported\n"},
        {c.MaxSimultaneousTextures >= 2, "Multitexturing not supported\n"},
    };
    std::string details;
    for (const Need& n : needs)
        if (!n.present)
            details += n.text;
    return details;
}

void CD3D8Game::FillPresentParameters()
{
    D3DPRESENT_PARAMETERS& p = PresentParameters;
    memset(&p, 0, sizeof p);
    p.BackBufferWidth = (uint32_t)screenWidth;
    p.BackBufferHeight = (uint32_t)screenHeight;
    // Depth 15 maps to X1R5G5B5, 16 to R5G6B5, and any other value to X8R8G8B8.
    p.BackBufferFormat = screenBpp == 15 ? D3DFMT_X1R5G5B5 : screenBpp == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    // Antialiasing 2 to 4 is used directly as the multisample type. Any other nonzero value, such
    // as 1, still selects the discard swap effect but without multisampling.
    p.MultiSampleType =
        (Config.Antialiasing >= 2 && Config.Antialiasing <= 4) ? (uint32_t)Config.Antialiasing : D3DMULTISAMPLE_NONE;
    p.SwapEffect = Config.Antialiasing != 0 ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_FLIP;
    p.Windowed = false;
    p.EnableAutoDepthStencil = true;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.FullScreen_RefreshRateInHz = 0;
    // The immediate interval presents without waiting for the vertical retrace. CheckCapabilities
    // logs this capability but does not require it.
    p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
}

void CD3D8Game::LoadBaseRamp()
{
    // A missing or short file leaves the identity ramp.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            baseRamp[c][i] = (uint16_t)(i * 257);
    CFile file;
    if (!file.Open("InGame\\GammaRamps\\default.ramp"))
        return;
    // The file holds 1536 bytes: 3 channels x 256 entries x 2 bytes little-endian, red first. For
    // example, bytes 0x00 0x80 give 0x8000.
    uint8_t bytes[1536];
    int got = file.Read(bytes, (int)sizeof bytes);
    file.Close();
    // A short read keeps the identity ramp set above, rather than a partly loaded one.
    if (got != (int)sizeof bytes)
        return;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            baseRamp[c][i] = (uint16_t)(bytes[(c * 256 + i) * 2] | (bytes[(c * 256 + i) * 2 + 1] << 8));
}

void CD3D8Game::Init()
{
    // ChooseDisplayMode may replace these with a fallback mode, writing the change back into
    // Config.
    screenWidth = Config.ScreenWidth;
    screenHeight = Config.ScreenHeight;
    screenBpp = Config.ScreenBpp;

    // 1
    TheLog.Write("--- Initializing Direct3D8 ---");
    Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!Direct3D)
    {
        TheLog.Write("Could't create Direct3D object");
        EndProgram();
    }
    // 2
    TheLog.Write("--- Getting available display modes ---");
    if (!ChooseDisplayMode())
        EndProgram();
    // 3
    TheLog.Write("--- Getting device capabilities ---");
    D3DCAPS8 caps;
    Check(Direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps));
    std::string details = CheckCapabilities(caps);
    if (!details.empty())
    {
        TheLog.Write("Your graphics hardware doesn't meet thre requirements");
        TheLog.Write("Details:");
        TheLog.Write(details.c_str());
        ShowMessageBox("Insufficient hardware support", details.c_str());
        EndProgram();
    }
    guardBandLeft = (int)caps.GuardBandLeft;
    Config.HardwareCursorSupported = (caps.CursorCaps & D3DCURSORCAPS_COLOR) ? 1 : 0;
    // Cursor mode 3 needs the hardware colour cursor. Without it, mode 0 is used.
    if (Config.MouseCursor == 3 && !Config.HardwareCursorSupported)
    {
        Config.MouseCursor = 0;
        TheLog.Write("WARNING: There is no DirectX mouse cursor hardrdware support");
    }
    // 4
    TheLog.Write("--- Creating Direct3DDevice8 ---");
    // The present parameters depend on the mode chosen in step 2, so they are filled only now.
    FillPresentParameters();
    SetFrameSize(screenWidth, screenHeight);
    Check(Direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                 &PresentParameters, &D3DDevice));
    // 5
    TheLog.Write("--- Creating color correction table ---");
    LoadBaseRamp();
    SetupRenderStates();
    // 6
    TheLog.Write("--- Initializing VertexBuffer ---");
    TheVXBuffer.Init(12288);
    // 7
    TheLog.Write("--- Initializing Mouse cursors ---");
    TheCursors.Init(GameCursorCount);
    LoadGameCursors();
    TheCursors.Set(0);
    TheCursors.ClipToScreen();
    // 8
    TheLog.Write("--- Creating Gamma ramp ---");
    SetGammaRamp();
    // 9
    TheLog.Write("--- Initializing Audio ---");
    if (Config.AudioEnabled)
        AudioInit(22050, 16, 2); // without a device the layer stays silent
    // Cursor 1 is shown while audio, sounds and music load, and cursor 0 again once they are done.
    TheCursors.Set(1);
    // 10
    TheLog.Write("--- Loading game sounds ---");
    TheVoiceBank.LoadGameSounds();
    // 11
    TheLog.Write("--- Initializing game music ---");
    TheMusic.Init();
    // 12
    TheLog.Write("--- Initializing volume control ---");
    TheMusic.SetVolume(Config.MusicVolume);
    TheVoiceBank.SetMasterVolume(Config.SoundVolume);
    TheCursors.Set(0);
    // 13
    TheLog.Write("--- Initializing game timer ---");
    // The timer starts only after the device, audio and cursors exist, but before the controller's
    // Init, whose timers it will drive.
    StartTimer(128);
    // 14
    TheLog.Write("--- Loading game fonts ---");
    LoadGameFonts();
    // 15
    TheLog.Write("--- Building technology tree ---");
    BuildTechnologyTree();
    // 16
    TheLog.Write("--- Setting up game hints ---");
    InitCommandHints();
    // 17
    TheLog.Write("--- Initializing particle system ---");
    Particles.Init(65536);
    // 18
    TheLog.Write("--- Initializing game messages ---");
    MessageLog.Init();
    // 19
    TheLog.Write("--- Initializing decoration objects ---");
    InitDecorationNames();
    // 20
    LoadInterfaceTextures();
    // 21
    if (CCtrlBase* c = currentController.load())
        c->Init();
    // 22
    TheLog.Write("--- Preloading finished ---");
}

void CD3D8Game::SetupRenderStates()
{
    if (!D3DDevice)
        return;
    Device* d = D3DDevice;
    TheLog.Write("--- Setting up Direct3D8 Render states ---");
    Check(d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE));
    Check(d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID));
    Check(d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD));
    Check(d->SetRenderState(D3DRS_ZWRITEENABLE, 1));
    // With ALPHAFUNC set to ALWAYS, every pixel passes the alpha test, so ALPHAREF matters only if
    // a controller changes the function.
    Check(d->SetRenderState(D3DRS_ALPHATESTENABLE, 1));
    Check(d->SetRenderState(D3DRS_ALPHAREF, 32));
    Check(d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS));
    Check(d->SetRenderState(D3DRS_LASTPIXEL, 0));
    Check(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW));
    Check(d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL));
    Check(d->SetRenderState(D3DRS_DITHERENABLE, 1));
    Check(d->SetRenderState(D3DRS_FOGENABLE, 0));
    Check(d->SetRenderState(D3DRS_SPECULARENABLE, 0));
    // Clipping is turned on when the reported left guard band is at least -100000.
    Check(d->SetRenderState(D3DRS_CLIPPING, guardBandLeft >= -100000 ? 1 : 0));
    Check(d->SetRenderState(D3DRS_LIGHTING, 0));
    Check(d->SetRenderState(D3DRS_EDGEANTIALIAS, 0));
    Check(d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, 0));
    Check(d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
    Check(d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
    TheLog.Write("--- Setting up Direct3D8 texture stage states ---");
    Check(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE));
    Check(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE));
    Check(d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE));
    Check(d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT));
    Check(d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT));
    Check(d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR));
    Check(d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP));
    Check(d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP));
    TheLog.Write("--- Setting up transformation matrices ---");
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    // The projection copies view z into w and maps z to z - 1, so after the divide the depth is (z
    // - 1) / z. For example, z = 1 gives 0 and z = 2 gives 0.5. x and y are scaled by 1.4 and 1.6.
    D3DMATRIX projection{};
    projection.m[0][0] = 1.4f;
    projection.m[1][1] = 1.6f;
    projection.m[2][2] = 1.0f;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -1.0f;
    Check(d->SetTransform(D3DTS_WORLD, &identity));
    Check(d->SetTransform(D3DTS_VIEW, &identity));
    Check(d->SetTransform(D3DTS_PROJECTION, &projection));
    TheLog.Write("--- Creating Gamma ramp ---");
    SetGammaRamp();
    // The controller's custom states come last, so they override the defaults above. This happens
    // after every reset and switch too.
    if (CCtrlBase* c = currentController.load())
        c->onSetCustomRenderStates();
}

void ComputeGammaRamp(const uint16_t base[256], float gamma, float brightness, uint16_t out[256])
{
    // The factor k runs linearly from gamma at entry 0 toward 1 near entry 255, and brightness
    // adds a fixed offset. For example, with gamma 1.2 and brightness 1.0, entry 128 (base 32896)
    // gets k = 1.1 and becomes 36185. Brightness 1.5 adds 8192. A NaN fails v > 0 and gives 0.
    const float offset = (brightness - 1.0f) * 16384.0f;
    for (int i = 0; i < 256; ++i)
    {
        float k = (1.0f - gamma) * 0.00390625f * (float)i + gamma;
        float v = (float)base[i] * k + offset;
        // Clamped in floating point first, so huge settings cannot overflow the conversion.
        if (!(v > 0.0f))
            out[i] = 0;
        else if (v >= 65535.0f)
            out[i] = 65535;
        else
            out[i] = (uint16_t)v;
    }
}

void CD3D8Game::SetGammaRamp()
{
    // The ramp is always recomputed, so gammaRamp stays current even before a device exists.
    for (int c = 0; c < 3; ++c)
        ComputeGammaRamp(baseRamp[c], Config.Gamma, Config.Brightness, gammaRamp[c]);
    if (!D3DDevice)
        return;
    D3DGAMMARAMP ramp;
    memcpy(ramp.red, gammaRamp[0], sizeof ramp.red);
    memcpy(ramp.green, gammaRamp[1], sizeof ramp.green);
    memcpy(ramp.blue, gammaRamp[2], sizeof ramp.blue);
    D3DDevice->SetGammaRamp(0, &ramp);
}

void CD3D8Game::MakeScreenShot()
{
    std::string folder = GetProgramDirectory();
    // A trailing slash is added if missing. The first unused name from VORNK_Screen_000.tga to
    // VORNK_Screen_999.tga is taken, and if all 1000 exist the capture is refused.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    std::string name;
    for (int n = 0; n < 1000 && name.empty(); ++n)
    {
        char file[32];
        snprintf(file, sizeof file, "VORNK_Screen_%03d.tga", n);
        std::error_code ec;
        if (!std::filesystem::exists(folder + file, ec))
            name = folder + file;
    }
    if (name.empty())
    {
        MessageLog.Add("Unable to capture the screen", 0xFF0000);
        return;
    }
    std::vector<uint8_t> pixels;
    int pitch = 0, w = 0, h = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // A missing device is turned into an error result, so it goes through the fatal-error reporter
    // before the back buffer is read.
    ReportFatalD3DError("CD3D8Game::MakeScreenShot()/1", D3DDevice ? D3D_OK : D3DERR_INVALIDCALL);
    ReportFatalD3DError("CD3D8Game::MakeScreenShot()/2", D3DDevice->ReadBackBuffer(pixels, &pitch, &w, &h, &format));
    // Only the screen-sized area of the buffer is captured.
    if (screenWidth < w)
        w = screenWidth;
    if (screenHeight < h)
        h = screenHeight;
    CTGA canvas;
    if (!canvas.Create(w, h))
    {
        MessageLog.Add("Unable to capture the screen", 0xFF0000);
        return;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint32_t r, g, b;
            if (format == D3DFMT_R5G6B5)
            {
                // R5G6B5 unpacked into 8-bit channels with the low bits zero. For example, 0xFFFF
                // gives r 0xF8, g 0xFC and b 0xF8.
                const uint8_t* s = &pixels[(size_t)y * pitch + (size_t)x * 2];
                uint32_t p = (uint32_t)s[0] | ((uint32_t)s[1] << 8);
                r = (p >> 8) & 0xF8;
                g = (p >> 3) & 0xFC;
                b = (p & 0x1F) << 3;
            }
            else
            {
                // Any other format is read as 4-byte pixels in blue, green, red order.
                const uint8_t* s = &pixels[(size_t)y * pitch + (size_t)x * 4];
                b = s[0];
                g = s[1];
                r = s[2];
            }
            // The base ramp's high byte is applied to each channel. The identity ramp leaves a
            // value unchanged, e.g. 128 * 257 = 32896, and 32896 >> 8 = 128.
            r = baseRamp[0][r] >> 8;
            g = baseRamp[1][g] >> 8;
            b = baseRamp[2][b] >> 8;
            canvas.SetPixelFast(x, y, (r << 16) | (g << 8) | b);
        }
    CTGA mark;
    if (mark.Load("InGame\\ScreenShotMark\\quillfen.tga", true))
    {
        // The mark is drawn white, using its lowest byte as opacity, and is placed 5 pixels in
        // from the bottom-right corner.
        for (int i = 0; i < mark.width * mark.height; ++i)
            mark.pixels[i] = ((mark.pixels[i] & 0xFF) << 24) | 0xFFFFFF;
        canvas.Blit(w - 5 - mark.width, h - 5 - mark.height, mark, true);
    }
    // The file goes through a temporary name; a failed write says so instead of claiming success.
    if (canvas.Save(name.c_str()))
        MessageLog.Add("Screen captured", 0xFFFFFF);
    else
        MessageLog.Add("Unable to capture the screen", 0xFF0000);
}

void CD3D8Game::Shutdown()
{
    TheLog.Write("--- Releasing technology resources ---");
    TheLog.Write("--- Releasing game fonts ---");
    // Six font slots are released.
    for (int i = 0; i < 6; ++i)
        GameFonts[i].Release();
    TheLog.Write("--- Releasing mouse cursors ---");
    TheCursors.Release();
    plat::ClipCursorToWindow(false);
    ClipCursorToWindow(false);
    TheLog.Write("--- Shutting down Direct3D8 ---");
    // The device is released before the Direct3D object that created it.
    if (D3DDevice)
        D3DDevice->Release();
    D3DDevice = nullptr;
    if (Direct3D)
        Direct3D->Release();
    Direct3D = nullptr;
    TheVXBuffer.Release();
    TheLog.Write("--- Releasing audio resources ---");
    TheVoiceBank.Release();
    TheMusic.Release();
    TheLog.Write("--- Shutting down Audio ---");
    AudioShutdown();
    TheLog.Write("--- Releasing game timer ---");
    // StopTimer zeroes timerId, so the destructor does not stop the timer again.
    StopTimer();
    TheLog.Write("--- Shutting down particle system ---");
    Particles.Shutdown();
    TheLog.Write("--- Shutting down game messages ---");
    MessageLog.Free();
    TheLog.Write("--- All game resources have been released succesfuly ---");
    ShowSystemCursor(true);
}

// This does nothing without a device. Otherwise the result goes to the fatal-error reporter under
// the caller's tag.
void SetRenderStateChecked(const char* tag, uint32_t state, uint32_t value)
{
    if (D3DDevice) ReportFatalD3DError(tag, D3DDevice->SetRenderState(state, value));
}

// This does nothing without a device, like SetRenderStateChecked, but sets a state on the given
// texture stage.
void SetStageStateChecked(const char* tag, uint32_t stage, uint32_t type, uint32_t value)
{
    if (D3DDevice) ReportFatalD3DError(tag, D3DDevice->SetTextureStageState(stage, type, value));
}
