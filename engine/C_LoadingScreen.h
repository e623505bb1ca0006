// The loading screen: a background picture and a progress bar, drawn at the steps of a long load
// that change it.
#pragma once

class C2DImage;

class CLoadingScreen
{
  public:
    CLoadingScreen() = default;
    ~CLoadingScreen() { End(); }
    CLoadingScreen(const CLoadingScreen&) = delete;
    CLoadingScreen& operator=(const CLoadingScreen&) = delete;

    void Begin(int background, int total);
    void Step();
    void End();

    int totalSteps = 0;
    int currentStep = 0;
    C2DImage* background = nullptr;
    C2DImage* bar = nullptr;
    // Width of the bar drawn by the last step, -1 when none (tests).
    int lastBarWidth = -1;
    // A frame of this screen has been presented since Begin.
    bool shown = false;

    // Tests replace the music update and the message pump; null calls the real ones.
    static void (*UpdateMusicHook)();
    static void (*PumpMessagesHook)();
};
