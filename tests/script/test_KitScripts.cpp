/*
 * Tests the kit's scenario scripts: they compile, a scripted mission runs through its
 * announcements, countdown, objectives and victory, a saved and reloaded pair of scripts goes on
 * exactly as an unsaved run does, and mutated sources either compile or report an error naming a
 * line. The fixture loads the kit's English script strings before each test and clears them after.
 * CompileKit compiles a kit file for one player, and Second advances the test clock by one second
 * before updating players 0 and 1, in that order. Save and Load move a script through an in-memory
 * save buffer.
 */
#include "tests/script/ScriptTestWorld.h"

#include "engine/C_Localizer.h"
#include "engine/GlobalFunc.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

#include <cstring>
#include <vector>

#include "tests/support/TestFiles.h"

namespace
{
using Bytes = std::vector<unsigned char>;

const std::string Kit = std::string(TestSourceDir()) + "/data/kit/";
const std::string Scripts = Kit + "Maps/Scripts/";

// Writes in mode 0 into a 1024-byte buffer and returns only the first save.position bytes, so the
// vector holds just what the script wrote.
Bytes Save(CScript& s)
{
    CSaveGame save;
    save.mode = 0;
    save.size = 1024;
    save.body = new unsigned char[1024];
    s.SaveGame(&save);
    return Bytes(save.body, save.body + save.position);
}

// Reads back in mode 1 from a copy of the bytes, with size set to the byte count; the result is
// whatever LoadGame reports.
bool Load(CScript& s, const Bytes& bytes)
{
    CSaveGame load;
    load.mode = 1;
    load.size = static_cast<int>(bytes.size());
    load.body = new unsigned char[bytes.size() + 1];
    std::memcpy(load.body, bytes.data(), bytes.size());
    return s.LoadGame(&load);
}

class KitScriptTest : public ScriptTest
{
  protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        TheLocalizer.Clear();
        ASSERT_TRUE(TheLocalizer.LoadFile((Kit + "Locale/English/Scripts.txt").c_str()));
    }
    void TearDown() override
    {
        TheLocalizer.Clear();
        ScriptTest::TearDown();
    }
    bool CompileKit(int p, const char* name)
    {
        // Init runs before every Compile, so each compile starts from a newly initialised script
        // for that player; names are relative to the kit's Maps/Scripts directory.
        Players[p].script.Init(p);
        return Players[p].script.Compile((Scripts + name).c_str());
    }
    // One second of game: the clock moves on and both scripts tick.
    void Second()
    {
        // The clock moves before the updates so both scripts see the same new time within one
        // second.
        plat::SetTestClock(plat::GetTickCount() + 1000);
        Players[0].script.Update();
        Players[1].script.Update();
    }
};

TEST_F(KitScriptTest, KitScriptsCompile)
{
    for (const char* name : {"green_valley.ai", "green_valley_ally.ai", "great_plains.ai"})
        EXPECT_TRUE(CompileKit(0, name)) << name << ": " << Players[0].script.resultText.c_str();
    // great_plains is compiled last on its own, so the rule count checked below belongs to that
    // script alone.
    ASSERT_TRUE(CompileKit(0, "great_plains.ai"));
    EXPECT_GT(Players[0].script.rules.count, 70);
}

