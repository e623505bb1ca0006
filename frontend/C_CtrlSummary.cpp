/*
 * Runs the end-of-game summary, with four tabs of per-player statistics: military, economy,
 * research and a population graph. Init loads the pictures, renders the population history once
 * into a bitmap, picks music by result, computes per-column maxima across players, starts timers 0
 * and 5 and pushes the summary form. Timer callbacks only set atomics; Run1Frame consumes them to
 * grow the bars and refresh sound, draws the current tab, then acts on pendingGameCommand, where
 * 200 to 203 switch tabs and 204 to 206 leave. Shutdown stops those timers, frees the pictures and
 * pops the form.
 */
#include "frontend/C_CtrlSummary.h"

#include <cstdio>
#include <cstring>

#include "effects/C_Music.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_TGA.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_CtrlBriefing.h"
#include "frontend/C_CtrlMainMenu.h"
#include "frontend/F_Summary.h"
#include "ui/C_CtrlGame.h"
#include "world/C_Player.h"

CCtrlSummary CtrlSummary;

namespace
{
constexpr int GraphWidth = 863;
constexpr int GraphHeight = 466;
const char* const TabFiles[4] = {"FrontEnd\\Summary\\military.tga", "FrontEnd\\Summary\\economy.tga",
                                 "FrontEnd\\Summary\\research.tga", "FrontEnd\\Summary\\population.tga"};

uint32_t PlayerColour(int scheme)
{
    // Schemes outside 0 to 7 fall back to the first colour.
    return PlayerColorTable[scheme >= 0 && scheme < 8 ? scheme : 0];
}

int SampleValue(const TStatisticsSample& s)
{
    return s.workers + s.others;
}

int ColumnX(int column)
{
    // Bar columns are 94 pixels apart: column 2 starts at x 592.
    return 404 + 94 * column;
}

int RowY(int row)
{
    // Rows are 60 pixels apart: row 3 sits at y 380.
    return 200 + 60 * row;
}

void Shadowed(int font, int x, int y, const char* text, uint32_t colour, int align)
{
    // Forces full alpha onto the colour before printing.
    GameFonts[font].PrintShadow(x, y, text, 0xFF000000u | colour, align);
}

void Max(int32_t& kept, int32_t value)
{
    if (value > kept)
        kept = value;
}
} // namespace

CCtrlSummary::CCtrlSummary()
{
    font.alpha = -1;
}

void CCtrlSummary::ComputeMaxima()
{
    // Maxima are taken over every statistics entry, disabled players included, and give each bar
    // its full length.
    CPlayerStatistics& m = maxima;
    for (int32_t& v : m.harvested) v = 0;
    for (int32_t& v : m.spent) v = 0;
    for (int32_t& v : m.counters) v = 0;
    m.exploredPercent = m.technologiesResearched = m.researchPercent = 0;
    for (const CPlayerStatistics& r : PlayerStatistics)
    {
        for (int k = 0; k < 3; ++k)
        {
            Max(m.harvested[k], r.harvested[k]);
            Max(m.spent[k], r.spent[k]);
        }
        for (int k = 0; k < COUNTER_COUNT; ++k)
            Max(m.counters[k], r.counters[k]);
        Max(m.exploredPercent, r.exploredPercent);
        Max(m.technologiesResearched, r.technologiesResearched);
    }
    // Research percent needs the finished maximum, so it takes a second pass: 6 technologies
    // against a best of 8 gives 75, and a best of 0 gives 0 for everyone.
    for (CPlayerStatistics& r : PlayerStatistics)
    {
        r.researchPercent =
            m.technologiesResearched != 0 ? r.technologiesResearched * 100 / m.technologiesResearched : 0;
        Max(m.researchPercent, r.researchPercent);
    }
}

