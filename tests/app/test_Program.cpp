// The whole program under a real X server (xvfb-run): the window opens, a key reaches the first
// controller, Escape ends Run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/C_DataFileWriter.h"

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
    std::ofstream(dir / "vornk.cfg") << "LOGGING=ON\r\nAUDIOENABLED=OFF\r\nRESOLUTION=640,480,32\r\n";
    // The least data file the start-up accepts: one locale text.
    CDataFileWriter kit;
    const std::string locale = "MSG_HELLO, \"Hello\"\r\n";
    ASSERT_TRUE(kit.AddMember("Locale\\English\\a.txt", locale.data(), locale.size()));
    ASSERT_TRUE(kit.Write((dir / "vornk.med").c_str()));
    std::ofstream(dir / "run.sh") << "cd '" << dir.string() << "'\n"
                                  << "SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 ./vornk & pid=$!\n"
                                     "for i in $(seq 1 200); do xdotool search --name '^Kelmarch$' >/dev/null 2>&1 && "
                                     "break; sleep 0.1; done\n"
                                     "for i in $(seq 1 300); do grep -q 'Preloading finished' Kelmarch.log 2>/dev/null && "
                                     "break; sleep 0.1; done\n"
                                     "sleep 0.5\n"
                                     "import -window root before.png\n"
                                     // A loaded machine may take a while to draw the next frame.
                                     "for i in $(seq 1 40); do xdotool key b; sleep 0.5; import -window root after.png; "
                                     "[ \"$(convert after.png -alpha off -format '%[fx:int(255*p{512,384}.b)]' info:)\" = 192 ] "
                                     "&& break; done\n"
                                     "xdotool key Escape\n"
                                     "wait $pid\n"
                                     "echo \"exit=$?\" > result.txt\n";
    std::string cmd = "timeout 240 xvfb-run -a -s '-screen 0 1024x768x24' sh '" + (dir / "run.sh").string() +
                      "' >/dev/null 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0);
    // Escape ended Run: the application object shut down in order (the exit code and the rest of
    // the program's shutdown belong to the start-up tests).
    std::ifstream log(dir / "Kelmarch.log");
    std::stringstream text;
    text << log.rdbuf();
    const std::string s = text.str();
    size_t finished = s.find("--- Preloading finished ---");
    size_t released = s.find("--- All game resources have been released succesfuly ---");
    EXPECT_NE(finished, std::string::npos);
    EXPECT_NE(released, std::string::npos);
    EXPECT_LT(finished, released);
    std::ifstream result(dir / "result.txt");
    std::string line;
    std::getline(result, line);
    EXPECT_EQ(line.rfind("exit=", 0), 0u); // the program ended
    EXPECT_EQ(CentrePixel((dir / "before.png").string()), "0 0 0");
    EXPECT_EQ(CentrePixel((dir / "after.png").string()), "0 0 192"); // the screen turns blue on a key
    fs::remove_all(dir);
}
