/*
 * The summary screen's form. Create adds the buttons in a fixed order, and that order is the
 * control index. OnControlClicked maps the index to a command code in
 * CtrlSummary.pendingGameCommand for the summary controller to act on. Continue exists only in a
 * campaign.
 */
#include "frontend/F_Summary.h"

#include "engine/C_Localizer.h"
#include "frontend/C_CtrlSummary.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_Mission.h"

FSummary SummaryForm;

namespace
{
const char* Caption(const char* key)
{
    const char* text = TheLocalizer.GetText(key, true);
    // Falls back to the key itself when the text is missing.
    return text ? text : key;
}
} // namespace

void FSummary::Create()
{
    GUIInterface::Create();
    SetRect(-1, -1, -1, -1);
    const bool campaign = TheMission.setupValue == 0;
    Init(campaign ? 7 : 6);
    const GUIColourScheme* look = &FormButtonLook();
    AddButton(62, 100, 120, 40, Caption("SUM_TAB_MILITARY"), look);
    AddButton(192, 100, 128, 40, Caption("SUM_TAB_ECONOMY"), look);
    AddButton(346, 100, 137, 40, Caption("SUM_TAB_RESEARCH"), look);
    AddButton(505, 100, 148, 40, Caption("SUM_TAB_POPULATION"), look);
    // In a campaign, Main menu moves left to 400 to leave 800 for Continue.
    AddButton(campaign ? 400 : 800, 690, 120, 40, Caption("SUM_BTN_MAINMENU"), look);
    AddButton(600, 690, 100, 40, Caption("SUM_BTN_RESTART"), look);
    if (campaign)
        AddButton(800, 690, 120, 40, Caption("SUM_BTN_CONTINUE"), look);
    // Index 4 is Main menu, so Enter and Escape both press it.
    enterControl = escapeControl = 4;
}

void FSummary::Destroy()
{
    Clear();
}

void FSummary::Render1Frame()
{
    Render();
}

void FSummary::OnControlClicked(int index)
{
    // Indices 0..3 are the tabs (200..203), 4 Main menu (204), 5 Restart (206) and 6 Continue
    // (205), following the AddButton order.
    static const int32_t Commands[7] = {200, 201, 202, 203, 204, 206, 205};
    if (index >= 0 && index < 7)
        CtrlSummary.pendingGameCommand = Commands[index];
}
