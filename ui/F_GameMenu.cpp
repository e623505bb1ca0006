#include "ui/F_GameMenu.h"

#include "engine/C_2DFont.h"
#include "engine/GlobalFunc_Screen.h"
#include "ui/C_CtrlGame.h"

FGameMenu GameMenu;

void FGameMenu::Create()
{
    GUIInterface::Create();
    x = 312;
    y = 300;
    w = 400;
    h = 120;
}

void FGameMenu::Render()
{
    ::DrawBox(x, y, x + w, y + h, 0xC0203040u);
    GlobalFunc::DrawRect(x, y, x + w, y + h, 0xFFF0E0A0u);
    GameFonts[0].PrintShadow(x + w / 2, y + 30, "Enter: resume", 0xFFFFFFFFu, 2);
    GameFonts[0].PrintShadow(x + w / 2, y + 70, "M: main menu", 0xFFFFFFFFu, 2);
}

void FGameMenu::OnKey(int code)
{
    if (code == 13 || code == 27)
    {
        CtrlGame.pendingGameCommand = GAMECOMMAND_PAUSEKEY;
        closeRequest = 1;
    }
    else if (code == 'm' || code == 'M')
    {
        CtrlGame.pendingGameCommand = GAMECOMMAND_MAINMENU;
        closeRequest = 1;
    }
}
