// The mutation driver itself: the numbers it writes into text, the reproducer a failing input leaves,
// the time limit of one input and a sanitizer report in a reader's child process.
#include "tests/support/FuzzDriver.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

TEST(TextNumberMutation, ReachesEveryLimit)
{
    std::mt19937 random(5);
    std::set<std::string> written;
    for (int i = 0; i < 20000; i++)
    {
        const TFuzzBytes b = Mutate(TFuzzBytes{'7'}, random);
        written.insert(std::string(b.begin(), b.end()));
    }
    for (const char* number : {"0", "-1", "2147483647", "-2147483648", "4294967295", "4294967296", "65536", "-99999",
                               "99999999999999999999"})
        EXPECT_EQ(written.count(number), 1u) << number;
}

namespace test_MutationDriver
{
// Sets the reproducer folder (and the time limit) for one test, and clears them after it.
class MutationDriver : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = MakeTempFolder("mutationdriver");
        ASSERT_FALSE(folder.empty());
        setenv("VORNK_FUZZ_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VORNK_FUZZ_DIR");
        unsetenv("VORNK_FUZZ_TIME_LIMIT");
    }
    bool ReproducerLeft(const char* reader) const
    {
        return std::filesystem::exists(folder + "/" + reader + ".last");
    }
    std::string folder;
};
} // namespace test_MutationDriver
using namespace test_MutationDriver;

TEST_F(MutationDriver, AFailingInputEndsTheRunAndStaysAsTheReproducer)
{
    const TFuzzReader passing{"driver-passing", [] { return std::vector<TFuzzBytes>{{'a', 'b'}}; },
                              [](const TFuzzBytes&) {}, nullptr, false};
    RunFuzz(passing, 50, "");
    EXPECT_FALSE(ReproducerLeft("driver-passing"));

    // The empty input, loaded right after the seed, fails a check: the run names the reader and stops.
    const TFuzzReader failing{"driver-failing", [] { return std::vector<TFuzzBytes>{{'a', 'b'}}; },
                              [](const TFuzzBytes& b) { EXPECT_FALSE(b.empty()); }, nullptr, false};
    EXPECT_EXIT(
        {
            RunFuzz(failing, 50, "");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "fuzz: reader driver-failing failed; reproducer .*/driver-failing\\.last");
    ASSERT_TRUE(ReproducerLeft("driver-failing"));
    EXPECT_TRUE(ReadBytes(folder + "/driver-failing.last").empty());
}

TEST_F(MutationDriver, AnInputOverTheTimeLimitEndsTheProgramNamingItsReproducer)
{
    setenv("VORNK_FUZZ_TIME_LIMIT", "1", 1);
    // The seed never finishes loading.
    const TFuzzReader stuck{"driver-stuck", [] { return std::vector<TFuzzBytes>{{'s', 't'}}; },
                            [](const TFuzzBytes&) {
                                for (;;)
                                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                            },
                            nullptr, false};
    EXPECT_DEATH(RunFuzz(stuck, 5, ""),
                 "fuzz: reader driver-stuck: an input still running after 1 s; reproducer .*/driver-stuck\\.last");
    EXPECT_EQ(ReadBytes(folder + "/driver-stuck.last"), (TFuzzBytes{'s', 't'}));
    // A reader that ends the program by design runs each input in a child process: the same limit.
    const TFuzzReader stuckChild{stuck.name, stuck.seeds, stuck.load, nullptr, true};
    EXPECT_DEATH(RunFuzz(stuckChild, 5, ""), "fuzz: reader driver-stuck: an input still running after 1 s");
}

TEST_F(MutationDriver, ASanitizerReportInAReadersChildFailsTheReader)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' reports need the sanitizer build";
#endif
    // A reader's own end of the program (a fatal message, exit code 1) passes.
    const TFuzzReader exiting{"driver-exiting", [] { return std::vector<TFuzzBytes>{{'e', 'x'}}; },
                              [](const TFuzzBytes&) { _exit(1); }, nullptr, true};
    RunFuzz(exiting, 5, "");
    EXPECT_FALSE(ReproducerLeft("driver-exiting"));

    // The sanitizers end a process with exit code 1 after their report too: that fails the reader.
    const std::pair<const char*, void (*)(const TFuzzBytes&)> faults[] = {
        {"a heap read past the end",
         [](const TFuzzBytes& b) {
             unsigned char* copy = new unsigned char[b.size()];
             volatile unsigned char past = copy[b.size()];
             (void)past;
             delete[] copy;
         }},
        {"a signed overflow",
         [](const TFuzzBytes& b) {
             volatile int most = INT_MAX;
             volatile int sum = most + static_cast<int>(b.size());
             (void)sum;
         }},
        {"a SIGSEGV", [](const TFuzzBytes&) { raise(SIGSEGV); }},
    };
    for (const auto& [what, load] : faults)
    {
        SCOPED_TRACE(what);
        const TFuzzReader faulty{"driver-faulty", [] { return std::vector<TFuzzBytes>{{'f', 'u'}}; }, load, nullptr,
                                 true};
        EXPECT_EXIT(
            {
                RunFuzz(faulty, 5, "");
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0),
            "fuzz: reader driver-faulty: a sanitizer report in the child process.*"
            "fuzz: reader driver-faulty failed; reproducer .*/driver-faulty\\.last");
        EXPECT_EQ(ReadBytes(folder + "/driver-faulty.last"), (TFuzzBytes{'f', 'u'}));
        std::filesystem::remove(folder + "/driver-faulty.last");
    }
}
