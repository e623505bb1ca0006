#include "platform/P_GlInternal.h"
#include "platform/P_System.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plat
{
namespace
{
bool Named(const char* value, const char* name)
{
    return value && SDL_strcasecmp(value, name) == 0;
}

bool Set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// Before video is up, the driver a box goes through ("x11" or "wayland"): the one named, else the
// display there is (SDL tries its X11 box first). Null for another driver named, or no display.
const char* BoxDriver()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (Named(driver, "x11"))
        return Set("DISPLAY") ? "x11" : nullptr;
    if (Named(driver, "wayland"))
        return Set("WAYLAND_DISPLAY") ? "wayland" : nullptr;
    if (driver && *driver)
        return nullptr;
    return Set("DISPLAY") ? "x11" : Set("WAYLAND_DISPLAY") ? "wayland" : nullptr;
}
// Characters on a line of a box: three quarters of the screen at up to 10 pixels a character.
size_t BoxColumns()
{
    SDL_Rect area{0, 0, 1024, 768};
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_GetDisplayUsableBounds(0, &area);
    return (size_t)std::clamp(area.w * 3 / 40, 32, 80);
}

void BreakLine(const std::string& line, size_t columns, std::string& out)
{
    size_t start = 0;
    while (line.size() - start > columns)
    {
        size_t cut = line.rfind(' ', start + columns);
        if (cut != std::string::npos && cut > start)
        {
            out.append(line, start, cut - start).push_back('\n');
            start = cut + 1;
            continue;
        }
        cut = line.rfind('/', start + columns - 1);
        cut = cut != std::string::npos && cut > start ? cut + 1 : start + columns;
        out.append(line, start, cut - start).push_back('\n');
        start = cut;
    }
    out.append(line, start, std::string::npos);
}
} // namespace

std::string BoxLines(const std::string& text)
{
    const size_t columns = BoxColumns();
    std::string out;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find('\n', start);
        BreakLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start), columns, out);
        if (end == std::string::npos)
            return out;
        out.push_back('\n');
        start = end + 1;
    }
}

bool MessageBoxOnScreen()
{
    // The driver the window uses, or the one it will use.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    if (Named(driver, "offscreen") || Named(driver, "dummy") || Named(driver, "evdev"))
        return false;
    if (Named(driver, "wayland"))
        return Set("WAYLAND_DISPLAY");
    if (Named(driver, "x11"))
        return Set("DISPLAY");
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

// A box on screen where a display exists (it waits for OK); the text goes to standard error
// always. CR line breaks become new lines.
void ShowMessageBox(const char* caption, const char* text)
{
    std::string body = text ? text : "";
    for (size_t i = 0; i < body.size(); ++i)
        if (body[i] == '\r')
        {
            if (i + 1 < body.size() && body[i + 1] == '\n')
                body.erase(i, 1);
            else
                body[i] = '\n';
        }
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", body.c_str());
    std::fflush(stderr);
    if (!MessageBoxOnScreen())
        return;
    // Before the window, video comes up on the box's display first. SDL's X11 box opens the display
    // in a child process that keeps its reason for failing to itself (the error left is that of the
    // zenity tried after it), so a display that cannot be opened is named here. The connection held
    // meanwhile also keeps a lone X server from resetting, which drops a connection being set up.
    const char* boxDriver = SDL_WasInit(SDL_INIT_VIDEO) ? nullptr : BoxDriver();
    bool videoOwned = false;
    if (boxDriver)
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, boxDriver);
        videoOwned = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (!videoOwned)
        {
            const bool x11 = std::strcmp(boxDriver, "x11") == 0;
            std::fprintf(stderr, "(the message box could not be shown: the %s display '%s' could not be opened)\n",
                         x11 ? "X" : "Wayland", std::getenv(x11 ? "DISPLAY" : "WAYLAND_DISPLAY"));
            return;
        }
    }
    body = BoxLines(body);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption ? caption : "", body.c_str(), GameSdlWindow()) != 0)
        std::fprintf(stderr, "(the message box could not be shown: %s)\n", SDL_GetError());
    if (videoOwned)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
} // namespace plat