void CCtrlSummary::DrawPopulationGraph(CTGA& canvas)
{
    // An out-of-range local index falls back to player 0; with fewer than two local samples the
    // canvas stays blank.
    const int local = LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount ? LocalPlayerIndex : 0;
    if (PlayerStatistics[local].historyCount <= 1 || !PlayerStatistics[local].history)
        return;
    int top = 0;
    for (int p = 0; p < PlayerCount; ++p)
        if (Players[p].kind != PLAYER_DISABLED && PlayerStatistics[p].history)
            for (uint32_t i = 0; i < PlayerStatistics[p].historyCount; ++i)
                if (SampleValue(PlayerStatistics[p].history[i]) > top)
                    top = SampleValue(PlayerStatistics[p].history[i]);
    if (top == 0)
        top = 1;
    int order[PlayerCount];
    int count = 0;
    for (int p = 0; p < PlayerCount; ++p)
        if (p != local && Players[p].kind != PLAYER_DISABLED)
            order[count++] = p;
    // The local player goes last so that its line is drawn over the others.
    order[count++] = local;
    // The vertical scale leaves 6 units of headroom: with a peak of 94, sy is 4.66, and a value of
    // 50 lands at y 463 - 233 = 230.
    const float sy = 466.0f / static_cast<float>(top + 6);
    // Pass 0 draws every player's dark copy shifted by 2 pixels and pass 1 the coloured lines, so
    // no shadow covers a coloured line.
    for (int pass = 0; pass < 2; ++pass)
        for (int o = 0; o < count; ++o)
        {
            const CPlayerStatistics& r = PlayerStatistics[order[o]];
            const uint32_t n = r.history ? r.historyCount : 0;
            if (n < 2)
                continue;
            // The last sample lands at x 863: with 5 samples sx is 215.75, which places the points
            // at 0, 215, 431, 647 and 863.
            const float sx = 863.0f / static_cast<float>(n - 1);
            const int dot = order[o] == local ? 5 : 3;
            const int shift = pass == 0 ? 2 : 0;
            const uint32_t colour =
                pass == 0 ? 0xFF080808u : 0xFF000000u | PlayerColour(Players[order[o]].colourScheme);
            int px = 0, py = 463 - static_cast<int>(static_cast<float>(SampleValue(r.history[0])) * sy);
            for (uint32_t i = 1; i < n; ++i)
            {
                const int x = static_cast<int>(static_cast<float>(i) * sx);
                const int y = 463 - static_cast<int>(static_cast<float>(SampleValue(r.history[i])) * sy);
                canvas.DrawThickLine(px + shift, py + shift, x + shift, y + shift, dot, colour);
                px = x;
                py = y;
            }
        }
}

void CCtrlSummary::BuildPopulationGraph()
{
    // The old graph is dropped first; if the canvas cannot be created, graph stays null and
    // DrawPopulation skips it.
    delete graph;
    graph = nullptr;
    CTGA canvas;
    if (!canvas.Create(GraphWidth, GraphHeight))
        return;
    DrawPopulationGraph(canvas);
    graph = new C2DImage;
    graph->alpha = 255;
    graph->colorKey = 0;
    graph->SetImage(&canvas);
}

void CCtrlSummary::FreePictures()
{
    delete background;
    background = nullptr;
    for (C2DImage*& picture : tabPictures)
    {
        delete picture;
        picture = nullptr;
    }
    delete graph;
    graph = nullptr;
    delete populationBack;
    populationBack = nullptr;
}

void CCtrlSummary::Init()
{
    // Resets the tab, the bar progress and the timer flags before the timers start, so nothing
    // left over from a previous visit carries over.
    FreePictures();
    currentTab = 0;
    barProgress = 0.0f;
    pendingTicks.store(0);
    musicDue.store(false);
    background = new C2DImage;
    background->Load("FrontEnd\\Summary\\back.tga");
    populationBack = new C2DImage;
    populationBack->Load("FrontEnd\\Summary\\population_back.tga");
    for (int i = 0; i < 4; ++i)
    {
        tabPictures[i] = new C2DImage;
        tabPictures[i]->Load(TabFiles[i]);
    }
    BuildPopulationGraph();
    font.Load("Fonts\\main-menu1.fnt", 10, -1);
    TheMusic.Clear();
    // Results 0 and 1 each pick two tracks; any other value leaves the cleared list empty before
    // Play.
    if (result == 0)
    {
        TheMusic.AddTrack("Music\\glory_01.wav");
        TheMusic.AddTrack("Music\\glory_06.wav");
    }
    else if (result == 1)
    {
        TheMusic.AddTrack("Music\\sadtimesa.wav");
        TheMusic.AddTrack("Music\\the maidenb.wav");
    }
    TheMusic.Play(0, false);
    // The maxima must be ready before the first frame draws bars.
    ComputeMaxima();
    const char* t = TheLocalizer.GetText("SUM_HEADER", true);
    headerText = t ? t : "";
    t = TheLocalizer.GetText("SUM_VICTORY", true);
    victoryText = t ? t : "";
    t = TheLocalizer.GetText("SUM_DEFEAT", true);
    defeatText = t ? t : "";
    TheGame.timers[0].SetPeriod(1);
    TheGame.timers[5].SetPeriod(16);
    TheGame.timers[0].Start();
    TheGame.timers[5].Start();
    // The form is pushed only when the stack has room; Shutdown pops one if any remain.
    if (formCount < MaxForms)
        PushForm(&SummaryForm);
    TheCursors.Set(0);
}

