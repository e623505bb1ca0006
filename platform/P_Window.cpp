/*
 * Turns SDL window-system events into Windows-style messages (a WM_ number, wParam and lParam) and
 * queues them for the game's message loop, and owns the one game window. Control runs from
 * PeekWindowMessage or WaitWindowMessage through PumpSdl and TranslateEvent to Post and
 * PostWindowMessageTo, which append to a mutex-guarded deque that the game drains oldest first.
 * The file-scope state (window, frame size, eventWindow, the close and termination flags) is
 * shared by all of these. TranslateEvent sets eventWindow for each event before Post and MapMouse
 * read it. Mouse positions are mapped from window pixels back into frame pixels through the
 * letterbox the frame is shown in.
 */
#include "platform/P_Window.h"
#include "platform/P_GlInternal.h"
#include "platform/P_PictureInternal.h"
#include "platform/P_System.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace plat
{

namespace
{
// Null until CreateGameWindow succeeds; pumping, mouse mapping and cursor grabbing all test it
// before touching SDL.
SDL_Window* window = nullptr;
// Frame size in display-mode pixels, which is what mouse messages report; GetWindowPixelSize
// returns it while no window exists.
int frameW = 640, frameH = 480;
std::mutex queueMutex;
// Guarded by queueMutex because other threads may post into it, such as the socket watcher.
std::deque<Message> queue;
// Set when SDL reports a quit or a close of the game window; cleared again each time a window is
// created.
bool closeRequested = false;
// True only when CreateGameWindow started the video subsystem itself, so that a failed creation
// shuts it down again.
bool sdlVideoOwned = false;
// Atomic because OnTerminationSignal writes it from a signal handler.
std::atomic<bool> terminationRequested{false};
// The picture window whose SDL event is being translated (0: the game window).
uint32_t eventWindow = 0;

// Sends to whichever window the event being translated belongs to; outside TranslateEvent,
// eventWindow still holds the value from the last event.
void Post(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    PostWindowMessageTo(eventWindow, message, wParam, lParam);
}

// Passed to sigaction, hence C linkage; it only stores the flag, and WaitWindowMessage notices it
// within one 10 ms wait step.
extern "C" void OnTerminationSignal(int)
{
    terminationRequested.store(true);
}

// Events with no window field, such as SDL_QUIT, give 0, which lets them through TranslateEvent's
// window filter.
uint32_t EventSdlWindow(const SDL_Event& e)
{
    switch (e.type)
    {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_KEYDOWN: case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    default: return 0;
    }
}

// Windows-1252 codes 0x80..0x9F and their Unicode code points (0 = unused).
const uint16_t cp1252High[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF keep their value (0xE9 stays 0xE9); others are
// looked up in the table and give 0x80 plus their index, or -1 when absent.
int UnicodeToCp1252(uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return (int)cp;
    for (int i = 0; i < 32; ++i)
        if (cp1252High[i] != 0 && cp1252High[i] == cp)
            return 0x80 + i;
    return -1;
}

// Returns the Windows virtual-key code for an SDL key, or 0 for keys the game has no code for,
// which TranslateEvent then drops. Letters map to upper-case ASCII and digits to their ASCII, as
// the virtual-key codes are.
uint32_t MapKey(const SDL_Keysym& k)
{
    SDL_Keycode s = k.sym;
    if (s >= SDLK_a && s <= SDLK_z)
        return 'A' + (uint32_t)(s - SDLK_a);
    if (s >= SDLK_0 && s <= SDLK_9)
        return '0' + (uint32_t)(s - SDLK_0);
    // F1 to F12 run in sequence on both sides, so SDLK_F3 gives VK_F1 + 2 = 0x72.
    if (s >= SDLK_F1 && s <= SDLK_F12)
        return VK_F1 + (uint32_t)(s - SDLK_F1);
    // Keypad keys are matched by scancode before the keycode switch, so they always give numpad
    // codes, and keypad Enter gives VK_RETURN.
    switch (k.scancode)
    {
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_1: return VK_NUMPAD0 + 1;
    case SDL_SCANCODE_KP_2: return VK_NUMPAD0 + 2;
    case SDL_SCANCODE_KP_3: return VK_NUMPAD0 + 3;
    case SDL_SCANCODE_KP_4: return VK_NUMPAD0 + 4;
    case SDL_SCANCODE_KP_5: return VK_NUMPAD0 + 5;
    case SDL_SCANCODE_KP_6: return VK_NUMPAD0 + 6;
    case SDL_SCANCODE_KP_7: return VK_NUMPAD0 + 7;
    case SDL_SCANCODE_KP_8: return VK_NUMPAD0 + 8;
    case SDL_SCANCODE_KP_9: return VK_NUMPAD0 + 9;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    default: break;
    }
    switch (s)
    {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: case SDLK_PLUS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    case SDLK_LESS: return VK_OEM_102;
    default: return 0;
    }
}

// Picture windows get raw window coordinates. For the game window the letterbox is undone: a
// 1920x1080 window showing a 640x480 frame has the frame at x 240, 1440 wide, so window x 960
// gives (960 - 240) * 640 / 1440 = 320.
void MapMouse(int wx, int wy, int* fx, int* fy)
{
    if (eventWindow)
    {
        *fx = wx;
        *fy = wy;
        return;
    }
    int ww = frameW, wh = frameH;
    if (window)
        SDL_GetWindowSize(window, &ww, &wh);
    int bx, by, bw, bh;
    ComputeLetterbox(ww, wh, frameW, frameH, &bx, &by, &bw, &bh);
    // 64-bit products keep large windows from overflowing; a zero-sized letterbox passes
    // coordinates through unscaled.
    int x = bw > 0 ? (int)((int64_t)(wx - bx) * frameW / bw) : wx;
    int y = bh > 0 ? (int)((int64_t)(wy - by) * frameH / bh) : wy;
    *fx = x < 0 ? 0 : (x >= frameW ? frameW - 1 : x);
    *fy = y < 0 ? 0 : (y >= frameH ? frameH - 1 : y);
}

// Only the left and right buttons are reported, as the MK_ flags of a mouse message's wParam.
uintptr_t MouseKeyState()
{
    uint32_t b = SDL_GetMouseState(nullptr, nullptr);
    uintptr_t w = 0;
    if (b & SDL_BUTTON_LMASK)
        w |= MK_LBUTTON;
    if (b & SDL_BUTTON_RMASK)
        w |= MK_RBUTTON;
    return w;
}

// Decodes UTF-8 by hand: the lead byte gives the number of continuation bytes, and an invalid lead
// byte is skipped on its own. Characters with no Windows-1252 byte (-1) and control codes below 32
// post nothing. Example: "é" is C3 A9; cp starts at 0x03, becomes (0x03 << 6) | 0x29 = 0xE9, and
// posts WM_CHAR 0xE9.
void QueueUtf8Text(const char* text)
{
    const unsigned char* p = (const unsigned char*)text;
    while (*p)
    {
        uint32_t cp;
        int extra;
        if (*p < 0x80) { cp = *p; extra = 0; }
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; extra = 1; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; extra = 2; }
        else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; extra = 3; }
        else { ++p; continue; }
        ++p;
        bool bad = false;
        for (int i = 0; i < extra; ++i)
        {
            // A bad continuation, including the terminating zero, ends the sequence without
            // consuming that byte, so decoding resumes there and never reads past the string's
            // end.
            if ((*p & 0xC0) != 0x80) { bad = true; break; }
            cp = (cp << 6) | (*p & 0x3F);
            ++p;
        }
        if (bad)
            continue;
        int c = UnicodeToCp1252(cp);
        if (c >= 32)
            Post(WM_CHAR, (uintptr_t)c, 1);
    }
}

// Decides first which window an event belongs to; events for SDL windows that are neither the game
// window nor a known picture window are dropped, except window events.
void TranslateEvent(const SDL_Event& e)
{
    uint32_t sdlId = EventSdlWindow(e);
    // eventWindow becomes nonzero only through the picture-window lookup; the lookup is skipped
    // while no picture window exists.
    eventWindow = sdlId && AnyPictureWindow() ? PictureWindowOfSdl(sdlId) : 0;
    if (sdlId && !eventWindow && (!window || SDL_GetWindowID(window) != sdlId))
    {
        // A window that is gone, or a box of the layer's own.
        if (e.type != SDL_WINDOWEVENT)
            return;
    }
    switch (e.type)
    {
    // SDL_QUIT carries no window, so it is honoured only while the game window exists.
    case SDL_QUIT:
        if (window)
            closeRequested = true;
        break;
    case SDL_WINDOWEVENT:
        if (eventWindow && (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN))
            RepaintPictureWindow(eventWindow);
        // Closing a picture window becomes a WM_CLOSE message for it; closing the game window only
        // raises the flag that IsCloseRequested reports.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
        {
            if (eventWindow)
                Post(WM_CLOSE, 0, 0);
            else if (window && SDL_GetWindowID(window) == e.window.windowID)
                closeRequested = true;
        }
        break;
    // The button flags come from the motion event's own state rather than from a fresh query.
    case SDL_MOUSEMOTION: {
        int x, y;
        MapMouse(e.motion.x, e.motion.y, &x, &y);
        uintptr_t w = 0;
        if (e.motion.state & SDL_BUTTON_LMASK)
            w |= MK_LBUTTON;
        if (e.motion.state & SDL_BUTTON_RMASK)
            w |= MK_RBUTTON;
        Post(WM_MOUSEMOVE, w, MakeMouseLParam(x, y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Middle and extra buttons produce no message.
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT)
            break;
        int x, y;
        MapMouse(e.button.x, e.button.y, &x, &y);
        bool left = e.button.button == SDL_BUTTON_LEFT;
        uint32_t msg = e.type == SDL_MOUSEBUTTONDOWN ? (left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN)
                                                     : (left ? WM_LBUTTONUP : WM_RBUTTONUP);
        // wParam is the current button state queried from SDL, not a state derived from this
        // event.
        Post(msg, MouseKeyState(), MakeMouseLParam(x, y));
        break;
    }
    // One notch becomes 120, the Windows wheel step, stored as a signed 16-bit value in wParam's
    // high word: y = -1 gives -120, or 0xFF88 << 16. A flipped wheel is negated so the sign keeps
    // the same physical meaning.
    case SDL_MOUSEWHEEL: {
        int y = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            y = -y;
        if (y == 0)
            break;
        int delta = y * 120;
        Post(WM_MOUSEWHEEL, ((uintptr_t)(uint16_t)(int16_t)delta << 16) | MouseKeyState(), 0);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        uint32_t vk = MapKey(e.key.keysym);
        if (vk == 0)
            break;
        // Held Alt, the Alt key itself, and F10 go out as system key messages, as Windows sends
        // them.
        bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
        bool sys = alt || vk == VK_F10;
        if (e.type == SDL_KEYDOWN)
        {
            // lParam holds a repeat count of 1; bit 30 marks an autorepeat (key already down).
            // Key-up lParam 0xC0000001 sets bits 30 and 31 with a count of 1.
            Post(sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, e.key.repeat ? (1 | (1 << 30)) : 1);
            if (alt)
                break; // Alt combinations give WM_SYSCHAR, which the game does not handle
            // Text input never yields control codes (QueueUtf8Text drops codes below 32), so
            // Backspace 8, Tab 9, Enter 13, Escape 27 and Ctrl+letter 1 to 26 are made here:
            // Ctrl+C gives 3.
            int ch = 0;
            if (vk == VK_BACK) ch = 8;
            else if (vk == VK_TAB) ch = 9;
            else if (vk == VK_RETURN) ch = 13;
            else if (vk == VK_ESCAPE) ch = 27;
            else if ((e.key.keysym.mod & KMOD_CTRL) && vk >= 'A' && vk <= 'Z') ch = (int)(vk - 'A' + 1);
            if (ch)
                Post(WM_CHAR, (uintptr_t)ch, 1);
        }
        else
            Post(sys ? WM_SYSKEYUP : WM_KEYUP, vk, (intptr_t)0xC0000001u);
        break;
    }
    case SDL_TEXTINPUT:
        // With Ctrl or Alt held, text events are ignored so a combination cannot also type its
        // character.
        if (SDL_GetModState() & (KMOD_ALT | KMOD_CTRL))
            break;
        QueueUtf8Text(e.text.text);
        break;
    default:
        break;
    }
}

// While no window exists nothing is polled, so SDL's queue keeps its events until one is made.
void PumpSdl()
{
    if (!window && !AnyPictureWindow())
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        TranslateEvent(e);
}
} // namespace

SDL_Window* GameSdlWindow()
{
    return window;
}
int FrameWidth()
{
    return frameW;
}
int FrameHeight()
{
    return frameH;
}

// Fits an fw x fh frame into the window at its own aspect ratio, centred; bad sizes give the whole
// window. The cross-multiplied test chooses full width when the window is relatively taller, else
// full height: 1920x1080 with 640x480 takes height 1080, width 1080 * 640 / 480 = 1440, x = (1920
// - 1440) / 2 = 240.
void ComputeLetterbox(int winW, int winH, int fw, int fh, int* x, int* y, int* w, int* h)
{
    if (winW <= 0 || winH <= 0 || fw <= 0 || fh <= 0)
    {
        *x = *y = 0;
        *w = winW;
        *h = winH;
        return;
    }
    if ((int64_t)winW * fh <= (int64_t)winH * fw)
    {
        *w = winW;
        *h = (int)((int64_t)winW * fh / fw);
    }
    else
    {
        *h = winH;
        *w = (int)((int64_t)winH * fw / fh);
    }
    *x = (winW - *w) / 2;
    *y = (winH - *h) / 2;
}

// Returns true at once if the window already exists. A failed creation leaves no window, and shuts
// down video again if this call started it.
bool CreateGameWindow(const char* title, int width, int height)
{
    if (window)
        return true;
    VORNK_DRIVER_ALLOCATIONS;
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        if (!StartVideo())
        {
            std::fprintf(stderr, "(the game window could not be made: %s)\n", SDL_GetError());
            return false;
        }
        sdlVideoOwned = true;
    }
    // Sizes of zero or below fall back to 640x480.
    frameW = width > 0 ? width : 640;
    frameH = height > 0 ? height : 480;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    const char* driver = SDL_GetCurrentVideoDriver();
    // Headless drivers get a normal window instead of desktop full screen, and an alpha channel.
    bool headless = driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
    // A depth buffer as the device's own target has, so frames can be drawn straight in; alpha
    // too where no desktop could show it as see-through (nothing the game draws reads it).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, headless ? 8 : 0);
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (!headless)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The first attempt asks for the depth and alpha buffers; the retry drops both.
    window = SDL_CreateWindow(title ? title : "", 0, 0, frameW, frameH, flags);
    if (!window)
    {
        // No such visual: a plain window, drawn through the device's own target.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        window = SDL_CreateWindow(title ? title : "", 0, 0, frameW, frameH, flags);
    }
    if (!window)
    {
        std::fprintf(stderr, "(the game window could not be made: %s)\n", SDL_GetError());
        if (sdlVideoOwned)
        {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            sdlVideoOwned = false;
        }
        return false;
    }
    // Text input is started so SDL sends the text events that become WM_CHAR.
    closeRequested = false;
    SDL_StartTextInput();
    return true;
}

