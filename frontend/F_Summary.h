// The summary screen's form: four tab buttons, Main menu, Restart and, in a campaign, Continue.
#pragma once

#include "ui/C_GUI_Control.h"

class FSummary : public GUIInterface
{
  public:
    FSummary() = default;

    void Create() override;
    void Destroy() override;
    void Render1Frame() override;
    void OnControlClicked(int index) override;
};

extern FSummary SummaryForm;