void CCtrlSummary::ApplyTicks()
{
    // Takes every tick gathered since the last frame in one exchange; each tick adds 0.01, clamped
    // at 1, so the bars fill after about 100 ticks.
    for (uint32_t n = pendingTicks.exchange(0); n > 0; --n)
    {
        const float next = barProgress + 0.01f;
        barProgress = next > 1.0f ? 1.0f : next;
    }
}

TSummaryBar CCtrlSummary::BarShape(int value, int maximum, float progress)
{
    TSummaryBar bar;
    // Both the number and the fill grow with progress, and the full width of 84 pixels matches the
    // frame: a value of 30 against a maximum of 60 at progress 0.5 shows 15 and is 21 wide. A
    // value equal to the maximum marks the leader, so tied players are all leaders; a maximum of 0
    // leaves the width at -1, and no fill is drawn.
    bar.shown = static_cast<int32_t>(static_cast<float>(value) * progress);
    bar.width = -1;
    bar.leader = value == maximum;
    if (maximum != 0)
        bar.width = static_cast<int32_t>(static_cast<float>(value) * progress / static_cast<float>(maximum) * 84.0f);
    return bar;
}

CStr CCtrlSummary::TimeLabel(int minutes)
{
    // Minutes become hours and minutes: 135 gives 2:15, and negatives show as 0:00.
    if (minutes < 0)
        minutes = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", minutes / 60, minutes % 60);
    return CStr(text);
}

void CCtrlSummary::DrawBar(int x, int y, int value, int maximum, const char* suffix)
{
    const TSummaryBar bar = BarShape(value, maximum, barProgress);
    char text[48];
    std::snprintf(text, sizeof text, "%d%s", bar.shown, suffix ? suffix : "");
    // A black rectangle offset by one pixel, then the red leader fill or the blue fill, then the
    // white frame, with the text at x + 42, the bar's middle.
    GlobalFunc::DrawRect(x + 1, y + 1, x + 85, y + 31, 0xFF000000u);
    if (bar.width >= 0)
        ::DrawBox(x, y, x + bar.width, y + 30, bar.leader ? 0x800000u : 0x000080u);
    GlobalFunc::DrawRect(x, y, x + 84, y + 30, 0xFFFFFFFFu);
    Shadowed(4, x + 42, y + 2, text, 0xFFFFFF, 2);
}

void CCtrlSummary::DrawPlayerList()
{
    int row = 0;
    // Rows count only players who are not disabled, the same players the tab drawers skip, so each
    // name lines up with its bars.
    for (const CPlayerStatistics& r : PlayerStatistics)
        if (r.kind != PLAYER_DISABLED)
            Shadowed(3, 60, RowY(row++), r.name.c_str(), PlayerColour(r.colourScheme), 0);
}

// A heading without a backslash prints whole on the upper line.
void CCtrlSummary::DrawHeadings(const char* const* texts, int columns)
{
    for (int c = 0; c < columns; ++c)
    {
        const char* text = texts[c] ? texts[c] : "";
        const int x = 445 + 94 * c;
        const char* cut = std::strchr(text, '\\');
        if (!cut)
        {
            Shadowed(1, x, 150, text, 0xFFFF00, 2);
            continue;
        }
        char upper[128];
        const size_t length = static_cast<size_t>(cut - text) < sizeof upper - 1 ? static_cast<size_t>(cut - text)
                                                                                 : sizeof upper - 1;
        std::memcpy(upper, text, length);
        upper[length] = 0;
        Shadowed(1, x, 150, upper, 0xFFFF00, 2);
        Shadowed(1, x, 165, cut + 1, 0xFFFF00, 2);
    }
}

