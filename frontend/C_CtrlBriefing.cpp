/*
 * Runs the campaign briefing screen. Init loads the three lit scene variants, the two flag meshes,
 * the flag position table and the form, then scans the campaigns. Run1Frame drains the counters
 * that OnTimer raises, draws the scene and flags under the briefing matrices, picks the nearest
 * flag under the pointer, draws the form, tooltip and messages, and turns button presses into the
 * next controller. The hover lags one frame: nearestFlag is found while drawing and copied into
 * hoveredFlag after the tooltip is drawn, so tooltips and clicks use the previous frame's pick.
 * Input goes to a pushed form when there is one, else to the briefing form; Shutdown frees what
 * Init made.
 */
#include "frontend/C_CtrlBriefing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "effects/C_Music.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_TGA.h"
#include "engine/GlobalFunc.h"
#include "engine/GlobalFunc_Paths.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_Campaign.h"
#include "frontend/C_CtrlCutscene.h"
#include "frontend/C_CtrlMainMenu.h"
#include "frontend/F_BriefingObjectives.h"
#include "platform/P_System.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_GUI_Lists.h"
#include "ui/C_GUI_Widgets.h"
#include "ui/C_Mission.h"
#include "world/C_PlayerProfiles.h"

using namespace plat;

// The single briefing controller instance.
CCtrlBriefing CtrlBriefing;

namespace
{
constexpr const char* BriefingMusic = "Music\\action1.wav";
// Indexed by flag texture slot: Run1Frame uses 0 for a locked flag, 1 for open, 2 for completed
// and 3 for the hovered one.
const char* const FlagTextures[4] = {
    "Frontend\\Briefing\\Objects\\flag-disabled.tga", "Frontend\\Briefing\\Objects\\flag-white.tga",
    "Frontend\\Briefing\\Objects\\flag-green.tga", "Frontend\\Briefing\\Objects\\flag-red.tga"};

void Print(int font, int x, int y, const char* text, uint32_t colour, int align = 0)
{
    // The top byte is forced to 0xFF, so callers pass colours as 0xRRGGBB.
    GameFonts[font].PrintShadow(x, y, text, 0xFF000000u | colour, align);
}

int TextWidth(int font, const char* text)
{
    return GlobalFunc::MeasureTextWidth(font, text);
}

void SetMatrices(bool briefing)
{
    // Without a device, nothing is set.
    if (!D3DDevice) return;
    D3DMATRIX view{}, projection{};
    if (briefing)
        BriefingView::Matrices(view.m, projection.m);
    else
    {
        // The device's standing matrices, as its start-up set them.
        for (int i = 0; i < 4; ++i)
            view.m[i][i] = 1.0f;
        projection.m[0][0] = 1.4f;
        projection.m[1][1] = 1.6f;
        projection.m[2][2] = 1.0f;
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -1.0f;
    }
    ReportFatalD3DError("CCtrlBriefing::Run1Frame/1", D3DDevice->SetTransform(D3DTS_VIEW, &view));
    ReportFatalD3DError("CCtrlBriefing::Run1Frame/2", D3DDevice->SetTransform(D3DTS_PROJECTION, &projection));
}

// The frame's box of a flag mesh: minimum and maximum of its first frame.
void MeshBounds(const C3DObject& mesh, float* lo, float* hi)
{
    for (int k = 0; k < 3; ++k)
    {
        // lo and hi start at 0, so the box always contains the mesh origin, which is where the
        // flag stands on its table point.
        lo[k] = 0.0f;
        hi[k] = 0.0f;
    }
    if (mesh.positions.empty()) return;
    const std::vector<float>& p = mesh.positions[0];
    // The i + 2 bound skips a trailing partial triple.
    for (size_t i = 0; i + 2 < p.size(); i += 3)
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::min(lo[k], p[i + k]);
            hi[k] = std::max(hi[k], p[i + k]);
        }
}
} // namespace

CCtrlBriefing::CCtrlBriefing()
{
    mapName = DefaultMap;
    flags.Init(8, 8);
}

