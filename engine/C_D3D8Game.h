// The application object: window, display device, timers, input state and the current controller.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/P_Device.h"
#include "platform/P_Window.h"

class CCtrlBase;

// One software timer; the timer thread counts it down, controllers write it on the main thread.
struct TSoftwareTimer
{
    std::atomic<bool> Enabled{false};
    std::atomic<int32_t> Period{0};
    std::atomic<int32_t> Remaining{0};

    void SetPeriod(int32_t ticks) { Period.store(ticks); }
    void Start()
    {
        Remaining.store(Period.load());
        Enabled.store(true);
    }
    void Stop() { Enabled.store(false); }
};

// Pseudo keys sent to the controller's OnKeyDown.
constexpr uint32_t KEY_DEVICE_LOST = 1977;
constexpr uint32_t KEY_DEVICE_RESTORED = 19771216;

class CD3D8Game
{
  public:
    explicit CD3D8Game(CCtrlBase* firstController);
    CD3D8Game(const CD3D8Game&) = delete;
    CD3D8Game& operator=(const CD3D8Game&) = delete;

    virtual void OnMouseMove(int x, int y);
    virtual void OnMouseButtonDown(bool left, bool right);
    virtual void OnMouseButtonUp(bool left, bool right);
    virtual void OnMouseDoubleClick(bool left, bool right);
    virtual void OnKeyDown(uint32_t key);
    virtual void OnKeyUp(uint32_t key);
    virtual void OnChar(uint32_t character);
    virtual void OnTimerTick();
    virtual void OnMouseWheelUp(int count);
    virtual void OnMouseWheelDown(int count);
    virtual void GetScreenSize(int* width, int* height);
    virtual void Init();
    virtual void Shutdown();
    virtual void PreFrame();
    virtual void Frame();
    virtual void PostFrame();
    virtual bool IsQuitRequested();
    virtual ~CD3D8Game(); // after the operations, which keep their slot order

    // The whole window life; returns after Shutdown.
    void Run(void* instance, const char* title);
    void BeginDraw();
    void EndDraw();
    // Handles the waiting keyboard messages and at most one other. A mouse button acts where the
    // last frame was drawn: one at another point moves the pointer there and waits for a frame, so
    // that every screen's hover (forms, panels, the map) is the one under the button's own position.
    void PumpMessages();
    // The pump of a screen that loads: no frame follows for the screen a button would act on, so a
    // button, and one waiting for a frame, is dropped; its position still becomes the pointer's.
    void PumpMessagesWhileLoading();
    // As a screen's first frame is presented: the mouse buttons queued until then, aimed at the screen
    // shown before (a loading screen), are dropped; their positions still become the pointer's.
    void DropQueuedButtons();
    // The oldest message: a held one first, else the window queue's; false when there is none.
    bool TakeMessage(plat::Message* message);
    // The window procedure: one message from the queue.
    void HandleMessage(const plat::Message& message);

    void SetupRenderStates();
    void SetGammaRamp();
    void MakeScreenShot();
    void StartTimer(int rate);
    void StopTimer();

    // Replaces the current controller outside a frame (tests and start-up).
    void SetController(CCtrlBase* controller);
    CCtrlBase* GetController() const { return currentController.load(); }

    void* instance = nullptr;
    uint16_t windowClass = 0;
    void* window = nullptr;
    uint8_t keyStates[256];
    int mouseX = 0;
    int mouseY = 0;
    // The pointer when the last frame began, and a button message waiting for a frame drawn at its
    // position.
    int frameMouseX = 0;
    int frameMouseY = 0;
    bool buttonWaiting = false;
    plat::Message waitingButton{};
    bool loadingPump = false; // within PumpMessagesWhileLoading
    // The current controller's first frame has been presented; until then buttons are dropped.
    bool screenPresented = true;
    // Messages taken from the window's queue by DropQueuedButtons, handled before newer ones.
    std::deque<plat::Message> heldMessages;
    bool leftButton = false;
    bool rightButton = false;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    uint32_t timerId = 0;
    uint32_t lastButtonRelease = 0;
    bool quit = false;
    int screenWidth = 640;
    int screenHeight = 480;
    int screenBpp = 16;
    std::atomic<CCtrlBase*> currentController{nullptr};
    TSoftwareTimer timers[16];
    int guardBandLeft = 0;
    bool resetPending = false;
    uint16_t gammaRamp[3][256];
    uint16_t baseRamp[3][256];
    bool inScene = false;
    uint32_t lastEstimate = 0;
    int framesPerSecond = 0;
    int framesCounted = 0;
    // The screen name of the last frame presented ("" after a controller switch): a new one is logged.
    std::string shownScreen;

    // Held by OnTimerTick for the whole countdown and by a controller switch, so no OnTimer of a
    // controller runs during or after its Shutdown.
    std::mutex tickLock;

    // Parts of Init, callable on their own by tests.
    // Enumerates and logs the modes, keeps or replaces RESOLUTION; false when no mode fits.
    bool ChooseDisplayMode();
    // Opens the window at the screen size, else at the default mode (named in the log); false when neither opens.
    bool OpenGameWindow(const char* title);
    // Logs the capabilities; returns the details text of what is missing (empty when all is there).
    std::string CheckCapabilities(const plat::D3DCAPS8& caps);
    void FillPresentParameters();
    void LoadBaseRamp();
    void SwitchController(CCtrlBase* next);
    // After a frame is presented: "First frame:<name>" when the controller's screen name is new.
    void LogFirstFrame(const CCtrlBase* drawn);
};

extern CD3D8Game TheGame;

// The Direct3D object and the device, set by CD3D8Game::Init and cleared by Shutdown.
extern plat::Direct3D8* Direct3D;
extern plat::Device* D3DDevice;

// Device states set with a failure reported as fatal; nothing while there is no device.
void SetRenderStateChecked(const char* tag, uint32_t state, uint32_t value);
void SetStageStateChecked(const char* tag, uint32_t stage, uint32_t type, uint32_t value);

// Held in debug mode, F8 skips the screen that is showing.
constexpr int KeyF8 = 119;

// Written at device creation and reused by every Reset.
extern plat::D3DPRESENT_PARAMETERS PresentParameters;
// The five standard resolutions and, for each, whether a 16-bit and a 32-bit mode exist.
extern const int StandardResolutions[5][2];
extern bool ModeAvailability[5][2];

// Folder of the program file with a trailing separator.
const char* GetProgramDirectory();

// Ramp math, exposed for tests: one channel of the ramp in use from the base ramp.
void ComputeGammaRamp(const uint16_t base[256], float gamma, float brightness, uint16_t out[256]);