void CCtrlSummary::DrawMilitary()
{
    const char* headings[6] = {Loc_SUM_UNITS_1, Loc_SUM_UNITS_2, Loc_SUM_UNITS_3,
                               Loc_SUM_BUILD_1, Loc_SUM_BUILD_2, Loc_SUM_BUILD_3};
    // Counter indexes in column order, matching the headings above.
    static const int Counters[6] = {COUNTER_UNITS_CREATED,   COUNTER_UNITS_KILLED,        COUNTER_UNITS_LOST,
                                    COUNTER_BUILDINGS_BUILT, COUNTER_BUILDINGS_DESTROYED, COUNTER_BUILDINGS_LOST};
    DrawHeadings(headings, 6);
    int row = 0;
    for (const CPlayerStatistics& r : PlayerStatistics)
    {
        if (r.kind == PLAYER_DISABLED)
            continue;
        for (int c = 0; c < 6; ++c)
            DrawBar(ColumnX(c), RowY(row), r.counters[Counters[c]], maxima.counters[Counters[c]], nullptr);
        ++row;
    }
}

void CCtrlSummary::DrawEconomy()
{
    const char* headings[4] = {Loc_SUM_WOOD, Loc_SUM_STONE, Loc_SUM_GOLD, Loc_SUM_MAPEXPLORE};
    DrawHeadings(headings, 4);
    // The survival column has no bar, only a yes or no for each player; a defeated player shows
    // no.
    Shadowed(1, 821, 150, Loc_SUM_SURVIVED ? Loc_SUM_SURVIVED : "", 0xFFFF00, 2);
    int row = 0;
    for (const CPlayerStatistics& r : PlayerStatistics)
    {
        if (r.kind == PLAYER_DISABLED)
            continue;
        const int y = RowY(row++);
        for (int c = 0; c < 3; ++c)
            DrawBar(ColumnX(c), y, r.harvested[c], maxima.harvested[c], nullptr);
        DrawBar(ColumnX(3), y, r.exploredPercent, maxima.exploredPercent, " %");
        const char* survived = r.kind == PLAYER_DEFEATED ? Loc_SUM_SURVIVE_NO : Loc_SUM_SURVIVE_YES;
        Shadowed(4, 827, y + 2, survived ? survived : "", 0xFFFFFF, 2);
    }
}

void CCtrlSummary::DrawResearch()
{
    const char* headings[5] = {Loc_SUM_RESEARCH_1, Loc_SUM_RESEARCH_2, Loc_SUM_RESEARCH_3, Loc_SUM_RESEARCH_4,
                               Loc_SUM_RESEARCH_5};
    DrawHeadings(headings, 5);
    int row = 0;
    for (const CPlayerStatistics& r : PlayerStatistics)
    {
        if (r.kind == PLAYER_DISABLED)
            continue;
        const int y = RowY(row++);
        DrawBar(ColumnX(0), y, r.technologiesResearched, maxima.technologiesResearched, nullptr);
        DrawBar(ColumnX(1), y, r.researchPercent, maxima.researchPercent, " %");
        for (int c = 0; c < 3; ++c)
            DrawBar(ColumnX(2 + c), y, r.spent[c], maxima.spent[c], nullptr);
    }
}

void CCtrlSummary::DrawPopulation()
{
    if (populationBack)
        populationBack->Render(89, 145);
    if (graph)
        graph->Render(95, 156);
    // gameSeconds / 60 gives the game's length in minutes for the time axis.
    const int total = CtrlGame.gameSeconds.load() / 60;
    Shadowed(1, 95, 622, "0:00", 0xFFFFFF, 0);
    Shadowed(1, 958, 622, TimeLabel(total).c_str(), 0xFFFFFF, 1);
    // Ten labels split the 863-pixel axis into elevenths: with 110 minutes the first sits at x 173
    // and reads 0:10.
    for (int k = 1; k <= 10; ++k)
        Shadowed(1, 95 + k * 863 / 11, 620, TimeLabel(k * total / 11).c_str(), 0xFFFFFF, 2);
    Shadowed(1, 86, 156, "100%", 0xFFFFFF, 1);
    Shadowed(1, 86, 622 - GameFonts[1].lineHeight, "0%", 0xFFFFFF, 1);
}

