// System mouse cursors built from the game's pictures.
#pragma once

#include <cstdint>

namespace plat
{
struct SystemCursor;

// A monochrome 32 x 32 cursor from Windows-style masks (4 bytes a row, most significant bit
// first): AND 1 = transparent, XOR 1 = inverted screen, both 0 = black. Null when refused.
SystemCursor* CreateMonoCursor(const uint8_t* andMask, const uint8_t* xorMask, int hotX, int hotY);
// A colour 32 x 32 cursor from 0xAARRGGBB pixels (alpha 0 transparent). Null when refused.
SystemCursor* CreateColorCursor(const uint32_t* pixels, int hotX, int hotY);
void SetSystemCursor(SystemCursor* cursor);
void FreeSystemCursor(SystemCursor* cursor);

} // namespace plat
