/*
 * Shows one picture each frame; a key or mouse press sets leave, and the next frame returns the
 * game controller instead of this screen.
 */
#include "frontend/C_CtrlStartScreen.h"

#include "engine/C_2DImage.h"
#include "ui/C_CtrlGame.h"

CCtrlStartScreen CtrlStartScreen;

void CCtrlStartScreen::Init()
{
    delete picture;
    picture = new C2DImage;
    picture->Load("Beta\\startscreen.tga");
    leave = false;
}

CCtrlBase* CCtrlStartScreen::Run1Frame()
{
    if (picture)
        picture->Render(0, 0);
    if (leave)
        return &CtrlGame;
    return this;
}

void CCtrlStartScreen::Shutdown()
{
    delete picture;
    picture = nullptr;
}
