// Bare SDL + OpenGL loops, the baselines the device benchmarks compare against.
#pragma once

namespace plat
{
// Opens a window of its own with a plain GL context (no layer in between).
bool BaselineOpen(int width, int height);
void BaselineClose();
// Clear colour and depth, swap.
void BaselineEmptyFrame();
// Draws `count` triangles from vertices laid out as x, y, z, BGRA colour, u, v (24 bytes) with
// client-side arrays and the fixed-function pipeline (one 64 x 64 texture, modulate), then swaps.
void BaselineTriangleFrame(const void* vertices, int count);
// Waits until the current context has finished every frame (both sides call it, so each frame
// is measured complete rather than queued).
void BenchFinish();
} // namespace plat