// Messages still queued are dropped along with the window, since they belong to it.
void DestroyGameWindow()
{
    if (!window)
        return;
    VORNK_DRIVER_ALLOCATIONS;
    SDL_StopTextInput();
    SDL_DestroyWindow(window);
    window = nullptr;
    ClearMessageQueue();
    // The video subsystem stays up: the GL driver keeps its one-time allocations until exit.
}

bool GameWindowExists()
{
    return window != nullptr;
}

void* GameWindowHandle()
{
    return window;
}

// Non-positive sizes are ignored, so the previous frame size stays.
void SetFrameSize(int width, int height)
{
    if (width > 0 && height > 0)
    {
        frameW = width;
        frameH = height;
    }
}

// Reports the GL drawable size, which can differ from the window size; before a window exists it
// reports the frame size.
void GetWindowPixelSize(int* width, int* height)
{
    int w = frameW, h = frameH;
    if (window)
        SDL_GL_GetDrawableSize(window, &w, &h);
    *width = w;
    *height = h;
}

void PostWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    PostWindowMessageTo(0, message, wParam, lParam);
}

// Mouse moves coalesce only with a move for the same target that is last in the queue: [key down,
// move(10,10)] followed by move(12,14) updates the last entry in place, while a move after any
// other message is appended.
void PostWindowMessageTo(uint32_t target, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    if (message == WM_MOUSEMOVE && !queue.empty() && queue.back().message == WM_MOUSEMOVE &&
        queue.back().window == target)
    {
        queue.back().wParam = wParam;
        queue.back().lParam = lParam;
        return;
    }
    queue.push_back(Message{message, wParam, lParam, target});
}

