#include "platform/P_Cursor.h"

#include <SDL.h>

namespace plat
{

SystemCursor* CreateMonoCursor(const uint8_t* andMask, const uint8_t* xorMask, int hotX, int hotY)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !andMask || !xorMask)
        return nullptr;
    // SDL: data 1 mask 1 black, data 0 mask 0 transparent, data 1 mask 0 inverted (black where the
    // system cannot invert).
    uint8_t data[128], mask[128];
    for (int i = 0; i < 128; ++i)
    {
        data[i] = (uint8_t)~andMask[i];
        mask[i] = (uint8_t)(~andMask[i] & ~xorMask[i]);
    }
    return reinterpret_cast<SystemCursor*>(SDL_CreateCursor(data, mask, 32, 32, hotX, hotY));
}

SystemCursor* CreateColorCursor(const uint32_t* pixels, int hotX, int hotY)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !pixels)
        return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), 32, 32, 32, 128,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return nullptr;
    SDL_Cursor* c = SDL_CreateColorCursor(s, hotX, hotY);
    SDL_FreeSurface(s);
    return reinterpret_cast<SystemCursor*>(c);
}

void SetSystemCursor(SystemCursor* cursor)
{
    if (cursor && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetCursor(reinterpret_cast<SDL_Cursor*>(cursor));
}

void FreeSystemCursor(SystemCursor* cursor)
{
    // After the video system has gone the cursors went with it.
    if (cursor && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_FreeCursor(reinterpret_cast<SDL_Cursor*>(cursor));
}

} // namespace plat
