/*
 * Keeps a table of picture windows keyed by ids counted up from 1. Each record holds the window's
 * geometry, its title and a copy of the last picture presented, plus an SDL window only when SDL
 * video reached a real display. EnsurePictureVideo decides once, on first use, whether windows get
 * SDL windows. Without one, every call still updates the record, so tests can read pictures back
 * through LastPicture. PresentPicture stores the pixels and Blit copies them to the window
 * surface; RepaintPictureWindow and ShowPictureWindow blit the stored copy again, and
 * PictureWindowOfSdl maps SDL window ids back to picture ids for the message queue.
 */
#include "platform/P_PictureWindow.h"
#include "platform/P_PictureInternal.h"
#include "platform/P_System.h"
#include "platform/P_Window.h"

#include <SDL.h>
#include <SDL_shape.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace plat
{

namespace
{
// One window's record; sdl stays null in memory-only mode, while the other fields are kept either
// way.
struct TPictureWindow
{
    SDL_Window* sdl = nullptr;
    // Set only once SDL_SetWindowShape succeeded; PresentPicture then leaves the window size alone
    // so the mask still fits.
    bool shaped = false;
    int x = 0, y = 0, w = 0, h = 0;
    bool shown = true;
    std::string title;
    // The last picture presented, pw x ph pixels of 0xAARRGGBB, kept for repaints and for
    // LastPicture.
    std::vector<uint32_t> pixels;
    int pw = 0, ph = 0;
};

std::map<uint32_t, TPictureWindow> windows;
uint32_t nextId = 1;
// Holds the answer so that the hints and StartVideo run only on the first call.
int videoState = 0; // 0 not tried, 1 display, -1 headless driver, -2 no video at all

TPictureWindow* Find(uint32_t id)
{
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : &it->second;
}

// A rounded-rectangle mask (corner ellipse 20 x 20) for a shaped window.
SDL_Surface* RoundedMask(int w, int h)
{
    // Opaque pixels are 0xFFFFFFFF and cut-out pixels 0, so the 128 alpha cutoff used by the
    // caller separates them exactly.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return nullptr;
    const int r = 10;
    for (int y = 0; y < h; ++y)
    {
        uint32_t* row = (uint32_t*)((uint8_t*)s->pixels + (size_t)y * s->pitch);
        for (int x = 0; x < w; ++x)
        {
            // Each pixel is measured against the nearest point of the inner rectangle that lies r
            // in from every edge. With w = h = 100, pixel (3,3) has centre (10,10) and distance
            // 7²+7² = 98 ≤ 100, so it is kept, while (0,0) gives 200 and is cut away.
            int cx = x < r ? r : (x >= w - r ? w - r - 1 : x);
            int cy = y < r ? r : (y >= h - r ? h - r - 1 : y);
            int dx = x - cx, dy = y - cy;
            row[x] = dx * dx + dy * dy <= r * r ? 0xFFFFFFFFu : 0;
        }
    }
    return s;
}

void Blit(TPictureWindow& win)
{
    if (!win.sdl || win.pixels.empty())
        return;
    SDL_Surface* dst = SDL_GetWindowSurface(win.sdl);
    if (!dst)
        return;
    // Wraps the stored pixels without copying them, so src must be freed before win.pixels can
    // change.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(win.pixels.data(), win.pw, win.ph, 32, win.pw * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (!src)
        return;
    // Without blending, the alpha bytes are copied instead of being mixed with what the surface
    // held before.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(src, nullptr, dst, nullptr);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(win.sdl);
}
} // namespace

bool EnsurePictureVideo()
{
    if (videoState == 0)
    {
        // Setup handles its own termination signals; SDL must not turn them into a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Closing the last picture window therefore does not end the program through SDL_QUIT.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (!SDL_WasInit(SDL_INIT_VIDEO) && !StartVideo())
            videoState = -2;
        else
        {
            const char* driver = SDL_GetCurrentVideoDriver();
            // A missing driver name also counts as headless: the window is then kept in memory
            // only.
            bool headless = !driver || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0;
            videoState = headless ? -1 : 1;
        }
    }
    return videoState > 0;
}

bool PictureWindowsOnDisplay()
{
    return EnsurePictureVideo();
}

bool PictureWindowsPossible()
{
    EnsurePictureVideo();
    // A headless driver (-1) still allows memory-only windows; only -2 means that no window can be
    // made at all.
    return videoState != -2;
}

uint32_t PictureWindowOfSdl(uint32_t sdlWindowId)
{
    // A linear search; 0 can never be a picture id because ids start at 1.
    for (auto& [id, win] : windows)
        if (win.sdl && SDL_GetWindowID(win.sdl) == sdlWindowId)
            return id;
    return 0;
}

void RepaintPictureWindow(uint32_t id)
{
    if (TPictureWindow* win = Find(id))
        Blit(*win);
}

void* PictureSdlWindow(uint32_t id)
{
    TPictureWindow* win = Find(id);
    return win ? win->sdl : nullptr;
}

bool AnyPictureWindow()
{
    return !windows.empty();
}

void GetWorkArea(int* x, int* y, int* width, int* height)
{
    // Kept as it is when there is no display; only display 0 is asked.
    SDL_Rect r{0, 0, 1024, 768};
    if (EnsurePictureVideo())
        SDL_GetDisplayUsableBounds(0, &r);
    *x = r.x;
    *y = r.y;
    *width = r.w;
    *height = r.h;
}

uint32_t CreatePictureWindow(const char* title, int x, int y, int width, int height, unsigned flags)
{
    // Rejects empty sizes and sides above 16384 before anything is stored or created.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return 0;
    TPictureWindow win;
    win.title = title ? title : "";
    win.w = width;
    win.h = height;
    // A negative x or y centres the window on both axes. With a work area of 0,0,1920,1080 and a
    // 400 x 300 window, the result is x = 760 and y = 390.
    if (x < 0 || y < 0)
    {
        int ax, ay, aw, ah;
        GetWorkArea(&ax, &ay, &aw, &ah);
        x = ax + (aw - width) / 2;
        y = ay + (ah - height) / 2;
    }
    win.x = x;
    win.y = y;
    win.shown = !(flags & PICTURE_HIDDEN);
    // Without a display, the record is stored with a null sdl and still gets an id.
    if (EnsurePictureVideo())
    {
        uint32_t f = win.shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        if (!(flags & PICTURE_DECORATED))
            f |= SDL_WINDOW_BORDERLESS;
        // SDL's shaped windows stay where they were made (off the screen) on some X servers: a
        // rounded window is rectangular unless VORNK_SHAPED_WINDOWS=1.
        const char* shaped = SDL_getenv("VORNK_SHAPED_WINDOWS");
        if ((flags & PICTURE_ROUNDED) && shaped && shaped[0] == '1')
        {
            win.sdl = SDL_CreateShapedWindow(win.title.c_str(), x, y, width, height, f);
            if (win.sdl)
            {
                SDL_Surface* mask = RoundedMask(width, height);
                SDL_WindowShapeMode mode;
                mode.mode = ShapeModeBinarizeAlpha;
                mode.parameters.binarizationCutoff = 128;
                // If the mask or the shape fails, the shaped window is destroyed and the plain
                // window below is created instead.
                if (!mask || SDL_SetWindowShape(win.sdl, mask, &mode) != 0)
                {
                    SDL_DestroyWindow(win.sdl);
                    win.sdl = nullptr;
                }
                else
                {
                    win.shaped = true;
                    // Positioned again after shaping, and hidden explicitly, so that x, y and
                    // PICTURE_HIDDEN hold for the shaped window too.
                    SDL_SetWindowPosition(win.sdl, x, y);
                    if (!win.shown)
                        SDL_HideWindow(win.sdl);
                }
                if (mask)
                    SDL_FreeSurface(mask);
            }
        }
        if (!win.sdl)
            win.sdl = SDL_CreateWindow(win.title.c_str(), x, y, width, height, f);
        if (!win.sdl)
            return 0;
    }
    // Ids are never reused, so a stale id from a destroyed window finds nothing.
    uint32_t id = nextId++;
    windows.emplace(id, std::move(win));
    return id;
}

void DestroyPictureWindow(uint32_t id)
{
    auto it = windows.find(id);
    if (it == windows.end())
        return;
    // Only SDL resources are released here; the record and its pixels go with the erase.
    if (it->second.sdl)
        SDL_DestroyWindow(it->second.sdl);
    windows.erase(it);
}

bool PictureWindowExists(uint32_t id)
{
    return Find(id) != nullptr;
}

void PresentPicture(uint32_t id, const uint32_t* pixels, int width, int height)
{
    TPictureWindow* win = Find(id);
    if (!win || !pixels || width <= 0 || height <= 0)
        return;
    win->pixels.assign(pixels, pixels + (size_t)width * height);
    win->pw = width;
    win->ph = height;
    // A shaped window keeps its size, but the record still takes the picture's size, so
    // GetPictureWindowRect reports w and h as they were presented.
    if (win->sdl && (win->w != width || win->h != height) && !win->shaped)
        SDL_SetWindowSize(win->sdl, width, height);
    win->w = width;
    win->h = height;
    Blit(*win);
}

void MovePictureWindow(uint32_t id, int x, int y)
{
    TPictureWindow* win = Find(id);
    if (!win)
        return;
    win->x = x;
    win->y = y;
    if (win->sdl)
        SDL_SetWindowPosition(win->sdl, x, y);
}

void GetPictureWindowRect(uint32_t id, int* x, int* y, int* width, int* height)
{
    TPictureWindow* win = Find(id);
    int rx = 0, ry = 0, rw = 0, rh = 0;
    if (win)
    {
        rx = win->x;
        ry = win->y;
        rw = win->w;
        rh = win->h;
        // A real window's position comes from SDL, since the window manager may have moved it; the
        // size always comes from the record.
        if (win->sdl)
            SDL_GetWindowPosition(win->sdl, &rx, &ry);
    }
    if (x) *x = rx;
    if (y) *y = ry;
    if (width) *width = rw;
    if (height) *height = rh;
}

void RaisePictureWindow(uint32_t id)
{
    TPictureWindow* win = Find(id);
    if (win && win->sdl)
        SDL_RaiseWindow(win->sdl);
}

void ShowPictureWindow(uint32_t id, bool show)
{
    TPictureWindow* win = Find(id);
    if (!win)
        return;
    win->shown = show;
    if (win->sdl)
    {
        if (show)
        {
            SDL_ShowWindow(win->sdl);
            // Redraws the stored picture once the window is visible again.
            Blit(*win);
        }
        else
            SDL_HideWindow(win->sdl);
    }
}

bool IsPictureWindowShown(uint32_t id)
{
    TPictureWindow* win = Find(id);
    return win && win->shown;
}

void SetPictureWindowTitle(uint32_t id, const char* title)
{
    TPictureWindow* win = Find(id);
    if (!win)
        return;
    win->title = title ? title : "";
    if (win->sdl)
        SDL_SetWindowTitle(win->sdl, win->title.c_str());
}

void SetPictureWindowIcon(uint32_t id, const uint32_t* pixels, int width, int height)
{
    TPictureWindow* win = Find(id);
    if (!win || !win->sdl || !pixels || width <= 0 || height <= 0)
        return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom((void*)pixels, width, height, 32, width * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (s)
    {
        SDL_SetWindowIcon(win->sdl, s);
        SDL_FreeSurface(s);
    }
}

void CapturePointer(uint32_t id, bool capture)
{
    TPictureWindow* win = Find(id);
    // The id only decides whether the call is made; the capture flag itself is passed to SDL
    // without a window.
    if (win && win->sdl)
        SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

unsigned GetGlobalPointer(int* x, int* y)
{
    int px = 0, py = 0;
    unsigned buttons = 0;
    if (EnsurePictureVideo())
    {
        // Only the left and right buttons are mapped; without a display the result is 0,0 with no
        // buttons.
        uint32_t b = SDL_GetGlobalMouseState(&px, &py);
        if (b & SDL_BUTTON_LMASK) buttons |= MK_LBUTTON;
        if (b & SDL_BUTTON_RMASK) buttons |= MK_RBUTTON;
    }
    if (x) *x = px;
    if (y) *y = py;
    return buttons;
}

void EnableTextInput(bool enable)
{
    // Does nothing before SDL video has been started, and never starts it itself.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    if (enable)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

bool LastPicture(uint32_t id, std::vector<uint32_t>* pixels, int* width, int* height)
{
    TPictureWindow* win = Find(id);
    if (!win || win->pixels.empty())
        return false;
    // Copies the whole picture; this works for memory-only windows because pixels are stored
    // whether or not an SDL window exists.
    if (pixels) *pixels = win->pixels;
    if (width) *width = win->pw;
    if (height) *height = win->ph;
    return true;
}

} // namespace plat
