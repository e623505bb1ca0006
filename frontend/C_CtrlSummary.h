// The summary screen (for now: goes straight on to the main menu).
#pragma once

#include <cstdint>

#include "engine/C_Str.h"
#include "ui/C_CtrlBase.h"

class CCtrlSummary : public CCtrlBase
{
  public:
    CCtrlBase* Run1Frame() override;

    uint8_t gameEnded = 0; // the game ended by a loss or by leaving
};

extern CCtrlSummary CtrlSummary;
