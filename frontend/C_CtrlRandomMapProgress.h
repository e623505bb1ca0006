// The random-map progress screen: runs the generation in its first frame and draws its own
// frames from the generator's progress reports.
#pragma once

#include "editor/C_RandomMapGenerator.h"
#include "engine/C_2DFont.h"
#include "engine/C_Str.h"
#include "ui/C_CtrlBase.h"

class C2DImage;

class CCtrlRandomMapProgress : public CCtrlBase, public CRandomMapProgress
{
  public:
    CCtrlRandomMapProgress();
    void Init() override { InitScreen(); }
    CCtrlBase* Run1Frame() override;
    const char* ScreenName() const override { return "RandomMapProgress"; }
    void Shutdown() override { ShutdownScreen(); }
    void OnMouseMove(int x, int y) override;

    void InitScreen() override;
    void ShutdownScreen() override;
    // Draws one frame of the counters, refills the music and pumps the window messages once.
    int UpdateProgress() override;

    C2DImage* background = nullptr;
    C2DImage* phasePictures[3] = {};
    C2DImage* bar = nullptr;
    C2DFont font;
    CStr message;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    // What the last frame drew: the bar's width (-1 none) and the phase pictures shown.
    int32_t lastBarWidth = -1;
    int32_t lastPictures = 0;
    // The game controller that takes the generated map.
    CCtrlBase* gameController;
};

extern CCtrlRandomMapProgress CtrlRandomMapProgress;
