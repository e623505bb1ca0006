#include "platform/P_System.h"

#include <SDL.h>

#include <cstdlib>

namespace plat
{

bool StartVideo()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // Offscreen and dummy draw for nobody: taken only when asked for by name, never as SDL's
    // fallback where no display could be opened.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headless = driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
    if (headless && !(asked && *asked))
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("%s", NoDisplayText);
        return false;
    }
    return true;
}

} // namespace plat
