// A screen picture of up to 1024 x 1024 pixels cut into square tiles of at most 256 x 256.
#pragma once

#include <cstdint>

#include "engine/C_Texture.h"

class CTGA;
class CSaveGame;

class C2DImage
{
  public:
    static constexpr int MaxTiles = 4;
    static constexpr int TileSize = 256;

    C2DImage() = default;
    ~C2DImage();
    C2DImage(const C2DImage&) = delete;
    C2DImage& operator=(const C2DImage&) = delete;

    void Release();
    void SetImage(CTGA* canvas);
    void Load(const char* path);
    void Render(int x, int y);
    void RenderAlpha(float x, float y, float w, float h, int alpha);
    void RenderStretch(int x, int y, int w, int h, bool filter);
    void SaveGame(CSaveGame* save);
    // False (image empty) when the saved values are damaged.
    bool LoadGame(CSaveGame* save);

    int width = 0;
    int height = 0;
    int alpha = 255;
    uint32_t colorKey = NoColorKey;
    uint32_t tint = 0xFFFFFF;
    CTexture tiles[MaxTiles * MaxTiles];
    int visible[MaxTiles * MaxTiles][2] = {};
    int columns = 0;
    int rows = 0;

  private:
    void DrawScaled(int x, int y, int w, int h, bool filtered);
    void DrawTiles(float x, float y, float sx, float sy, uint32_t color);
};
