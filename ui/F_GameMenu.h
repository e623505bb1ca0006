// The in-game menu (for now: Enter and Escape resume the game).
#pragma once

#include "ui/C_GUI_Control.h"

class FGameMenu : public GUIInterface
{
  public:
    void OnKey(int code) override;
};

extern FGameMenu GameMenu;
