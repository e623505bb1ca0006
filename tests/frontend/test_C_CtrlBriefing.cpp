// The briefing's logic without a device: flag states from the profile, the result time, clicks on
// flags, Begin with and without an intro, choosing a campaign, and the flag position table.
#include "engine/C_DataFileWriter.h"
#include "engine/C_File.h"
#include "engine/C_TGA.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_BriefingScene.h"
#include "frontend/C_Campaign.h"
#include "frontend/C_CtrlBriefing.h"
#include "frontend/C_CtrlCutscene.h"
#include "frontend/F_BriefingObjectives.h"
#include "tests/support/CampaignFixture.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/KitGame.h"
#include "tests/support/TestFiles.h"
#include "ui/C_GUI_Lists.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"
#include "world/C_PlayerProfiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

namespace test_C_CtrlBriefing
{
class BriefingLogicTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ThePlayerProfiles.Clear();
        ThePlayerProfiles.AddProfile("Hero");
        ThePlayerProfiles.current = 0;
        // Rows 1 (no requirement), 2 (needs 1), 3 (needs 1 and 2), 4 hidden.
        campaign.AddRow(1).introCutscene = 7;
        CCampaignScenario& two = campaign.AddRow(2);
        two.requirements[0] = 1;
        two.requirementCount = 1;
        two.story = "A story";
        CCampaignScenario& three = campaign.AddRow(3);
        three.requirements[0] = 1;
        three.requirements[1] = 2;
        three.requirementCount = 2;
        campaign.AddRow(4).visible = false;
        CtrlBriefing.currentCampaign = 0;
        CtrlBriefing.form.Clear();
        CtrlBriefing.form.Init(4);
        CtrlBriefing.beginButton = CtrlBriefing.form.AddButton(0, 0, 10, 10, "B", nullptr);
        CtrlBriefing.objectivesButton = CtrlBriefing.form.AddButton(0, 20, 10, 10, "O", nullptr);
        CtrlBriefing.titleLabel = CtrlBriefing.form.AddLabel(0, 0, "", 0, 0, 0);
        CtrlBriefing.form.controls[0]->visible = 0;
        CtrlBriefing.form.controls[1]->visible = 0;
    }
    void TearDown() override
    {
        CtrlBriefing.form.Clear();
        CtrlBriefing.flags.Clear();
        CtrlBriefing.currentCampaign = -1;
        CtrlBriefing.selectedFlag = CtrlBriefing.hoveredFlag = -1;
        ThePlayerProfiles.Clear();
        TheMission.Reset();
    }
    std::vector<int> States()
    {
        CtrlBriefing.BuildFlagList(&campaign.Campaign());
        std::vector<int> out;
        for (const TBriefingFlag& f : CtrlBriefing.flags)
            out.push_back(f.state);
        return out;
    }
    CCampaignFixture campaign;
};
} // namespace test_C_CtrlBriefing
using namespace test_C_CtrlBriefing;

TEST_F(BriefingLogicTest, FlagStatesFollowTheProfile)
{
    EXPECT_EQ(States(), (std::vector<int>{1, 0, 0, 3}));
    ThePlayerProfiles.SetMissionResult(1, 1, 3725);
    EXPECT_EQ(States(), (std::vector<int>{2, 1, 0, 3}));
    EXPECT_EQ(CtrlBriefing.flags[0].result, 3725);
    ThePlayerProfiles.SetMissionResult(1, 2, 60);
    EXPECT_EQ(States(), (std::vector<int>{2, 2, 1, 3}));
    // Another campaign's results count for nothing; a failed campaign has no flags.
    ThePlayerProfiles.Clear();
    ThePlayerProfiles.AddProfile("Other");
    ThePlayerProfiles.current = 0;
    ThePlayerProfiles.SetMissionResult(2, 1, 5);
    EXPECT_EQ(States(), (std::vector<int>{1, 0, 0, 3}));
    campaign.Campaign().failed = true;
    EXPECT_TRUE(States().empty());

    EXPECT_STREQ(CCtrlBriefing::FormatResult(3725).c_str(), "(1:02.05)");
    EXPECT_STREQ(CCtrlBriefing::FormatResult(59).c_str(), "(0:00.59)");
}

