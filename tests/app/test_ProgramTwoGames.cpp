// Two whole programs on one machine, each in its own folder under its own X server: the second is
// started only once the first plays a random map, and reaches its own map too; both end in order.
// Once as the tests start a game (SDL's x11 and dummy audio named), once as a player does (no SDL
// variables, audio off in vornk.cfg, the software renderer's threads on).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;

namespace test_ProgramTwoGames
{
struct TwoGamesCase
{
    const char* name;
    const char* environment;
    bool audio;
};

class ProgramTwoGames : public ::testing::TestWithParam<TwoGamesCase>
{
};

bool Holds(const fs::path& log, const std::string& line)
{
    return ReadWholeTextFile(log).find(line) != std::string::npos;
}
} // namespace test_ProgramTwoGames
using namespace test_ProgramTwoGames;

TEST_P(ProgramTwoGames, TheSecondStartsWhileTheFirstPlaysAMap)
{
    ProgramRun first("twofirst"), second("twosecond");
    if (!first.SkipReason().empty())
        GTEST_SKIP() << first.SkipReason();
    for (ProgramRun* run : {&first, &second})
    {
        run->environment = GetParam().environment;
        if (!GetParam().audio)
            std::ofstream(run->Folder() / "vornk.cfg", std::ios::app) << "AUDIOENABLED=OFF\r\n";
    }
    const fs::path firstLog = first.Folder() / "Kelmarch.log", secondLog = second.Folder() / "Kelmarch.log";
    const std::string end = "kill -TERM $pid\n"
                            "waitexit\n"
                            "echo \"exit=$code\" > result.txt\n";
    // The first plays on until the second is in its map.
    const std::string firstSteps = std::string(ProgramMenuToRandomGame) + "waitfor 'the second game in its map' '" +
                                   secondLog.string() + "' 1 -E 'First frame:Game'\n" + end;
    const std::string secondSteps = std::string(ProgramMenuToRandomGame) + end;
    int firstResult = -1, secondResult = -1;
    std::thread playing([&] { firstResult = first.Run(firstSteps); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!Holds(firstLog, "First frame:Game") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(Holds(firstLog, "First frame:Game")) << "the first game never reached its map";
    secondResult = second.Run(secondSteps);
    playing.join();
    EXPECT_EQ(firstResult, 0);
    EXPECT_EQ(secondResult, 0);
    EXPECT_TRUE(Holds(secondLog, "First frame:Menu Main"));
    EXPECT_TRUE(Holds(secondLog, "First frame:Game"));
    EXPECT_EQ(ReadWholeTextFile(first.Folder() / "result.txt"), "exit=0\n");
    EXPECT_EQ(ReadWholeTextFile(second.Folder() / "result.txt"), "exit=0\n");
    if (!HasFailure())
    {
        first.Remove();
        second.Remove();
    }
}

INSTANTIATE_TEST_SUITE_P(
    SetUps, ProgramTwoGames,
    ::testing::Values(TwoGamesCase{"AsTheTestsStartThem", "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0", true},
                      TwoGamesCase{"AsAPlayerStartsThem",
                                   "-u SDL_VIDEODRIVER -u SDL_AUDIODRIVER -u LP_NUM_THREADS ASAN_OPTIONS=detect_leaks=0", false}),
    [](const ::testing::TestParamInfo<TwoGamesCase>& info) { return std::string(info.param.name); });
