/*
 * Gives every screen controller a stack of up to MaxForms GUI forms and routes input to the
 * topmost form. OnMouseMove converts window pixels to the 1024 x 768 virtual screen and stores
 * them in MousePosition. The button handlers reuse that stored position because they get no
 * coordinates of their own. A form is created when pushed and destroyed when popped or when the
 * whole stack is cleared.
 */
#include "ui/C_CtrlBase.h"

#include "engine/C_Config.h"
#include "engine/GlobalFunc_Screen.h"
#include "ui/C_GUI_Control.h"

int ScaleMouseX(int x)
{
    // An unset width falls back to 1024, which leaves x unchanged. At 1920 wide, x 960 maps to
    // 1024 / 1920 x 960 = 512.
    const int w = Config.ScreenWidth > 0 ? Config.ScreenWidth : 1024;
    return static_cast<int>(1024.0 / w * x);
}

int ScaleMouseY(int y)
{
    const int h = Config.ScreenHeight > 0 ? Config.ScreenHeight : 768;
    return static_cast<int>(768.0 / h * y);
}

bool CCtrlBase::IsFormOpen(const GUIInterface* form) const
{
    for (int i = 0; i < formCount; ++i)
        if (forms[i] == form)
            return true;
    return false;
}

bool CCtrlBase::PushForm(GUIInterface* form)
{
    // A null form, a full stack or a form already on the stack is refused before anything changes.
    if (!form || formCount >= MaxForms || IsFormOpen(form))
        return false;
    // The form is visible and on the stack before its Create runs.
    form->visible = 1;
    forms[formCount++] = form;
    form->Create();
    return true;
}

void CCtrlBase::PopForm()
{
    if (formCount <= 0)
        return;
    // The form leaves the stack before its Destroy runs. The one below it is made visible again.
    GUIInterface* removed = forms[--formCount];
    removed->Destroy();
    if (formCount > 0)
        forms[formCount - 1]->visible = 1;
}

void CCtrlBase::UpdateForms()
{
    for (int i = 0; i < formCount; ++i)
        if (forms[i]->visible)
            forms[i]->Render1Frame();
    // Only the top form's close request is acted on. A lower form's request stays set until that
    // form is on top.
    if (GUIInterface* top = TopForm())
    {
        const bool close = top->closeRequest != 0;
        // The request is cleared before popping so it cannot close the next form too.
        top->closeRequest = 0;
        if (close)
            PopForm();
    }
}

void CCtrlBase::DestroyAllForms()
{
    const int n = formCount;
    // The count is zeroed first, so TopForm returns null while the Destroy calls run.
    formCount = 0;
    for (int i = 0; i < n; ++i)
        forms[i]->Destroy();
}

void CCtrlBase::Init() {}
CCtrlBase* CCtrlBase::Run1Frame()
{
    return nullptr;
}
void CCtrlBase::Shutdown() {}

void CCtrlBase::OnMouseMove(int x, int y)
{
    MousePosition.x = ScaleMouseX(x);
    MousePosition.y = ScaleMouseY(y);
    if (GUIInterface* top = TopForm())
        top->OnMouseMove(MousePosition.x, MousePosition.y);
}

void CCtrlBase::OnMouseButtonDown(int)
{
    // The button number is ignored; the position is the one stored by the last OnMouseMove.
    if (GUIInterface* top = TopForm())
        top->OnMouseButtonDown(MousePosition.x, MousePosition.y);
}

void CCtrlBase::OnMouseButtonUp(int)
{
    if (GUIInterface* top = TopForm())
        top->OnMouseButtonUp(MousePosition.x, MousePosition.y);
}

void CCtrlBase::OnMouseDoubleClick(int) {}

void CCtrlBase::OnMouseWheelUp()
{
    if (GUIInterface* top = TopForm())
        top->OnMouseWheelUp();
}

void CCtrlBase::OnMouseWheelDown()
{
    if (GUIInterface* top = TopForm())
        top->OnMouseWheelDown();
}

// Tab reaches a form once, as its key code; the character 9 the window layer adds is dropped.
void CCtrlBase::OnKeyDown(uint32_t key)
{
    if (key == 9)
        if (GUIInterface* top = TopForm())
            top->OnKey(1024 + 9);
}

void CCtrlBase::OnKeyUp(uint32_t) {}

void CCtrlBase::OnChar(uint32_t character)
{
    GUIInterface* top = TopForm();
    // Characters of 1024 and above are dropped, so they cannot be mistaken for offset key codes.
    if (!top || character == 9 || character >= 1024)
        return;
    top->OnKey(static_cast<int>(character));
}

void CCtrlBase::OnTimer(int) {}
void CCtrlBase::onSetCustomRenderStates() {}
