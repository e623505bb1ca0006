// The main menu's controller (for now: an empty screen that Escape leaves and Enter leaves for
// a game on "Maps\Green Valley.world").
#pragma once

#include <cstdint>

#include "frontend/C_RandomGameSettings.h"
#include "ui/C_CtrlBase.h"

class CCtrlMainMenu : public CCtrlBase
{
  public:
    CCtrlBase* Run1Frame() override;
    void OnKeyDown(uint32_t key) override;

    bool escapePressed = false;
    bool enterPressed = false; // starts the sample map
    uint32_t lastKey = 0; // the screen turns blue once a key has arrived
    TRandomGameSettings randomSettings;
};

extern CCtrlMainMenu CtrlMainMenu;