TEST_F(KitScriptTest, GreenValleyPlaysToVictory)
{
    ASSERT_TRUE(CompileKit(0, "green_valley.ai")) << Players[0].script.resultText.c_str();
    ASSERT_TRUE(CompileKit(1, "green_valley_ally.ai")) << Players[1].script.resultText.c_str();
    // The main file plus one other source file it brings in.
    EXPECT_EQ(Players[0].script.sourceFiles.count, 2);
    Unit(0, 10, 12, 12);
    // Well below the 1200 the first objective asks, so it stays open until wood is raised later.
    Players[0].wood = 100;

    Second();
    EXPECT_TRUE(world.Called("Objective 1 Gather 1200 wood announced"));
    EXPECT_TRUE(world.Called("Objective 3 Hold the valley"));
    EXPECT_EQ(world.forms.size(), 1u);
    EXPECT_EQ(world.dialogText, "Gather wood and scout the valley before the time runs out.");
    EXPECT_TRUE(world.Called("Talk 100000 Welcome to Green Valley. Winter is coming."));
    CStr tag;
    Players[0].script.GetScreenTagText(0, tag);
    EXPECT_STREQ(tag.c_str(), "Time left: 120");
    EXPECT_EQ(Players[0].script.minimapSigns.count, 1);

    // The dialog's OK resumes the game; the countdown runs.
    world.paused = false;
    world.forms.clear();
    for (int i = 0; i < 5; i++)
        Second();
    Players[0].script.GetScreenTagText(0, tag);
    EXPECT_STREQ(tag.c_str(), "Time left: 116");
    // Player 1's computer player received defend settings 2, 4 and 8 at index 6 from the script
    // run.
    EXPECT_EQ(Players[1].computerAI.defendProps[6][0], 2);
    EXPECT_EQ(Players[1].computerAI.defendProps[6][1], 4);
    EXPECT_EQ(Players[1].computerAI.defendProps[6][2], 8);

    // Wood gathered: the ally answers with its portrait line.
    Players[0].wood = 1200;
    Second();
    EXPECT_TRUE(world.objectives[1]);
    EXPECT_TRUE(world.Called("Talk 200000 Our warriors are ready."));
    EXPECT_TRUE(world.Called("Order 10 -2 40 40"));

    // The scout reaches the corner.
    Players[0].script.OnUnitMoved(10, 38, 38);
    EXPECT_TRUE(world.objectives[2]);
    // A second move to the same corner must not repeat the ally's line, hence the count of exactly
    // one.
    Players[0].script.OnUnitMoved(10, 39, 39);
    EXPECT_EQ(
        std::count(world.calls.begin(), world.calls.end(), "Talk 200000 Your scout has reached our lands."),
        1);

    // Hold until the time runs out: victory.
    for (int i = 0; i < 120 && !world.Called("Victory 0 0"); i++)
        Second();
    EXPECT_TRUE(world.objectives[3]);
    EXPECT_TRUE(world.Called("Victory 0 0"));
    EXPECT_GE(Id("ATTACKS", 1), 1); // asked its computer player to attack
}

TEST_F(KitScriptTest, SavedGreenValleyGoesOnLikeAnUnsavedRun)
{
    ASSERT_TRUE(CompileKit(0, "green_valley.ai"));
    ASSERT_TRUE(CompileKit(1, "green_valley_ally.ai"));
    // The reference base holds only the scout, and it is cleared again at the end.
    TheReferenceBase.Clear();
    TheReferenceBase.AddUnitReference(Unit(0, 10, 12, 12));
    // The wood goal is met from the first second.
    Players[0].wood = 1200;
    Second();
    world.paused = false;
    for (int i = 0; i < 3; i++)
        Second();

    // As a pause does: the timers restart at the next update, as they do after a load.
    Players[0].script.ResetTimerClocks();
    Players[1].script.ResetTimerClocks();
    // Everything play() can change is captured here: both scripts, objectives, forms, clock and
    // wood, and restored below before the second run.
    const Bytes a = Save(Players[0].script), b = Save(Players[1].script);
    const auto objectives = world.objectives;
    const auto forms = world.forms;
    const uint32_t clock = plat::GetTickCount();
    const int wood0 = Players[0].wood, wood1 = Players[1].wood;
    auto play = [&]()
    {
        world.calls.clear();
        for (int i = 0; i < 130; i++)
        {
            Second();
            // The scout arrives at the same second in both runs because the move is made inside
            // play().
            if (i == 7) Players[0].script.OnUnitMoved(10, 40, 40);
        }
        return world.calls;
    };
    const std::vector<std::string> unsaved = play();

    Players[0].script.Reset();
    Players[1].script.Reset();
    ASSERT_TRUE(Load(Players[0].script, a));
    ASSERT_TRUE(Load(Players[1].script, b));
    // Saving right after the load must give the same bytes again.
    EXPECT_EQ(Save(Players[0].script), a);
    EXPECT_EQ(Save(Players[1].script), b);
    world.objectives = objectives;
    world.forms = forms;
    world.paused = false;
    Players[0].wood = wood0;
    Players[1].wood = wood1;
    Players[0].kind = PLAYER_LOCAL;
    plat::SetTestClock(clock);
    EXPECT_EQ(play(), unsaved);
    EXPECT_TRUE(world.Called("Victory 0 0"));
    TheReferenceBase.Clear();
}

