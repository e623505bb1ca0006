// The built kit's `setup` with a temporary HOME: under a real X server, Typical by Enter, then
// "Uninstall vornk" from the menu by gio launch, and Yes; and where there is no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace
{
// Lists every path under the home as a sorted "./relative" line, so two listings can be compared
// as text or line by line.
std::string Tree(const std::string& home)
{
    return Shell("cd '" + home + "' && find . -mindepth 1 | sort");
}
} // namespace

TEST(SetupProgramXvfb, TypicalByEnterThenUninstallFromTheMenu)
{
    const std::string built = std::string(TestBinaryDir()) + "/setup-kit";
    // A "[rc" in Shell's output is taken as `command -v` failing, that is, as one of the tools
    // being absent.
    if (!fs::exists(built + "/setup") || Shell("command -v xvfb-run xdotool gio desktop-file-validate import") .find("[rc") != std::string::npos)
        GTEST_SKIP() << "the kit or xvfb-run, xdotool, gio, desktop-file-validate, ImageMagick missing";
    const std::string root = MakeTempFolder("setupx");
    const std::string home = root + "/home", kit = root + "/moved kit";
    for (const char* f : {"/Desktop", "/.config", "/.local/share/applications"})
        fs::create_directories(home + f);
    fs::copy(built, kit, fs::copy_options::recursive); // the kit folder can be moved
    WriteText(root + "/bin/xdg-open", "#!/bin/sh\necho \"$@\" >> '" + root + "/xdg-open.log'\n");
    fs::permissions(root + "/bin/xdg-open", fs::perms::owner_all);
    const std::string before = Tree(home);
    // Every script starts with this line. It points HOME and the XDG folders into the temporary
    // root, puts the fake xdg-open first in PATH, uses SDL's dummy audio with x11 video, and turns
    // off leak reports.
    const std::string env = "export HOME='" + home + "' XDG_DATA_HOME='" + home + "/.local/share' XDG_CONFIG_HOME='" +
                            home + "/.config' XDG_RUNTIME_DIR='" + root + "' PATH='" + root +
                            "/bin':$PATH SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0\n";
    // Enter on every page until setup ends.
    WriteText(root + "/install.sh", env + "'" + kit + "/setup' > '" + root + "/setup.log' 2>&1 & pid=$!\n"
              "sleep 3\nfor i in $(seq 1 90); do\n  kill -0 $pid 2>/dev/null || break\n"
              "  w=$(xdotool search --name '^Setup$' | tail -1)\n"
              "  [ -n \"$w\" ] && xdotool windowfocus --sync $w 2>/dev/null\n  xdotool key Return\n  sleep 1\ndone\n"
              "wait $pid\necho $? > '" + root + "/install.rc'\n");
    // The script starts setup in the background and waits 3 s. Then, up to 90 times, it stops once
    // setup has exited, focuses the last window named exactly "Setup", presses Return and sleeps 1
    // s. Setup's exit code is written to `install.rc`. The timeout bounds the whole run at 300 s.
    Shell("timeout 300 " + XvfbRun("-screen 0 1024x768x24") + " sh '" + root + "/install.sh'");
    EXPECT_EQ(ReadText(root + "/install.rc"), "0\n") << ReadText(root + "/setup.log");
    const std::string target = home + "/.local/share/vornk project/vornk";
    EXPECT_EQ(Shell("cmp '" + target + "/vornk.med' '" + std::string(TestBinaryDir()) + "/app/vornk.med'"), "");
    // `cmp` prints nothing when the files match. `unzip -p` streams the archive's `Game/vornk` so
    // the installed program is compared with the archived one.
    EXPECT_EQ(Shell("cd '" + target + "' && unzip -p '" + kit + "/setup.cab' Game/vornk | cmp - vornk"), "");
    for (const std::string& f : {home + "/.local/share/applications/vornk/vornk.desktop", home + "/Desktop/vornk.desktop",
                                 home + "/.local/share/applications/vornk/Uninstall vornk.desktop"})
        EXPECT_EQ(Shell("desktop-file-validate '" + f + "'"), "") << f;
    EXPECT_EQ(ReadText(root + "/xdg-open.log"), home + "/.local/share/applications/vornk\n");

    // The game starts from its menu entry; TERM ends it in order (it writes its configuration).
    WriteText(root + "/game.sh", env + "gio launch '" + home + "/.local/share/applications/vornk/vornk.desktop'\n"
              "for i in $(seq 1 60); do xdotool search --name Kelmarch >/dev/null 2>&1 && break; sleep 1; done\n"
              "xdotool search --name Kelmarch >/dev/null 2>&1 && echo window > '" + root + "/game.log'\n"
              "pid=$(pgrep -f 'vornk project/vornk/vornk' | head -1)\nkill -TERM $pid\n"
              "for i in $(seq 1 60); do kill -0 $pid 2>/dev/null || break; sleep 1; done\n"
              "kill -0 $pid 2>/dev/null || echo ended >> '" + root + "/game.log'\n");
    // `game.log` reads "window\nended\n" only if a window named Kelmarch showed within 60 s and
    // the process found by pgrep left within 60 s of TERM.
    Shell("timeout 200 " + XvfbRun("-screen 0 1024x768x24") + " sh '" + root + "/game.sh'");
    EXPECT_EQ(ReadText(root + "/game.log"), "window\nended\n");
    EXPECT_TRUE(fs::exists(target + "/vornk.cfg"));

    // "Uninstall vornk": the question box (Yes at its left button), then Enter to the end.
    WriteText(root + "/remove.sh", env + "cd '" + root + "'\ngio launch '" + home +
              "/.local/share/applications/vornk/Uninstall vornk.desktop' &\n"
              "for i in $(seq 1 60); do [ $(xdotool search --onlyvisible --class '' 2>/dev/null | wc -l) -ge 2 ] && break; sleep 1; done\n"
              "sleep 1\nxdotool mousemove 466 295 click 1\nsleep 3\n"
              "for i in $(seq 1 60); do\n  pgrep -f 'ROZEdaduderoze/vornk/setup' >/dev/null || break\n"
              "  w=$(xdotool search --name '^Setup$' | tail -1)\n"
              "  [ -n \"$w\" ] && xdotool windowfocus --sync $w 2>/dev/null\n  xdotool key Return\n  sleep 1\ndone\n");
    // The uninstall entry is launched in the background, and the script waits for two visible
    // windows before clicking. The Enter loop ends once pgrep no longer finds the setup path.
    Shell("timeout 200 " + XvfbRun("-screen 0 1024x768x24") + " sh '" + root + "/remove.sh'");
    // HOME as before but for the game's own files.
    std::string after = Tree(home), extra;
    // `extra` keeps the lines of the new listing that the earlier one lacked. grep then drops
    // those under the game's folder, so anything else left behind makes the output non-empty.
    std::istringstream lines(after);
    for (std::string line; std::getline(lines, line);)
        if (before.find(line + "\n") == std::string::npos)
            extra += line + "\n";
    EXPECT_EQ(Shell("printf '%s' '" + extra + "' | grep -v '^./.local/share/vornk project' || true"), "");
    for (const char* gone : {"/vornk", "/vornk.med", "/vornk.png", "/Docs"})
        EXPECT_FALSE(fs::exists(target + gone)) << gone;
    // The configuration the game wrote survives the removal, while the installed files are gone.
    EXPECT_TRUE(fs::exists(target + "/vornk.cfg"));
    // On failure the temporary folder is kept, so the scripts, logs and home can be inspected.
    if (!HasFailure())
        fs::remove_all(root);
}

