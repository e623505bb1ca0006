// The in-game forms in the whole program under a real X server (xvfb-run): a random game started
// from the menu, F10, Options, a slider dragged and a box ticked with the mouse; the options form's
// opaque interior compared with its expected image.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ExpectedImage.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace
{
// The options form (740 x 560) stands centred; its frame and keyed corners are left out.
constexpr int FormX = (1024 - 740) / 2, FormY = (768 - 560) / 2, Inset = 24;
} // namespace

TEST(ProgramForms, OptionsFormAfterASliderAndABoxMatchesItsImage)
{
    const ProgramRun run("forms");
    if (!run.SkipReason().empty()) GTEST_SKIP() << run.SkipReason();
    const fs::path dir = run.Folder();
    const std::string steps =
        std::string("import -window root page1.png\n") + ProgramMenuToRandomGame +
        "logafter 'InGame.Menus.menu.tga' xdotool key F10\n"
        "logafter 'InGame.Menus.options.tga' xdotool mousemove 512 471 click 1\n" // Options
        // Sound volume: pressed at the track's left part, dragged right, released.
        "xdotool mousemove 360 266 mousedown 1; sleep 0.3; xdotool mousemove 440 266; sleep 0.3; xdotool "
        "mouseup 1\n"
        "xdotool mousemove 548 262 click 1; sleep 0.3\n" // the unit shadow box
        "xdotool mousemove 60 400\n"
        // A slow frame may lag the input: shoot until the form's interior holds still twice.
        "same=0; for i in $(seq 1 30); do sleep 2; import -window root options.png;\n"
        "  convert options.png -crop 692x512+166+128 +repage -depth 8 rgb:now.rgb;\n"
        "  if cmp -s now.rgb last.rgb; then same=$((same+1)); else same=0; fi;\n"
        "  [ $same -ge 2 ] && break; mv now.rgb last.rgb; done\n"
        "kill -TERM $pid\n"
        "waitexit\n";
    EXPECT_EQ(run.Run(steps), 0);
    // The game ran and both forms opened.
    const std::string log = run.Log();
    ASSERT_NE(log.find("--- Game resources have been loaded sucessfuly ---"), std::string::npos);
    ASSERT_NE(log.find("InGame\\Menus\\options.tga"), std::string::npos);
    ASSERT_TRUE(fs::exists(dir / "options.png"));
    const std::vector<uint32_t> shot = ScreenshotPixels(dir / "options.png");
    ASSERT_EQ(shot.size(), 1024u * 768u);
    // Only the form's interior counts: everything around it is black.
    std::vector<uint32_t> pixels(1024 * 768, 0);
    for (int y = FormY + Inset; y < FormY + 560 - Inset; ++y)
        for (int x = FormX + Inset; x < FormX + 740 - Inset; ++x)
        {
            const size_t i = static_cast<size_t>(y) * 1024 + static_cast<size_t>(x);
            pixels[i] = shot[i];
        }
    EXPECT_EQ(ComparePixelsWithExpected(std::string(TestSourceDir()) + "/tests/data/expected/",
                                        "form_options", pixels),
              "");
    run.Remove();
}