CCtrlBriefing::~CCtrlBriefing()
{
    // Shutdown nulls these pointers, so after it these deletes do nothing.
    delete messagePicture;
    for (CTexture* q : quarters)
        delete q;
    delete flagSmall;
    delete flagBig;
}

CCampaign* CCtrlBriefing::CurrentCampaign() const
{
    // The index is checked each time because a rescan can rebuild the list with fewer records.
    return currentCampaign >= 0 && currentCampaign < TheCampaignCount && TheCampaigns
               ? &TheCampaigns[currentCampaign]
               : nullptr;
}

bool CCtrlBriefing::LoadMesh(const char* meshFile, int slot, const char* lightsFile, const char* lightmapFolder,
                             const char* colourFile)
{
    // Slots 0 to 2 are the three lit variants that Run1Frame cycles through.
    if (slot < 0 || slot > 2) return false;
    return meshes[slot].Load(meshFile, lightsFile, lightmapFolder, colourFile, quarters);
}

void CCtrlBriefing::RenderMesh()
{
    meshes[variant].Render();
}

void CCtrlBriefing::LoadFlagPositions()
{
    // Computed once and kept in the data folder, beside a data file that lacks it.
    const std::string disk = plat::ResolvePath((GetDataFolder() + FlagPositionsFile).c_str());
    // Sources are tried in order: the file system (a data file), then the loose copy on disk, and
    // only then the table is computed from variant 0's scene. A failed write is only logged, and
    // the computed table is still used.
    if (ReadFlagPositions(FlagPositionsFile, &flagTable) || ReadFlagPositions(disk.c_str(), &flagTable, true))
        return;
    ComputeFlagPositions(meshes[0].scene, &flagTable);
    const std::vector<uint8_t> bytes = FlagPositionBytes(flagTable);
    std::error_code ec;
    // The error_code overload does not throw; if the folder cannot be made, the write below fails
    // and is logged.
    std::filesystem::create_directories(std::filesystem::path(disk).parent_path(), ec);
    if (!WriteWholeFile(disk.c_str(), bytes.data(), bytes.size()))
        TheLog.Write((std::string("Cannot write file: ") + disk).c_str());
}

const float* CCtrlBriefing::TablePoint(int flagX, int flagY) const
{
    static const float origin[3] = {0, 0, 0};
    if (flagTable.size() != static_cast<size_t>(FlagTableFloats)) return origin;
    // Example: flagX 300 and flagY 1000 give column 75 and row 250, clamped to 128, so the entry
    // is (75 x 129 + 128) x 3. Negative values clamp to 0. A table of the wrong size gives the
    // origin.
    const int i = std::clamp(flagX / 4, 0, FlagGridSide - 1), j = std::clamp(flagY / 4, 0, FlagGridSide - 1);
    return flagTable.data() + (static_cast<size_t>(i) * FlagGridSide + j) * 3;
}