CCtrlBase* CCtrlSummary::Run1Frame()
{
    // With debug info on, holding F8 makes the frame return null.
    if (Config.DebugInfo && TheGame.keyStates[KeyF8])
        return nullptr;
    ApplyTicks();
    // Music and sound events refresh only on a frame after timer 5 has fired, at most once per
    // frame however many times it fired.
    if (musicDue.exchange(false))
    {
        TheMusic.UpdateMusic();
        TheVoiceBank.UpdateSoundEvents(TheVoiceBank.listenerX, TheVoiceBank.listenerZ, 0);
    }
    if (background)
        background->Render(0, 0);
    font.alpha = 128;
    font.Print(50, 20, headerText, 0, 0);
    font.alpha = 32;
    font.Print(52, 22, headerText, 0, 0);
    const char* outcome = ResultText();
    font.alpha = 128;
    font.Print(560, 20, outcome, 0, 0);
    font.alpha = 32;
    font.Print(562, 22, outcome, 0, 0);
    if (currentTab >= 0 && currentTab < 4 && tabPictures[currentTab])
        tabPictures[currentTab]->Render(47, 91);
    UpdateForms();
    if (currentTab != 3)
        DrawPlayerList();
    switch (currentTab)
    {
    case 0: DrawMilitary(); break;
    case 1: DrawEconomy(); break;
    case 2: DrawResearch(); break;
    case 3: DrawPopulation(); break;
    default: break;
    }
    switch (pendingGameCommand)
    {
    case 200:
    case 201:
    case 202:
    case 203:
        // Commands 200 to 203 select tabs 0 to 3 and restart the bar growth; the command is
        // cleared so that it acts once.
        currentTab = pendingGameCommand - 200;
        barProgress = 0.0f;
        pendingGameCommand = 0;
        return this;
    case 204: return &CtrlMainMenu;
    case 205: return &CtrlBriefing;
    case 206: return &CtrlGame;
    default: return this;
    }
}

void CCtrlSummary::Shutdown()
{
    // Undoes Init: the two timers, the pictures, the font, the music and the pushed form.
    TheGame.timers[0].Stop();
    TheGame.timers[5].Stop();
    FreePictures();
    font.Release();
    TheMusic.Stop();
    if (formCount > 0)
        PopForm();
}

void CCtrlSummary::OnMouseMove(int x, int y)
{
    mouseX = ScaleMouseX(x);
    mouseY = ScaleMouseY(y);
    MousePosition.x = mouseX;
    MousePosition.y = mouseY;
    // Moves reach the top form only when the point hits it; the shared MousePosition is updated
    // either way.
    if (GUIInterface* top = TopForm(); top && top->HitTest(mouseX, mouseY))
        top->OnMouseMove(mouseX, mouseY);
}

void CCtrlSummary::OnMouseButtonDown(int)
{
    // Button presses use the position from the last move, not an argument.
    if (GUIInterface* top = TopForm(); top && top->HitTest(mouseX, mouseY))
        top->OnMouseButtonDown(mouseX, mouseY);
}

void CCtrlSummary::OnMouseButtonUp(int)
{
    if (GUIInterface* top = TopForm(); top && top->HitTest(mouseX, mouseY))
        top->OnMouseButtonUp(mouseX, mouseY);
}

void CCtrlSummary::OnTimer(int timer)
{
    // Timer callbacks only record: timer 0 adds a tick for the bar animation and timer 5 flags a
    // music update, and Run1Frame consumes both.
    if (timer == 0)
        pendingTicks.fetch_add(1);
    else if (timer == 5)
        musicDue.store(true);
}

void CCtrlSummary::onSetCustomRenderStates()
{
    if (!D3DDevice)
        return;
    // Clamped addressing here, unlike the wrap mode that the objectives screen sets.
    ReportFatalD3DError("CCtrlSummary::onSetCustomRenderStates()/1",
                        D3DDevice->SetTextureStageState(0, plat::D3DTSS_ADDRESSU, plat::D3DTADDRESS_CLAMP));
    ReportFatalD3DError("CCtrlSummary::onSetCustomRenderStates()/2",
                        D3DDevice->SetTextureStageState(0, plat::D3DTSS_ADDRESSV, plat::D3DTADDRESS_CLAMP));
}