TEST_F(KitScriptTest, MutantsFailCleanly)
{
    const std::string story = ReadText(Scripts + "green_valley_story.ai");
    File("green_valley_story.ai", story);
    std::vector<std::string> sources;
    for (const char* name : {"green_valley.ai", "green_valley_ally.ai", "great_plains.ai"})
        sources.push_back(ReadText(Scripts + name));
    // A fixed seed makes the 150 mutations identical on every run; the rounds cycle through the
    // three sources.
    SeedRandom(1234);
    for (int round = 0; round < 150; round++)
    {
        std::string text = sources[static_cast<size_t>(round) % sources.size()];
        const int kind = RandomInt(4);
        const size_t at = static_cast<size_t>(RandomInt(static_cast<int>(text.size())));
        switch (kind)
        {
        case 0: // bytes flipped
            for (int k = 0; k < 4; k++)
                text[static_cast<size_t>(RandomInt(static_cast<int>(text.size())))] ^=
                    static_cast<char>(1 << RandomInt(8));
            break;
        case 1: // cut
            text.resize(at);
            break;
        case 2: // duplicated
            // substr stops at the end of the text, so near the end fewer than the drawn length are
            // copied.
            text.insert(at, text.substr(at, static_cast<size_t>(RandomInt(400))));
            break;
        default:
        { // two pieces swapped
            const size_t other = static_cast<size_t>(RandomInt(static_cast<int>(text.size())));
            const size_t lo = std::min(at, other), hi = std::max(at, other);
            // Rotates three pieces: for "ABCDEF" with lo 2 and hi 4 the result is "EFCDAB".
            text = text.substr(hi) + text.substr(lo, hi - lo) + text.substr(0, lo);
        }
        }
        CScript& s = Players[0].script;
        const bool ok = Compile(text);
        // A failure must name a line in its message; a success must give the compiler's success
        // text exactly.
        if (!ok)
            EXPECT_NE(std::string(s.resultText.c_str()).find("\" line "), std::string::npos) << round;
        else
            EXPECT_STREQ(s.resultText.c_str(), "Succesful") << round;
        // Mutants that compile also run three updates a second apart, so their rules execute too.
        for (int i = 0; ok && i < 3; i++)
        {
            s.Update();
            plat::SetTestClock(plat::GetTickCount() + 1000);
        }
        // The script is reset before the next round's compile.
        s.Reset();
    }

    // Mutual includes, a long string, many rules.
    File("a.ai", "#INCLUDE \"b.ai\"\r\n");
    // a.ai and b.ai include each other, so the compile must stop at the include nesting limit.
    File("b.ai", "#RULE { }\r\n#INCLUDE \"a.ai\"\r\n");
    EXPECT_FALSE(Compile("#INCLUDE \"a.ai\"\r\n"));
    EXPECT_NE(std::string(Players[0].script.resultText.c_str()).find("Include nesting too deep"),
              std::string::npos);
    EXPECT_FALSE(Compile("#LET $S = \"" + std::string(40000, 's') + "\"\r\n"));
    std::string many;
    for (int i = 0; i < 70000; i++)
        many += "#RULE{}\r\n";
    // 70000 rules are more than the script table holds.
    EXPECT_FALSE(Compile(many));
    EXPECT_NE(std::string(Players[0].script.resultText.c_str()).find("Script table full"), std::string::npos);
}
} // namespace
