// The in-game options form: every change applies at once; Cancel restores the settings it opened with.
#pragma once

#include "engine/C_Config.h"
#include "ui/C_GUI_Control.h"

class FGameOptions : public GUIInterface
{
  public:
    void Create() override;
    void Destroy() override;
    void OnControlClicked(int index) override;

    CConfig saved; // the settings when the form opened
};

extern FGameOptions GameOptionsForm;

// Gamma or brightness from a slider value: value x 0.01 within 0.1 .. 2.0.
float GammaFromSlider(int value);
