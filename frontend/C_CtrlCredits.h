// The credits: lines scroll up over a background and fade at its edges, nine pictures cross-fade,
// a click or a typed key returns to the main menu.
#pragma once

#include <atomic>
#include <cstdint>

#include "ui/C_CtrlBase.h"

class C2DImage;
class CTGA;

struct TCreditsLine
{
    int32_t font;
    uint32_t colour; // 0xRRGGBB
    const char* text;
    C2DImage* picture;
    int32_t xOffset; // -width / 2: centred
    int32_t y;       // the list's height before this line
    int32_t width;
    int32_t lineHeight;
};

class CCtrlCredits : public CCtrlBase
{
  public:
    static constexpr int PictureCount = 9;

    CCtrlCredits();
    ~CCtrlCredits() override;

    void Init() override;
    CCtrlBase* Run1Frame() override;
    const char* ScreenName() const override { return "Credits"; }
    void Shutdown() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int button) override;
    void OnChar(uint32_t character) override;
    void OnKeyDown(uint32_t) override {}
    void OnTimer(int timer) override; // on the timer thread
    void onSetCustomRenderStates() override;

    void AddLine(int font, const char* text, uint32_t colour, int gap);
    void BuildLines();
    void FreeLines();
    // The designed steps, one tick each.
    void ScrollTick();
    void FadeTick();
    // Applies the ticks the timers counted.
    void ApplyTicks();
    static bool LineVisible(const TCreditsLine& line, int offset);
    // Alpha falls from 255 at the top row (top mask) or rises from 0 (bottom mask).
    static void RewriteMaskAlpha(CTGA& canvas, bool top);

    C2DImage* background = nullptr;
    C2DImage* topMask = nullptr;
    C2DImage* bottomMask = nullptr;
    C2DImage* topCut = nullptr;
    C2DImage* bottomCut = nullptr;
    C2DImage* pictures[PictureCount] = {};
    int32_t pictureCount = PictureCount;
    int32_t currentPicture = -1;
    int32_t nextPicture = 0;
    int32_t currentAlpha = 255;
    int32_t nextAlpha = 0;
    int32_t hold = 128;
    CCtrlBase* nextController;
    TCreditsLine* lines = nullptr;
    int32_t lineCount = 0;
    int32_t lineCapacity = 0;
    int32_t totalHeight = 0;
    int32_t scrollOffset = 768;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    std::atomic<uint32_t> scrollTicks{0};
    std::atomic<uint32_t> fadeTicks{0};
    std::atomic<bool> musicDue{false};

  private:
    void FreePictures();
};

extern CCtrlCredits CtrlCredits;
