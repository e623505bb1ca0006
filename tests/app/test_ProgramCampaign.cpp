// The whole program under xvfb: a new hero opens the briefing, chooses the kit campaign, hovers and
// selects its first flag, begins through the intro cutscene (Escape) into the mission, whose script
// opens its dialog; a click made as the mission's load ends leaves that dialog open.
#include "tests/support/ProgramRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string Pixel(const std::vector<uint32_t>& pixels, int x, int y)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", pixels.empty() ? 0u : pixels[static_cast<size_t>(y) * 1024 + x]);
    return text;
}

// From the main page: a new hero, the briefing's campaign list, the kit campaign and its first flag
// (at fx, fy, red once hovered: the shot hover.png), then Begin; ends when the intro draws its first
// frame. count FILE CROP FX: the pixels of a shot's crop that pass an -fx test.
std::string StepsToTheIntro(int fx, int fy)
{
    const std::string flag = std::to_string(fx) + " " + std::to_string(fy);
    const std::string flagCrop = "50x50+" + std::to_string(fx - 10) + "+" + std::to_string(fy - 40);
    const std::string countStep = "count() { convert \"$1\" -crop \"$2\" +repage -alpha off -fx \"$3\" -format "
                                  "'%[fx:int(mean*w*h+0.5)]' info:; }\n";
    return countStep +
           "red() { [ \"$(count \"$1\" " + flagCrop + " 'r>150/255&&g<90/255&&b<90/255')\" -gt 20 ]; }\n"
           "reach 'Menu Single' xdotool mousemove 519 237 click 1\n" // Start game
           "reach 'Menu NewHero' xdotool mousemove 269 560 click 1\n" // New hero
           "reach 'Menu Single' xdotool key Return\n"                 // Create
           "xdotool mousemove 719 262; sleep 0.3\n"
           "reach Briefing xdotool mousemove 720 262 click 1\n" // Campaign
           "xdotool mousemove 100 640; sleep 0.3\n"
           "xdotool mousemove 100 642 click 1; sleep 0.5\n" // The Beacons
           "xdotool mousemove " + flag + "; sleep 0.5; xdotool mousemove " + flag + "\n"
           // The flags stand once the campaign is chosen; the one under the pointer turns red.
           "shootuntil hover.png red hover.png\n"
           "xdotool click 1; sleep 0.5\n"
           "xdotool mousemove 900 367; sleep 0.3\n"
           "reach Cutscene xdotool mousemove 901 367 click 1\n"; // Begin
}
} // namespace

TEST(ProgramCampaign, BriefingIntroAndMissionStart)
{
    const ProgramRun run("campaign");
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    int fx = 0, fy = 0;
    ASSERT_TRUE(BriefingFlagScreenPoint(120, 140, &fx, &fy));
    const std::string flag = std::to_string(fx) + " " + std::to_string(fy);
    const fs::path dir = run.Folder();
    const std::string steps =
        StepsToTheIntro(fx, fy) +
        "picture() { [ \"$(count \"$1\" 640x480+192+40 'r>200/255&&g>120/255&&b<140/255')\" -gt 1000 ]; }\n"
        // The intro's picture fades in once it is loaded.
        "shootuntil intro.png picture intro.png\n"
        "reach Game xdotool key Escape\n"
        // The mission script's opening dialog.
        "waitlog 'Scripts.guide.tga'\n"
        "import -window root dialog.png\n"
        "kill -TERM $pid\n"
        "waitexit\n";
    run.Run(steps);

    const std::string log = run.Log();
    EXPECT_NE(log.find("Compiling campaign script:Campaigns\\BEACONS.TXT"), std::string::npos);
    EXPECT_EQ(log.find("compilation error"), std::string::npos);
    EXPECT_EQ(log.find("Damaged file"), std::string::npos);
    EXPECT_NE(log.find("Maps\\Campaign\\beacons_1.world"), std::string::npos);
    // The hovered flag is red; the intro shows its picture; the mission's script opened its dialog.
    const std::vector<uint32_t> hover = ScreenshotPixels(dir / "hover.png");
    ASSERT_EQ(hover.size(), 1024u * 768u);
    EXPECT_GT(SumOverBox(hover, fx - 10, fy - 40, fx + 40, fy + 10, [](int r, int g, int b) { return r > 150 && g < 90 && b < 90; }),
              20)
        << "flag at " << flag << ": " << Pixel(hover, fx, fy);
    const std::vector<uint32_t> intro = ScreenshotPixels(dir / "intro.png");
    ASSERT_EQ(intro.size(), 1024u * 768u);
    EXPECT_GT(SumOverBox(intro, 192, 40, 832, 520, [](int r, int g, int b) { return r > 200 && g > 120 && b < 140; }), 1000);
    EXPECT_NE(log.find("Loading 2D Image:Maps\\Scripts\\guide.tga"), std::string::npos);
    if (!HasFailure()) run.Remove();
}

// A click made as the mission's load ends, where the OK of the script's opening dialog comes, is
// dropped: the dialog stays open. The screenshot key (F11) shoots only with no dialog open: pressed
// before Enter closes the dialog it makes no shot, after it one; the game menu, opened last, shows
// that the keys were read.
TEST(ProgramCampaign, AClickAsTheMissionsLoadEndsLeavesItsDialogOpen)
{
    const ProgramRun run("campaignclick");
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    int fx = 0, fy = 0;
    ASSERT_TRUE(BriefingFlagScreenPoint(120, 140, &fx, &fy));
    const fs::path dir = run.Folder();
    const std::string steps = StepsToTheIntro(fx, fy) +
                              "logafter 'Loading end' xdotool key Escape\n"
                              "if haslog 'First frame:Game'; then touch late.txt; fi\n"
                              "xdotool mousemove 794 423 click 1\n"
                              "waitframe Game\n"
                              "xdotool key F11 Return F11\n"
                              "logafter 'InGame.Menus.menu.tga' xdotool key F10\n"
                              "kill -TERM $pid\n"
                              "waitexit\n";
    run.Run(steps);

    ASSERT_FALSE(fs::exists(dir / "late.txt")) << "the mission's first frame came before the click";
    int shots = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        shots += entry.path().filename().string().rfind("VORNK_Screen_", 0) == 0;
    EXPECT_EQ(shots, 1);
    if (!HasFailure()) run.Remove();
}