// Loops through peek, termination check and timeout, waiting at most 10 ms at a time so a
// termination signal is seen promptly: ms = 25 waits 10, 10, then 5. With ms = 0 it peeks once.
// The unsigned subtraction keeps working across an SDL_GetTicks wrap.
bool WaitWindowMessage(Message* out, uint32_t ms)
{
    uint32_t start = SDL_GetTicks();
    for (;;)
    {
        if (PeekWindowMessage(out))
            return true;
        if (terminationRequested.load())
            return false;
        uint32_t spent = SDL_GetTicks() - start;
        if (spent >= ms)
            return false;
        uint32_t step = ms - spent < 10 ? ms - spent : 10;
        // An event taken by the wait is translated at once; the next peek finds any message it
        // posted.
        if (SDL_WasInit(SDL_INIT_VIDEO) && (window || AnyPictureWindow()))
        {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, (int)step))
                TranslateEvent(e);
        }
        else
            SDL_Delay(step);
    }
}

// The pump runs before the lock is taken, because translation posts through PostWindowMessageTo,
// which locks the same non-recursive mutex.
bool PeekWindowMessage(Message* out)
{
    PumpSdl();
    std::lock_guard<std::mutex> lock(queueMutex);
    if (queue.empty())
        return false;
    *out = queue.front();
    queue.pop_front();
    return true;
}