// With no display and no video driver asked for, setup says no window can be opened and ends, instead
// of running its pages unseen.
TEST(SetupProgramNoDisplay, SaysNoWindowCanBeOpenedAndEnds)
{
    const std::string built = std::string(TestBinaryDir()) + "/setup-kit";
    if (!fs::exists(built + "/setup"))
        GTEST_SKIP() << "the kit is not built";
    const std::string root = MakeTempFolder("setupnodisplay");
    const std::string home = root + "/home";
    fs::create_directories(home + "/.config");
    // `env -u` removes the display variables, so no window can open. Stderr goes to a file whose
    // whole text is checked.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME='" + home +
                            "' XDG_DATA_HOME='" + home + "/.local/share' XDG_CONFIG_HOME='" + home +
                            "/.config' XDG_RUNTIME_DIR='" + root + "' ASAN_OPTIONS=detect_leaks=0 timeout 300 '" +
                            built + "/setup' 2>'" + root + "/stderr.txt'";
    // `system` returns a wait status, which is decoded with WIFEXITED and WEXITSTATUS.
    const int status = system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(ReadText(root + "/stderr.txt"), "setup: no window can be opened (no display)\n");
    // A home holding only `.config` shows the refused run created nothing.
    EXPECT_EQ(Tree(home), "./.config\n");
}
