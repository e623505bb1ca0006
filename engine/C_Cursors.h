// The game's mouse cursors: system cursors (modes 0 and 1) or drawn by the game with a shadow (2).
#pragma once

#include <cstdint>
#include <vector>

class CTexture;
namespace plat
{
struct SystemCursor;
}

class CCursors
{
  public:
    static constexpr int Side = 32;

    CCursors() = default;
    ~CCursors();
    CCursors(const CCursors&) = delete;
    CCursors& operator=(const CCursors&) = delete;

    void Init(int n);
    void Load(int index, const char* monoPath, const char* colorPath, int hotX, int hotY);
    void Set(int index);
    void Refresh();
    void ClipToScreen();
    void Render();
    void Release();

    // The shadow of a 32 x 32 colour picture: black with alpha (56 - c) x 2, c the transparent or
    // outside positions of the 7 x 7 square; fully transparent squares keep their own pixel.
    static void BuildShadow(const uint32_t* colorPixels, uint32_t* out);

    std::vector<plat::SystemCursor*> monoCursors;
    std::vector<plat::SystemCursor*> colorCursors;
    std::vector<uint8_t> andMasks; // 128 bytes a cursor
    std::vector<uint8_t> xorMasks;
    std::vector<uint32_t> colorBits; // 32 x 32 a cursor, red replaced by 0
    std::vector<uint8_t> maskBits;   // 32 x 64 bits a cursor
    CTexture* colorTextures = nullptr;
    CTexture* shadowTextures = nullptr;
    std::vector<int> hotX;
    std::vector<int> hotY;
    int current = -1;
    int capacity = 0;

    // What the system cursor was told last (tests).
    int systemShows = 0;
    int systemHides = 0;
    plat::SystemCursor* lastSystemCursor = nullptr;

  private:
    void ShowSystem(bool show);
};

extern CCursors TheCursors;

// The 23 game cursors (names and hot spots) loaded into TheCursors, which Init(23) has sized.
constexpr int GameCursorCount = 23;
void LoadGameCursors();
