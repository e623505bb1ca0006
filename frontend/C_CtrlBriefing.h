// The briefing screen (for now: goes straight on to the main menu).
#pragma once

#include <cstdint>

#include "engine/C_Str.h"
#include "ui/C_CtrlBase.h"

class CCtrlBriefing : public CCtrlBase
{
  public:
    CCtrlBase* Run1Frame() override;


};

extern CCtrlBriefing CtrlBriefing;
