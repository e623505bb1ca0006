// The readers of the built kit's files, fed damaged where the game reads them: a campaign file
// through the campaign list, the briefing (flags, their tooltips and objectives) and every cutscene it
// plays; the briefing table's scene files through the briefing and objectives screens; a map through
// the editor's load, save-then-load and export. The seeds are the kit's own files and a map the
// editor wrote, each checked to load whole, so that the mutations start deep in their reader.
// Longer runs: scripts/fuzz.sh.
#include "buildings/C_Building.h"
#include "editor/C_CtrlEditor.h"
#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_Campaign.h"
#include "frontend/C_CtrlBriefing.h"
#include "frontend/C_CtrlCutscene.h"
#include "frontend/C_CtrlObjectives.h"
#include "frontend/F_BriefingObjectives.h"
#include "platform/P_System.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/FuzzDriver.h"
#include "tests/support/KitGame.h"
#include "tests/support/TestFiles.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_Mission.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_GameMap_Export.h"
#include "world/C_Player.h"
#include "world/C_PlayerProfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Named apart: the folder's sources compile together.
namespace kitreaders
{
namespace fs = std::filesystem;

// The kit's loose files (the build's kit-src), what the readers see (the kit's entries linked, the
// fuzzed files and every folder above them real) and a folder for files named by full path.
std::string Kit, Overlay, Scratch;

const char* const CampaignFile = "Campaigns/beacons.txt";
const char* const SceneMesh = "Frontend/Briefing/Scene/mesh.qjx";
const char* const SceneLights = "Frontend/Briefing/Scene/lights-1.lmp";
const char* const SceneColours = "Frontend/Briefing/Scene/mesh-1.color";
const char* const FlagPositions = "Frontend/Briefing/flagpos.pos";
const char* const OwnedFiles[] = {CampaignFile, SceneMesh, SceneLights, SceneColours, FlagPositions};

// Makes the overlay's `relative` (separated by '/') a real file, a copy of the kit's, and each folder
// above it a real folder of links to the kit's other entries: the game may write there, and the
// kit itself is never written.
void OwnFile(const std::string& relative)
{
    std::string done;
    for (size_t at = 0;;)
    {
        const size_t slash = relative.find('/', at);
        const std::string part = relative.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        const std::string here = Overlay + done + part;
        if (fs::is_symlink(here))
        {
            fs::remove(here);
            if (slash == std::string::npos)
                fs::copy_file(Kit + done + part, here);
            else
            {
                fs::create_directory(here);
                for (const auto& entry : fs::directory_iterator(Kit + done + part))
                    fs::create_symlink(entry.path(), here + "/" + entry.path().filename().string());
            }
        }
        if (slash == std::string::npos)
            return;
        done += part + "/";
        at = slash + 1;
    }
}

// The game reads the overlay's file: owned, never a link into the kit.
void Put(const std::string& relative, const TFuzzBytes& bytes)
{
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(Overlay + relative))) << relative;
    WriteBytes(Overlay + relative, bytes);
}

std::vector<TFuzzBytes> KitFiles(std::initializer_list<const char*> names)
{
    std::vector<TFuzzBytes> files;
    for (const char* name : names)
    {
        files.push_back(ReadBytes(Kit + name));
        EXPECT_FALSE(files.back().empty()) << name;
    }
    return files;
}

// One frame of the screen, drawn (never read back).
CCtrlBase* Frame(CCtrlBase& screen)
{
    D3DDevice->BeginScene();
    CCtrlBase* next = screen.Run1Frame();
    D3DDevice->EndScene();
    return next;
}

// ---- Campaign files ----------------------------------------------------------------------------

uint32_t Clock = 100000;

// Plays the cutscene on its screen, as the briefing starts it, for at most about 20 s of its time: a
// click answers each wait for one, and a last click skips what is left where the script allows it.
// True when it ended before that last click.
bool PlayCutscene(int32_t campaignId, int32_t cutsceneId)
{
    constexpr int Frames = 40;
    TheMission.campaignId = campaignId;
    CtrlCutscene.cutsceneId = cutsceneId;
    CtrlCutscene.nextController = &CtrlBriefing;
    plat::SetTestClock(Clock);
    CtrlCutscene.Init();
    CCampaign* campaign = TheMission.GetCampaign();
    int frame = 0;
    for (bool running = true; frame < Frames && running; frame++)
    {
        Clock += 300 + static_cast<uint32_t>(frame * 97 % 400);
        plat::SetTestClock(Clock);
        if (campaign && (frame == Frames - 1 || (!campaign->cutscenes.mouseSkip && frame % 4 == 3)))
            CtrlCutscene.OnMouseButtonDown(1);
        running = Frame(CtrlCutscene) == &CtrlCutscene;
    }
    CtrlCutscene.Shutdown();
    if (campaign)
        campaign->cutscenes.StopAll();
    plat::ClearTestClock();
    TheMission.campaignId = -1;
    return frame < Frames;
}

