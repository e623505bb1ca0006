#include "tests/support/ProgramRun.h"
#include "frontend/C_BriefingScene.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Between looks a walk rests in a read on a pipe no one writes to, which times out (a sleep, should the
// pipe be missing): no process started. The game ($pid) has ended once it is gone or a zombie.
#define PROGRAM_SHELL_LINES                                                                                  \
    "mkfifo .pause && exec 9<>.pause; rm -f .pause\n"                                                        \
    "pause() { read -r -t \"$1\" -u 9 _; [ $? -gt 128 ] || sleep \"$1\"; }\n"                               \
    "ended() { local state; read -r _ _ state _ 2>/dev/null </proc/$pid/stat || return 0;\n"                 \
    "  case $state in Z|X) return 0;; esac; return 1; }\n"

const char* const ProgramShellLines = PROGRAM_SHELL_LINES;

const char* const ProgramStart =
    // Every wait gives up after WAITSECONDS (default 300): the walk then stops, naming the wait.
    // The tests behind the waits run many times a second beside several games: they start as few
    // processes as they can (the shell's own read, one grep on the log); a wait for log lines is one
    // process for the whole wait. The shell pauses between looks without a process and takes the time
    // from $SECONDS.
    PROGRAM_SHELL_LINES
    "stopwalk() { echo \"run.sh: $*\" >&2; kill -TERM $pid 2>/dev/null;\n"
    "  for i in $(seq 1 300); do ended && break; pause 0.1; done; kill -KILL $pid 2>/dev/null; wait $pid; exit 1; }\n"
    // run.log keeps each wait's seconds, for a look at a slow walk. Its names are local: a walk's own
    // variables survive its waits. A wait looks ten times a second, and twice a second once it has
    // lasted five seconds.
    "waituntil() { local what=$1 begun=$SECONDS polls=0; shift;\n"
    "  until \"$@\"; do polls=$(( polls + 1 ));\n"
    "    if [ $(( SECONDS - begun )) -ge \"${WAITSECONDS:-300}\" ]; then stopwalk \"gave up waiting for $what\"; fi;\n"
    "    if [ \"$polls\" -lt 50 ]; then pause 0.1; else pause 0.5; fi; done;\n"
    "  echo \"$(( SECONDS - begun )) s for $what\" >&2; }\n"
    // The log's lines end in CR LF.
    "cr=$'\\r'\n"
    "logcount() { if [ -e Kelmarch.log ]; then grep -c \"$@\" Kelmarch.log; else echo 0; fi; }\n"
    "haslog() { [ \"$(logcount -E \"$1\")\" -ge \"${2:-1}\" ]; }\n"
    // A wait for lines of a file is one process, $WALKWAIT, that looks at the file every 50 ms.
    "waitfor() { local what=$1 begun=$SECONDS;\n"
    "  \"$WALKWAIT\" \"$2\" \"${WAITSECONDS:-300}\" \"$3\" \"$4\" \"$5\" || stopwalk \"gave up waiting for $what\";\n"
    "  echo \"$(( SECONDS - begun )) s for $what\" >&2; }\n"
    "waitlog() { waitfor \"${2:-1} lines matching '$1'\" Kelmarch.log \"${2:-1}\" -E \"$1\"; }\n"
    "framecount() { logcount -xF -e \"First frame:$1\" -e \"First frame:$1$cr\"; }\n"
    "waitframe() { waitfor \"frame ${2:-1} of '$1'\" Kelmarch.log \"${2:-1}\" -x \"First frame:$1\"; }\n"
    "reach() { name=$1; shift; n=$(( $(framecount \"$name\") + 1 )); \"$@\"; waitframe \"$name\" $n; }\n"
    "logafter() { pattern=$1; shift; n=$(( $(logcount -E \"$pattern\") + 1 )); \"$@\"; waitlog \"$pattern\" $n; }\n"
    "waitfile() { waituntil \"the file $1\" test -e \"$1\"; }\n"
    "waitexit() { waituntil \"the game's exit\" ended; wait $pid; code=$?; }\n"
    "shot() { f=$1; shift; import -window root \"$f\" && \"$@\"; }\n"
    "shootuntil() { f=$1; shift; waituntil \"a shot $f where $*\" shot \"$f\" \"$@\"; }\n"
    "differs() { [ \"$(compare -metric AE \"$1\" \"$2\" null: 2>&1)\" != 0 ]; }\n"
    "changed() { shootuntil \"$2\" differs \"$1\" \"$2\"; }\n"
    "still() { rm -f last.rgb; for i in $(seq 1 $2); do pause 1; import -window root \"$1\";\n"
    "  convert \"$1\" -depth 8 rgb:now.rgb; cmp -s now.rgb last.rgb && break; mv now.rgb last.rgb; done;\n"
    "  rm -f now.rgb last.rgb; }\n"
    // The pointer starts in the corner: a slow start never sees a menu entry under it.
    "xdotool mousemove 1023 767\n"
    "env $GAMEENV ./vornk 9<&- & pid=$!\n"
    "windowup() { xdotool search --name '^Kelmarch$' >/dev/null 2>&1 || haslog 'Unable to create the game window' || ended; }\n"
    "waituntil \"the game's window\" windowup\n"
    // A window the virtual display refused (seen now and then on a loaded machine): the run is made again.
    "if haslog 'Unable to create the game window'; then kill -9 $pid; exit 75; fi\n"
    // The game learns where the pointer is before its first page: a page lights the entry under the
    // pointer it last heard of (none heard: the screen's centre) when it is built.
    "xdotool mousemove 1000 750; sleep 0.2; xdotool mousemove 1023 767\n"
    // The curtain has opened on the main page.
    "waitframe 'Menu Main'\n";

