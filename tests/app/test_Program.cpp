// The whole program under a real X server (xvfb-run) on the sample kit: the menu walk (new hero,
// random game, Begin), the loading log, the frames (scrolling, pause, screenshot), a surrender to the
// summary, a tab, Restart, a second surrender and the summary's way back to the set-up page, and the
// exit through the menu's prompt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/ExpectedImage.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace
{

std::string CornerPixel(const fs::path& png)
{
    return CommandOutput("convert '" + png.string() +
                 "' -alpha off -format '%[fx:int(255*p{5,5}.r)] "
                 "%[fx:int(255*p{5,5}.g)] %[fx:int(255*p{5,5}.b)]' info: 2>/dev/null");
}

// The mean of the whole picture or of a crop ("WxH+X+Y").
double MeanBrightness(const fs::path& png, const std::string& crop = "")
{
    const std::string cut = crop.empty() ? "" : " -crop " + crop + " +repage";
    return atof(CommandOutput("convert '" + png.string() + "'" + cut +
                      " -alpha off -colorspace gray -format '%[fx:mean]' info: 2>/dev/null")
                    .c_str());
}

std::string CentrePixel(const fs::path& png)
{
    return CommandOutput("convert '" + png.string() +
                 "' -alpha off -format '%[fx:int(255*p{512,384}.r)] "
                 "%[fx:int(255*p{512,384}.g)] %[fx:int(255*p{512,384}.b)]' info: 2>/dev/null");
}
} // namespace

