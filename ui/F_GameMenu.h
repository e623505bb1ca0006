// The in-game menu (for now: Enter and Escape resume the game, M leaves for the main menu).
#pragma once

#include "ui/C_GUI_Control.h"

class FGameMenu : public GUIInterface
{
  public:
    void Create() override;
    void Render() override;
    void OnKey(int code) override;
};

extern FGameMenu GameMenu;
