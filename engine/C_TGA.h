// The in-memory picture: 32-bit 0xAARRGGBB pixels with a few drawing helpers, read from and
// written to uncompressed TGA files.
#pragma once

#include <cstdint>

constexpr int TgaScratchPixels = 1024 * 768;
// Pixels of the last load without ownership; the next such load overwrites them.
extern uint32_t TgaPixelScratch[TgaScratchPixels];

class CTGA
{
  public:
    static constexpr int MaxSide = 4096;
    static constexpr int MaxPaletteEntries = 256;

    CTGA() = default;
    ~CTGA() { Free(); }
    CTGA(const CTGA&) = delete;
    CTGA& operator=(const CTGA&) = delete;

    // w x h zeroed pixels owned by the canvas; false (and empty) for a size it cannot hold.
    bool Create(int w, int h);
    // Uses and clears the caller's w x h pixels without owning them.
    void Attach(int w, int h, uint32_t* memory);
    void Free();
    // A new heap canvas (the caller deletes it); a fill of 0xFFFFFFFF (-1) repeats the last column and row.
    CTGA* Crop(int x, int y, int w, int h, uint32_t fill) const;

    void SetPixel(int x, int y, uint32_t color)
    {
        if (x >= 0 && x < width && y >= 0 && y < height) pixels[y * width + x] = color;
    }
    void SetPixelFast(int x, int y, uint32_t color) { pixels[y * width + x] = color; }
    uint32_t GetPixel(int x, int y) const
    {
        return (x >= 0 && x < width && y >= 0 && y < height) ? pixels[y * width + x] : 0;
    }
    void DrawLine(int x1, int y1, int x2, int y2, uint32_t color);
    void DrawThickLine(int x1, int y1, int x2, int y2, int size, uint32_t color);
    void FillRect(int x1, int y1, int x2, int y2, uint32_t color);
    void DrawDot(int x, int y, int size, uint32_t color);
    void Blit(int x, int y, const CTGA& source, bool blend);

    // Reads an 8-bit (palette), 24-bit or 32-bit TGA file; own false puts the pixels in
    // TgaPixelScratch. False when the file is missing, unsupported, too large or damaged.
    bool Load(const char* path, bool own);
    // Writes the canvas as a 32-bit TGA file (temporary name, then renamed).
    bool Save(const char* path) const;

    int width = 0;
    int height = 0;
    uint32_t* pixels = nullptr;
    uint8_t ownsPixels = 0;

  private:
    template <class Plot> void StepLine(int x1, int y1, int x2, int y2, Plot plot);
};
