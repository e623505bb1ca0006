/*
 * Runs the shared yes/no question form. Ask stores the text and, for each answer, a target
 * controller and command. AskQuestion fills these from FormOwner and opens the form. Create shows
 * the stored text with Yes as control 1 and No as control 2. A click closes the form and sets the
 * chosen target's pendingGameCommand.
 */
#include "ui/F_Question.h"

#include "ui/C_CtrlBase.h"
#include "ui/C_GUI_Forms.h"

FQuestion Question;

void FQuestion::Ask(const char* text, CCtrlBase* yes, int yesCmd, CCtrlBase* no, int noCmd)
{
    // A null text is stored as empty. The text is copied, so the caller's buffer need not outlive
    // the form.
    question = text ? text : "";
    yesController = yes;
    yesCommand = yesCmd;
    noController = no;
    noCommand = noCmd;
}

void FQuestion::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, "Editor\\Menus\\panel-perg-1.tga", 386, 300);
    Init(3);
    AddLabel(193, 50, question.c_str(), 3, 0xFFFFFFu, 2);
    AddButton(93, 220, 80, 40, LocaleText("DIALOG_BTN_YES"), &FormButtonLook());
    AddButton(213, 220, 80, 40, LocaleText("DIALOG_BTN_NO"), &FormButtonLook());
    // Enter answers yes and Escape answers no.
    enterControl = 1;
    escapeControl = 2;
}

void FQuestion::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
}

void FQuestion::OnControlClicked(int index)
{
    if (index != 1 && index != 2)
        return;
    // The target and command are picked before the form closes. A null target means the answer
    // only closes the form.
    CCtrlBase* target = index == 1 ? yesController : noController;
    const int command = index == 1 ? yesCommand : noCommand;
    CloseForm();
    if (target)
        target->pendingGameCommand = command;
}

bool AskQuestion(const char* key, int yesCommand, int noCommand)
{
    // Both answers go to the current form owner, which receives whichever command was picked.
    Question.Ask(LocaleText(key), FormOwner, yesCommand, FormOwner, noCommand);
    return OpenForm(&Question);
}