TEST(Program, MenuWalkStartsARandomGameAndEndsThroughTheExitPrompt)
{
    const ProgramRun run("program");
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    const fs::path dir = run.Folder();
    const std::string steps =
        // The pointer crosses an empty part of the page: no entry stays lit from wherever the window
        // first saw it.
        std::string("xdotool mousemove 300 130; sleep 0.5; xdotool mousemove 1023 767\n"
                    "still page1.png 20\n"
                    "mean() { convert \"$1\" ${2:+-crop $2 +repage} -alpha off -colorspace gray -format '%[fx:mean]' "
                    "info:; }\n"
                    "lit() { awk \"BEGIN { exit !($(mean \"$1\") > 0) }\"; }\n"
                    "reach Credits xdotool mousemove 512 436 click 1\n"
                    "shootuntil credits.png lit credits.png\n"
                    "reach 'Menu Main' xdotool type q\n" // a typed key: back to the menu
                    "xdotool mousemove 1023 767\n") +
        ProgramMenuToRandomGame +
        "import -window root running.png\n"
        "xdotool key Pause\n"
        "still paused.png 15\n"
        "xdotool key Pause\n"
        "changed paused.png resumed.png\n"
        "xdotool keydown Right; sleep 1; xdotool keyup Right\n"
        "changed resumed.png scrolled.png\n"
        "xdotool key F11\n"
        "waitfile VORNK_Screen_000.tga\n"
        // F10, Surrender, Yes: the summary; the economy tab, then Restart: the same game again.
        "surrender() { logafter 'InGame.Menus.menu.tga' xdotool key F10\n"
        "  logafter 'panel-perg' xdotool mousemove 512 506 click 1\n"
        "  reach Summary xdotool key Return; }\n"
        "surrender\n"
        "economy() { awk \"BEGIN { exit !($(mean \"$1\" 100x30+206+105) > $(mean \"$1\" 100x30+72+105) + 0.1) }\"; }\n"
        "xdotool mousemove 256 120; sleep 0.5; xdotool click 1\n"
        "shootuntil summary.png economy summary.png\n"
        "xdotool mousemove 650 710; sleep 0.5\n"
        "reach Game xdotool click 1\n" // Restart
        "surrender\n"
        "xdotool mousemove 860 710; sleep 0.5\n"
        "reach 'Menu Random' xdotool click 1\n" // Main menu: the set-up page
        "import -window root setup.png\n"
        "reach 'Menu Single' xdotool key Escape\n"
        "reach 'Menu Main' xdotool key Escape\n"
        "reach 'Menu Exit' xdotool key Escape\n"
        "begun=$(date +%s)\n"
        "reach ExitScreen xdotool key Return\n" // Yes: the exit show
        "shootuntil exitshow.png lit exitshow.png\n"
        "xdotool key Escape; xdotool mousemove 100 100 click 1\n"
        "waitexit\n"
        "echo $(( $(date +%s) - begun )) > show.txt\n"
        "echo \"exit=$code\" > result.txt\n";
    EXPECT_EQ(run.Run(steps), 0);

    const std::string s = run.Log();
    const size_t preloaded = s.find("--- Preloading finished ---");
    std::smatch loaded;
    ASSERT_TRUE(std::regex_search(s, loaded, std::regex("Game files loaded:[0-9]+\\.[0-9][0-9] sec")));
    const size_t started = s.find("--- Game resources have been loaded sucessfuly ---");
    ASSERT_NE(preloaded, std::string::npos);
    ASSERT_NE(started, std::string::npos);
    EXPECT_LT(preloaded, (size_t)loaded.position(0));
    EXPECT_LT((size_t)loaded.position(0), started);
    EXPECT_EQ(s.find("Progressbar overflow"), std::string::npos);
    EXPECT_EQ(s.find("File not found:InGame\\"), std::string::npos);
    const size_t report = s.find("-- Allocated resources remained --");
    for (const char* line : {"Units:0", "Buildings:0", "Textures:0", "3D Objects:0"})
        EXPECT_NE(s.find(line), std::string::npos) << line << "\n"
                                                   << (report == std::string::npos ? s.substr(s.size() > 4000 ? s.size() - 4000 : 0)
                                                                                  : s.substr(report > 3000 ? report - 3000 : 0, 3600));

    EXPECT_EQ(ReadWholeTextFile(dir / "result.txt"), "exit=0\n");
    EXPECT_NE(CentrePixel(dir / "running.png"), "0 0 0");
    const double running = MeanBrightness(dir / "running.png");
    const double paused = MeanBrightness(dir / "paused.png");
    const double resumed = MeanBrightness(dir / "resumed.png");
    EXPECT_NE(CommandOutput("compare -metric AE '" + (dir / "running.png").string() + "' '" +
                    (dir / "scrolled.png").string() + "' null: 2>&1"),
              "0");
    // Pause darkens the whole frame to about half; the second Pause restores it.
    EXPECT_GT(paused, running * 0.35);
    EXPECT_LT(paused, running * 0.65);
    EXPECT_GT(resumed, paused * 1.5);
    EXPECT_GT(running, 0.0);
    EXPECT_TRUE(fs::exists(dir / "VORNK_Screen_000.tga"));
    // The way out went through the exit prompt, and the new hero was kept.
    // The credits came and went back to the menu, which then started the game.
    const size_t credits = s.find("Loading 2D Image:FrontEnd\\Credits\\back.tga");
    ASSERT_NE(credits, std::string::npos);
    EXPECT_LT(credits, s.find("Compiling AI script"));
    EXPECT_GT(MeanBrightness(dir / "credits.png"), 0.0);
    // The exit show ran its 30 seconds, input or not, and drew its pictures. The seconds counted run
    // from the prompt's Yes to the program's end: its shutdown too, slow on a busy machine; a fade's
    // last frame also counts against the picture it brings in, so slow frames shorten the show a little.
    const int show = std::atoi(ReadWholeTextFile(dir / "show.txt").c_str());
    EXPECT_GE(show, 25);
    EXPECT_LE(show, 60);
    EXPECT_GT(MeanBrightness(dir / "exitshow.png"), 0.0);
    EXPECT_NE(ReadWholeTextFile(dir / "players.prf").find("Sir Aldric"), std::string::npos);
    // The main page, once the curtain has gone, as the headless frame draws it.
    const std::vector<uint32_t> pixels = ScreenshotPixels(dir / "page1.png");
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(ComparePixelsWithExpected(std::string(TestSourceDir()) + "/tests/data/expected/", "menu_main",
                                        pixels),
              "");
    // Surrendered twice, with a Restart between: two summaries, the second game loaded from the first
    // summary; the click showed the economy page (its tab lit, the military tab not).
    const size_t summary = s.find("Loading 2D Image:FrontEnd\\Summary\\back.tga");
    ASSERT_NE(summary, std::string::npos);
    const size_t again = s.find("--- Game resources have been loaded sucessfuly ---", summary);
    ASSERT_NE(again, std::string::npos);
    EXPECT_NE(s.find("Loading 2D Image:FrontEnd\\Summary\\back.tga", again), std::string::npos);
    EXPECT_GT(MeanBrightness(dir / "summary.png", "100x30+206+105"),
              MeanBrightness(dir / "summary.png", "100x30+72+105") + 0.1);
    // Back on the set-up page: the menu's sky in the corner, not the game.
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(sscanf(CornerPixel(dir / "setup.png").c_str(), "%d %d %d", &r, &g, &b), 3);
    EXPECT_GT(b, r + 40) << r << " " << g << " " << b;
    EXPECT_NE(CornerPixel(dir / "setup.png"), CornerPixel(dir / "running.png"));
    EXPECT_NE(s.find("Strings:0"), std::string::npos);
    run.Remove();
}