TEST_F(BriefingLogicTest, ClicksSelectAndBeginStarts)
{
    States();
    // A disabled flag selects nothing.
    CtrlBriefing.hoveredFlag = 1;
    CtrlBriefing.OnMouseButtonDown(1);
    EXPECT_EQ(CtrlBriefing.selectedFlag, -1);
    EXPECT_FALSE(CtrlBriefing.form.controls[CtrlBriefing.beginButton]->visible);
    // An available flag: Begin shows; Objectives only with a story or objectives.
    CtrlBriefing.hoveredFlag = 0;
    CtrlBriefing.OnMouseButtonDown(1);
    EXPECT_EQ(CtrlBriefing.selectedFlag, 0);
    EXPECT_TRUE(CtrlBriefing.form.controls[CtrlBriefing.beginButton]->visible);
    EXPECT_FALSE(CtrlBriefing.form.controls[CtrlBriefing.objectivesButton]->visible);
    // Begin with an intro: the cutscene, then the game.
    EXPECT_EQ(CtrlBriefing.BeginMission(), &CtrlCutscene);
    EXPECT_EQ(CtrlCutscene.cutsceneId, 7);
    EXPECT_EQ(CtrlCutscene.nextController, &CtrlGame);
    EXPECT_EQ(TheMission.startMode, 0);
    EXPECT_EQ(TheMission.campaignId, CCampaignFixture::CampaignId);
    EXPECT_EQ(TheMission.missionId, 1);
    // Without one: the game at once.
    ThePlayerProfiles.SetMissionResult(1, 1, 10);
    States();
    CtrlBriefing.hoveredFlag = 1;
    CtrlBriefing.OnMouseButtonDown(1);
    EXPECT_TRUE(CtrlBriefing.form.controls[CtrlBriefing.objectivesButton]->visible);
    EXPECT_EQ(CtrlBriefing.BeginMission(), &CtrlGame);
    EXPECT_EQ(TheMission.missionId, 2);
    // The same campaign chosen again changes nothing.
    CtrlBriefing.ChooseCampaign(0);
    EXPECT_EQ(CtrlBriefing.selectedFlag, 1);
    EXPECT_TRUE(CtrlBriefing.form.controls[CtrlBriefing.beginButton]->visible);
}

// A mission that could not start leaves its reason with the briefing; the next click or key only
// puts it away.
TEST_F(BriefingLogicTest, MissionErrorGoesOnAClickOrAKey)
{
    States();
    for (int input : {0, 13, 27})
    {
        SCOPED_TRACE(input);
        CtrlBriefing.missionError = "Map file not found \"Maps\\gone.world\"";
        CtrlBriefing.hoveredFlag = 0;
        CtrlBriefing.selectedFlag = -1;
        if (input == 0)
            CtrlBriefing.OnMouseButtonDown(1);
        else
            CtrlBriefing.OnChar(static_cast<uint32_t>(input));
        EXPECT_STREQ(CtrlBriefing.missionError.c_str(), "");
        EXPECT_EQ(CtrlBriefing.selectedFlag, -1);
        EXPECT_EQ(CtrlBriefing.form.result, -1);
    }
    // Then clicks select again.
    CtrlBriefing.OnMouseButtonDown(1);
    EXPECT_EQ(CtrlBriefing.selectedFlag, 0);
}

