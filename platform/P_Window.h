// The game window and its message queue, with the Windows message meanings and numbers.
#pragma once

#include <cstdint>

namespace plat
{

enum : uint32_t
{
    WM_DESTROY = 0x0002,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MOUSEWHEEL = 0x020A,
    WM_USER = 0x0400,
    WM_SOCKET = WM_USER + 1, // socket notification: w = socket, l = event | error << 16
};
enum : uint32_t { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2 };

// Socket notification events (low word of the second parameter).
enum : uint32_t { FD_READ = 1, FD_WRITE = 2, FD_OOB = 4, FD_ACCEPT = 8, FD_CONNECT = 16, FD_CLOSE = 32 };

// Windows virtual-key codes used by the game.
enum : uint32_t
{
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02,
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
    VK_F1 = 0x70, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B,
    VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
    VK_OEM_102 = 0xE2,
};

struct Message
{
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    uint32_t window = 0; // 0 = the game window, else a picture window's id
};

// Builds the lParam of a mouse message: x in the low word, y in the high word.
inline intptr_t MakeMouseLParam(int x, int y)
{
    return (intptr_t)(int32_t)(((uint32_t)(uint16_t)x) | ((uint32_t)(uint16_t)y << 16));
}

// Opens the window (full screen on a display, the frame scaled to fit). frameWidth x frameHeight is
// the display mode: mouse positions are reported in its pixels. False when no window can be made.
bool CreateGameWindow(const char* title, int frameWidth, int frameHeight);
void DestroyGameWindow();
bool GameWindowExists();
void* GameWindowHandle(); // opaque; the device is created on it
// The display mode changed (a Reset): mouse positions map to the new size.
void SetFrameSize(int frameWidth, int frameHeight);
void GetWindowPixelSize(int* width, int* height);

// Thread-safe: any thread may post (the socket watcher posts WM_SOCKET). Mouse moves coalesce: a
// new position replaces a move still waiting at the end of the queue.
void PostWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
// The same for a picture window (window 0 is the game window).
void PostWindowMessageTo(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Turns waiting window-system events into messages, then takes the oldest one. False when empty.
bool PeekWindowMessage(Message* out);
// As PeekWindowMessage, waiting up to ms milliseconds for a message or a termination request.
bool WaitWindowMessage(Message* out, uint32_t ms);
// Turns waiting window-system events into messages without taking any.
void PumpWindowEvents();
// Waits out the rest of the frame floor that VORNK_FRAME_MS sets (none when unset), timed from the
// previous call; the frame loop calls it once a frame.
void WaitForFrameFloor();
// Drops every waiting message (tests).
void ClearMessageQueue();
// The window manager asked to close the window; the game ends in order.
bool IsCloseRequested();
void SetCloseRequested(bool requested);
// SIGINT, SIGTERM and SIGHUP raise a termination request (once handlers are installed); they no
// longer end the program by themselves.
void InstallTerminationHandlers();
bool IsTerminationRequested();
void SetTerminationRequested(bool requested);

// The keyboard modifiers held now: 1 Shift, 2 Ctrl, 4 Alt.
unsigned GetKeyModifiers();

// Shows or hides the system cursor; confines the pointer to the window.
void ShowSystemCursor(bool show);
void ClipCursorToWindow(bool clip);

// Tests: window-system input as if it came from the keyboard and mouse (needs the window).
// key: an SDL key name ("A", "Escape", "Backspace", "F10", "Left Alt"); mods: 1 Shift, 2 Ctrl, 4 Alt.
enum : unsigned { TEST_MOD_SHIFT = 1, TEST_MOD_CTRL = 2, TEST_MOD_ALT = 4 };
void SimulateKeyEvent(const char* key, bool down, unsigned mods, bool repeat = false);
void SimulateTextInput(const char* utf8, unsigned mods = 0);
void SimulateMouseMotion(int windowX, int windowY);
void SimulateCloseRequest();

} // namespace plat
