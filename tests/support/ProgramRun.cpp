#include "tests/support/ProgramRun.h"
#include "frontend/C_BriefingScene.h"
#include "tests/support/TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

const char* const ProgramStart =
    "still() { rm -f last.rgb; for i in $(seq 1 $2); do sleep 1; import -window root \"$1\";\n"
    "  convert \"$1\" -depth 8 rgb:now.rgb; cmp -s now.rgb last.rgb && break; mv now.rgb last.rgb; done;\n"
    "  rm -f now.rgb last.rgb; }\n"
    // `waitlog PATTERN [COUNT]`: until the log holds COUNT lines (1 unless given) matching the extended
    // regular expression; fails the step after three minutes.
    "waitlog() { for i in $(seq 1 1800); do [ \"$(grep -cE \"$1\" Kelmarch.log 2>/dev/null)\" -ge \"${2:-1}\" ] && return 0;\n"
    "  sleep 0.1; done; echo \"waitlog: '$1' not seen ${2:-1} times\" >&2; return 1; }\n"
    // The pointer starts in the corner: a slow start never sees a menu entry under it.
    "xdotool mousemove 1023 767\n"
    "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ./vornk & pid=$!\n"
    "for i in $(seq 1 200); do xdotool search --name '^Kelmarch$' >/dev/null 2>&1 && break; sleep 0.1; done\n"
    // A window the virtual display refused (seen now and then on a loaded machine): the run is made again.
    "if grep -q 'Unable to create the game window' Kelmarch.log 2>/dev/null; then kill -9 $pid; exit 75; fi\n"
    "for i in $(seq 1 300); do grep -q 'Preloading finished' Kelmarch.log 2>/dev/null && break; sleep 0.1; "
    "done\n"
    "sleep 0.5\n";

const char* const ProgramMenuToRandomGame = "xdotool mousemove 519 237 click 1; sleep 1\n" // Start game
                                            "xdotool mousemove 269 560 click 1; sleep 1\n" // New hero
                                            "xdotool key Return; sleep 1\n"                // Create
                                            "xdotool mousemove 719 380 click 1; sleep 1\n" // Random game
                                            "xdotool mousemove 512 384; sleep 0.5\n"
                                            "xdotool key Return\n"; // Begin

const char* const ProgramWaitForGame =
    "for i in $(seq 1 1200); do awk '/sucessfuly/{f=1} f&&/Creating Gamma ramp/{ok=1} END{exit !ok}' "
    "Kelmarch.log 2>/dev/null && break; sleep 0.1; done\n";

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
    if (!fs::exists(game) || !fs::exists(kit))
    {
        skipReason = "the game or its kit is not built";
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
    std::ofstream(dir / "run.sh") << "cd '" << dir.string() << "'\n" << ProgramStart << steps;
    int status = 0;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const std::string cmd = "timeout 900 " + XvfbRun("-screen 0 1024x768x24 -ardelay 5000") + " sh '" +
                                (dir / "run.sh").string() + "' >'" + (dir / "run.log").string() + "' 2>&1";
        status = system(cmd.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 75)
            break;
        fprintf(stderr, "ProgramRun: the virtual display refused the game's window; running again\n");
        fs::remove(dir / "Kelmarch.log");
    }
    return status;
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