// Each campaign file has its row, named by the campaign's title, else by the file's name: an empty
// file's row too, which once picked is the current campaign with its error to show.
TEST_F(BriefingLogicTest, ACampaignWithoutATitleIsListedByItsFileName)
{
    const std::string dir = MakeTempFolder("camplist");
    ASSERT_FALSE(dir.empty());
    const std::string mission = "SCENARIO { ID : 1 MAP : \"m.world\" }\r\n";
    WriteText(dir + "/Maps/m.world", "");
    WriteText(dir + "/Campaigns/Empty.txt", "");
    WriteText(dir + "/Campaigns/Untitled.txt", "GENERAL { ID : 2 }\r\n" + mission);
    WriteText(dir + "/Campaigns/Named.txt", "GENERAL { ID : 3 TITLE : \"The Named\" }\r\n" + mission);
    MountDataFile((dir + "/").c_str(), 0);
    CtrlBriefing.listBox =
        CtrlBriefing.form.AppendControl(new CGUIListBox(&CtrlBriefing.form, 20, 630, 500, 120, 4, "", -1));
    CtrlBriefing.ScanCampaigns();
    const std::map<std::string, std::string> rows = {{"Campaigns\\Empty.txt", "Empty.txt"},
                                                     {"Campaigns\\Untitled.txt", "Untitled.txt"},
                                                     {"Campaigns\\Named.txt", "The Named"}};
    const CStrList& items = static_cast<CGUIListBox*>(CtrlBriefing.form.controls[CtrlBriefing.listBox])->items;
    ASSERT_EQ(TheCampaignCount, 3);
    ASSERT_EQ(items.count, 3);
    int empty = -1;
    for (int i = 0; i < 3; ++i)
    {
        const std::string file = TheCampaigns[i].file.c_str();
        ASSERT_EQ(rows.count(file), 1u) << file;
        EXPECT_STREQ(items.items[i]->c_str(), rows.at(file).c_str());
        if (file == "Campaigns\\Empty.txt") empty = i;
    }
    CtrlBriefing.ChooseCampaign(empty);
    ASSERT_EQ(CtrlBriefing.CurrentCampaign(), &TheCampaigns[empty]);
    EXPECT_TRUE(TheCampaigns[empty].failed);
    EXPECT_NE(std::string(TheCampaigns[empty].result.c_str()).find("Campaigns\\Empty.txt"), std::string::npos);
    CtrlBriefing.listBox = -1;
    ShutdownFileSystem();
    std::filesystem::remove_all(dir);
}

// A message shows its file paths as written ("Maps\nowhere.world" is no line break) and breaks at
// its own line ends and at the width.
TEST(BriefingMessage, PathsAsWrittenAndItsOwnLineEnds)
{
    const auto saved = GlobalFunc::MeasureTextWidth;
    GlobalFunc::MeasureTextWidth = FixedWidth;
    struct Case
    {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Map file not found \"Maps\\nowhere.world\" in \"Campaigns\\NEW.TXT\" line 6", 1000,
         {"Map file not found \"Maps\\nowhere.world\" in \"Campaigns\\NEW.TXT\" line 6"}},
        {"Error compiling cutscene\nNo cutscene definition started in \"Campaigns\\N.TXT\" line 4", 1000,
         {"Error compiling cutscene", "No cutscene definition started in \"Campaigns\\N.TXT\" line 4"}},
        {"one two three\nfour", 80, {"one two", "three", "four"}},
        {"", 80, {}},
    };
    for (const Case& c : cases)
    {
        CStrList lines;
        CCtrlBriefing::MessageLines(c.text, c.width, lines);
        std::vector<std::string> got;
        for (int i = 0; i < lines.count; ++i)
            got.push_back(lines.items[i]->c_str());
        EXPECT_EQ(got, c.lines) << c.text;
    }
    GlobalFunc::MeasureTextWidth = saved;
}

