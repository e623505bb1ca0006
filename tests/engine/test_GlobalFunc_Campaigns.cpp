#include "engine/C_Config.h"
#include "engine/C_DataFileWriter.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_Campaign.h"
#include "tests/support/TestFiles.h"
#include "ui/C_Mission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
class CampaignTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = MakeTempFolder("camp");
        ASSERT_FALSE(dir.empty());
        dir += "/";
        MountDataFile(dir.c_str(), 0);
        Config.Logging = 1;
        TheLog.Create((dir + "test.log").c_str());
    }
    void TearDown() override
    {
        delete[] TheCampaigns;
        TheCampaigns = nullptr;
        TheCampaignCount = 0;
        ShutdownFileSystem();
        Config.Logging = 0;
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

TEST_F(CampaignTest, ScanCompilesEveryListedFile)
{
    WriteText(dir + "Campaigns/first.cmp", "GENERAL { ID : 1 }\r\n");
    WriteText(dir + "Campaigns/Second.cmp", "");
    GlobalFunc::ScanCampaigns();
    ASSERT_EQ(TheCampaignCount, 2);
    std::vector<std::string> lines;
    for (int i = 0; i < TheCampaignCount; ++i)
    {
        EXPECT_STREQ(TheCampaigns[i].result.c_str(), "Succesful");
        EXPECT_FALSE(TheCampaigns[i].failed);
    }
    std::string log = ReadText(dir + "test.log");
    EXPECT_NE(log.find("Compiling campaign script:Campaigns\\first.cmp\r\n"), std::string::npos);
    EXPECT_NE(log.find("Compiling campaign script:Campaigns\\Second.cmp\r\n"), std::string::npos);

    // A rescan replaces the list; an empty folder leaves none.
    std::filesystem::remove(dir + "Campaigns/first.cmp");
    GlobalFunc::ScanCampaigns();
    EXPECT_EQ(TheCampaignCount, 1);
    std::filesystem::remove(dir + "Campaigns/Second.cmp");
    GlobalFunc::ScanCampaigns();
    EXPECT_EQ(TheCampaignCount, 0);
    EXPECT_EQ(TheCampaigns, nullptr);
}

TEST_F(CampaignTest, ScanInDataFile)
{
    CDataFileWriter writer;
    std::string text = "GENERAL { ID : 2 }";
    ASSERT_TRUE(writer.AddMember("Campaigns\\Main.cmp", text.data(), text.size()));
    ASSERT_TRUE(writer.AddMember("Campaigns\\Sub\\Skip.cmp", text.data(), text.size()));
    ASSERT_TRUE(writer.AddMember("Other\\X.cmp", text.data(), text.size()));
    ASSERT_TRUE(writer.Write((dir + "vornk.med").c_str()));
    MountDataFile((dir + "vornk.med").c_str(), 1);
    GlobalFunc::ScanCampaigns();
    ASSERT_EQ(TheCampaignCount, 1);
    EXPECT_STREQ(TheCampaigns[0].result.c_str(), "Succesful");
}

// Two campaign files with one ID would play one's maps for the other and share one row of results:
// the one listed later is refused, naming the other, wherever the two come from.
TEST_F(CampaignTest, ASecondFileWithTheSameIdIsRefused)
{
    WriteText(dir + "Maps/m.world", "");
    const std::string one = "GENERAL {\r\nID : 4 }\r\nSCENARIO { ID : 1 MAP : \"m.world\" }\r\n";
    WriteText(dir + "Campaigns/one.txt", one);
    WriteText(dir + "Campaigns/two.txt", one);
    WriteText(dir + "Campaigns/three.txt", "GENERAL { ID : 5 }\r\n");
    GlobalFunc::ScanCampaigns();
    ASSERT_EQ(TheCampaignCount, 3);
    int refused = -1;
    for (int i = 0; i < TheCampaignCount; ++i)
        if (TheCampaigns[i].failed) refused = i;
    ASSERT_GE(refused, 0);
    const CCampaign& later = TheCampaigns[refused];
    const CCampaign* first = FindCampaign(4);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->failed);
    EXPECT_LT(first, &later);
    EXPECT_EQ(std::string(later.result.c_str()), "Campaign ID 4 already used by \"" + std::string(first->file.c_str()) +
                                                     "\" in \"" + later.file.c_str() + "\" line 2");
    for (int i = 0; i < TheCampaignCount; ++i)
        EXPECT_EQ(TheCampaigns[i].failed, i == refused) << TheCampaigns[i].result.c_str();

    // One campaign in the main data file, its copy in an additional one.
    CDataFileWriter main, extra;
    ASSERT_TRUE(main.AddMember("Campaigns\\One.txt", one.data(), one.size()));
    ASSERT_TRUE(main.AddMember("Maps\\m.world", one.data(), 1));
    ASSERT_TRUE(main.Write((dir + "vornk.med").c_str()));
    ASSERT_TRUE(extra.AddMember("Campaigns\\Copy.txt", one.data(), one.size()));
    ASSERT_TRUE(extra.Write((dir + "extra.med").c_str()));
    MountDataFile((dir + "vornk.med").c_str(), 1);
    MountAdditionalDataFile((dir + "extra.med").c_str());
    GlobalFunc::ScanCampaigns();
    ASSERT_EQ(TheCampaignCount, 2);
    EXPECT_FALSE(TheCampaigns[0].failed) << TheCampaigns[0].result.c_str();
    EXPECT_TRUE(TheCampaigns[1].failed);
    EXPECT_NE(std::string(TheCampaigns[1].result.c_str()).find("Campaign ID 4 already used by"), std::string::npos);
}

