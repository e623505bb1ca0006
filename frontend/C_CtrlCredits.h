// The credits screen (for now: logs its visit and goes back to the main menu).
#pragma once

#include "ui/C_CtrlBase.h"

class CCtrlCredits : public CCtrlBase
{
  public:
    void Init() override;
    CCtrlBase* Run1Frame() override;
};

extern CCtrlCredits CtrlCredits;
