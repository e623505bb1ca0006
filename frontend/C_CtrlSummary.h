// The end-of-game summary: the result, the players and four statistics pages whose bars grow in.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/C_2DFont.h"
#include "engine/C_Str.h"
#include "ui/C_CtrlBase.h"
#include "world/C_Player_Statistics.h"

class C2DImage;
class CTGA;

// What one bar shows at a given progress.
struct TSummaryBar
{
    int32_t shown; // the printed number
    int32_t width; // the filled box's width, -1 when none is drawn
    bool leader;   // red (the column's maximum) rather than blue
};

class CCtrlSummary : public CCtrlBase
{
  public:
    CCtrlSummary();

    void Init() override;
    CCtrlBase* Run1Frame() override;
    const char* ScreenName() const override { return "Summary"; }
    void Shutdown() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int button) override;
    void OnMouseButtonUp(int button) override;
    void OnMouseDoubleClick(int) override {}
    void OnKeyDown(uint32_t) override {}
    void OnKeyUp(uint32_t) override {}
    void OnTimer(int timer) override; // on the timer thread
    void onSetCustomRenderStates() override;

    // Maxima over the eight records, research percent rewritten (Init's steps).
    void ComputeMaxima();
    // Draws the players' populations on an 863 x 466 canvas.
    static void DrawPopulationGraph(CTGA& canvas);
    void BuildPopulationGraph();
    void DrawBar(int x, int y, int value, int maximum, const char* suffix);
    static TSummaryBar BarShape(int value, int maximum, float progress);
    // Hours ":" two-digit minutes.
    static CStr TimeLabel(int minutes);
    // The victory text for result 0, else the defeat text.
    const char* ResultText() const { return result == 0 ? victoryText : defeatText; }
    // Applies the timer's counted ticks, one by one.
    void ApplyTicks();

    C2DImage* background = nullptr;
    C2DImage* tabPictures[4] = {};
    C2DImage* graph = nullptr;
    C2DImage* populationBack = nullptr;
    int32_t result = 0; // 0 victory, 1 defeat
    int32_t currentTab = 0;
    float barProgress = 0.0f;
    CPlayerStatistics maxima;
    C2DFont font;
    const char* headerText = "";
    const char* victoryText = "";
    const char* defeatText = "";
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    std::atomic<uint32_t> pendingTicks{0};
    std::atomic<bool> musicDue{false};

  private:
    void FreePictures();
    void DrawPlayerList();
    void DrawHeadings(const char* const* texts, int columns);
    void DrawMilitary();
    void DrawEconomy();
    void DrawResearch();
    void DrawPopulation();
};

extern CCtrlSummary CtrlSummary;
