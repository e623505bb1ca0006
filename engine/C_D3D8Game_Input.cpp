// The application object's input: the handlers passing it to the controller, the message pump and
// the window procedure.
#include "engine/C_D3D8Game.h"

#include "net/C_Multiplayer.h"
#include "platform/P_System.h"
#include "ui/C_CtrlBase.h"

using namespace plat;

namespace
{
// PumpMessages goes on looping only after these five kinds, so any number of queued key and
// character messages is handled in one pump, while any other message ends it.
bool IsKeyboardMessage(uint32_t m)
{
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

bool IsButtonMessage(uint32_t m)
{
    return m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN || m == WM_RBUTTONUP;
}

// The position sits in lParam as two 16-bit halves: x is read from the low half without sign and y
// from the high half with sign, so lParam 0xFFFB000A gives x 10 and y -5.
int MessageX(const Message& m)
{
    return (int)(uint16_t)(m.lParam & 0xFFFF);
}

int MessageY(const Message& m)
{
    return (int)(int16_t)((m.lParam >> 16) & 0xFFFF);
}
} // namespace

// ---- Input -------------------------------------------------------------------------------------------
void CD3D8Game::OnMouseMove(int x, int y)
{
    if (CCtrlBase* c = currentController.load())
        c->OnMouseMove(x, y);
}

// The second flag is not read: the controller gets button code 1 for the left button and 2 for
// anything else.
void CD3D8Game::OnMouseButtonDown(bool left, bool)
{
    if (CCtrlBase* c = currentController.load())
        c->OnMouseButtonDown(left ? 1 : 2);
}

void CD3D8Game::OnMouseButtonUp(bool left, bool)
{
    if (CCtrlBase* c = currentController.load())
        c->OnMouseButtonUp(left ? 1 : 2);
}

void CD3D8Game::OnMouseDoubleClick(bool left, bool)
{
    if (CCtrlBase* c = currentController.load())
        c->OnMouseDoubleClick(left ? 1 : 2);
}

void CD3D8Game::OnKeyDown(uint32_t key)
{
    if (CCtrlBase* c = currentController.load())
        c->OnKeyDown(key);
}

void CD3D8Game::OnKeyUp(uint32_t key)
{
    if (CCtrlBase* c = currentController.load())
        c->OnKeyUp(key);
}

void CD3D8Game::OnChar(uint32_t character)
{
    if (CCtrlBase* c = currentController.load())
        c->OnChar(character);
}

// Each wheel notch is a separate call; a count of zero or less makes none.
void CD3D8Game::OnMouseWheelUp(int count)
{
    CCtrlBase* c = currentController.load();
    for (int i = 0; c && i < count; ++i)
        c->OnMouseWheelUp();
}

void CD3D8Game::OnMouseWheelDown(int count)
{
    CCtrlBase* c = currentController.load();
    for (int i = 0; c && i < count; ++i)
        c->OnMouseWheelDown();
}

// ---- Messages ----------------------------------------------------------------------------------------
void CD3D8Game::PumpMessages()
{
    SleepMs(1);
    Message m;
    for (;;)
    {
        // A button held back by an earlier pump is handled only once frameMouseX and frameMouseY
        // equal its position, and it is handled before anything newer is taken.
        if (buttonWaiting)
        {
            if (MessageX(waitingButton) != frameMouseX || MessageY(waitingButton) != frameMouseY)
            {
                // No frame drawn there yet: what came after the button waits behind it.
                PumpWindowEvents();
                return;
            }
            m = waitingButton;
            buttonWaiting = false;
        }
        else if (!TakeMessage(&m))
            return;
        else if (IsButtonMessage(m.message) && m.window == 0)
        {
            const int x = MessageX(m), y = MessageY(m);
            const bool drop = loadingPump || !screenPresented;
            // A button is handled at once only when the pointer and the last frame both already
            // sit at its position. Example: pointer at (90,50), button down at (100,50): a move to
            // (100,50) is handled now, the button is kept in waitingButton, and a later pump
            // handles it once a frame begins at (100,50).
            if (drop || x != mouseX || y != mouseY || x != frameMouseX || y != frameMouseY)
            {
                // The screens learn the button's position first; it acts once a frame has seen it.
                if (x != mouseX || y != mouseY)
                    HandleMessage(Message{WM_MOUSEMOVE,
                                          (leftButton ? uintptr_t{MK_LBUTTON} : 0) |
                                              (rightButton ? uintptr_t{MK_RBUTTON} : 0),
                                          m.lParam, m.window});
                // The move above carries the current button flags, so leftButton and rightButton
                // stay as they were. While loading, or before the current screen has presented a
                // frame, the button itself is then discarded and only its position has taken
                // effect.
                if (drop)
                    return;
                waitingButton = m;
                buttonWaiting = true;
                return;
            }
        }
        HandleMessage(m);
        // Only keyboard messages let the loop go on; one mouse, wheel, socket or other message
        // ends the pump.
        if (!IsKeyboardMessage(m.message))
            return;
    }
}

void CD3D8Game::PumpMessagesWhileLoading()
{
    buttonWaiting = false;
    // loadingPump makes PumpMessages drop any button it meets; it must be cleared afterwards or
    // buttons would go on being dropped once loading ends.
    loadingPump = true;
    PumpMessages();
    loadingPump = false;
}

bool CD3D8Game::TakeMessage(Message* m)
{
    if (heldMessages.empty())
        return PeekWindowMessage(m);
    *m = heldMessages.front();
    heldMessages.pop_front();
    return true;
}

void CD3D8Game::DropQueuedButtons()
{
    // Every message still queued, held ones first, is drained into kept, so the new heldMessages
    // is the whole queue with each window-0 button turned into a move with no button flags;
    // handling such a move clears leftButton and rightButton.
    buttonWaiting = false;
    std::deque<Message> kept;
    Message m;
    while (TakeMessage(&m))
    {
        if (IsButtonMessage(m.message) && m.window == 0)
            m = Message{WM_MOUSEMOVE, 0, m.lParam, 0};
        // Moves in a row come down to the last, as in the window's queue.
        if (m.message == WM_MOUSEMOVE && !kept.empty() && kept.back().message == WM_MOUSEMOVE &&
            kept.back().window == m.window)
            kept.back() = m;
        else
            kept.push_back(m);
    }
    heldMessages = std::move(kept);
}

void CD3D8Game::HandleMessage(const Message& m)
{
    switch (m.message)
    {
    case WM_MOUSEMOVE:
        leftButton = (m.wParam & MK_LBUTTON) != 0;
        rightButton = (m.wParam & MK_RBUTTON) != 0;
        mouseX = MessageX(m);
        mouseY = MessageY(m);
        OnMouseMove(mouseX, mouseY);
        break;
    case WM_LBUTTONDOWN:
        leftButton = true;
        OnMouseButtonDown(true, false);
        break;
    case WM_RBUTTONDOWN:
        rightButton = true;
        OnMouseButtonDown(false, true);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        bool left = m.message == WM_LBUTTONUP;
        if (left)
            leftButton = false;
        else
            rightButton = false;
        OnMouseButtonUp(left, !left);
        uint32_t now = GetTickCount();
        // The signed difference keeps the test right across a tick counter wrap. A release of
        // either button within 300 ms of the previous release counts: left up at 1000 then right
        // up at 1200 reports a right double click.
        if ((int32_t)(now - lastButtonRelease) < 300)
            OnMouseDoubleClick(left, !left);
        lastButtonRelease = now;
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        uint32_t key = (uint32_t)m.wParam;
        if (key == VK_SHIFT || key == VK_LSHIFT || key == VK_RSHIFT)
            shift = down;
        else if (key == VK_CONTROL || key == VK_LCONTROL || key == VK_RCONTROL)
            ctrl = down;
        else if (key == VK_MENU)
            alt = down;
        // Only codes below 256 fit keyStates; larger codes still reach the controller.
        if (key < 256)
            keyStates[key] = down ? 1 : 0;
        if (down)
            OnKeyDown(key);
        else
            OnKeyUp(key);
        break;
    }
    case WM_CHAR:
        OnChar((uint32_t)m.wParam);
        break;
    case WM_MOUSEWHEEL: {
        // The delta is the signed high half of wParam, 120 per notch: 240 gives two up calls, -120
        // one down call, and a delta under one notch, such as 60, gives none.
        int delta = (int16_t)((m.wParam >> 16) & 0xFFFF);
        if (delta > 0)
            OnMouseWheelUp(delta / 120);
        else
            OnMouseWheelDown(-delta / 120);
        break;
    }
    case WM_SOCKET:
        // Socket notifications from the window queue are passed on to Multiplayer with wParam and
        // lParam as they arrived.
        Multiplayer.OnSocketEvent(m.wParam, (uint32_t)m.lParam);
        break;
    default:
        break;
    }
}
