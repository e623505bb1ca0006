// The end-of-game form: victory continues; defeat continues or restarts.
#pragma once

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"

class FEndGame : public GUIInterface
{
  public:
    void Create() override;
    void Destroy() override;
    void OnControlClicked(int index) override;

    uint8_t victory = 0;
    CStr text; // the defeat text, a copy: the script that held it is reset right after
};

extern FEndGame EndGame;
