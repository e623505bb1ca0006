// Bitmap fonts read from ".fnt" files, packed into 256 x 256 pages and drawn one quad a character.
#pragma once

#include <cstdint>

class CTexture;

class C2DFont
{
  public:
    static constexpr int PageSize = 256;

    C2DFont() = default;
    ~C2DFont();
    C2DFont(const C2DFont&) = delete;
    C2DFont& operator=(const C2DFont&) = delete;

    void Load(const char* path, int spaceWidth, int spacing);
    void Release();
    int GetTextWidth(const char* text) const;
    int GetTextHeight(const char* text) const;
    void Print(int x, int y, const char* text, uint32_t color, int align);
    void PrintShadow(int x, int y, const char* text, uint32_t color, int align);

    int cellWidth = 0;
    int cellHeight = 0;
    int advance[256] = {};
    int spaceWidth = 0;
    int spacing = 0;
    int lineHeight = 0;
    int pageCount = 0;
    CTexture* pages = nullptr;
    uint8_t glyphPage[256] = {};
    uint8_t glyphColumn[256] = {};
    uint8_t glyphRow[256] = {};
    int alpha = -1;
};

constexpr int GameFontCount = 8;
extern C2DFont GameFonts[GameFontCount];
// Loads the game's six fonts from the mounted data into GameFonts[0..5].
void LoadGameFonts();

// Writes a ".fnt" file: cell w x h, advances and coverage (w x h bytes, top row first) of the codes
// 1-255 (index 0 is code 1). False when the file cannot be written.
bool WriteFontFile(const char* path, int w, int h, const uint16_t* advances, const uint8_t* coverage);
