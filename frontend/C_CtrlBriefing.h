// The briefing screen: the campaign's map on a candle-lit table with one flag per scenario, the
// campaign list, and Begin, Objectives and Back.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/C_3DObject.h"
#include "engine/C_Str.h"
#include "engine/C_Texture.h"
#include "engine/T_Array.h"
#include "frontend/C_BriefingScene.h"
#include "ui/C_CtrlBase.h"
#include "ui/C_GUI_Control.h"

class C2DImage;
class CCampaign;

struct TBriefingFlag
{
    int32_t row = 0;    // scenario row index
    int32_t state = 0;  // 0 disabled, 1 available, 2 completed, 3 hidden
    int32_t result = 0; // play time in seconds
};

class CCtrlBriefing : public CCtrlBase
{
  public:
    static constexpr const char* DefaultMap = "Frontend\\Briefing\\Maps\\map-default.tga";
    static constexpr const char* FlagPositionsFile = "Frontend\\Briefing\\flagpos.pos";

    CCtrlBriefing();
    ~CCtrlBriefing() override;

    void Init() override;
    CCtrlBase* Run1Frame() override;
    const char* ScreenName() const override { return "Briefing"; }
    void Shutdown() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int button) override;
    void OnMouseButtonUp(int button) override;
    void OnMouseDoubleClick(int button) override;
    void OnKeyDown(uint32_t key) override;
    void OnChar(uint32_t character) override;
    void OnTimer(int timer) override;
    void onSetCustomRenderStates() override;

    bool LoadMesh(const char* meshFile, int slot, const char* lightsFile, const char* lightmapFolder,
                  const char* colourFile);
    void RenderMesh();
    void LoadFlagPositions();
    void ScanCampaigns();
    // A campaign's row in the list: its title, else its file name, so that a file without a title
    // (an empty one too) can be found and picked.
    static std::string ListName(const CCampaign& campaign);
    void BuildMapTextures();
    void BuildFlagList(CCampaign* campaign);
    // Draws the flag at the table point; true when the pointer hits it (depth: its view depth).
    bool DrawFlag(C3DObject& mesh, int flagX, int flagY, int texture, int frame, float* depth);
    void DrawFlagTooltip();
    // The message picture with a heading and a text laid out in it.
    void DrawMessage(const char* heading, const char* text);
    // A message's lines in font 4: its paths as written, broken only at its own line ends and to
    // the width.
    static void MessageLines(const char* text, int width, CStrList& lines);
    // The table point of a FLAGPOS (its quarters clamped to the grid).
    const float* TablePoint(int flagX, int flagY) const;
    // "(h:mm.ss)" of a play time in seconds.
    static CStr FormatResult(int seconds);
    CCampaign* CurrentCampaign() const;
    // Takes the campaign of the list row as the current one (nothing when it already is).
    void ChooseCampaign(int index);
    // Starts the selected scenario: the controller that follows.
    CCtrlBase* BeginMission();

    CBriefingMesh meshes[3];
    int32_t variant = 0;
    // Made by Init and let go of by Shutdown: the screen's object lives for the whole program.
    CTexture* quarters[4] = {};
    C3DObject* flagSmall = nullptr;
    C3DObject* flagBig = nullptr;
    std::vector<float> flagTable;
    C2DImage* messagePicture = nullptr;
    CStr mapName;
    CStr mapError; // why the map picture was not used
    // Why the last mission could not start: shown over the scene until a click or a key.
    CStr missionError;
    int32_t currentCampaign = -1;
    int32_t hoveredFlag = -1;
    int32_t selectedFlag = -1;
    float nearestDepth = 1000000.0f;
    int32_t nearestFlag = -1;
    T_Array<TBriefingFlag> flags;
    int32_t frameCounter = 0;
    float pulseAngle = 0.0f;
    bool beginState = false;
    bool loaded = false;
    GUIInterface form;
    int32_t titleLabel = -1, listBox = -1, beginButton = -1, objectivesButton = -1, backButton = -1;
    CStr textNotAvailable, textNotCompleted, textCompleted, textCampaignError;

    // Raised on the timer thread, taken by Run1Frame.
    std::atomic<bool> soundUpdateDue{false};
    std::atomic<int32_t> variantSteps{0};
    std::atomic<int32_t> pulseSteps{0};
};

extern CCtrlBriefing CtrlBriefing;
