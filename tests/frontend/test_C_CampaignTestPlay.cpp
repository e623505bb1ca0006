// The README's test-play route: a map saved as the editor saves it, packed with its campaign file
// into a data file named by INCLUDE=, listed by the campaign scan and started as the mission.
#include "engine/C_Config.h"
#include "engine/C_DataFileWriter.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_Campaign.h"
#include "tests/support/RandomMapWorld.h"
#include "tests/support/TestFiles.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace test_C_CampaignTestPlay
{
// The README's campaign file, word for word.
const char* const TestPlayCampaign = "GENERAL\r\n"
                                     "{\r\n"
                                     "    ID : 100\r\n"
                                     "    TITLE : \"My test\"\r\n"
                                     "    MAP : \"Frontend\\Briefing\\Maps\\beacons.tga\"\r\n"
                                     "}\r\n"
                                     "SCENARIO\r\n"
                                     "{\r\n"
                                     "    ID : 1\r\n"
                                     "    TITLE : \"My map\"\r\n"
                                     "    MAP : \"mymap.world\"\r\n"
                                     "    SKIN : \"InGame\\Skins\\Default\"\r\n"
                                     "    FLAGPOS : 120 , 140\r\n"
                                     "    VISIBLE : YES\r\n"
                                     "    REQUIRES : NONE\r\n"
                                     "    SUMMARY : NO\r\n"
                                     "    LASTMISSION : YES\r\n"
                                     "    AUTOSTART : NONE\r\n"
                                     "    INTROCUTSCENE : NONE\r\n"
                                     "    OUTROCUTSCENE : NONE\r\n"
                                     "    STORY { \"A test of my map.\" }\r\n"
                                     "    OBJECTIVES { \"Win.\" }\r\n"
                                     "}\r\n";

class CampaignTestPlayRoute : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The game's own data: the test themes, packed as vornk.med in the program folder.
        folder = OpenRandomMapWorld("testplay", false, false);
        app = MakeTempFolder("testplayapp");
        ASSERT_FALSE(app.empty());
        app += "/";
        std::filesystem::create_directories(app + "game/Terrain");
        std::filesystem::copy(folder + "Terrain", app + "game/Terrain", std::filesystem::copy_options::recursive);
        CDataFileWriter game;
        ASSERT_TRUE(game.AddFolder((app + "game").c_str())) << game.error.c_str();
        ASSERT_TRUE(game.Write((app + "vornk.med").c_str())) << game.error.c_str();
        std::filesystem::create_directories(app + "Maps");
        SetConfigFolder(app.c_str());
    }
    void TearDown() override
    {
        delete[] TheCampaigns;
        TheCampaigns = nullptr;
        TheCampaignCount = 0;
        TheMission.Reset();
        for (CPlayer& player : Players)
            player.Free();
        ShutdownFileSystem();
        SetConfigFolder(nullptr);
        Config.SetDefaults();
        CloseRandomMapWorld(folder);
        std::filesystem::remove_all(app);
    }
    std::string folder, app;
};
} // namespace test_C_CampaignTestPlay
using namespace test_C_CampaignTestPlay;

TEST_F(CampaignTestPlayRoute, PackedIncludedCampaignIsListedAndBeginLoadsTheMap)
{
    // The editor's save: a small map into MAPSDIR, its preview first.
    WriteText(app + "vornk.cfg", "DATADIR=.\\\r\nMAPSDIR=.\\Maps\\\r\nINCLUDE=mytest.med\r\n");
    ReadConfig();
    Config.Logging = 1;
    TheMap.New(32, 32, 0, 0);
    TheMap.playerDefaults[0].playerType = PLAYER_LOCAL;
    TheMap.UpdateMinimap();
    ASSERT_TRUE(TheMap.SaveMapFile((std::string(Config.MapsDir.c_str()) + "mymap.world").c_str()));
    TheMap.Free();

    // The folder the README describes, packed as pack_datafile packs it.
    const std::string pack = app + "mytest/";
    WriteText(pack + "Campaigns/mytest.txt", TestPlayCampaign);
    std::filesystem::create_directories(pack + "Maps/Scripts");
    std::filesystem::copy_file(app + "Maps/mymap.world", pack + "Maps/mymap.world");
    WriteText(pack + "Maps/Scripts/mymap.ai", "");
    CDataFileWriter writer;
    ASSERT_TRUE(writer.AddFolder(pack.c_str())) << writer.error.c_str();
    ASSERT_TRUE(writer.Write((app + "mytest.med").c_str())) << writer.error.c_str();

    // Start-up mounts the data file and each INCLUDE'd one, as InitGame does.
    ASSERT_EQ(Config.Includes.count, 1);
    MountDataFile((std::string(Config.DataDir.c_str()) + "vornk.med").c_str(), 1);
    for (int i = 0; i < Config.Includes.count; ++i)
        MountAdditionalDataFile(Config.Includes.items[i]->c_str());

    // The game reads the map and the script from the data files, not from MAPSDIR.
    CFile member;
    EXPECT_TRUE(member.Open("Maps\\mymap.world"));
    EXPECT_TRUE(member.Open("Maps\\Scripts\\mymap.ai"));
    member.Close();

    // The campaign list holds it.
    GlobalFunc::ScanCampaigns();
    ASSERT_EQ(TheCampaignCount, 1);
    const CCampaign& campaign = TheCampaigns[0];
    ASSERT_FALSE(campaign.failed) << campaign.result.c_str();
    EXPECT_EQ(campaign.id, 100);
    EXPECT_STREQ(campaign.title.c_str(), "My test");
    ASSERT_EQ(campaign.scenarios.Count(), 1);
    const CCampaignScenario& row = campaign.scenarios[0];
    EXPECT_EQ(row.id, 1);
    EXPECT_STREQ(row.title.c_str(), "My map");
    EXPECT_STREQ(row.map.c_str(), "mymap.world");
    EXPECT_TRUE(row.visible);
    EXPECT_EQ(row.requirementCount, 0);
    EXPECT_EQ(row.introCutscene, -1);

    // Begin: start mode 0 with the campaign and the mission.
    TheMission.startMode = 0;
    TheMission.campaignId = campaign.id;
    TheMission.missionId = row.id;
    const size_t before = ReadText(folder + "test.log").size();
    CtrlGame.StartScenario();
    const std::string log = ReadText(folder + "test.log").substr(before);
    // The theme's lines come between; the map is read from the included data file, whole.
    const size_t loading = log.find("Loading map file: Maps\\mymap.world\r\n");
    ASSERT_NE(loading, std::string::npos) << log;
    EXPECT_NE(log.find("Loading end\r\n", loading), std::string::npos) << log;
    EXPECT_EQ(log.find("Map file not found"), std::string::npos) << log;
    EXPECT_EQ(log.find("Damaged file"), std::string::npos) << log;
    EXPECT_EQ(TheMap.width, 32);
    EXPECT_EQ(TheMap.playerDefaults[0].playerType, static_cast<uint32_t>(PLAYER_LOCAL));
}