void PumpWindowEvents()
{
    PumpSdl();
}

void ClearMessageQueue()
{
    std::lock_guard<std::mutex> lock(queueMutex);
    queue.clear();
}

bool IsCloseRequested()
{
    return closeRequested;
}

void SetCloseRequested(bool requested)
{
    closeRequested = requested;
}

// The handlers replace the default action of these signals, so the process keeps running until the
// game sees IsTerminationRequested.
void InstallTerminationHandlers()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

bool IsTerminationRequested()
{
    return terminationRequested.load();
}

void SetTerminationRequested(bool requested)
{
    terminationRequested.store(requested);
}

// Sets SDL's modifier state to the test's modifiers; returns it as SDL key modifiers.
static uint16_t SetTestModifiers(unsigned mods)
{
    uint16_t m = 0;
    if (mods & TEST_MOD_SHIFT) m |= KMOD_LSHIFT;
    if (mods & TEST_MOD_CTRL) m |= KMOD_LCTRL;
    if (mods & TEST_MOD_ALT) m |= KMOD_LALT;
    // Setting SDL's own modifier state makes the text-input filter and GetKeyModifiers see the
    // test's modifiers.
    SDL_SetModState((SDL_Keymod)m);
    return m;
}

// Builds a key event from an SDL key name; the scancode is derived so keypad mapping works. Its
// window id is 0, so it goes to the game window, and it is translated on the next pump.
void SimulateKeyEvent(const char* key, bool down, unsigned mods, bool repeat)
{
    uint16_t m = SetTestModifiers(mods);
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = SDL_GetKeyFromName(key);
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    e.key.keysym.mod = m;
    SDL_PushEvent(&e);
}

