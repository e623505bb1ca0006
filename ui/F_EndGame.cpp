/*
 * Builds and handles the end-of-mission panel. Create reads victory and text, which must be set
 * before the form opens, to choose between a one-button victory layout and a two-button defeat
 * layout. OnControlClicked closes the form and leaves the chosen outcome as FormOwner's
 * pendingGameCommand.
 */
#include "ui/F_EndGame.h"

#include "ui/C_CtrlGame.h"
#include "ui/C_GUI_Forms.h"

FEndGame EndGame;

void FEndGame::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, "Editor\\Menus\\panel-perg-1.tga", 386, 300);
    Init(4);
    // Victory layout: label 0 and Continue as control 1, so Enter and Escape both continue.
    if (victory)
    {
        AddLabel(193, 100, LocaleText("DIALOG_END_VICTORY"), 3, 0xFFFFFFu, 2);
        AddButton(143, 240, 100, 40, LocaleText("DIALOG_BTN_CONTINUE"), &FormButtonLook());
        enterControl = escapeControl = 1;
        return;
    }
    // An empty text falls back to the locale defeat message. Control 1 is Continue and control 2
    // is Restart, so Escape restarts.
    AddLabel(193, 100, text.Length() > 0 ? text.c_str() : LocaleText("DIALOG_END_DEFEAT"), 3, 0xFFFFFFu, 2);
    AddButton(216, 240, 100, 40, LocaleText("DIALOG_BTN_CONTINUE"), &FormButtonLook());
    AddButton(70, 240, 100, 40, LocaleText("DIALOG_BTN_RESTART"), &FormButtonLook());
    enterControl = 1;
    escapeControl = 2;
}

void FEndGame::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
}

void FEndGame::OnControlClicked(int index)
{
    if (index == 1)
    {
        closeRequest = 1;
        // With no FormOwner the form still closes, but no command is sent.
        if (FormOwner)
            FormOwner->pendingGameCommand = victory ? GAMECOMMAND_MISSIONWON : GAMECOMMAND_MISSIONLOST;
    }
    else if (index == 2 && !victory)
    {
        closeRequest = 1;
        if (FormOwner)
            FormOwner->pendingGameCommand = GAMECOMMAND_RESTART;
    }
}
