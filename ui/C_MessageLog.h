// The on-screen message log (kept texts and colours; drawing comes with the game screen).
#pragma once

#include <cstdint>

struct TMessageLogEntry
{
    int32_t kind;   // 1 text, 2 text with an image
    char* text;     // owned copy
    int32_t y;
    int32_t targetY;
    int32_t height;
    uint32_t expiry; // millisecond tick
    uint32_t colour; // 0xRRGGBB
    void* image;     // not owned
};

class CMessageLog
{
  public:
    static constexpr int MaxEntries = 64;

    CMessageLog() = default;
    ~CMessageLog() { Free(); }
    CMessageLog(const CMessageLog&) = delete;
    CMessageLog& operator=(const CMessageLog&) = delete;

    void Init();
    void Free();
    void Add(const char* text, uint32_t colour);
    void RemoveOldest();
    void Render();

    TMessageLogEntry* entries = nullptr;
    int32_t count = 0;
    int32_t currentY = 200;
    int32_t targetY = 200;
    uint32_t lastScrollTick = 0;
};

extern CMessageLog MessageLog;
