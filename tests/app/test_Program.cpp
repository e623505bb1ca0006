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
        // The pointer crosses an empty part of the page once the window is up: no entry stays lit
        // from wherever the window first saw it.
        // Again once the curtain has surely gone: a page still coming up may miss the first crossing.
        std::string("xdotool mousemove 300 130; sleep 0.5; xdotool mousemove 1023 767; sleep 3\n"
                    "xdotool mousemove 300 130; sleep 0.5; xdotool mousemove 1023 767; sleep 1\n"
                    "still page1.png 20\n"
                    "xdotool mousemove 512 436 click 1; sleep 4\n" // Credits
                    "import -window root credits.png\n"
                    "xdotool type q; sleep 3\n" // a typed key: back to the menu
                    "xdotool mousemove 1023 767; sleep 1\n") +
        ProgramMenuToRandomGame + ProgramWaitForGame +
        "sleep 5\n"
        "import -window root running.png\n"
        "xdotool key Pause; sleep 1\n"
        "still paused.png 15\n"
        "xdotool key Pause; sleep 3\n"
        "import -window root resumed.png\n"
        "xdotool keydown Right; sleep 1; xdotool keyup Right; sleep 1\n"
        "import -window root scrolled.png\n"
        "xdotool key F11\n"
        "for i in $(seq 1 50); do [ -f VORNK_Screen_000.tga ] && break; sleep 0.1; done\n"
        // F10, Surrender, Yes: the summary; the economy tab, then Restart: the same game again.
        "surrender() { xdotool key F10; sleep 3; xdotool mousemove 512 506 click 1; sleep 2; xdotool key Return;\n"
        "  for i in $(seq 1 300); do [ $(grep -cF 'Summary\\back.tga' Kelmarch.log) -ge $1 ] && break; sleep 0.1;\n"
        "  done; sleep 2; }\n"
        "surrender 1\n"
        "xdotool mousemove 256 120; sleep 0.5; xdotool click 1; sleep 2\n"
        "import -window root summary.png\n"
        "xdotool mousemove 650 710; sleep 0.5; xdotool click 1\n" // Restart
        "for i in $(seq 1 1200); do awk '/sucessfuly/{n++} n>=2&&/Creating Gamma ramp/{ok=1} END{exit !ok}' "
        "Kelmarch.log 2>/dev/null && break; sleep 0.1; done\n"
        "sleep 3\n"
        "surrender 2\n"
        "xdotool mousemove 860 710; sleep 0.5; xdotool click 1; sleep 3\n" // Main menu: the set-up page
        "still setup.png 20\n"
        "xdotool key Escape; sleep 0.5; xdotool key Escape; sleep 0.5; xdotool key Escape; sleep 0.5\n"
        "xdotool key Return\n" // Yes: the exit show
        "begun=$(date +%s); sleep 4\n"
        "import -window root exitshow.png\n"
        "xdotool key Escape; xdotool mousemove 100 100 click 1\n"
        "for i in $(seq 1 450); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
        "echo $(( $(date +%s) - begun )) > show.txt\n"
        "kill -TERM $pid 2>/dev/null\n"
        "wait $pid\n"
        "echo \"exit=$?\" > result.txt\n";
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
    // The exit show ran its 30 seconds, input or not, and drew its pictures.
    const int show = std::atoi(ReadWholeTextFile(dir / "show.txt").c_str());
    EXPECT_GE(show, 25);
    EXPECT_LE(show, 45);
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