// The kit's campaign, which compiles whole (three scenarios, six cutscenes), and whose every cutscene
// plays to its end.
std::vector<TFuzzBytes> CampaignSeeds()
{
    const std::vector<TFuzzBytes> seeds = KitFiles({CampaignFile});
    Put(CampaignFile, seeds[0]);
    GlobalFunc::ScanCampaigns();
    const CCampaign* campaign = FindCampaign(1);
    EXPECT_TRUE(TheCampaignCount == 1 && campaign && !campaign->failed && campaign->scenarios.Count() == 3 &&
                campaign->cutscenes.definitions.Count() == 6)
        << "the kit's campaign: " << (campaign ? campaign->result.c_str() : "not listed");
    for (int32_t d = 0; campaign && d < campaign->cutscenes.definitions.Count(); d++)
    {
        const TCutsceneDefinition& cutscene = campaign->cutscenes.definitions[d];
        EXPECT_TRUE(!cutscene.error && PlayCutscene(1, cutscene.id)) << "the kit's cutscene " << cutscene.id;
    }
    return seeds;
}

// The file through the campaign list and the briefing: its flags drawn, each one hovered (the tooltip)
// and its objectives shown; then every cutscene of each listed campaign played.
void LoadCampaign(const TFuzzBytes& bytes)
{
    Put(CampaignFile, bytes);
    FormOwner = &CtrlBriefing;
    CtrlBriefing.Init();
    if (CCampaign* campaign = CtrlBriefing.CurrentCampaign())
    {
        Frame(CtrlBriefing);
        for (int32_t i = 0; i < CtrlBriefing.flags.Count() && i < 3; i++)
        {
            CtrlBriefing.hoveredFlag = i;
            CtrlBriefing.selectedFlag = i;
            BriefingObjectives.SetScenario(&campaign->scenarios[CtrlBriefing.flags[i].row]);
            CtrlBriefing.PushForm(&BriefingObjectives);
            Frame(CtrlBriefing);
            CtrlBriefing.DestroyAllForms();
        }
        CtrlBriefing.hoveredFlag = CtrlBriefing.selectedFlag = -1;
    }
    CtrlBriefing.Shutdown();
    for (int c = 0; c < TheCampaignCount; c++)
        for (int32_t d = 0; d < TheCampaigns[c].cutscenes.definitions.Count() && d < 8; d++)
            PlayCutscene(TheCampaigns[c].id, TheCampaigns[c].cutscenes.definitions[d].id);
}

// ---- The briefing table's scene ----------------------------------------------------------------

// The briefing opened on the files (its three scene variants, the flag table), a frame of it, and the
// objectives screen's reading of the same scene. With `whole`, each of them must have read the whole
// scene and the flag table.
void OpenTableScreens(bool whole = false)
{
    CtrlBriefing.Init();
    Frame(CtrlBriefing);
    if (whole)
    {
        for (const CBriefingMesh& mesh : CtrlBriefing.meshes)
            EXPECT_TRUE(mesh.error.Length() == 0 && !mesh.scene.faces.empty() &&
                        mesh.colours.size() == mesh.scene.faces.size() * 12)
                << "the kit's scene in the briefing: " << mesh.error.c_str();
        std::vector<float> table;
        EXPECT_TRUE(ReadFlagPositions(CCtrlBriefing::FlagPositionsFile, &table) && CtrlBriefing.flagTable == table)
            << "the kit's flag table";
    }
    CtrlBriefing.Shutdown();
    CtrlObjectives.LoadMesh(CtrlObjectives.scene, "Frontend\\Briefing\\Scene\\mesh.qjx",
                            "Frontend\\Briefing\\Scene\\lights-1.lmp", "Frontend\\Briefing\\Scene\\lmp-1\\lightmap",
                            nullptr);
    if (whole)
    {
        EXPECT_TRUE(!CtrlObjectives.scene.files.faces.empty() &&
                    CtrlObjectives.scene.colours.size() == CtrlObjectives.scene.files.faces.size() * 12)
            << "the kit's scene on the objectives screen";
    }
    CtrlObjectives.FreeScene();
}

