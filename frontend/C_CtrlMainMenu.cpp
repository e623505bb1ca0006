#include "frontend/C_CtrlMainMenu.h"

#include "engine/C_D3D8Game.h"
#include "engine/C_MemoryBlock.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"

CCtrlMainMenu CtrlMainMenu;

CCtrlBase* CCtrlMainMenu::Run1Frame()
{
    if (D3DDevice)
        D3DDevice->Clear(0, nullptr, plat::D3DCLEAR_TARGET | plat::D3DCLEAR_ZBUFFER,
                         lastKey ? 0xFF0000C0u : 0xFF000000u, 1.0f, 0);
    if (escapePressed)
    {
        escapePressed = false;
        return nullptr;
    }
    if (enterPressed)
    {
        enterPressed = false;
        TheMemoryBlock.Create(0);
        TheMemoryBlock.LoadFromFile("Maps\\Green Valley.world");
        TheMission.startMode = 3;
        return &CtrlGame;
    }
    return this;
}

void CCtrlMainMenu::OnKeyDown(uint32_t key)
{
    if (key == 27)
        escapePressed = true;
    else if (key == 13)
        enterPressed = true;
    else if (key != KEY_DEVICE_LOST && key != KEY_DEVICE_RESTORED)
        lastKey = key;
}
