// The end-of-game form (for now: Enter and Escape continue to what follows the game).
#pragma once

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"

class FEndGame : public GUIInterface
{
  public:
    void OnKey(int code) override;

    uint8_t victory = 0;
    CStr text; // a copy: the script that held it is reset right after
};

extern FEndGame EndGame;