const char* const ProgramMenuToRandomGame = "reach 'Menu Single' xdotool mousemove 519 237 click 1\n" // Start game
                                            "reach 'Menu NewHero' xdotool mousemove 269 560 click 1\n" // New hero
                                            "reach 'Menu Single' xdotool key Return\n"                 // Create
                                            "reach 'Menu Random' xdotool mousemove 719 380 click 1\n"  // Random game
                                            "xdotool mousemove 512 384; sleep 0.5\n"
                                            "reach Game xdotool key Return\n"; // Begin

std::string ProgramLeaveGame(const char* page)
{
    return std::string("logafter 'InGame.Menus.menu.tga' xdotool key F10\n"
                       "logafter 'panel-perg' xdotool mousemove 512 576 click 1\n"
                       "reach '") +
           page + "' xdotool key Return\n";
}

std::string ProgramSaveGame(const char* name)
{
    return std::string("logafter 'InGame.Menus.menu.tga' xdotool key F10\n"
                       "logafter 'InGame.Menus.options.tga' xdotool mousemove 512 366 click 1\n" // Save game
                       "xdotool type ") +
           name + "; sleep 0.5; xdotool key Return\nwaitfile " + name + ".save\n";
}

std::string ProgramPickSave(int y)
{
    return "xdotool mousemove 300 " + std::to_string(y - 1) + "; sleep 0.3; xdotool mousemove 302 " +
           std::to_string(y) + "; sleep 0.3; xdotool click 1; sleep 0.5\nxdotool mousemove 269 620; sleep 0.3\n";
}

const char* const ProgramYesAndClose = "reach ExitScreen xdotool key Return\n"
                                       "kill -TERM $pid\n"
                                       "waitexit\n";

const char* const ProgramExitFromMain = "reach 'Menu Exit' xdotool key Escape\n"
                                        "reach ExitScreen xdotool key Return\n"
                                        "kill -TERM $pid\n"
                                        "waitexit\n"
                                        "echo \"exit=$code\" > result.txt\n";

