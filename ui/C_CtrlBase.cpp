#include "ui/C_CtrlBase.h"

// The form stack is always empty until the forms exist, so the forwarding bodies have nothing to
// forward to yet.
void CCtrlBase::Init() {}
CCtrlBase* CCtrlBase::Run1Frame()
{
    return nullptr;
}
void CCtrlBase::Shutdown() {}
void CCtrlBase::OnMouseMove(int, int) {}
void CCtrlBase::OnMouseButtonDown(int) {}
void CCtrlBase::OnMouseButtonUp(int) {}
void CCtrlBase::OnMouseDoubleClick(int) {}
void CCtrlBase::OnMouseWheelUp() {}
void CCtrlBase::OnMouseWheelDown() {}
void CCtrlBase::OnKeyDown(uint32_t) {}
void CCtrlBase::OnKeyUp(uint32_t) {}
void CCtrlBase::OnChar(uint32_t) {}
void CCtrlBase::OnTimer(int) {}
void CCtrlBase::onSetCustomRenderStates() {}