TEST_F(CampaignTest, MissingFile)
{
    CCampaign campaign;
    EXPECT_FALSE(campaign.Compile("Campaigns\\Nowhere.cmp"));
    EXPECT_TRUE(campaign.failed);
    const char* report = "File not found \"Campaigns\\Nowhere.cmp\" in \"Campaigns\\Nowhere.cmp\" line 1";
    EXPECT_STREQ(campaign.result.c_str(), report);
    EXPECT_EQ(ReadText(dir + "test.log"), std::string("Compiling campaign script:Campaigns\\Nowhere.cmp\r\n"
                                                      "!!! Campaign file compilation error !!!\r\n") +
                                              report + "\r\n");
}
} // namespace

namespace
{
// The current game finds its campaign and mission by id after every rescan; an additional data
// file's campaign is listed too.
TEST_F(CampaignTest, LookupsByIdSurviveARescan)
{
    WriteText(dir + "Campaigns/a.txt", "GENERAL { ID : 2 } SCENARIO { ID : 5 MAP : \"a.world\" }\r\n");
    WriteText(dir + "Maps/a.world", "");
    CDataFileWriter writer;
    const std::string extra = "GENERAL { ID : 3 } SCENARIO { ID : 5 MAP : \"x.world\" }";
    ASSERT_TRUE(writer.AddMember("Campaigns\\Extra.txt", extra.data(), extra.size()));
    ASSERT_TRUE(writer.AddMember("Maps\\x.world", extra.data(), 1));
    ASSERT_TRUE(writer.Write((dir + "extra.med").c_str()));
    GlobalFunc::ScanCampaigns();
    TheMission.campaignId = 2;
    TheMission.missionId = 5;
    ASSERT_NE(TheMission.GetMissionRecord(), nullptr);
    EXPECT_STREQ(TheMission.GetMissionRecord()->map.c_str(), "a.world");
    GlobalFunc::ScanCampaigns();
    ASSERT_NE(TheMission.GetCampaign(), nullptr);
    EXPECT_EQ(TheMission.GetCampaign()->id, 2);
    EXPECT_STREQ(TheMission.GetMissionRecord()->map.c_str(), "a.world");
    TheMission.missionId = -1;
    EXPECT_EQ(TheMission.GetMissionRecord(), nullptr);
    TheMission.campaignId = -1;
    TheMission.missionId = 5;
    EXPECT_EQ(TheMission.GetCampaign(), nullptr);
    EXPECT_EQ(TheMission.GetMissionRecord(), nullptr);

    CDataFileWriter main;
    const std::string first = "GENERAL { ID : 1 }";
    ASSERT_TRUE(main.AddMember("Campaigns\\Main.txt", first.data(), first.size()));
    ASSERT_TRUE(main.Write((dir + "vornk.med").c_str()));
    MountDataFile((dir + "vornk.med").c_str(), 1);
    MountAdditionalDataFile((dir + "extra.med").c_str());
    GlobalFunc::ScanCampaigns();
    ASSERT_EQ(TheCampaignCount, 2);
    TheMission.campaignId = 3;
    EXPECT_NE(TheMission.GetMissionRecord(), nullptr);
    TheMission.Reset();
}
} // namespace