void CCtrlBriefing::Init()
{
    // Each row lists the colour file, the lightmap folder and the lights file; LoadMesh takes them
    // in a different order.
    static const char* const variants[3][3] = {
        {"Frontend\\Briefing\\Scene\\mesh-1.color", "Frontend\\Briefing\\Scene\\lmp-1\\lightmap",
         "Frontend\\Briefing\\Scene\\lights-1.lmp"},
        {"Frontend\\Briefing\\Scene\\mesh-2.color", "Frontend\\Briefing\\Scene\\lmp-2\\lightmap",
         "Frontend\\Briefing\\Scene\\lights-2.lmp"},
        {"Frontend\\Briefing\\Scene\\mesh-3.color", "Frontend\\Briefing\\Scene\\lmp-3\\lightmap",
         "Frontend\\Briefing\\Scene\\lights-3.lmp"}};
    // Objects are created only when missing, so Init after Shutdown makes them again and a
    // repeated Init reuses them.
    for (CTexture*& q : quarters)
        if (!q) q = new CTexture;
    if (!flagSmall) flagSmall = new C3DObject;
    if (!flagBig) flagBig = new C3DObject;
    for (int v = 0; v < 3; ++v)
        LoadMesh("Frontend\\Briefing\\Scene\\mesh.qjx", v, variants[v][2], variants[v][1], variants[v][0]);
    for (C3DObject* flag : {flagSmall, flagBig})
    {
        flag->Load(flag == flagSmall ? "Frontend\\Briefing\\Objects\\flag.qjx" : "Frontend\\Briefing\\Objects\\flag-big.qjx",
                   4);
        for (int t = 0; t < 4; ++t)
            flag->LoadTexture(t, FlagTextures[t]);
        flag->Scale(3.0f);
    }
    // This must follow the mesh loads, because the table may be computed from meshes[0].scene.
    LoadFlagPositions();

    form.Clear();
    form.Create();
    form.SetRect(0, 0, 1024, 768);
    form.Init(8);
    form.AddLabel(512, 10, LocaleText("BRF_SELECTCAMPAIGN"), 5, 0xFFFFFF, 2);
    std::string player = LocaleText("BRF_CURRPLAYER");
    const size_t at = player.find("%s");
    // Only the first "%s" is replaced by the current profile's name.
    if (at != std::string::npos) player.replace(at, 2, ThePlayerProfiles.GetProfileName(-1));
    form.AddLabel(510, 70, player.c_str(), 4, 0xFFFF00, 2);
    beginButton = form.AddButton(850, 340, 100, 55, LocaleText("BRF_BTN_BEGIN"), &FormButtonLook());
    objectivesButton = form.AddButton(800, 395, 200, 55, LocaleText("BRF_BTN_OBJECTIVES"), &FormButtonLook());
    backButton = form.AddButton(850, 450, 100, 55, LocaleText("BRF_BTN_BACK"), &FormButtonLook());
    // Begin and Objectives stay hidden until a flag is clicked.
    form.controls[beginButton]->visible = 0;
    form.controls[objectivesButton]->visible = 0;
    titleLabel = form.AddLabel(20, 605, "", 0, 0xFFFF00, 0);
    form.ReserveControl();
    listBox = form.AppendControl(new CGUIListBox(&form, 20, 630, 500, 120, 4, "", -1));
    form.enterControl = beginButton;
    form.escapeControl = backButton;
    form.result = -1;

    // Timer 0 drives sound updates, timer 1 the scene variant and timer 2 the selection pulse;
    // OnTimer only records the ticks.
    TheGame.timers[0].SetPeriod(16);
    TheGame.timers[1].SetPeriod(12);
    TheGame.timers[2].SetPeriod(4);
    for (int t = 0; t < 3; ++t)
        TheGame.timers[t].Start();
    soundUpdateDue = true;
    variantSteps = 0;
    pulseSteps = 0;
    TheCursors.Set(0);
    hoveredFlag = -1;
    selectedFlag = -1;
    nearestFlag = -1;
    beginState = false;

    // This comes after the form is built, because it fills the list box and the title label.
    ScanCampaigns();
    delete messagePicture;
    messagePicture = new C2DImage;
    messagePicture->alpha = 255;
    messagePicture->colorKey = 0xFF0000;
    messagePicture->Load("InGame\\Menus\\message_dialog_1.tga");
    textNotAvailable = LocaleText("BRF_NOTAVAILABLE");
    textNotCompleted = LocaleText("BRF_NOTCOMPLETED");
    textCompleted = LocaleText("BRF_COMPLETED");
    textCampaignError = LocaleText("BRF_CAMP_ERROR");
    // The music is restarted only when the playlist is not already just the briefing track, so a
    // track that is playing carries on.
    if (!(TheMusic.trackCount == 1 && std::strcmp(TheMusic.playlist[0].c_str(), BriefingMusic) == 0))
    {
        TheMusic.Clear();
        TheMusic.AddTrack(BriefingMusic);
        TheMusic.Play(0, false);
    }
    loaded = true;
}

std::string CCtrlBriefing::ListName(const CCampaign& campaign)
{
    // Example: with no title, "Campaigns\war.cmp" is listed as "war.cmp"; a path with no separator
    // stays whole, because npos + 1 is 0.
    if (campaign.title.Length() > 0)
        return campaign.title.c_str();
    const std::string file = campaign.file.c_str();
    return file.substr(file.find_last_of("\\/") + 1);
}

