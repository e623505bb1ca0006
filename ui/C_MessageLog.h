// The on-screen message log: short coloured texts over the map, right of the command panel; each
// stays 5 s (10 s with an image), then the ones below slide up.
#pragma once

#include <cstdint>

class C2DImage;

struct TMessageLogEntry
{
    int32_t kind;    // 1 text, 2 text with an image
    char* text;      // owned copy, lines joined with 13
    int32_t y;
    int32_t targetY;
    int32_t height;
    uint32_t expiry; // millisecond tick
    uint32_t colour; // 0xRRGGBB
    C2DImage* image; // not owned
};

class CMessageLog
{
  public:
    static constexpr int MaxEntries = 64;
    static constexpr int TopY = 200;
    static constexpr int WrapWidth = 789;
    static constexpr int Font = 4;

    CMessageLog() = default;
    ~CMessageLog() { Free(); }
    CMessageLog(const CMessageLog&) = delete;
    CMessageLog& operator=(const CMessageLog&) = delete;

    void Init();
    void Free();
    void Add(const char* text, uint32_t colour);
    void AddWithImage(C2DImage* image, uint32_t colour, const char* text);
    // Out-of-range indices do nothing; later entries keep their y and slide to their new target.
    void RemoveAt(int index);
    void RemoveOldest() { RemoveAt(0); }
    void RemoveExpired();
    // Drops every entry showing the image (called before the image is freed).
    void ForgetImage(const C2DImage* image);
    void Render();
    // Moves entries toward their targets by 1 px per 5 ms since the last step (Render's step 3-4).
    void Slide();

    TMessageLogEntry* entries = nullptr;
    int32_t count = 0;
    int32_t currentY = TopY;
    int32_t targetY = TopY;
    uint32_t lastScrollTick = 0; // 0 = nothing moving

  private:
    TMessageLogEntry* Append(const char* text);
};

extern CMessageLog MessageLog;
