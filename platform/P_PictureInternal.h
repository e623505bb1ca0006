// Between the message queue and the picture windows: which window an SDL event belongs to.
#pragma once

#include <cstdint>

namespace plat
{
// The picture window of an SDL window id; 0 when it is none of them.
uint32_t PictureWindowOfSdl(uint32_t sdlWindowId);
bool AnyPictureWindow();
// Shows the last picture again (the window was exposed).
void RepaintPictureWindow(uint32_t id);
// The SDL window of a picture window; null when it has none.
void* PictureSdlWindow(uint32_t id);
// Starts SDL video for picture windows; false when there is no display at all.
bool EnsurePictureVideo();
} // namespace plat
