#include "ui/F_EndGame.h"

#include "ui/C_CtrlGame.h"

FEndGame EndGame;

void FEndGame::OnKey(int code)
{
    if (code == 13 || code == 27)
    {
        CtrlGame.pendingGameCommand = victory ? GAMECOMMAND_MISSIONWON : GAMECOMMAND_MISSIONLOST;
        closeRequest = 1;
    }
}
