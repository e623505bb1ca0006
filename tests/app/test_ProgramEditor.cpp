// The world editor in the whole program under a real X server (xvfb-run): from the main menu into
// the editor, a texture painted, ground raised, a house placed, F10, Save, Export, Exit, and the
// program left through the exit prompt.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;

TEST(ProgramEditor, PaintRaiseHouseSaveExportAndExit)
{
    const ProgramRun run("editor");
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    const fs::path dir = run.Folder();
    // Panel positions: main menu buttons at (5 + 45 (i mod 4), 240 + 45 (i div 4)), sub-menu from
    // y 400, all 40 x 40; the editor menu (380 x 520) stands centred, its buttons 40 apart from 200.
    const std::string steps =
        "reach Editor xdotool mousemove 520 597 click 1\n" // World editor
        "xdotool mousemove 25 305 click 1; sleep 0.5\n"  // Edit terrain
        "xdotool mousemove 70 420 click 1; sleep 0.5\n"  // the second texture
        "xdotool mousemove 600 400 click 1; sleep 0.5\n" // paint
        "xdotool mousemove 25 350 click 1; sleep 0.5\n"  // Terrain geometry
        "xdotool mousemove 25 420 click 1; sleep 0.5\n"  // Raise ground
        "xdotool mousemove 700 300; sleep 0.5\n"
        "for i in 1 2 3 4 5; do xdotool click 1; sleep 0.3; done\n"
        "xdotool mousemove 115 305 click 1; sleep 0.5\n" // Create building
        "xdotool mousemove 25 420 click 1; sleep 0.5\n"  // House
        "xdotool mousemove 520 560; sleep 1; xdotool click 1; sleep 0.5\n"
        "xdotool mousemove 800 650; sleep 0.5\n"
        "logafter 'InGame.Menus.menu.tga' xdotool key F10\n"
        "logafter 'panel-perg-2-full.tga' xdotool mousemove 512 424 click 1\n" // Save map
        "xdotool mousemove 400 120 click 1; sleep 0.3\n"
        "xdotool type walk; sleep 0.3\n"
        "xdotool mousemove 700 730 click 1\n" // Save
        "waitfile walk.world\n"
        "logafter 'panel-perg-2-full.tga' xdotool mousemove 512 504 click 1\n" // (Export map)
        "xdotool mousemove 500 120 click 1; sleep 0.3\n"
        "xdotool type walk; sleep 0.3\n"
        "xdotool mousemove 870 730 click 1\n" // Export
        "waitfile walk.export\n"
        "reach 'Menu Main' xdotool mousemove 512 584 click 1\n" // Exit
        "reach 'Menu Exit' xdotool mousemove 520 527 click 1\n" + // Exit: the prompt
        std::string(ProgramYesAndClose) + "echo $code > exit.code\n";
    EXPECT_EQ(run.Run(steps), 0);
    const std::string log = run.Log();
    EXPECT_NE(log.find("--- Initialize editor control finished ---"), std::string::npos);
    EXPECT_NE(log.find("Shutting down editor panel"), std::string::npos);
    EXPECT_EQ(log.find("Invalid game command"), std::string::npos);
    EXPECT_EQ(ReadWholeTextFile(dir / "exit.code"), "0\n");
    ASSERT_TRUE(fs::exists(dir / "walk.world"));
    ASSERT_TRUE(fs::exists(dir / "walk.export"));
    // The export: the second texture on a corner, a corner above 0, one building (the house).
    const std::string text = ReadWholeTextFile(dir / "walk.export");
    EXPECT_NE(text.find("NUMBER_OF_BUILDINGS=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("(TENUMBUILDCAST)=5\r\n"), std::string::npos);
    auto section = [&text](const char* name) {
        const size_t at = text.find(name);
        return at == std::string::npos ? std::string() : text.substr(at, text.find("\r\n\r\n", at) - at);
    };
    bool raised = false, painted = false;
    std::istringstream heights(section("DEFAULT_CORNER_HEIGHTS")), textures(section("DEFAULT_CORNER_TEXTURES"));
    for (std::string line; std::getline(heights, line, ',');)
        raised = raised || (!line.empty() && line.find('=') == std::string::npos && std::stol(line) > 0);
    for (std::string line; std::getline(textures, line, ',');)
        painted = painted || (!line.empty() && line.find('=') == std::string::npos && std::stol(line) == 1);
    EXPECT_TRUE(raised);
    EXPECT_TRUE(painted);
    if (!HasFailure())
        run.Remove();
}
