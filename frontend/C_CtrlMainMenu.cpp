#include "frontend/C_CtrlMainMenu.h"

#include "engine/C_D3D8Game.h"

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
    return this;
}

void CCtrlMainMenu::OnKeyDown(uint32_t key)
{
    if (key == 27)
        escapePressed = true;
    else if (key != KEY_DEVICE_LOST && key != KEY_DEVICE_RESTORED)
        lastKey = key;
}
