#include "platform/P_GlInternal.h"
#include "platform/P_System.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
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
} // namespace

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
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption ? caption : "", body.c_str(), GameSdlWindow()) != 0)
        std::fprintf(stderr, "(the message box could not be shown: %s)\n", SDL_GetError());
}
} // namespace plat
