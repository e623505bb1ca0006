/*
 * Builds the in-game menu as eight buttons and turns each click into the next step. Most entries
 * close this menu and then open another form or ask a confirming question through AskQuestion.
 * Options opens on top of the still-open menu. Every question's "no" answer sends
 * GAMECOMMAND_PAUSEKEY to the form owner.
 */
#include "ui/F_GameMenu.h"

#include "ui/C_CtrlGame.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_Mission.h"
#include "ui/F_GameOptions.h"
#include "ui/F_MissionObjectives.h"
#include "ui/F_Question.h"
#include "ui/F_SaveLoadGame.h"

FGameMenu GameMenu;

namespace
{
// Captions are in button order, so Captions[i] is control i; OnControlClicked's cases rely on this
// order.
const char* const Captions[8] = {"DIALOG_MENU_RESUME",     "DIALOG_MENU_SAVE",    "DIALOG_MENU_LOAD",
                                 "DIALOG_MENU_OBJECTIVES", "DIALOG_MENU_OPTIONS", "DIALOG_MENU_SURRENDER",
                                 "DIALOG_MENU_RESTART",    "DIALOG_MENU_EXIT"};
} // namespace

void FGameMenu::OnKey(int code)
{
    // Escape (code 27) acts as the first button, Resume. It runs the control's own click handling
    // and then this form's reaction.
    if (code == 27 && count > 0)
    {
        controls[0]->OnClick();
        OnControlClicked(0);
    }
}

void FGameMenu::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, "InGame\\Menus\\menu.tga", 380, 520);
    // There are eight controls and no label, so button i is control i. Button i sits at y = 190 +
    // 35 × i; the last, i = 7, is at 435.
    Init(8);
    for (int i = 0; i < 8; ++i)
        AddButton(40, 190 + 35 * i, 300, 35, LocaleText(Captions[i]), &FormButtonLook());
    // Saving and loading only while the mission allows it.
    controls[1]->enabled = TheMission.autosaveAllowed;
    controls[2]->enabled = TheMission.autosaveAllowed;
}

void FGameMenu::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
}

void FGameMenu::OnControlClicked(int index)
{
    switch (index)
    {
    case 0:
        CloseForm();
        ResumeGame();
        break;
    case 1:
        CloseForm();
        OpenForm(&SaveGameForm);
        break;
    case 2:
        CloseForm();
        OpenForm(&LoadGameForm);
        break;
    case 3:
        CloseForm();
        OpenForm(&MissionObjectives);
        break;
    // This is the only entry that does not close the menu first, so the menu is still there when
    // the options form closes.
    case 4: OpenForm(&GameOptionsForm); break;
    // Surrender, restart and exit close the menu before asking. The yes command goes to FormOwner,
    // and no sends the pause-key command.
    case 5:
        CloseForm();
        AskQuestion("DIALOG_MENU_SURRENDERCONF", GAMECOMMAND_SUMMARY, GAMECOMMAND_PAUSEKEY);
        break;
    case 6:
        CloseForm();
        AskQuestion("DIALOG_MENU_RESTARTCONFIRM", GAMECOMMAND_RESTART, GAMECOMMAND_PAUSEKEY);
        break;
    case 7:
        CloseForm();
        AskQuestion("DIALOG_MENU_EXITCONFIRM", GAMECOMMAND_MAINMENU, GAMECOMMAND_PAUSEKEY);
        break;
    default: break;
    }
}