std::function<std::vector<TFuzzBytes>()> SceneSeeds(const char* file)
{
    return [file] {
        const std::vector<TFuzzBytes> seeds = KitFiles({file});
        Put(file, seeds[0]);
        OpenTableScreens(true);
        return seeds;
    };
}

std::function<void(const TFuzzBytes&)> LoadScene(const char* file)
{
    return [file](const TFuzzBytes& bytes) {
        Put(file, bytes);
        OpenTableScreens();
    };
}

// ---- Maps in the editor ------------------------------------------------------------------------

// A map made with the editor's tools and saved by it: ground shaped and watered, snow, units, buildings
// of two players, resources and decorations.
TFuzzBytes EditorMadeMap()
{
    CEditorPanel& panel = CtrlEditor.panel;
    panel.current = CEditorPanel::StartChoices;
    panel.NewMap(32);
    auto tool = [&](int menu, auto&& set, int x, int y) {
        panel.current.mainMenu = menu;
        set(panel.current);
        TheMap.HooveredBlock = {x, y};
        panel.ApplyBrush(x, y);
    };
    tool(EDIT_MENU_GEOMETRY, [](TEditorChoices& c) { c.action = EDIT_RAISE, c.brushSize = EDIT_BRUSH_5; }, 6, 6);
    tool(EDIT_MENU_GEOMETRY, [](TEditorChoices& c) { c.action = EDIT_WATER, c.brushSize = EDIT_BRUSH_3; }, 26, 26);
    tool(EDIT_MENU_WEATHER, [](TEditorChoices& c) { c.action = EDIT_RAISE, c.brushSize = EDIT_BRUSH_3; }, 10, 20);
    tool(EDIT_MENU_BUILDINGS, [](TEditorChoices& c) { c.buildingCast = BC_TOWER, c.player = 0; }, 16, 16);
    tool(EDIT_MENU_BUILDINGS, [](TEditorChoices& c) { c.buildingCast = BC_HOUSE, c.player = 1; }, 22, 8);
    tool(EDIT_MENU_UNITS, [](TEditorChoices& c) { c.unitCast = UNIT_WARRIOR, c.player = 0, c.brushSize = EDIT_BRUSH_2; },
         12, 20);
    tool(EDIT_MENU_RESOURCES, [](TEditorChoices& c) { c.resourceKind = 2, c.treeCast = 3; }, 4, 26);
    tool(EDIT_MENU_RESOURCES, [](TEditorChoices& c) { c.resourceKind = 4, c.brushSize = EDIT_BRUSH_1; }, 26, 4);
    tool(EDIT_MENU_DECORATION, [](TEditorChoices& c) { c.decorObject = 0, c.brushSize = EDIT_BRUSH_1; }, 20, 26);
    tool(EDIT_MENU_DECORBUILDING, [](TEditorChoices& c) { c.decorBuilding = 0; }, 8, 14);
    TheMap.weatherKind = 2;
    panel.current = CEditorPanel::StartChoices;
    EXPECT_TRUE(Players[0].unitCount == 4 && Players[0].buildingCount == 1 && Players[1].buildingCount == 1)
        << "the editor placed " << Players[0].unitCount << " units, " << Players[0].buildingCount << " and "
        << Players[1].buildingCount << " buildings";
    TheMap.UpdateMinimap();
    const std::string path = Scratch + "made.world";
    EXPECT_TRUE(TheMap.SaveMapFile(path.c_str()));
    return ReadBytes(path);
}

std::vector<TFuzzBytes> EditorMapSeeds()
{
    std::vector<TFuzzBytes> seeds = KitFiles({"Maps/Mire.world", "Maps/crossing.world"});
    seeds.push_back(EditorMadeMap());
    for (const TFuzzBytes& seed : seeds)
    {
        WriteBytes(Scratch + "seed.world", seed);
        const char* message = nullptr;
        EXPECT_TRUE(CtrlEditor.panel.LoadMap((Scratch + "seed.world").c_str(), &message)) << message;
    }
    return seeds;
}

