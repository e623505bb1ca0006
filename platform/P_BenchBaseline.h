// Bare SDL + OpenGL loops, the baselines the device benchmarks compare against.
#pragma once

namespace plat
{
// Opens a window of its own with a plain GL context (no layer in between).
bool BaselineOpen(int width, int height);
void BaselineClose();
// Makes the baseline's window and context current, keeping the ones current before; BaselineDone
// makes those current again. A benchmark alternates frames of the game's device and the baseline
// this way, each in its own window.
void BaselineUse();
void BaselineDone();
// Clear colour and depth, swap.
void BaselineEmptyFrame();
// Draws `count` triangles from vertices laid out as x, y, z, BGRA colour, u, v (24 bytes) from a
// vertex buffer object with a small shader (one 64 x 64 texture, colour x texel), then swaps. The
// vertices are uploaded once, on the first call with that array.
void BaselineTriangleFrame(const void* vertices, int count);
// The whole life of a bare program: SDL, a window and GL context made as the game makes its own,
// the file at kitPath read once with fread, one cleared frame presented, everything closed and
// SDL shut down. Returns 0, or 1 when something failed.
int BaselineBareProgram(const char* kitPath, int width, int height);
// Waits until the current context has finished every frame (both sides call it, so each frame
// is measured complete rather than queued).
void BenchFinish();
} // namespace plat
