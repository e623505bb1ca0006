// The in-game chat and message window (for now: Enter and Escape close it).
#pragma once

#include "ui/C_GUI_Control.h"

class CMENUMessage : public GUIInterface
{
  public:
    void OnKey(int code) override
    {
        if (code == 13 || code == 27)
            closeRequest = 1;
    }
};
