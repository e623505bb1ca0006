// Picture windows: plain windows (no GL) that show a 32-bit picture drawn by the caller. Several
// may be open at once, beside or without the game window. Without a display they live in memory
// only, and tests read the last picture presented.
#pragma once

#include <cstdint>
#include <vector>

namespace plat
{

enum : unsigned
{
    PICTURE_DECORATED = 1, // title bar and border from the window manager
    PICTURE_ROUNDED = 2,   // rounded corners (a shaped window; rectangular where impossible)
    PICTURE_HIDDEN = 4,    // created hidden
};

// Returns the window id (never 0: 0 is the game window), or 0 when no window can be made.
// x, y: screen position (negative: centred on the work area).
uint32_t CreatePictureWindow(const char* title, int x, int y, int width, int height, unsigned flags);
void DestroyPictureWindow(uint32_t id);
bool PictureWindowExists(uint32_t id);
// Pixels are 0xAARRGGBB, row after row, width x height; the window takes that size.
void PresentPicture(uint32_t id, const uint32_t* pixels, int width, int height);
void MovePictureWindow(uint32_t id, int x, int y);
void GetPictureWindowRect(uint32_t id, int* x, int* y, int* width, int* height);
void RaisePictureWindow(uint32_t id);
void ShowPictureWindow(uint32_t id, bool show);
bool IsPictureWindowShown(uint32_t id);
void SetPictureWindowTitle(uint32_t id, const char* title);
void SetPictureWindowIcon(uint32_t id, const uint32_t* pixels, int width, int height);
// The usable part of the desktop (without panels); 1024 x 768 without a display.
void GetWorkArea(int* x, int* y, int* width, int* height);
// Mouse capture: the window keeps getting mouse messages outside its area.
void CapturePointer(uint32_t id, bool capture);
// The pointer in screen coordinates and its buttons (MK_LBUTTON, MK_RBUTTON).
unsigned GetGlobalPointer(int* x, int* y);
void EnableTextInput(bool enable);
// True when picture windows are real windows on a display.
bool PictureWindowsOnDisplay();
// False when the window system cannot be reached at all (no display, no headless driver).
bool PictureWindowsPossible();

// Tests: the last picture presented to the window; false when none.
bool LastPicture(uint32_t id, std::vector<uint32_t>* pixels, int* width, int* height);

} // namespace plat
