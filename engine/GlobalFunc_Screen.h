// Helpers on the 1024 x 768 virtual screen and on the map: mouse rectangle, boxes, the minimap
// diamond, the free-area test and word wrap for the game fonts.
#pragma once

#include "engine/C_Str.h"

#include <cstdint>

struct TScreenPoint
{
    int32_t x;
    int32_t y;
};

// The mouse in virtual-screen units; the controllers' mouse handlers set it.
extern TScreenPoint MousePosition;

// Filled box; the corners may come in any order. Blends when the colour's alpha is not 0.
void DrawBox(int x0, int y0, int x1, int y1, uint32_t color);

namespace GlobalFunc
{
bool IsMouseInRect(int x, int y, int width, int height);
void DrawRect(int x0, int y0, int x1, int y1, uint32_t color);
void MapToMinimap(float blockX, float blockY, float* out);
bool IsAreaFree(int x, int y, int size, int kind);
// Word wrap to the width; a backslash and n force a break (unless forcedBreaks is false: text such
// as a file path, shown as written).
void SplitTextToLines(int font, int maxWidth, const char* text, CStrList& lines, bool forcedBreaks = true);
// The measure used by SplitTextToLines; tests replace it with a fixed-width font.
extern int (*MeasureTextWidth)(int font, const char* text);
} // namespace GlobalFunc