ProgramRun::ProgramRun(const std::string& tag)
{
    if (system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && "
               "command -v import >/dev/null 2>&1") != 0)
    {
        skipReason = "xvfb-run, xdotool or ImageMagick missing";
        return;
    }
    const fs::path game = fs::path(TestBinaryDir()) / "app" / "vornk";
    const fs::path kit = fs::path(TestBinaryDir()) / "app" / "vornk.med";
    if (!fs::exists(game) || !fs::exists(kit) || !fs::exists(WalkWaitProgram()))
    {
        skipReason = "the game, its kit or walk_wait is not built";
        return;
    }
    dir = fs::temp_directory_path() / ("vornk_" + tag + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(game, dir / "vornk");
    fs::copy_file(kit, dir / "vornk.med");
    std::ofstream(dir / "vornk.cfg") << "LOGGING=ON\r\nAUDIOENABLED=ON\r\nRESOLUTION=1024,768,32\r\n";
}

int ProgramRun::Run(const std::string& steps) const
{
    std::ofstream(dir / "run.sh") << "cd '" << dir.string() << "'\nGAMEENV='" << environment << "'\nWALKWAIT='"
                                  << WalkWaitProgram() << "'\n"
                                  << ProgramStart << steps;
    int status = 0;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const std::string cmd = "timeout 1500 " + XvfbRun("-screen 0 1024x768x24 -ardelay 5000") + " bash '" +
                                (dir / "run.sh").string() + "' >'" + (dir / "run.log").string() + "' 2>&1";
        status = system(cmd.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 75)
            break;
        fprintf(stderr, "ProgramRun: the virtual display refused the game's window; running again\n");
        fs::remove(dir / "Kelmarch.log");
    }
    // A wait that gave up says so in run.log: shown with the test's output.
    std::istringstream out(ReadWholeTextFile(dir / "run.log"));
    for (std::string line; std::getline(out, line);)
        if (line.rfind("run.sh: ", 0) == 0)
            fprintf(stderr, "%s (in %s)\n", line.c_str(), dir.c_str());
    return status;
}

std::string WalkWaitProgram()
{
    return (fs::path(TestBinaryDir()) / "tests" / "walk_wait").string();
}

std::string ProgramRun::Log() const
{
    return ReadWholeTextFile(dir / "Kelmarch.log");
}

void ProgramRun::Remove() const
{
    if (!dir.empty()) fs::remove_all(dir);
}

bool BriefingFlagScreenPoint(int flagX, int flagY, int* x, int* y)
{
    std::vector<float> table;
    const std::string file = std::string(TestBinaryDir()) + "/kit-src/Frontend/Briefing/flagpos.pos";
    if (!ReadFlagPositions(file.c_str(), &table, true)) return false;
    const float* p = &table[(static_cast<size_t>(flagX / 4) * FlagGridSide + static_cast<size_t>(flagY / 4)) * 3];
    const float scene[3] = {p[0] * BriefingView::Scale, -p[1] * BriefingView::Scale + 0.3f, p[2] * BriefingView::Scale};
    float view[3], sx, sy;
    BriefingView::SceneToView(scene, view);
    if (!BriefingView::ToScreen(view, &sx, &sy)) return false;
    *x = static_cast<int>(sx);
    *y = static_cast<int>(sy);
    return true;
}

std::string ReadWholeTextFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint32_t> ScreenshotPixels(const fs::path& png)
{
    const fs::path rgbPath = fs::path(png).replace_extension(".rgb");
    if (system(
            ("convert '" + png.string() + "' -alpha off -depth 8 rgb:'" + rgbPath.string() + "'").c_str()) !=
        0)
        return {};
    const std::string rgb = ReadWholeTextFile(rgbPath);
    std::vector<uint32_t> pixels(rgb.size() / 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(uint8_t(rgb[3 * i])) << 16 | uint32_t(uint8_t(rgb[3 * i + 1])) << 8 |
                    uint8_t(rgb[3 * i + 2]);
    return pixels;
}

long SumOverBox(const std::vector<uint32_t>& pixels, int x0, int y0, int x1, int y1,
                const std::function<int(int, int, int)>& f)
{
    if (pixels.size() != 1024u * 768u)
        return 0;
    long n = 0;
    for (int y = std::max(0, y0); y < std::min(768, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(1024, x1); ++x)
        {
            const uint32_t p = pixels[static_cast<size_t>(y) * 1024 + x];
            n += f(static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255), static_cast<int>(p & 255));
        }
    return n;
}