TEST_F(BriefingLogicTest, ObjectivesFormShowsStoryAndClosesOnEnterOrEscape)
{
    for (int key : {13, 27})
    {
        CCampaignScenario row;
        row.story = "A story";
        row.objectives = "Win\\nHold\\n";
        BriefingObjectives.SetScenario(&row);
        ASSERT_TRUE(CtrlBriefing.PushForm(&BriefingObjectives));
        EXPECT_EQ(BriefingObjectives.storyCount, 1);
        EXPECT_GE(BriefingObjectives.objectivesCount, 2);
        CtrlBriefing.OnChar(static_cast<uint32_t>(key));
        CtrlBriefing.UpdateForms();
        EXPECT_EQ(CtrlBriefing.formCount, 0) << key;
    }
}

TEST(BriefingFlagTable, FlatQuartersInterpolateAndMissingGivesOrigin)
{
    // Two map quarters of a flat table: top-left over x 0..64, z 0..64, top-right over x 64..128.
    TSceneFiles scene;
    const auto quad = [&scene](float x0, float z0, int material) {
        const int32_t base = scene.VertexCount();
        for (int k = 0; k < 4; ++k)
        {
            scene.vertices.push_back(x0 + ((k == 1 || k == 2) ? 64.0f : 0.0f));
            scene.vertices.push_back(0.0f);
            scene.vertices.push_back(z0 + (k >= 2 ? 64.0f : 0.0f));
        }
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const int32_t tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const int32_t* tri : tris)
        {
            TSceneFace f{};
            for (int k = 0; k < 3; ++k)
            {
                f.vertex[k] = base + tri[k];
                f.uv[k * 2] = uv[tri[k]][0];
                f.uv[k * 2 + 1] = uv[tri[k]][1];
            }
            f.material = material;
            f.lightmap = -1;
            scene.faces.push_back(f);
        }
    };
    TSceneMaterial a, b;
    a.name = "MAP1";
    a.isMap = true;
    b.name = "MAP2";
    b.isMap = true;
    scene.materials = {a, b};
    quad(0, 0, 0);
    quad(64, 0, 1);
    std::vector<float> table;
    ComputeFlagPositions(scene, &table);
    ASSERT_EQ(table.size(), static_cast<size_t>(FlagTableFloats));
    const auto at = [&table](int i, int j) { return &table[(static_cast<size_t>(i) * FlagGridSide + j) * 3]; };
    EXPECT_NEAR(at(32, 16)[0], 32.0f, 1e-4f);
    EXPECT_NEAR(at(32, 16)[2], 16.0f, 1e-4f);
    EXPECT_NEAR(at(100, 10)[0], 64.0f + 36.0f, 1e-4f);
    EXPECT_NEAR(at(128, 63)[0], 128.0f, 1e-4f); // u = 1 at the last column
    EXPECT_EQ(at(10, 100)[0], 0.0f);            // bottom quarters have no triangles
    EXPECT_EQ(at(10, 100)[2], 0.0f);

    // Written and read back; a file of another size counts as missing.
    std::string dir = MakeTempFolder("flagpos");
    ASSERT_FALSE(dir.empty());
    const std::vector<uint8_t> bytes = FlagPositionBytes(table);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(FlagTableBytes));
    WriteBytes(dir + "/flagpos.pos", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    WriteBytes(dir + "/short.pos", std::vector<unsigned char>(bytes.begin(), bytes.end() - 4));
    std::vector<float> back;
    EXPECT_TRUE(ReadFlagPositions((dir + "/flagpos.pos").c_str(), &back, true));
    EXPECT_EQ(back, table);
    EXPECT_FALSE(ReadFlagPositions((dir + "/short.pos").c_str(), &back, true));
    std::filesystem::remove_all(dir);
}

