// The in-game forms in the whole program under a real X server (xvfb-run): a random game started
// from the menu, F10, Options, a slider dragged and a box ticked with the mouse; the options form's
// opaque interior compared with its expected image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/ExpectedImage.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The options form (740 x 560) stands centred; its frame and keyed corners are left out.
constexpr int FormX = (1024 - 740) / 2, FormY = (768 - 560) / 2, Inset = 24;
} // namespace

TEST(ProgramForms, OptionsFormAfterASliderAndABoxMatchesItsImage)
{
    if (system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && "
               "command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    const fs::path game = fs::path(VORNK_BINARY_DIR) / "app" / "vornk";
    const fs::path kit = fs::path(VORNK_BINARY_DIR) / "app" / "vornk.med";
    if (!fs::exists(game) || !fs::exists(kit))
        GTEST_SKIP() << "the game or its kit is not built";
    const fs::path dir = fs::temp_directory_path() / ("vornk_forms_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(game, dir / "vornk");
    fs::copy_file(kit, dir / "vornk.med");
    std::ofstream(dir / "vornk.cfg") << "LOGGING=ON\r\nAUDIOENABLED=ON\r\nRESOLUTION=1024,768,32\r\n";
    std::ofstream(dir / "run.sh")
        << "cd '" << dir.string() << "'\n"
        << "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ./vornk & pid=$!\n"
           "for i in $(seq 1 200); do xdotool search --name '^Kelmarch$' >/dev/null 2>&1 && break; sleep 0.1; done\n"
           "for i in $(seq 1 300); do grep -q 'Preloading finished' Kelmarch.log 2>/dev/null && break; sleep 0.1; done\n"
           "sleep 0.5\n"
           "xdotool mousemove 1023 767; sleep 6\n"           // the curtain opens
           "import -window root page1.png\n"
           "xdotool mousemove 519 237 click 1; sleep 1\n"   // Start game
           "xdotool mousemove 269 560 click 1; sleep 1\n"   // New hero
           "xdotool key Return; sleep 1\n"                   // Create
           "xdotool mousemove 719 380 click 1; sleep 1\n"   // Random game
           "xdotool mousemove 512 384; sleep 0.5\n"
           "xdotool key Return\n"                            // Begin
           "for i in $(seq 1 1200); do grep -q 'sucessfuly' Kelmarch.log 2>/dev/null && break; sleep 0.1; done\n"
           "sleep 3\n"
           "xdotool key F10; sleep 1\n"
           "xdotool mousemove 512 471 click 1; sleep 1\n"   // Options
           // Sound volume: pressed at the track's left part, dragged right, released.
           "xdotool mousemove 360 266 mousedown 1; sleep 0.3; xdotool mousemove 440 266; sleep 0.3; xdotool mouseup 1\n"
           "xdotool mousemove 548 262 click 1; sleep 0.3\n" // the unit shadow box
           "xdotool mousemove 60 400\n"
           // A slow frame may lag the input: shoot until the form's interior holds still twice.
           "same=0; for i in $(seq 1 30); do sleep 2; import -window root options.png;\n"
           "  convert options.png -crop 692x512+166+128 +repage -depth 8 rgb:now.rgb;\n"
           "  if cmp -s now.rgb last.rgb; then same=$((same+1)); else same=0; fi;\n"
           "  [ $same -ge 2 ] && break; mv now.rgb last.rgb; done\n"
           "kill -TERM $pid 2>/dev/null\n"
           "wait $pid\n";
    const std::string cmd = "timeout 400 xvfb-run -a -s '-screen 0 1024x768x24' sh '" + (dir / "run.sh").string() +
                            "' >/dev/null 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0);
    // The game ran and both forms opened.
    const std::string log = ReadAll(dir / "Kelmarch.log");
    ASSERT_NE(log.find("--- Game resources have been loaded sucessfuly ---"), std::string::npos);
    ASSERT_NE(log.find("InGame\\Menus\\options.tga"), std::string::npos);
    ASSERT_TRUE(fs::exists(dir / "options.png"));
    ASSERT_EQ(system(("convert '" + (dir / "options.png").string() + "' -alpha off -depth 8 rgb:'" +
                      (dir / "options.rgb").string() + "'").c_str()),
              0);
    const std::string rgb = ReadAll(dir / "options.rgb");
    ASSERT_EQ(rgb.size(), 1024u * 768u * 3u);
    // Only the form's interior counts: everything around it is black.
    std::vector<uint32_t> pixels(1024 * 768, 0);
    for (int y = FormY + Inset; y < FormY + 560 - Inset; ++y)
        for (int x = FormX + Inset; x < FormX + 740 - Inset; ++x)
        {
            const size_t i = static_cast<size_t>(y) * 1024 + static_cast<size_t>(x);
            pixels[i] = uint32_t(uint8_t(rgb[3 * i])) << 16 | uint32_t(uint8_t(rgb[3 * i + 1])) << 8 |
                        uint8_t(rgb[3 * i + 2]);
        }
    EXPECT_EQ(ComparePixelsWithExpected(std::string(VORNK_SOURCE_DIR) + "/tests/data/expected/", "form_options", pixels),
              "");
    fs::remove_all(dir);
}
