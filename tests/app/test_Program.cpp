// The whole program under a real X server (xvfb-run) on the sample kit: the menu walk (new hero,
// random game, Begin), the loading log, the frames (scrolling, pause, screenshot), the game menu back
// to the set-up page, and the exit through the menu's prompt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/ExpectedImage.h"

namespace fs = std::filesystem;

namespace
{
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    return out;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string CornerPixel(const fs::path& png)
{
    return Shell("convert '" + png.string() + "' -alpha off -format '%[fx:int(255*p{5,5}.r)] "
               "%[fx:int(255*p{5,5}.g)] %[fx:int(255*p{5,5}.b)]' info: 2>/dev/null");
}

double MeanBrightness(const fs::path& png)
{
    return atof(Shell("convert '" + png.string() + "' -alpha off -colorspace gray -format '%[fx:mean]' info: 2>/dev/null").c_str());
}

std::string CentrePixel(const fs::path& png)
{
    return Shell("convert '" + png.string() + "' -alpha off -format '%[fx:int(255*p{512,384}.r)] "
               "%[fx:int(255*p{512,384}.g)] %[fx:int(255*p{512,384}.b)]' info: 2>/dev/null");
}
} // namespace

TEST(Program, MenuWalkStartsARandomGameAndEndsThroughTheExitPrompt)
{
    if (system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && "
               "command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    const fs::path game = fs::path(VORNK_BINARY_DIR) / "app" / "vornk";
    const fs::path kit = fs::path(VORNK_BINARY_DIR) / "app" / "vornk.med";
    if (!fs::exists(game) || !fs::exists(kit))
        GTEST_SKIP() << "the game or its kit is not built";
    const fs::path dir = fs::temp_directory_path() / ("vornk_program_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(game, dir / "vornk");
    fs::copy_file(kit, dir / "vornk.med");
    std::ofstream(dir / "vornk.cfg") << "LOGGING=ON\r\nAUDIOENABLED=ON\r\nRESOLUTION=1024,768,32\r\n";
    std::ofstream(dir / "run.sh")
        << "cd '" << dir.string() << "'\n"
        // A busy or slow game lags the input: still NAME N shoots until two shots a second apart agree.
        << "still() { rm -f last.rgb; for i in $(seq 1 $2); do sleep 1; import -window root \"$1\";\n"
           "  convert \"$1\" -depth 8 rgb:now.rgb; cmp -s now.rgb last.rgb && break; mv now.rgb last.rgb; done;\n"
           "  rm -f now.rgb last.rgb; }\n"
           "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ./vornk & pid=$!\n"
           "for i in $(seq 1 200); do xdotool search --name '^Kelmarch$' >/dev/null 2>&1 && break; sleep 0.1; done\n"
           "for i in $(seq 1 300); do grep -q 'Preloading finished' Kelmarch.log 2>/dev/null && break; sleep 0.1; done\n"
           "sleep 0.5\n"
           "xdotool mousemove 1023 767; sleep 3\n"
           "still page1.png 20\n"
           "xdotool mousemove 519 237 click 1; sleep 1\n"   // Start game
           "xdotool mousemove 269 560 click 1; sleep 1\n"   // New hero
           "xdotool key Return; sleep 1\n"                   // Create
           "xdotool mousemove 719 380 click 1; sleep 1\n"   // Random game
           "xdotool mousemove 512 384; sleep 0.5\n"
           "xdotool key Return\n"                            // Begin
           // The scenario is read after the resources; the render states are set before the first frame.
           "for i in $(seq 1 1200); do awk '/sucessfuly/{f=1} f&&/Creating Gamma ramp/{ok=1} END{exit !ok}' "
           "Kelmarch.log 2>/dev/null && break; sleep 0.1; done\n"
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
           "xdotool key F10; sleep 3\n"
           "xdotool mousemove 512 576 click 1; sleep 2\n"   // Exit
           "xdotool key Return; sleep 3\n"                   // Yes: back to the set-up page (a busy game takes a while to leave)
           "still setup.png 20\n"
           "xdotool key Escape; sleep 0.5; xdotool key Escape; sleep 0.5; xdotool key Escape; sleep 0.5\n"
           "xdotool key Return\n"                            // Yes
           "for i in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
           "kill -TERM $pid 2>/dev/null\n"
           "wait $pid\n"
           "echo \"exit=$?\" > result.txt\n";
    const std::string cmd = "timeout 400 xvfb-run -a -s '-screen 0 1024x768x24' sh '" + (dir / "run.sh").string() +
                            "' >/dev/null 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0);

    std::ifstream log(dir / "Kelmarch.log");
    std::stringstream text;
    text << log.rdbuf();
    const std::string s = text.str();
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
    for (const char* line : {"Units:0", "Buildings:0", "Textures:0", "3D Objects:0"})
        EXPECT_NE(s.find(line), std::string::npos) << line;

    std::ifstream result(dir / "result.txt");
    std::string line;
    std::getline(result, line);
    EXPECT_EQ(line, "exit=0");
    EXPECT_NE(CentrePixel(dir / "running.png"), "0 0 0");
    const double running = MeanBrightness(dir / "running.png");
    const double paused = MeanBrightness(dir / "paused.png");
    const double resumed = MeanBrightness(dir / "resumed.png");
    EXPECT_NE(Shell("compare -metric AE '" + (dir / "running.png").string() + "' '" + (dir / "scrolled.png").string() +
                  "' null: 2>&1"),
              "0");
    // Pause darkens the whole frame to about half; the second Pause restores it.
    EXPECT_GT(paused, running * 0.35);
    EXPECT_LT(paused, running * 0.65);
    EXPECT_GT(resumed, paused * 1.5);
    EXPECT_GT(running, 0.0);
    EXPECT_TRUE(fs::exists(dir / "VORNK_Screen_000.tga"));
    // The way out went through the exit prompt, and the new hero was kept.
    EXPECT_NE(s.find("Exit screen: not built yet"), std::string::npos);
    EXPECT_NE(ReadAll(dir / "players.prf").find("Sir Aldric"), std::string::npos);
    // The main page, once the curtain has gone, as the headless frame draws it.
    ASSERT_EQ(system(("convert '" + (dir / "page1.png").string() + "' -alpha off -depth 8 rgb:'" +
                      (dir / "page1.rgb").string() + "'").c_str()),
              0);
    const std::string rgb = ReadAll(dir / "page1.rgb");
    std::vector<uint32_t> pixels(rgb.size() / 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(uint8_t(rgb[3 * i])) << 16 | uint32_t(uint8_t(rgb[3 * i + 1])) << 8 | uint8_t(rgb[3 * i + 2]);
    EXPECT_EQ(ComparePixelsWithExpected(std::string(VORNK_SOURCE_DIR) + "/tests/data/expected/", "menu_main", pixels), "");
    // Back on the set-up page: the menu's sky in the corner, not the game.
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(sscanf(CornerPixel(dir / "setup.png").c_str(), "%d %d %d", &r, &g, &b), 3);
    EXPECT_GT(b, r + 40) << r << " " << g << " " << b;
    EXPECT_NE(CornerPixel(dir / "setup.png"), CornerPixel(dir / "running.png"));
    EXPECT_NE(s.find("Strings:0"), std::string::npos);
    fs::remove_all(dir);
}
