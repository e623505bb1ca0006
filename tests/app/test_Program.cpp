// The whole program under a real X server (xvfb-run): the window opens, a key reaches the first
// controller, Escape ends the program with exit code 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::string Run(const std::string& command)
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

std::string CentrePixel(const std::string& png)
{
    return Run("convert '" + png + "' -alpha off -format '%[fx:int(255*p{512,384}.r)] %[fx:int(255*p{512,384}.g)] "
               "%[fx:int(255*p{512,384}.b)]' info: 2>/dev/null");
}
} // namespace

TEST(Program, KeyReachesTheControllerAndEscapeEndsRun)
{
    if (system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && "
               "command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick missing";
    fs::path game = fs::path(VORNK_BINARY_DIR) / "app" / "vornk";
    if (!fs::exists(game))
        GTEST_SKIP() << "the game is not built";
    fs::path dir = fs::temp_directory_path() / ("vornk_program_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(game, dir / "vornk", fs::copy_options::overwrite_existing);
    std::ofstream(dir / "vornk.cfg") << "AUDIOENABLED=OFF\r\nRESOLUTION=640,480,32\r\n";
    std::ofstream(dir / "run.sh") << "cd '" << dir.string() << "'\n"
                                  << "SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 ./vornk & pid=$!\n"
                                     "for i in $(seq 1 200); do xdotool search --name '^vornk$' >/dev/null 2>&1 && "
                                     "break; sleep 0.1; done\n"
                                     "sleep 1\n"
                                     "import -window root before.png\n"
                                     "xdotool key b\n"
                                     "sleep 1\n"
                                     "import -window root after.png\n"
                                     "xdotool key Escape\n"
                                     "wait $pid\n"
                                     "echo \"exit=$?\" > result.txt\n";
    std::string cmd = "timeout 120 xvfb-run -a -s '-screen 0 1024x768x24' sh '" + (dir / "run.sh").string() +
                      "' >/dev/null 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0);
    std::ifstream result(dir / "result.txt");
    std::string line;
    std::getline(result, line);
    EXPECT_EQ(line, "exit=0");
    EXPECT_EQ(CentrePixel((dir / "before.png").string()), "0 0 0");
    EXPECT_EQ(CentrePixel((dir / "after.png").string()), "0 0 192"); // the screen turns blue on a key
    fs::remove_all(dir);
}
