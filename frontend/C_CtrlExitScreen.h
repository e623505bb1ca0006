// The exit screen: three pictures cross-fade under the logos and the closing lines for 30 seconds,
// then the program ends.
#pragma once

#include <cstdint>

#include "ui/C_CtrlBase.h"

class C2DImage;

class CCtrlExitScreen : public CCtrlBase
{
  public:
    void Init() override;
    CCtrlBase* Run1Frame() override;
    const char* ScreenName() const override { return "ExitScreen"; }
    void Shutdown() override;
    // The show runs its course: input changes nothing.
    void OnMouseButtonDown(int) override {}
    void OnKeyDown(uint32_t) override {}

    // The next picture's alpha while the fade runs.
    int FadeAlpha() const { return 255 - fadeCountdown * 255 / 3000; }

    C2DImage* pictures[3] = {};
    C2DImage* makerLogo = nullptr;
    C2DImage* productLogo = nullptr;
    int32_t currentPicture = 0;
    int32_t displayCountdown = -1; // ms, -1 not running
    int32_t fadeCountdown = -1;    // ms, -1 not running
    uint32_t lastTick = 0;         // 0 before the first frame
    uint8_t finished = 0;

  private:
    void Draw();
};

extern CCtrlExitScreen CtrlExitScreen;
