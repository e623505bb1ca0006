// The journal an interrupted run leaves, fed damaged to the next start's recovery. The seeds are what
// the installer writes: the journal of an install stopped just after its commit line, the same
// journal before its commit part, and that of a removal stopped the same way. Each input is recovered
// on the home the stopped install left; it is rolled back, finished or refused, never a crash, and a
// file outside the run's folders never changes (seeds name one, made, renamed and deleted).
// Longer runs: scripts/fuzz.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "installer/Setup.h"
#include "platform/P_AskBox.h"
#include "tests/installer/SetupHome.h"
#include "tests/support/FuzzDriver.h"

using namespace setup;

namespace
{
namespace fs = std::filesystem;

// Runs the pass in a child stopped at the first step after the journal's commit line; the journal it
// leaves. Wrong when the pass ends without one.
std::string StopAfterCommit(TSetupHome& h, int maintenance, int runMode, int (*pass)())
{
    EXPECT_TRUE(h.Start(maintenance, runMode));
    const pid_t child = fork();
    if (child == 0)
    {
        g_journalStepHook = [](int) {
            std::vector<uint8_t> bytes;
            if (ReadWholeFile(g.journalPath, bytes) && std::string(bytes.begin(), bytes.end()).find("\ncommit\n") !=
                                                           std::string::npos)
                _exit(42);
        };
        h.Start(maintenance, runMode);
        pass();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << "the pass never committed";
    return ReadText(g.journalPath);
}

// The journal names, as one of the run's folders, a folder holding the path.
bool ListsAFolderAbove(const TFuzzBytes& bytes, const std::string& path)
{
    const std::string text(bytes.begin(), bytes.end());
    for (size_t p = 0; p < text.size();)
    {
        size_t e = text.find('\n', p);
        if (e == std::string::npos)
            e = text.size();
        const std::string line = text.substr(p, e - p);
        p = e + 1;
        if (!line.empty() && line[0] == '@' && path.compare(0, line.size(), line.substr(1) + "/") == 0)
            return true;
    }
    return false;
}

TEST(SetupJournalFuzz, RecoveryRollsBackFinishesOrRefuses)
{
    TSetupHome h;
    const std::string installed = StopAfterCommit(h, 0, -1, [] { return RunInstallPass(); });
    // The home as the stopped install left it, restored before each recovery.
    const std::string snapshot = h.root + "/snapshot";
    fs::copy(h.home, snapshot, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    ASSERT_TRUE(h.Start(0, -1));
    ASSERT_EQ(RecoverJournal(), 1);
    const std::string removed = StopAfterCommit(h, 1, 2, [] { return RemoveUninstallEntry(); });
    // Before its commit part: the paths made, nothing renamed yet.
    const std::string made = installed.substr(0, installed.find("\n>") + 1);
    for (const std::string* seed : {&installed, &removed, &made})
        ASSERT_GT(std::count(seed->begin(), seed->end(), '\n'), 3) << *seed;
    ASSERT_NE(removed.find("\n~"), std::string::npos) << removed;
    ASSERT_TRUE(h.Start(0, -1));
    const std::string journal = g.journalPath;
    const std::string outside = h.root + "/outside/keep.txt";
    const std::string committed = installed.substr(0, installed.rfind("commit\n"));
    const std::string outsideSeeds[] = {
        made + outside + "\n",
        committed + "~" + outside + "\ncommit\n",
        made.substr(0, made.find('\n') + 1) + ">" + outside + "\t" + g.keepFolder + "/x\n" + "commit\n",
    };

    auto seeds = [&] {
        std::vector<TFuzzBytes> out;
        for (const std::string* seed : {&installed, &removed, &made})
            out.emplace_back(seed->begin(), seed->end());
        for (const std::string& seed : outsideSeeds)
            out.emplace_back(seed.begin(), seed.end());
        return out;
    };
    auto recover = [&](const TFuzzBytes& bytes) {
        WriteText(outside, "keep");
        fs::remove_all(h.home);
        fs::copy(snapshot, h.home, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        WriteBytes(journal, bytes);
        ResetJournalForTests();
        const int result = RecoverJournal();
        EXPECT_GE(result, -1);
        EXPECT_LE(result, 1);
        if (result == 1)
        {
            EXPECT_FALSE(PathExists(journal)) << "a recovered journal stays";
        }
        if (!ListsAFolderAbove(bytes, outside))
        {
            EXPECT_EQ(ReadText(outside), "keep");
            EXPECT_EQ(std::distance(fs::directory_iterator(h.root + "/outside"), fs::directory_iterator()), 1);
        }
        plat::TakeShownBoxes();
    };
    RunFuzz(TFuzzReader{"setup-journal", seeds, recover, nullptr, false}, FuzzIterations(300), "");
    ResetRunState();
}
} // namespace