// Loaded in the editor and drawn; what it accepted it saves, loads again (and saves to the same bytes)
// and exports.
void LoadEditorMap(const TFuzzBytes& bytes)
{
    const std::string path = Scratch + "fuzz.world", saved = Scratch + "saved.world", again = Scratch + "again.world";
    WriteBytes(path, bytes);
    FormOwner = &CtrlEditor;
    const char* message = nullptr;
    if (!CtrlEditor.panel.LoadMap(path.c_str(), &message))
    {
        EXPECT_NE(message, nullptr);
        return;
    }
    Frame(CtrlEditor);
    TheMap.UpdateMinimap();
    ASSERT_TRUE(TheMap.SaveMapFile(saved.c_str()));
    ASSERT_TRUE(CtrlEditor.panel.LoadMap(saved.c_str(), &message)) << "the editor saves a map it can't load: " << message;
    TheMap.UpdateMinimap();
    ASSERT_TRUE(TheMap.SaveMapFile(again.c_str()));
    EXPECT_TRUE(ReadBytes(saved) == ReadBytes(again)) << "a loaded map saves differently";
    EXPECT_TRUE(ExportMap(TheMap, (Scratch + "fuzz.export").c_str()));
}

// ---- The suite ---------------------------------------------------------------------------------

struct TKitReader
{
    TFuzzReader reader;
    int iterations; // in CI
};

void PrintTo(const TKitReader& kit, std::ostream* out)
{
    *out << kit.reader.name;
}

const TKitReader KitReaders[] = {
    {{"kitcampaign", CampaignSeeds, LoadCampaign, nullptr}, 40},
    {{"scenemesh", SceneSeeds(SceneMesh), LoadScene(SceneMesh), nullptr}, 40},
    {{"scenelights", SceneSeeds(SceneLights), LoadScene(SceneLights), nullptr}, 40},
    {{"scenecolours", SceneSeeds(SceneColours), LoadScene(SceneColours), nullptr}, 20},
    {{"flagpositions", SceneSeeds(FlagPositions), LoadScene(FlagPositions), nullptr}, 20},
    {{"editormap", EditorMapSeeds, LoadEditorMap, nullptr}, 40},
};

// The kit as the game runs it, its files read from the overlay; a hero who won the campaign's first
// mission, so that the briefing shows each kind of flag.
class KitReaderFuzz : public ::testing::TestWithParam<TKitReader>
{
  protected:
    static void SetUpTestSuite()
    {
        Kit = std::string(TestBinaryDir()) + "/kit-src/";
        open = fs::exists(Kit + CampaignFile) && OpenKitGame("kitreaders");
        if (!open)
            return;
        Overlay = MakeTempFolder("kitoverlay") + "/";
        Scratch = MakeTempFolder("kitscratch") + "/";
        for (const auto& entry : fs::directory_iterator(Kit))
            fs::create_symlink(entry.path(), Overlay + entry.path().filename().string());
        for (const char* file : OwnedFiles)
            OwnFile(file);
        MountDataFile(Overlay.c_str(), 0);
        LoadGameFonts();
        Config.AudioEnabled = 0;
        ThePlayerProfiles.Clear();
        ThePlayerProfiles.AddProfile("Hero");
        ThePlayerProfiles.current = 0;
        ThePlayerProfiles.SetCurrentCampaignId(1);
        ThePlayerProfiles.SetMissionResult(1, 1, 754);
        CtrlEditor.Init();
        FormOwner = &CtrlEditor;
    }
    static void TearDownTestSuite()
    {
        if (!open)
            return;
        CtrlEditor.Shutdown();
        CloseKitGame();
        open = false;
    }
    void SetUp() override
    {
        if (!open)
            GTEST_SKIP() << "the kit is not built or no display can be made";
        // What an earlier reader left is the kit's again.
        for (const char* file : OwnedFiles)
            Put(file, ReadBytes(Kit + file));
    }
    static bool open;
};

bool KitReaderFuzz::open = false;

TEST_P(KitReaderFuzz, EndsInALoadOrACleanRefusal)
{
    RunFuzz(GetParam().reader, FuzzIterations(GetParam().iterations),
            std::string(TestSourceDir()) + "/tests/fuzz/corpus");
}

INSTANTIATE_TEST_SUITE_P(Kit, KitReaderFuzz, ::testing::ValuesIn(KitReaders),
                         [](const ::testing::TestParamInfo<TKitReader>& info) {
                             return std::string(info.param.reader.name);
                         });
} // namespace kitreaders
