// The main menu: background, curtain, one page at a time in the bordered page form, the menu music
// and the ambient soundscape on the intro clock. The pages and their actions live in
// C_CtrlMainMenu_MenuItems.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/C_Config.h"
#include "engine/C_Str.h"
#include "engine/T_Array.h"
#include "frontend/C_RandomGameSettings.h"
#include "ui/C_CtrlBase.h"

class C2DImage;
class FMenuPage;

// Page numbers of the menu.
using TMenuPageId = int32_t;
enum : TMenuPageId
{
    MENU_PAGE_NONE = 0,
    MENU_PAGE_MAIN = 1,
    MENU_PAGE_SINGLE = 2,
    MENU_PAGE_MULTI = 3,
    MENU_PAGE_LOAD = 4,
    MENU_PAGE_OPTIONS = 5,
    MENU_PAGE_EXIT = 6,
    MENU_PAGE_CAMPAIGN = 21,
    MENU_PAGE_SCENARIO = 22,
    MENU_PAGE_RANDOM = 23,
    MENU_PAGE_NEWHERO = 24,
    MENU_PAGE_DELETEHERO = 25,
    MENU_PAGE_HOST = 31,
    MENU_PAGE_JOIN = 32,
    MENU_PAGE_AUDIO = 51,
    MENU_PAGE_VIDEO = 52,
    MENU_PAGE_DETAILS = 53,
    MENU_PAGE_GAMEPLAY = 54,
    MENU_PAGE_AUTOSAVE = 55,
};

// One ambient cue on the intro clock.
struct TMenuSoundEvent
{
    float time;
    float innerRadius;
    float outerRadius;
    int32_t volume; // percent before the fall-off
    float pan;
    int32_t firstSlot;
    int32_t variants;
    uint32_t nextTick; // 0xFFFFFFFF: never played
    int32_t repeatDelay; // seconds after the sample's length
};

using TMenuSoundTimeline = T_Array<TMenuSoundEvent>;

// A value copy of the configuration (strings and include list copied).
class TOptionsBackup : public CConfig
{
};

class CCtrlMainMenu : public CCtrlBase
{
  public:
    CCtrlMainMenu();
    ~CCtrlMainMenu() override;

    void Init() override;
    CCtrlBase* Run1Frame() override;
    // "Menu", then "Menu <page>" for the page the last frame drew.
    const char* ScreenName() const override;
    void Shutdown() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int button) override;
    void OnMouseButtonUp(int button) override;
    void OnMouseWheelUp() override;
    void OnMouseWheelDown() override;
    void OnKeyDown(uint32_t key) override;
    void OnChar(uint32_t character) override;
    void OnTimer(int timer) override;
    void onSetCustomRenderStates() override;

    // The page machine (C_CtrlMainMenu_MenuItems.cpp).
    void MainMenuBuildPages();
    TMenuPageId MainMenuItemAction();
    void ReadRandomGameSettings();
    void ApplyRandomMapLimits(int control);
    void ResolveColourClash(int player);
    // The save list of the load page from the save folder, and the file of a row ("" when none).
    void RebuildSaveList();
    CStr SaveFileOfRow(int row) const;

    // One tick of timer 1 on the intro clock, in float.
    void AdvanceIntroClock();
    // The ticks counted by the timer thread, applied in order.
    void ApplyTimerTicks();
    void BuildSoundTimeline();
    void UpdateSoundTimeline(uint32_t now);
    // Draws the curtain for the intro clock; shows page 1 the first time the bars have left.
    void RenderCurtain();
    // Clears the page form, makes the page current, builds it and hands it the mouse.
    void ShowPage(TMenuPageId page);
    bool MouseOverPage() const;

    float introClock = 0.0f;
    std::atomic<bool> soundUpdateDue{false};
    std::atomic<int32_t> pendingClockTicks{0};
    TMenuPageId currentPage = MENU_PAGE_NONE;
    TMenuPageId drawnPage = MENU_PAGE_NONE;
    FMenuPage* pageForm = nullptr;
    CCtrlBase* nextController = this;
    float clockStep = 0.038f;
    TOptionsBackup optionsBackup;
    CStrList saveList;
    C2DImage* logos[3] = {};
    TMenuSoundTimeline soundTimeline;
    C2DImage* background = nullptr;
    TRandomGameSettings randomSettings;
    // The last failed network start, shown red on the host or join page until the page is left.
    CStr networkFailure;
    // Why the last load from the load page was refused, shown red there until the page is left.
    CStr loadFailure;
    // The maps of the host and join pages: a map needs two slots for humans (Local or Multiplayer).
    struct TNetworkMap
    {
        std::string file; // in the maps folder
        bool choosable;
    };
    std::vector<TNetworkMap> networkMaps;
    void RebuildNetworkMapList();
    // The network mode the configuration gave (-1 until the menu first starts); page 1 restores it.
    int configuredNetworkMode = -1;

    // What the last frame drew (tests read them): curtain height, fade alpha (-1 none).
    int32_t lastCurtain = 0;
    int32_t lastFade = -1;
    int32_t lastRequests = 0; // timeline requests of the last update

    // The screens the menu hands over to.
    CCtrlBase* gameController;
    CCtrlBase* editorController;
    CCtrlBase* creditsController;
    CCtrlBase* briefingController;
    CCtrlBase* exitController;
    CCtrlBase* randomMapController;
};

extern CCtrlMainMenu CtrlMainMenu;

// Page form rectangle.
constexpr int MenuPageX = 119, MenuPageY = 50, MenuPageW = 786, MenuPageH = 624;