// With a data file mounted that lacks the table, the table is computed, written to the folder that
// holds the data file, and read back from there the next time.
TEST(BriefingFlagTable, KeptInTheDataFolderBesideTheDataFile)
{
    const std::string dir = MakeTempFolder("flagfolder");
    ASSERT_FALSE(dir.empty());
    CDataFileWriter writer;
    const std::string text = "GENERAL { ID : 1 }";
    ASSERT_TRUE(writer.AddMember("Campaigns\\One.txt", text.data(), text.size()));
    std::filesystem::create_directories(dir + "/data");
    ASSERT_TRUE(writer.Write((dir + "/data/vornk.med").c_str()));
    MountDataFile((dir + "/data/vornk.med").c_str(), 1);
    CtrlBriefing.flagTable.clear();
    CtrlBriefing.LoadFlagPositions();
    const std::string kept = dir + "/data/Frontend/Briefing/flagpos.pos";
    EXPECT_EQ(ReadBytes(kept).size(), static_cast<size_t>(FlagTableBytes));
    EXPECT_EQ(CtrlBriefing.flagTable.size(), static_cast<size_t>(FlagTableFloats));
    // Another table in its place is the one read.
    const std::vector<uint8_t> sevens = FlagPositionBytes(std::vector<float>(FlagTableFloats, 7.0f));
    WriteBytes(kept, std::vector<unsigned char>(sevens.begin(), sevens.end()));
    CtrlBriefing.LoadFlagPositions();
    ASSERT_EQ(CtrlBriefing.flagTable.size(), static_cast<size_t>(FlagTableFloats));
    EXPECT_EQ(CtrlBriefing.flagTable[0], 7.0f);
    EXPECT_EQ(CtrlBriefing.flagTable[FlagTableFloats - 1], 7.0f);
    // Nothing beside the data file under a glued name.
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/data"))
        EXPECT_TRUE(entry.path().filename() == "vornk.med" || entry.path().filename() == "Frontend") << entry.path();
    ShutdownFileSystem();
    CtrlBriefing.flagTable.clear();
    std::filesystem::remove_all(dir);
}

TEST(BriefingFlagTable, ViewPutsTheTableInFrontOfTheCamera)
{
    // The table's centre lies ahead of the camera and on the screen.
    const float centre[3] = {0, 0, 0};
    float v[3], sx, sy;
    BriefingView::ToView(centre, v);
    EXPECT_NEAR(v[2], 14.875f, 1e-4f);
    ASSERT_TRUE(BriefingView::ToScreen(v, &sx, &sy));
    EXPECT_GT(sx, 0);
    EXPECT_LT(sx, 1024);
    EXPECT_GT(sy, 0);
    EXPECT_LT(sy, 768);
}

// On the built kit with a device: a marker painted on the map picture at a flag's FLAGPOS shows on
// screen where the flag's table point projects (within 3 pixels), and the kit campaign's frame
// draws its flags.

