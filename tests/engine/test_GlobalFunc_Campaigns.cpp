/*
 * Tests of campaign scanning: GlobalFunc::ScanCampaigns finds campaign scripts under Campaigns in
 * the loose folder and in mounted data files, compiles each one into TheCampaigns, and gives each
 * file a result text and a failed flag, also writing both to the log. CampaignTest mounts a fresh
 * temporary folder, sends the log to a file inside it, and on teardown frees the campaign list,
 * shuts the file system down and deletes the folder. The tests cover compile errors, rescans,
 * which file keeps a campaign ID that two files share, and whether TheMission and
 * ThePlayerProfiles still find their campaign by ID after a rescan.
 */
#include "engine/C_Config.h"
#include "engine/C_DataFileWriter.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_Campaign.h"
#include "tests/support/TestFiles.h"
#include "ui/C_Mission.h"
#include "world/C_PlayerProfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
class CampaignTest : public ::testing::Test
{
  protected:
    // The temporary folder, with a trailing slash, is mounted before logging is pointed at a file
    // inside it.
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
        // The list was allocated with new[]; the count is reset too, so the next test sees no
        // stale entries.
        delete[] TheCampaigns;
        TheCampaigns = nullptr;
        TheCampaignCount = 0;
        ShutdownFileSystem();
        Config.Logging = 0;
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

// Every file is listed; one that is no campaign (no GENERAL ID, or no mission) with its error.
TEST_F(CampaignTest, ScanCompilesEveryListedFile)
{
    // Written so that the map the missions name exists.
    WriteText(dir + "Maps/m.world", "");
    const std::string mission = "SCENARIO { ID : 1 MAP : \"m.world\" }\r\n";
    WriteText(dir + "Campaigns/first.cmp", "GENERAL { ID : 1 }\r\n" + mission);
    WriteText(dir + "Campaigns/Second.cmp", "");
    WriteText(dir + "Campaigns/third.cmp", "GENERAL { ID : 3 }\r\n");
    WriteText(dir + "Campaigns/fourth.cmp", mission);
    // The four files are: one that is valid, one that is empty, one with a GENERAL block but no
    // SCENARIO, and one with a SCENARIO but no GENERAL block. File names are reported with
    // backslashes and keep their case.
    GlobalFunc::ScanCampaigns();
    ASSERT_EQ(TheCampaignCount, 4);
    const std::map<std::string, std::string> results = {
        {"Campaigns\\first.cmp", "Succesful"},
        {"Campaigns\\Second.cmp", "GENERAL \"ID\" Expected in \"Campaigns\\Second.cmp\" line 1"},
        {"Campaigns\\third.cmp", "\"SCENARIO\" Expected in \"Campaigns\\third.cmp\" line 2"},
        {"Campaigns\\fourth.cmp", "GENERAL \"ID\" Expected in \"Campaigns\\fourth.cmp\" line 2"},
    };
    // The order of the list is not assumed; each entry is looked up by its file name.
    for (int i = 0; i < TheCampaignCount; ++i)
    {
        const std::string file = TheCampaigns[i].file.c_str();
        ASSERT_EQ(results.count(file), 1u) << file;
        EXPECT_EQ(TheCampaigns[i].result.c_str(), results.at(file));
        EXPECT_EQ(TheCampaigns[i].failed, file != "Campaigns\\first.cmp") << file;
    }
    // Each file gets a "Compiling" line, and a failed file gets the error banner followed by its
    // result.
    std::string log = ReadText(dir + "test.log");
    EXPECT_NE(log.find("Compiling campaign script:Campaigns\\first.cmp\r\n"), std::string::npos);
    EXPECT_NE(log.find("Compiling campaign script:Campaigns\\Second.cmp\r\n"), std::string::npos);
    EXPECT_NE(log.find("!!! Campaign file compilation error !!!\r\n" + results.at("Campaigns\\Second.cmp")),
              std::string::npos);

    // A rescan replaces the list; an empty folder leaves none.
    for (const char* file : {"first", "third", "fourth"})
        std::filesystem::remove(dir + "Campaigns/" + file + ".cmp");
    // Each rescan replaces the whole list; once no file is left, the count is 0 and the pointer is
    // null.
    GlobalFunc::ScanCampaigns();
    EXPECT_EQ(TheCampaignCount, 1);
    std::filesystem::remove(dir + "Campaigns/Second.cmp");
    GlobalFunc::ScanCampaigns();
    EXPECT_EQ(TheCampaignCount, 0);
    EXPECT_EQ(TheCampaigns, nullptr);
}

// Only direct members of Campaigns are scanned, so Sub\Skip.cmp and Other\X.cmp do not count.
TEST_F(CampaignTest, ScanInDataFile)
{
    CDataFileWriter writer;
    std::string text = "GENERAL { ID : 2 } SCENARIO { ID : 1 MAP : \"m.world\" }";
    ASSERT_TRUE(writer.AddMember("Maps\\m.world", text.data(), 1));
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
// of two loose files the one listed later is refused, naming the other.
TEST_F(CampaignTest, ASecondFileWithTheSameIdIsRefused)
{
    WriteText(dir + "Maps/m.world", "");
    const std::string one = "GENERAL {\r\nID : 4 }\r\nSCENARIO { ID : 1 MAP : \"m.world\" }\r\n";
    WriteText(dir + "Campaigns/one.txt", one);
    WriteText(dir + "Campaigns/two.txt", one);
    WriteText(dir + "Campaigns/three.txt", "GENERAL { ID : 5 }\r\nSCENARIO { ID : 1 MAP : \"m.world\" }\r\n");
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
    // A pointer comparison within TheCampaigns: the holder must have the lower index.
    EXPECT_LT(first, &later);
    EXPECT_EQ(std::string(later.result.c_str()), "Campaign ID 4 already used by \"" + std::string(first->file.c_str()) +
                                                     "\" in \"" + later.file.c_str() + "\" line 2");
    for (int i = 0; i < TheCampaignCount; ++i)
        EXPECT_EQ(TheCampaigns[i].failed, i == refused) << TheCampaigns[i].result.c_str();
}

// Of two campaigns with one ID the first keeps it: the one of the data file mounted first (the
// game's own before those INCLUDE adds, which list first), else the one listed first in the same
// data file; each other is refused, naming it. A file that failed to compile holds no ID. Lookups by
// ID find the one that keeps it.
TEST_F(CampaignTest, TheFirstMountedDataFileKeepsAnId)
{
    const std::string good = "GENERAL {\r\nID : 4 }\r\nSCENARIO { ID : 1 MAP : \"m.world\" }\r\n";
    const std::string broken = "GENERAL {\r\nID : 4 }\r\nSCENARIO { ID : x }\r\n";
    using TMembers = std::vector<std::pair<const char*, std::string>>;
    struct Case
    {
        const char* what;
        TMembers main, extra; // the members of the game's data file and of one INCLUDE adds
        const char* holder;
        std::vector<const char*> refused;
    };
    // holder is the member expected to keep ID 4, and refused lists those expected to be refused.
    // The good + "FOO" case fails through the trailing text. In the last case a name shared by
    // both data files counts once.
    const Case cases[] = {
        {"an added file reuses the game's ID", {{"KIT", good}}, {{"COPY", good}}, "KIT", {"COPY"}},
        {"two added files reuse it", {{"KIT", good}}, {{"A", good}, {"B", good}}, "KIT", {"A", "B"}},
        {"one data file: the first listed (its last member)", {{"X", good}, {"Y", good}}, {}, "Y", {"X"}},
        {"a broken file listed first holds nothing", {{"GOOD", good}, {"BROKEN", broken}}, {}, "GOOD", {}},
        {"the game's file broken: the added one keeps it", {{"BROKEN", good + "FOO"}}, {{"COPY", good}}, "COPY", {}},
        {"an added file of the game's file's name replaces it", {{"KIT", good}}, {{"KIT", good}}, "KIT", {}},
    };
    // Writes a data file with each member stored as Campaigns\NAME.TXT, plus a one-byte map.
    const auto write = [this](const std::string& name, const TMembers& members) {
        CDataFileWriter writer;
        for (const auto& [member, text] : members)
            EXPECT_TRUE(writer.AddMember((std::string("Campaigns\\") + member + ".TXT").c_str(), text.data(),
                                         text.size()));
        EXPECT_TRUE(writer.AddMember("Maps\\m.world", "x", 1));
        EXPECT_TRUE(writer.Write((dir + name).c_str()));
    };
    // A profile and the mission both point at campaign 4, so their lookups can be checked against
    // the holder after every scan.
    ThePlayerProfiles.Clear();
    ThePlayerProfiles.AddProfile("Hero");
    ThePlayerProfiles.SetCurrentCampaignId(4);
    TheMission.campaignId = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        write("vornk.med", c.main);
        MountDataFile((dir + "vornk.med").c_str(), 1);
        if (!c.extra.empty())
        {
            write("extra.med", c.extra);
            MountAdditionalDataFile((dir + "extra.med").c_str());
        }
        GlobalFunc::ScanCampaigns();
        std::set<std::string> names; // a name in two data files is one campaign
        for (const TMembers* members : {&c.main, &c.extra})
            for (const auto& member : *members)
                names.insert(member.first);
        // The scan must list one entry per distinct member name.
        ASSERT_EQ(TheCampaignCount, static_cast<int>(names.size()));
        const std::string holder = std::string("Campaigns\\") + c.holder + ".TXT";
        const CCampaign* kept = FindCampaign(4);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->file.c_str(), holder);
        EXPECT_FALSE(kept->failed) << kept->result.c_str();
        EXPECT_EQ(TheMission.GetCampaign(), kept);
        EXPECT_EQ(ThePlayerProfiles.GetCurrentCampaign(), kept);
        int refused = 0;
        for (int i = 0; i < TheCampaignCount; ++i)
        {
            const std::string result = TheCampaigns[i].result.c_str();
            // Refused entries are recognised by their result text, and their number must match the
            // case's refused list.
            if (result.find("already used") == std::string::npos) continue;
            ++refused;
            const std::string file = TheCampaigns[i].file.c_str();
            const bool listed = std::any_of(c.refused.begin(), c.refused.end(), [&file](const char* name) {
                return file == std::string("Campaigns\\") + name + ".TXT";
            });
            EXPECT_TRUE(listed) << file;
            EXPECT_TRUE(TheCampaigns[i].failed);
            EXPECT_EQ(result, "Campaign ID 4 already used by \"" + holder + "\" in \"" + file + "\" line 2");
        }
        EXPECT_EQ(refused, static_cast<int>(c.refused.size()));
    }
    // Clears the global mission and profiles so later tests start clean.
    TheMission.Reset();
    ThePlayerProfiles.Clear();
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
    // The loose campaign 2 is written now; the data file holding campaign 3 is written but not
    // mounted until later.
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
    // After a rescan rebuilds the list, the mission must still find campaign 2 and its mission 5
    // by ID. An ID of -1 finds nothing.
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

    // With the main data file and the additional one both mounted, the scan lists two campaigns,
    // and campaign 3 from the added file resolves mission 5.
    CDataFileWriter main;
    const std::string first = "GENERAL { ID : 1 } SCENARIO { ID : 1 MAP : \"x.world\" }";
    ASSERT_TRUE(main.AddMember("Campaigns\\Main.txt", first.data(), first.size()));
    ASSERT_TRUE(main.Write((dir + "vornk.med").c_str()));
    MountDataFile((dir + "vornk.med").c_str(), 1);
    MountAdditionalDataFile((dir + "extra.med").c_str());
    GlobalFunc::ScanCampaigns();
    ASSERT_EQ(TheCampaignCount, 2);
    TheMission.campaignId = 3;
    EXPECT_NE(TheMission.GetMissionRecord(), nullptr);
    // Clears the mission so later tests start clean.
    TheMission.Reset();
}
} // namespace
