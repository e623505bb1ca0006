// The in-game menu: resume, save, load, objectives, options, surrender, restart, leave.
#pragma once

#include "ui/C_GUI_Control.h"

class FGameMenu : public GUIInterface
{
  public:
    void OnKey(int code) override;
    void Create() override;
    void Destroy() override;
    void OnControlClicked(int index) override;
};

extern FGameMenu GameMenu;
