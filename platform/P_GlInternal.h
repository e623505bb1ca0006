// Shared between the window and the device; only platform/ includes this.
#pragma once

struct SDL_Window;

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
// The GL driver keeps one-time allocations for the life of the process; they are not our leaks.
#define VORNK_DRIVER_ALLOCATIONS __lsan::ScopedDisabler lsanDriverScope
#else
#define VORNK_DRIVER_ALLOCATIONS (void)0
#endif

namespace plat
{
SDL_Window* GameSdlWindow();
int FrameWidth();
int FrameHeight();
// Where a frameW x frameH picture sits, scaled to fit and centred, in a winW x winH window.
void ComputeLetterbox(int winW, int winH, int frameW, int frameH, int* x, int* y, int* w, int* h);
} // namespace plat