void SimulateTextInput(const char* utf8, unsigned mods)
{
    SetTestModifiers(mods);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event was zeroed and at most size - 1 bytes are copied, so the text stays terminated;
    // longer text is cut.
    strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

// Coordinates are window pixels; translation maps them through the letterbox as for real motion.
void SimulateMouseMotion(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void SimulateCloseRequest()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

unsigned GetKeyModifiers()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return 0;
    SDL_Keymod m = SDL_GetModState();
    // The bits match TEST_MOD_SHIFT, TEST_MOD_CTRL and TEST_MOD_ALT.
    return ((m & KMOD_SHIFT) ? 1u : 0u) | ((m & KMOD_CTRL) ? 2u : 0u) | ((m & KMOD_ALT) ? 4u : 0u);
}

void ShowSystemCursor(bool show)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void ClipCursorToWindow(bool clip)
{
    if (window)
        SDL_SetWindowGrab(window, clip ? SDL_TRUE : SDL_FALSE);
}

// A floor on the time between frames, from VORNK_FRAME_MS (unset: none). Whole-program tests set
// it so that a software renderer on a virtual display does not draw hundreds of frames a second
// while a script waits; the game's clocks run on time, not on frames. Only the frame loop waits:
// a load's progress frames are not held back.
void WaitForFrameFloor()
{
    using Clock = std::chrono::steady_clock;
    // Read once per process; unset, non-numeric or out-of-range values (outside 1 to 1000) turn
    // the floor off.
    static const int floorMs = [] {
        const char* v = std::getenv("VORNK_FRAME_MS");
        const int ms = v ? std::atoi(v) : 0;
        return ms > 0 && ms <= 1000 ? ms : 0;
    }();
    // Starts at the clock's epoch, so the first call never waits.
    static Clock::time_point last;
    if (floorMs == 0)
        return;
    const Clock::time_point due = last + std::chrono::milliseconds(floorMs);
    const Clock::time_point now = Clock::now();
    if (now < due)
        SDL_Delay(static_cast<Uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count()));
    // Taken after the delay, so the next frame's floor counts from when this wait ended.
    last = Clock::now();
}

} // namespace plat
