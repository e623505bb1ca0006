// Message boxes on a real X server: the box stays on the screen whatever its text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/P_AskBox.h"
#include "platform/P_PictureWindow.h"
#include "tests/support/TestFiles.h"

using namespace plat;

namespace
{
const char* const kRefusal = "The program folder must be a folder of the menu: names separated by \"\\\" or \"/\", "
                             "none empty, \".\" or \"..\", and without \":\":\n"
                             "/home/someone/a-rather-long-folder-name/that-goes-on-and-on/and-further-still/menu";

int Field(const std::string& info, const std::string& name)
{
    const size_t at = info.find(name + ":");
    return at == std::string::npos ? -100000 : std::atoi(info.c_str() + at + name.size() + 1);
}
} // namespace

// Run on a display by the test below: a wizard-sized window centred on the screen, and a box over it
// whose longest line is wider than the screen.
TEST(AskBoxOnScreen, DISABLED_ShowsAWideRefusal)
{
    const uint32_t page = CreatePictureWindow("Page", -1, -1, 538, 400, 0);
    ASSERT_NE(page, 0u);
    std::vector<uint32_t> grey(538 * 400, 0xFFC0C0C0u);
    PresentPicture(page, grey.data(), 538, 400);
    EXPECT_EQ(AskMessageBox(page, "Program folder", kRefusal, BOX_OK, BOX_ICON_STOP), ANSWER_OK);
    DestroyPictureWindow(page);
}

TEST(AskBoxOnScreen, ALongTextIsBrokenIntoLinesAndTheBoxLiesWithinTheScreen)
{
    if (system("command -v xvfb-run >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1 && "
               "command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run, xwininfo or xdotool missing";
    const std::string dir = MakeTempFolder("askbox");
    ASSERT_FALSE(dir.empty());
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    // The box is the window of its caption (no window manager here), read once mapped, then answered.
    WriteText(dir + "/run.sh",
              "cd '" + dir + "'\nSDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 '" + std::string(self) +
                  "' --gtest_also_run_disabled_tests --gtest_filter=AskBoxOnScreen.DISABLED_ShowsAWideRefusal "
                  ">out.txt 2>&1 & pid=$!\n"
                  "box() { w=$(xwininfo -root -tree | grep '\"Program folder\"' | awk '{print $1}'); "
                  "[ -n \"$w\" ] && xwininfo -id $w | grep -q 'Map State: IsViewable'; }\n"
                  "for i in $(seq 1 1200); do box && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
                  "box && xwininfo -id $w > box.txt && xdotool key --window $w Return\n"
                  "for i in $(seq 1 1200); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
                  "kill $pid 2>/dev/null; wait $pid; echo $? > exit.txt\n");
    // Another try, on a new display number, when the virtual server could not start.
    for (int attempt = 0; attempt < 3 && ReadText(dir + "/exit.txt").empty(); ++attempt)
        Shell("timeout 300 " + XvfbRun("-screen 0 1024x768x24") + " bash '" + dir + "/run.sh'");
    const std::string box = ReadText(dir + "/box.txt");
    ASSERT_FALSE(box.empty()) << ReadText(dir + "/out.txt");
    const int x = Field(box, "Absolute upper-left X"), y = Field(box, "Absolute upper-left Y");
    const int w = Field(box, "Width"), h = Field(box, "Height");
    EXPECT_GE(x, 0) << box;
    EXPECT_GE(y, 0) << box;
    EXPECT_LE(x + w, 1024) << box;
    EXPECT_LE(y + h, 768) << box;
    EXPECT_EQ(ReadText(dir + "/exit.txt"), "0\n") << ReadText(dir + "/out.txt"); // answered by Return
}
