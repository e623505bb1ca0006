// The cutscene screen (for now: goes straight on to the main menu).
#pragma once

#include <cstdint>

#include "engine/C_Str.h"
#include "ui/C_CtrlBase.h"

class CCtrlCutscene : public CCtrlBase
{
  public:
    CCtrlBase* Run1Frame() override;

    CStr file;        // the cutscene to play
    int nextController = 0; // 0 summary, 1 briefing
};

extern CCtrlCutscene CtrlCutscene;
