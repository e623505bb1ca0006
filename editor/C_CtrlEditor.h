// The world editor's screen (for now: logs its visit and goes back to the main menu).
#pragma once

#include "ui/C_CtrlBase.h"

class CCtrlEditor : public CCtrlBase
{
  public:
    void Init() override;
    CCtrlBase* Run1Frame() override;
};

extern CCtrlEditor CtrlEditor;