void CCtrlBriefing::ScanCampaigns()
{
    GlobalFunc::ScanCampaigns();
    const CCampaign* wanted = FindCampaign(ThePlayerProfiles.GetCurrentCampaignId());
    // The profile's campaign id is turned into a list index; -1 when it is unknown or the campaign
    // failed.
    currentCampaign = wanted ? static_cast<int>(wanted - TheCampaigns) : -1;
    std::string items;
    for (int i = 0; i < TheCampaignCount; ++i)
    {
        std::string title = ListName(TheCampaigns[i]);
        // Example: titles "A;B" and "C" become the items "A,B;C".
        std::replace(title.begin(), title.end(), ';', ','); // ';' separates the items
        items += (i ? ";" : "") + title;
    }
    if (listBox >= 0 && listBox < form.count)
        static_cast<CGUIListBox*>(form.controls[listBox])->SetItems(items.c_str(), currentCampaign);
    CCampaign* campaign = CurrentCampaign();
    // With no campaign, the default map picture is used.
    mapName = campaign ? campaign->map : CStr(DefaultMap);
    if (titleLabel >= 0 && titleLabel < form.count)
        static_cast<CGUILabel*>(form.controls[titleLabel])->text = campaign ? campaign->title : CStr("");
    BuildMapTextures();
    flags.Clear();
    if (campaign) BuildFlagList(campaign);
}

void CCtrlBriefing::BuildMapTextures()
{
    CTGA picture;
    mapError = "";
    const char* name = mapName.c_str();
    // Fallbacks in order: the campaign's picture, then the default map, then a grey 64 x 64
    // picture. Pictures under 2 x 2 are refused because they are cut into 2 x 2 quarters, and
    // unsafe paths are not loaded at all.
    bool ok = !GetUnsafePathReason(name) && picture.Load(name, true) && picture.width >= 2 && picture.height >= 2;
    if (!ok)
    {
        if (std::strcmp(name, DefaultMap) != 0) TheLog.Write((std::string("Map picture not used: ") + name).c_str());
        ok = picture.Load(DefaultMap, true) && picture.width >= 2 && picture.height >= 2;
    }
    if (!ok)
    {
        // Grey quarters.
        picture.Create(64, 64);
        picture.FillRect(0, 0, 63, 63, 0xFF808080u);
    }
    // New quarters are handed to all three variants, so the map changes whichever variant is
    // showing.
    CutIntoQuarters(picture, quarters);
    for (CBriefingMesh& mesh : meshes)
        mesh.SetQuarters(quarters);
}

void CCtrlBriefing::BuildFlagList(CCampaign* campaign)
{
    flags.Clear();
    if (!campaign || campaign->failed) return;
    const uint32_t cid = static_cast<uint32_t>(campaign->id);
    // One flag per scenario row, in row order. Flag states: 3 hidden, 2 completed with a result, 1
    // open, 0 locked while any required mission has no result.
    for (int32_t r = 0; r < campaign->scenarios.Count(); ++r)
    {
        const CCampaignScenario& row = campaign->scenarios[r];
        TBriefingFlag flag;
        flag.row = r;
        if (!row.visible)
            flag.state = 3;
        else if (ThePlayerProfiles.HasMissionResult(cid, static_cast<uint32_t>(row.id)))
        {
            flag.state = 2;
            flag.result = ThePlayerProfiles.GetMissionResult(cid, static_cast<uint32_t>(row.id));
            // An invalid result is logged and shown as zero time.
            if (flag.result == -1)
            {
                LogAssert("#DEBUG: Invalid mission result", __LINE__, "C_CtrlBriefing");
                flag.result = 0;
            }
        }
        else
        {
            flag.state = 1;
            for (int k = 0; k < row.requirementCount && k < CCampaignScenario::MaxRequirements; ++k)
                if (!ThePlayerProfiles.HasMissionResult(cid, static_cast<uint32_t>(row.requirements[k])))
                    flag.state = 0;
        }
        flags.Add(flag);
    }
}

