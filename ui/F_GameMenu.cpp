#include "ui/F_GameMenu.h"

#include "ui/C_CtrlGame.h"

FGameMenu GameMenu;

void FGameMenu::OnKey(int code)
{
    if (code == 13 || code == 27)
    {
        CtrlGame.pendingGameCommand = GAMECOMMAND_PAUSEKEY;
        closeRequest = 1;
    }
}
