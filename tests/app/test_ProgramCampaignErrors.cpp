// The whole program under xvfb with a campaign of an additional data file whose mission map is
// damaged: the briefing's objectives form darkens the table behind it, and Begin comes back to the
// briefing, which says why the mission could not start until a click puts the message away.
#include "engine/C_DataFileWriter.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The campaign packed into the additional data file has a single scenario. Its flag stands at 120,
// 140, the same point handed to BriefingFlagScreenPoint below. It has no cutscenes, and its map is
// the junk member written beside it.
const char* const BrokenCampaign = "GENERAL { ID : 90 TITLE : \"Broken\" MAP : \"Frontend\\Briefing\\Maps\\beacons.tga\" }\r\n"
                                   "SCENARIO\r\n"
                                   "{\r\n"
                                   "    ID : 1 TITLE : \"Damaged\" MAP : \"broken.world\" FLAGPOS : 120 , 140\r\n"
                                   "    VISIBLE : YES REQUIRES : NONE SUMMARY : NO LASTMISSION : NO AUTOSTART : NONE\r\n"
                                   "    INTROCUTSCENE : NONE OUTROCUTSCENE : NONE\r\n"
                                   "    STORY { \"A story.\" } OBJECTIVES { \"Win.\" }\r\n"
                                   "}\r\n";

} // namespace

TEST(ProgramCampaignErrors, ObjectivesDarkenAndADamagedMapComesBackToTheBriefing)
{
    const ProgramRun run("campaignerrors");
    // When the program cannot run here, the test is skipped rather than failed.
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    const fs::path dir = run.Folder();
    CDataFileWriter writer;
    const std::string campaign = BrokenCampaign;
    const std::string junk = "not a map at all";
    ASSERT_TRUE(writer.AddMember("Campaigns\\Broken.txt", campaign.data(), campaign.size()));
    // The map member is a short line of text rather than a map, so loading it fails and Begin
    // cannot start the mission.
    ASSERT_TRUE(writer.AddMember("Maps\\broken.world", junk.data(), junk.size()));
    ASSERT_TRUE(writer.Write((dir / "broken.med").c_str()));
    // Appending keeps the config's existing lines. The temporary stream closes at the end of the
    // statement, before the program reads the file.
    std::ofstream(dir / "vornk.cfg", std::ios::app) << "INCLUDE=broken.med\r\n";
    int fx = 0, fy = 0;
    // Turns the scenario's flag position into the screen point that the steps hover and click.
    ASSERT_TRUE(BriefingFlagScreenPoint(120, 140, &fx, &fy));
    const std::string flag = std::to_string(fx) + " " + std::to_string(fy);
    // The additional data file's campaign is listed first.
    const std::string steps =
        std::string("reach 'Menu Single' xdotool mousemove 519 237 click 1\n") + // Start game
        "reach 'Menu NewHero' xdotool mousemove 269 560 click 1\n"                // New hero
        "reach 'Menu Single' xdotool key Return\n"                                 // Create
        "xdotool mousemove 719 262; sleep 0.3\n"
        "reach Briefing xdotool mousemove 720 262 click 1\n" // Campaign
        "xdotool mousemove 100 640; sleep 0.3\n"
        "xdotool mousemove 100 642 click 1; sleep 0.5\n" // Broken
        "xdotool mousemove " + flag + "; sleep 0.5; xdotool mousemove " + flag + "\n"
        "xdotool click 1; sleep 0.5\n"
        "xdotool mousemove 1000 20\n"
        "still table.png 10\n"
        "xdotool mousemove 900 420; sleep 0.3\n"
        "xdotool mousemove 901 422 click 1\n" // Objectives
        "changed table.png objectives.png\n"
        "still objectives.png 10\n"
        "xdotool key Escape\n"
        "changed objectives.png back.png\n"
        "xdotool mousemove 900 365; sleep 0.3\n"
        "logafter 'Damaged file: Maps.broken.world' xdotool mousemove 901 367 click 1\n" // Begin
        "waitframe Briefing 2\n"
        "xdotool mousemove 1000 20\n"
        "still message.png 10\n"
        "xdotool click 1; sleep 0.5\n"
        "changed message.png dismissed.png\n"
        "still dismissed.png 10\n"
        "kill -TERM $pid\n"
        "waitexit\n";
    run.Run(steps);

    const std::string log = run.Log();
    // rfind takes each script's last compile. BROKEN before BEACONS shows that the additional data
    // file's campaign is listed first, which the click on the first list entry (100, 642) depends
    // on.
    const size_t broken = log.rfind("Compiling campaign script:Campaigns\\BROKEN.TXT");
    ASSERT_NE(broken, std::string::npos) << log;
    EXPECT_LT(broken, log.rfind("Compiling campaign script:Campaigns\\BEACONS.TXT"));
    EXPECT_EQ(log.find("compilation error"), std::string::npos);
    // Shows that the damaged map was actually opened, not skipped.
    EXPECT_NE(log.find("Loading map file: Maps\\broken.world"), std::string::npos);

    const std::vector<uint32_t> table = ScreenshotPixels(dir / "table.png");
    const std::vector<uint32_t> objectives = ScreenshotPixels(dir / "objectives.png");
    const std::vector<uint32_t> message = ScreenshotPixels(dir / "message.png");
    const std::vector<uint32_t> dismissed = ScreenshotPixels(dir / "dismissed.png");
    // Every shot must be a full 1024 x 768 frame before any box is summed over it.
    for (const std::vector<uint32_t>* shot : {&table, &objectives, &message, &dismissed})
        ASSERT_EQ(shot->size(), 1024u * 768u);
    // Left of the form the table shows through at 111/255 of its light (black at alpha 144).
    const auto light = [](int r, int g, int b) { return r + g + b; };
    // Sums r + g + b over the strip from (10, 100) to (110, 600), left of the form, with the form
    // closed and then open. Black at alpha 144 leaves 111/255 ≈ 0.435 of the light, inside the 0.3
    // to 0.6 window.
    const double before = static_cast<double>(SumOverBox(table, 10, 100, 110, 600, light));
    const double behind = static_cast<double>(SumOverBox(objectives, 10, 100, 110, 600, light));
    // Checked before dividing: an all-black table would give no ratio.
    ASSERT_GT(before, 0.0);
    EXPECT_GT(behind / before, 0.3);
    EXPECT_LT(behind / before, 0.6);
    // The message's white heading, gone after the click.
    const auto white = [](int r, int g, int b) { return r > 224 && g > 224 && b > 224 ? 1 : 0; };
    // Counts near-white pixels in the heading box while the message shows. After the click, fewer
    // than a quarter of that count may remain: a heading of 200 allows at most 49.
    const long heading = SumOverBox(message, 312, 195, 712, 228, white);
    EXPECT_GT(heading, 40);
    EXPECT_LT(SumOverBox(dismissed, 312, 195, 712, 228, white), heading / 4);
    // The folder is kept, with its log and shots, whenever any check failed.
    if (!HasFailure()) run.Remove();
}
