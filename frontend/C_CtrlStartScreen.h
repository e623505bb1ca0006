// The start screen: one picture until a key or a click, then the game.
#pragma once

#include "ui/C_CtrlBase.h"

class C2DImage;

class CCtrlStartScreen : public CCtrlBase
{
  public:
    void Init() override;
    CCtrlBase* Run1Frame() override;
    const char* ScreenName() const override { return "StartScreen"; }
    void Shutdown() override;
    void OnMouseButtonDown(int) override { leave = true; }
    void OnKeyDown(uint32_t) override { leave = true; }

    C2DImage* picture = nullptr;
    bool leave = false;
};

extern CCtrlStartScreen CtrlStartScreen;