CStr CCtrlBriefing::FormatResult(int seconds)
{
    if (seconds < 0) seconds = 0;
    char text[48];
    // Example: 3725 seconds gives "(1:02.05)"; negative values give "(0:00.00)".
    std::snprintf(text, sizeof text, "(%d:%02d.%02d)", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return CStr(text);
}

bool CCtrlBriefing::DrawFlag(C3DObject& mesh, int flagX, int flagY, int texture, int frame, float* depth)
{
    const float* raw = TablePoint(flagX, flagY);
    // The raw table point is scaled and its y flipped, which is the form SceneToView expects.
    const float scene[3] = {raw[0] * BriefingView::Scale, -raw[1] * BriefingView::Scale, raw[2] * BriefingView::Scale};
    if (D3DDevice && mesh.faceCount > 0)
    {
        static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        mesh.currentSlot = texture;
        // The object's own 0.02 is undone: the flag stands on its table point.
        const float undo = 1.0f / CVXBuffer::WorldScale;
        mesh.SetHWTNLSimpleTransformNoShade(frame, scene[0] * undo, scene[1] * undo, scene[2] * undo, identity);
        mesh.RenderVXBuffer(frame);
    }
    // The pointer against the projected box of the mesh.
    float lo[3], hi[3];
    MeshBounds(mesh, lo, hi);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    // Bit 0 of c picks x, bit 1 y and bit 2 z, so c = 0..7 covers all eight box corners, scaled by
    // WorldScale as the object is.
    for (int c = 0; c < 8; ++c)
    {
        const float p[3] = {scene[0] + CVXBuffer::WorldScale * ((c & 1) ? hi[0] : lo[0]),
                            scene[1] + CVXBuffer::WorldScale * ((c & 2) ? hi[1] : lo[1]),
                            scene[2] + CVXBuffer::WorldScale * ((c & 4) ? hi[2] : lo[2])};
        float v[3], sx, sy;
        BriefingView::SceneToView(p, v);
        // A corner behind the near plane means no hit, and depth is left unwritten.
        if (!BriefingView::ToScreen(v, &sx, &sy)) return false;
        minX = std::min(minX, sx);
        maxX = std::max(maxX, sx);
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
    }
    float base[3];
    BriefingView::SceneToView(scene, base);
    *depth = base[2];
    const float mx = static_cast<float>(MousePosition.x), my = static_cast<float>(MousePosition.y);
    // Hit test against the screen rectangle around the projected box, in 1024 x 768 virtual
    // coordinates.
    return mx >= minX && mx <= maxX && my >= minY && my <= maxY;
}

void CCtrlBriefing::DrawFlagTooltip()
{
    CCampaign* campaign = CurrentCampaign();
    if (!campaign || !flags.IsValidIndex(hoveredFlag)) return;
    const TBriefingFlag& flag = flags[hoveredFlag];
    // Hidden flags get no tooltip; locked ones show "?" in place of the title.
    if (!campaign->scenarios.IsValidIndex(flag.row) || flag.state == 3) return;
    const CCampaignScenario& row = campaign->scenarios[flag.row];
    std::string title = flag.state == 0 ? "?" : row.title.c_str();
    std::string status;
    uint32_t colour;
    switch (flag.state)
    {
    case 0:
        status = textNotAvailable.c_str();
        colour = 0x808080;
        break;
    case 1:
        status = textNotCompleted.c_str();
        colour = 0xFFFF00;
        break;
    default:
        status = std::string(textCompleted.c_str()) + "  " + FormatResult(flag.result).c_str();
        colour = 0x00FF00;
        break;
    }
    const int w = std::max(TextWidth(0, title.c_str()), TextWidth(4, status.c_str())) + 10;
    const int h = GameFonts[0].lineHeight + GameFonts[4].lineHeight + 10;
    int x = MousePosition.x + 32, y = MousePosition.y + 32;
    // The box sits 32 pixels below and right of the pointer, and moves to the left or above when
    // it would run past the 1024 x 768 screen.
    if (x + w > 1024) x = MousePosition.x - 32 - w;
    if (y + h > 768) y = MousePosition.y - 32 - h;
    DrawBox(x, y, x + w, y + h, 0x80000000u);
    Print(0, x + 5, y + 5, title.c_str(), 0xFFFFFF);
    Print(4, x + 5, y + 5 + GameFonts[0].lineHeight, status.c_str(), colour);
}

void CCtrlBriefing::MessageLines(const char* text, int width, CStrList& lines)
{
    // The text is split at each '\n' and each piece is wrapped to the width in font 4; null text
    // gives no lines.
    for (const char* from = text ? text : ""; *from;)
    {
        const char* end = std::strchr(from, '\n');
        const std::string part = end ? std::string(from, end) : std::string(from);
        GlobalFunc::SplitTextToLines(4, width, part.c_str(), lines, false);
        from = end ? end + 1 : from + part.size();
    }
}

void CCtrlBriefing::DrawMessage(const char* heading, const char* text)
{
    const int w = messagePicture ? messagePicture->width : 600;
    const int h = messagePicture ? messagePicture->height : 200;
    const int x = 512 - w / 2;
    if (messagePicture) messagePicture->Render(x, 180);
    Print(0, 512, 200, heading, 0xFFFFFF, 2);
    CStrList lines;
    MessageLines(text, std::max(1, w - 40), lines);
    const int lineHeight = std::max(1, GameFonts[4].lineHeight);
    // Lines stop at the picture's bottom edge. Example: h 200 and a line height of 20 show at most
    // 7 lines, since 230 + 8 x 20 exceeds 380.
    for (int i = 0; i < lines.count && 230 + (i + 1) * lineHeight <= 180 + h; ++i)
        Print(4, x + 20, 230 + i * lineHeight, lines.items[i]->c_str(), 0xFFFFFF);
}

void CCtrlBriefing::ChooseCampaign(int index)
{
    // Re-choosing the current entry or an out-of-range index does nothing.
    if (index == currentCampaign || index < 0 || index >= TheCampaignCount) return;
    CCampaign& campaign = TheCampaigns[index];
    mapName = campaign.map;
    BuildMapTextures();
    static_cast<CGUILabel*>(form.controls[titleLabel])->text = campaign.title;
    // The choice is saved in the profile. The selection, hover and buttons are reset because old
    // flag indices belonged to the previous campaign.
    ThePlayerProfiles.SetCurrentCampaignId(campaign.id);
    currentCampaign = index;
    BuildFlagList(&campaign);
    form.controls[beginButton]->visible = 0;
    form.controls[objectivesButton]->visible = 0;
    selectedFlag = -1;
    hoveredFlag = -1;
}

CCtrlBase* CCtrlBriefing::BeginMission()
{
    CCampaign* campaign = CurrentCampaign();
    // Without a valid selection the briefing stays.
    if (!campaign || !flags.IsValidIndex(selectedFlag) || !campaign->scenarios.IsValidIndex(flags[selectedFlag].row))
        return this;
    const CCampaignScenario& row = campaign->scenarios[flags[selectedFlag].row];
    TheMission.startMode = 0;
    TheMission.campaignId = campaign->id;
    TheMission.missionId = row.id;
    // An intro cutscene runs first and then hands over to the game.
    if (row.introCutscene != -1)
    {
        CtrlCutscene.cutsceneId = row.introCutscene;
        CtrlCutscene.nextController = &CtrlGame;
        return &CtrlCutscene;
    }
    return &CtrlGame;
}

CCtrlBase* CCtrlBriefing::Run1Frame()
{
    if (Config.DebugInfo && TheGame.keyStates[KeyF8]) return nullptr;
    // The exchanges read and clear in one step, so each tick OnTimer recorded is used once,
    // however many arrived since the last frame.
    if (soundUpdateDue.exchange(false))
    {
        TheMusic.UpdateMusic();
        TheVoiceBank.UpdateSoundEvents(TheVoiceBank.listenerX, TheVoiceBank.listenerZ, 0);
    }
    // The scene advances one variant per tick of timer 1, wrapping over three.
    variant = (variant + variantSteps.exchange(0)) % 3;
    for (int n = pulseSteps.exchange(0); n > 0; --n)
    {
        // Each pulse tick adds 20 degrees; the value ranges from 0.2 (at 270 degrees) to 1.0 (at
        // 90). frameCounter drives the flag animation.
        pulseAngle = std::fmod(pulseAngle + 20.0f, 360.0f);
        PulseValue.store(0.6f + 0.4f * std::sin(pulseAngle * 3.14159265f / 180.0f));
        ++frameCounter;
    }
    // The Begin press was recorded last frame, so the mission starts before anything else is drawn
    // this frame.
    if (beginState)
    {
        beginState = false;
        return BeginMission();
    }

    // The scene and flags use the briefing matrices, and the standing ones are restored before the
    // form is drawn.
    SetMatrices(true);
    RenderMesh();
    CCampaign* campaign = CurrentCampaign();
    nearestFlag = -1;
    if (campaign)
    {
        // Of the flags under the pointer, the one with the smallest view depth wins.
        nearestDepth = 1000000.0f;
        for (int32_t i = 0; i < flags.Count(); ++i)
        {
            const TBriefingFlag& flag = flags[i];
            if (flag.state == 3 || !campaign->scenarios.IsValidIndex(flag.row)) continue;
            const CCampaignScenario& row = campaign->scenarios[flag.row];
            // The selected flag uses the big mesh with pulsing alpha; locked flags are drawn faint
            // at alpha 80.
            C3DObject& mesh = i == selectedFlag ? *flagBig : *flagSmall;
            if (i == selectedFlag)
                mesh.alpha = static_cast<int>(PulseValue.load() * 255.0f);
            else
                mesh.alpha = flag.state == 0 ? 80 : 255;
            int texture = flag.state == 0 ? 0 : flag.state;
            if (i == hoveredFlag && flag.state != 0) texture = 3;
            const int fx = std::clamp(row.flagX / 4, 0, 128), fy = std::clamp(row.flagY / 4, 0, 128);
            const int frames = std::max(1, mesh.frameCount);
            // The frame is offset by grid place. Example: frameCounter 10, fx 3 and fy 5 with 4
            // frames give frame 2.
            const int frame = static_cast<int>((static_cast<int64_t>(frameCounter) + fx + fy) % frames);
            float depth = 0.0f;
            if (DrawFlag(mesh, row.flagX, row.flagY, texture, frame, &depth) && depth < nearestDepth)
            {
                nearestDepth = depth;
                nearestFlag = i;
            }
        }
    }
    SetMatrices(false);

    form.Render1Frame();
    if (campaign)
    {
        // The tooltip uses the previous frame's hover, and then the new pick replaces it.
        if (hoveredFlag >= 0) DrawFlagTooltip();
        hoveredFlag = nearestFlag;
    }
    UpdateForms();
    // A mission error message is shown in place of the campaign error.
    if (missionError.Length() > 0)
        DrawMessage(LocaleText("MSG_LOADGAME_ERROR"), missionError.c_str());
    else if (campaign && campaign->failed)
        DrawMessage(textCampaignError.c_str(), campaign->result.c_str());
    if (Config.ShowFps)
    {
        char text[32];
        std::snprintf(text, sizeof text, "Fps:%d", TheGame.framesPerSecond);
        GameFonts[0].Print(1023, 740, text, 0xFFFFFFFFu, 1);
    }

    const int pressed = form.result;
    // The result is cleared each frame, so a press acts only once.
    form.result = -1;
    if (pressed == beginButton && flags.IsValidIndex(selectedFlag))
        beginState = true;
    else if (pressed == objectivesButton && campaign && flags.IsValidIndex(selectedFlag))
    {
        BriefingObjectives.SetScenario(&campaign->scenarios[flags[selectedFlag].row]);
        PushForm(&BriefingObjectives);
    }
    else if (pressed == backButton)
        return &CtrlMainMenu;
    // The list box selection is polled every frame.
    if (listBox >= 0 && listBox < form.count)
    {
        const int chosen = form.controls[listBox]->GetIntValue();
        if (chosen >= 0 && chosen != currentCampaign) ChooseCampaign(chosen);
    }
    return this;
}

void CCtrlBriefing::Shutdown()
{
    // Pointers are nulled so a later Init recreates them and the destructor frees nothing twice.
    for (int t = 0; t < 3; ++t)
        TheGame.timers[t].Stop();
    DestroyAllForms();
    for (CBriefingMesh& mesh : meshes)
        mesh.Release();
    for (CTexture*& q : quarters)
    {
        delete q;
        q = nullptr;
    }
    delete flagSmall;
    delete flagBig;
    flagSmall = flagBig = nullptr;
    delete messagePicture;
    messagePicture = nullptr;
    form.Clear();
    loaded = false;
}

void CCtrlBriefing::OnMouseMove(int x, int y)
{
    const int w = Config.ScreenWidth > 0 ? Config.ScreenWidth : 1024;
    const int h = Config.ScreenHeight > 0 ? Config.ScreenHeight : 768;
    // Window pixels are mapped to the 1024 x 768 virtual screen, using 64-bit products to avoid
    // overflow. Example: 960, 540 in a 1920 x 1080 window gives 512, 384. A size of zero or less
    // falls back to 1024 x 768.
    MousePosition.x = static_cast<int>(static_cast<int64_t>(x) * 1024 / w);
    MousePosition.y = static_cast<int>(static_cast<int64_t>(y) * 768 / h);
    if (GUIInterface* top = TopForm())
        top->OnMouseMove(MousePosition.x, MousePosition.y);
    else
        form.OnMouseMove(MousePosition.x, MousePosition.y);
}

void CCtrlBriefing::OnMouseButtonDown(int button)
{
    // A click first only dismisses the mission error.
    if (missionError.Length() > 0)
    {
        missionError = "";
        return;
    }
    if (GUIInterface* top = TopForm())
    {
        // A pushed form gets the click only when the pointer is over it.
        if (top->HitTest(MousePosition.x, MousePosition.y)) top->OnMouseButtonDown(MousePosition.x, MousePosition.y);
        return;
    }
    CCampaign* campaign = CurrentCampaign();
    // Any button selects the hovered flag when it is open or completed; only button 1 reaches the
    // form.
    if (campaign && flags.IsValidIndex(hoveredFlag) && flags[hoveredFlag].state != 0 && flags[hoveredFlag].state != 3)
    {
        TheVoiceBank.Request(255, 1, false, 100, 0.0f);
        const CCampaignScenario& row = campaign->scenarios[flags[hoveredFlag].row];
        form.controls[beginButton]->visible = 1;
        // Objectives is shown only when the row has a story or objectives.
        form.controls[objectivesButton]->visible = row.story.Length() > 0 || row.objectives.Length() > 0;
        selectedFlag = hoveredFlag;
    }
    if (button == 1) form.OnMouseButtonDown(MousePosition.x, MousePosition.y);
}

void CCtrlBriefing::OnMouseButtonUp(int button)
{
    if (GUIInterface* top = TopForm())
    {
        if (top->HitTest(MousePosition.x, MousePosition.y)) top->OnMouseButtonUp(MousePosition.x, MousePosition.y);
        return;
    }
    if (button == 1) form.OnMouseButtonUp(MousePosition.x, MousePosition.y);
}

void CCtrlBriefing::OnMouseDoubleClick(int) {}

void CCtrlBriefing::OnKeyDown(uint32_t key)
{
    // Only key 9 is forwarded, as 1033, and only to a pushed form.
    if (GUIInterface* top = TopForm())
        if (key == 9) top->OnKey(1033);
}

void CCtrlBriefing::OnChar(uint32_t character)
{
    // Any other character dismisses the mission error first. A carriage return is held back while
    // Begin is hidden, so the enter control cannot start a mission with no flag selected.
    if (character == 9 || character >= 1024) return;
    if (missionError.Length() > 0)
    {
        missionError = "";
        return;
    }
    if (GUIInterface* top = TopForm())
        top->OnKey(static_cast<int>(character));
    else if (!(character == 13 && !form.controls[beginButton]->visible))
        form.OnKey(static_cast<int>(character));
}

void CCtrlBriefing::OnTimer(int timer)
{
    // Only records the ticks; Run1Frame does the work.
    if (timer == 0)
        soundUpdateDue = true;
    else if (timer == 1)
        variantSteps.fetch_add(1);
    else if (timer == 2)
        pulseSteps.fetch_add(1);
}

void CCtrlBriefing::onSetCustomRenderStates() {}