TEST(BriefingKitFrame, MarkerUnderTheFlagPointAndFlagsDrawn)
{
    if (!OpenKitGame("briefingframe")) GTEST_SKIP() << "kit or display missing";
    const std::string dir = MakeTempFolder("briefmarker");
    CTGA marker;
    marker.Create(512, 512);
    marker.FillRect(0, 0, 511, 511, 0xFF808080u);
    marker.FillRect(117, 137, 123, 143, 0xFFFF00FFu);
    ASSERT_TRUE(marker.Save((dir + "/marker.tga").c_str()));
    const std::vector<unsigned char> picture = ReadBytes(dir + "/marker.tga");
    const std::string campaign = "GENERAL { ID : 77 TITLE : \"Marker\" MAP : \"Frontend\\Briefing\\Maps\\marker.tga\" }\r\n"
                                 "SCENARIO { ID : 1 MAP : \"marker.world\" VISIBLE : NO FLAGPOS : 120 , 140 }\r\n";
    CDataFileWriter writer;
    ASSERT_TRUE(writer.AddMember("Campaigns\\Marker.txt", campaign.data(), campaign.size()));
    ASSERT_TRUE(writer.AddMember("Maps\\marker.world", campaign.data(), 1));
    ASSERT_TRUE(writer.AddMember("Frontend\\Briefing\\Maps\\marker.tga", picture.data(), picture.size()));
    ASSERT_TRUE(writer.Write((dir + "/marker.med").c_str()));
    MountAdditionalDataFile((dir + "/marker.med").c_str());
    ThePlayerProfiles.Clear();
    ThePlayerProfiles.AddProfile("Hero");
    ThePlayerProfiles.current = 0;
    ThePlayerProfiles.SetCurrentCampaignId(77);

    CtrlBriefing.Init();
    ASSERT_NE(CtrlBriefing.CurrentCampaign(), nullptr);
    EXPECT_EQ(CtrlBriefing.CurrentCampaign()->id, 77);
    BeginTestFrame(0);
    CtrlBriefing.Run1Frame();
    EndTestFrame();
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1024; ++x)
        {
            const uint32_t p = ReadFramePixel(x, y);
            if ((p >> 16 & 255) > 90 && (p >> 8 & 255) < 60 && (p & 255) > 90)
            {
                sx += x;
                sy += y;
                ++n;
            }
        }
    ASSERT_GT(n, 4);
    const float* raw = CtrlBriefing.TablePoint(120, 140);
    float view[3], px, py;
    BriefingView::ToView(raw, view);
    ASSERT_TRUE(BriefingView::ToScreen(view, &px, &py));
    EXPECT_NEAR(sx / n, px, 3.0);
    EXPECT_NEAR(sy / n, py, 3.0);

    // The kit campaign: its three flags stand on the table (white, grey, grey).
    for (int i = 0; i < TheCampaignCount; ++i)
        if (TheCampaigns[i].id == 1) CtrlBriefing.ChooseCampaign(i);
    ASSERT_EQ(CtrlBriefing.CurrentCampaign()->id, 1);
    std::vector<int> states;
    for (const TBriefingFlag& f : CtrlBriefing.flags)
        states.push_back(f.state);
    EXPECT_EQ(states, (std::vector<int>{1, 0, 0}));
    BeginTestFrame(0);
    CtrlBriefing.Run1Frame();
    EndTestFrame();
    const float* flag = CtrlBriefing.TablePoint(120, 140);
    BriefingView::ToView(flag, view);
    ASSERT_TRUE(BriefingView::ToScreen(view, &px, &py));
    int white = 0;
    for (int y = static_cast<int>(py) - 40; y < static_cast<int>(py); ++y)
        for (int x = static_cast<int>(px) - 5; x < static_cast<int>(px) + 35; ++x)
        {
            const uint32_t p = ReadFramePixel(x, y);
            white += (p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200;
        }
    EXPECT_GT(white, 10);
    CtrlBriefing.Shutdown();
    ThePlayerProfiles.Clear();
    CloseKitGame();
    std::filesystem::remove_all(dir);
}

// On the kit's screen: the objectives form darkens the scene behind it (black at alpha 144 over
// grey gives 383838), it does not black it out.
TEST(BriefingObjectivesFrame, DarkensTheSceneBehindIt)
{
    const std::string why = OpenKitScreen("InGame/Menus/options.tga");
    if (!why.empty()) GTEST_SKIP() << why;
    CCampaignScenario row;
    row.story = "A story";
    row.objectives = "Win\\n";
    BriefingObjectives.SetScenario(&row);
    ASSERT_TRUE(CtrlBriefing.PushForm(&BriefingObjectives));
    BeginTestFrame(0x808080);
    CtrlBriefing.UpdateForms();
    EndTestFrame();
    ASSERT_GT(BriefingObjectives.x, 8);
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{1019, 763}, std::pair{BriefingObjectives.x - 4, 384}})
    {
        const uint32_t p = ReadFramePixel(x, y);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), 0x38, 2) << x << "," << y << std::hex << " " << p;
    }
    CtrlBriefing.DestroyAllForms();
    CloseKitScreen();
}
