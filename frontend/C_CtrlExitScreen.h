// The exit screen (for now: logs its visit and ends the program in order).
#pragma once

#include "ui/C_CtrlBase.h"

class CCtrlExitScreen : public CCtrlBase
{
  public:
    void Init() override;
    CCtrlBase* Run1Frame() override;
};

extern CCtrlExitScreen CtrlExitScreen;
