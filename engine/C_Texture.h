// One managed texture and the rules that turn 32-bit pictures into its 16-bit texels.
#pragma once

#include <cstdint>

#include "platform/P_Device.h"

class CSaveGame;

constexpr uint32_t NoColorKey = 0xFFFFFFFFu;
constexpr uint32_t NoPlayerColor = 0xFFFFFFFFu;
constexpr int PerPixelAlpha = 1977;

constexpr int TextureScratchPixels = 256 * 256;
extern uint32_t TexturePixelScratch[TextureScratchPixels];

class CTexture
{
  public:
    CTexture();
    ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    void Create(int w, int h);
    void Release();
    void SetAsCurrent(int stage);
    // Fills every level from w x h pixels; the buffer is changed in place (left alone without a texture).
    void SetImageFromMem(int w, int h, uint32_t* pixels);
    void Load(const char* path);
    void CreateFromMem(int w, int h, const uint32_t* pixels);
    void Lock();
    void SetPixel16(int x, int y, uint16_t texel);
    void Unlock();
    void Render2DImage(float x, float y, float w, float h);
    void SaveGame(CSaveGame* save);
    // False (texture empty) when the saved values are damaged.
    bool LoadGame(CSaveGame* save);

    // The texel of one pixel in the code's format (alpha constant and grey rules applied).
    uint16_t PackPixel(int r, int g, int b, int a) const;
    uint32_t Average2x2(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) const;
    uint32_t AverageAround(const uint32_t* pixels, int w, int h, int x, int y) const;
    void ApplyPlayerColor(uint32_t* pixels, int count) const;
    void HalveImage(const uint32_t* source, uint32_t* destination, int w, int h) const;
    // Halves the picture in place by the detail halvings (never below 1 pixel a side).
    void ReduceByDetail(uint32_t* pixels, int* w, int* h) const;
    // Code from the owner's rule: alpha other than 255 -> 12, else a colour key -> 15, else 16.
    static int ChooseCode(int alpha, uint32_t colorKey);
    // No key (-1) matches nothing, not even an opaque white pixel.
    bool IsKey(uint32_t c) const { return colorKey != NoColorKey && c == colorKey; }

    int width = 0;
    int height = 0;
    plat::Texture* texture = nullptr;
    int code = 16;
    int alpha = 255;
    uint32_t colorKey = NoColorKey;
    int alphaBits = 0;
    uint8_t singleLevel = 0;
    uint32_t playerColor = NoPlayerColor;
    uint8_t grey = 0;
    uint32_t tintColor = 0;
    uint8_t clone = 0;
    int detail = 0;
    uint16_t* lockedBits = nullptr;
    int lockedPitch = 0;
};
