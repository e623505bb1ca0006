// Whole games on the built kit, headless and deterministic: two computer players play
// "Green Valley", an easy one in slot 0 (the local slot) against a very hard one in slot 1; and a
// random map started as the menu's Begin starts it, with a computer player in every slot.
#include "tests/support/HeadlessGame.h"
#include "tests/support/KitGameTest.h"

#include "buildings/C_Building.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_RandomGameSettings.h"
#include "script/C_BattlePlan.h"
#include "script/C_ComputerAI.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr uint32_t Minute = 60 * 1000;

// What a player reached at some point of the game.
struct TReached
{
    int houses = 0;
    int barracks = 0;
    int military = 0;
    int researched = 0;
    int buildings = 0;  // own buildings standing at once
    int units = 0;      // own units at once
    bool planned = false;  // a battle plan made
    bool attacked = false; // a battle plan in the state Attack
    int unitsWhenDefeated = -1;
};

class WholeGame : public KitGameTest
{
  protected:
    // Slot 0 becomes a computer player on the easy script, slot 1 plays the very hard one.
    void StartGreenValley(uint32_t seed)
    {
        ASSERT_TRUE(LoadKitMap("Green Valley.world", seed));
        game.Start(seed);
        for (int p = 0; p < 2; p++)
            ASSERT_EQ(Players[p].buildingsByType[BC_KEEP], 1) << "the kit start is a keep";
        Players[0].kind = PLAYER_COMPUTER;
        Players[0].ReinitComputerAI("Maps\\Scripts\\RandomMap\\standard_easy.ai");
        Players[1].ReinitComputerAI("Maps\\Scripts\\RandomMap\\standard_veryhard.ai");
        ASSERT_TRUE(Players[0].script.compiled);
        ASSERT_TRUE(Players[1].script.compiled);
        ASSERT_FALSE(Players[0].IsFriendlyTo(1));
    }

    void Look()
    {
        for (int p = 0; p < PlayerCount; p++)
        {
            CPlayer& player = Players[p];
            TReached& r = reached[p];
            if (player.kind == PLAYER_DEFEATED && r.unitsWhenDefeated < 0)
                r.unitsWhenDefeated = player.unitCount;
            r.houses = std::max(r.houses, player.buildingsByType[5]);
            r.barracks = std::max(r.barracks, player.buildingsByType[2]);
            r.buildings = std::max(r.buildings, player.buildingCount);
            r.units = std::max(r.units, player.unitCount);
            int military = 0;
            for (int i = 0; i < player.unitCount; i++)
                military += player.unitList[i]->IsMilitary() ? 1 : 0;
            r.military = std::max(r.military, military);
            int researched = 0;
            for (const CTechnology& t : player.technologies)
                researched += t.progress >= 100.0f ? 1 : 0;
            r.researched = std::max(r.researched, researched);
            const CBattlePlanList& plans = player.computerAI.battlePlans;
            r.planned = r.planned || plans.count > 0;
            for (int i = 0; i < plans.count; i++)
                r.attacked = r.attacked || plans.plans[i]->state == BATTLE_ATTACK;
        }
    }

    // A random map as the menu's Begin makes it (the settings, the generator, the map read back by
    // the game's start), then every slot a computer player on the computer slots' difficulty script.
    void StartRandomMap(uint32_t seed, const TRandomGameSettings& settings)
    {
        ASSERT_TRUE(StartRandomGame(settings, seed));
        game.Start(seed);
        const std::string script = std::string("Maps\\Scripts\\") + TheMap.playerDefaults[1].scriptName.c_str();
        Players[0].kind = PLAYER_COMPUTER;
        Players[0].ReinitComputerAI(script.c_str());
        for (int p = 0; p < PlayerCount; p++)
        {
            SCOPED_TRACE(p);
            const bool playing = p < settings.players + 2;
            ASSERT_EQ(Players[p].kind, playing ? PLAYER_COMPUTER : PLAYER_DISABLED);
            if (!playing)
                continue;
            ASSERT_TRUE(Players[p].script.compiled);
            ASSERT_EQ(Players[p].buildingsByType[BC_KEEP], 1);
            ASSERT_EQ(Players[p].unitCount, 5);
        }
    }

    void PlayUntil(uint32_t ms)
    {
        while (game.ElapsedMs() < ms)
        {
            game.RunSteps(32);
            Look();
        }
    }

    CHeadlessGame game;
    TReached reached[PlayerCount];
};

TEST_F(WholeGame, GreenValleyTheStrongWins)
{
    StartGreenValley(2026); // a game in which the weak one resigns with workers left
    PlayUntil(25 * Minute);
    for (int p = 0; p < 2; p++)
    {
        SCOPED_TRACE(p);
        EXPECT_GE(reached[p].houses, 1);
        EXPECT_GE(reached[p].barracks, 1);
        EXPECT_GE(reached[p].military, 1);
        EXPECT_GE(reached[p].researched, 1); // the building skill the barracks need
    }
    EXPECT_GT(reached[1].researched, reached[0].researched);
    EXPECT_TRUE(reached[1].attacked);
    EXPECT_GE(Players[1].gameCounters[COUNTER_BUILDINGS_DESTROYED], 1);
    EXPECT_GT(reached[1].military, reached[0].military);
    // The weak one resigned by its script's rule: its workers still stand, so the controller's
    // defeat check (no unit and no holding building) would not have ended it.
    EXPECT_EQ(Players[0].kind, PLAYER_DEFEATED);
    EXPECT_GT(reached[0].unitsWhenDefeated, 0);
    EXPECT_EQ(Players[1].kind, PLAYER_COMPUTER);
}

TEST_F(WholeGame, SameSeedSameGameAnotherSeedAnother)
{
    auto play = [this](uint32_t seed) {
        std::vector<uint32_t> digests;
        StartGreenValley(seed);
        for (uint32_t minutes : {5u, 10u, 25u})
        {
            game.RunUntilMs(minutes * Minute);
            digests.push_back(CHeadlessGame::Digest());
        }
        for (CPlayer& p : Players)
            p.computerAI.DeleteBattlePlans();
        TheMap.Free();
        return digests;
    };
    const std::vector<uint32_t> first = play(77);
    // In a child process: the same game from a fresh start of the world.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(fds[0]);
        const std::vector<uint32_t> d = play(77);
        const ssize_t n = write(fds[1], d.data(), d.size() * sizeof(uint32_t));
        _exit(n == static_cast<ssize_t>(d.size() * sizeof(uint32_t)) ? 0 : 1);
    }
    close(fds[1]);
    std::vector<uint32_t> fromChild(first.size());
    size_t got = 0;
    char* out = reinterpret_cast<char*>(fromChild.data());
    for (ssize_t n; got < fromChild.size() * sizeof(uint32_t) &&
                    (n = read(fds[0], out + got, fromChild.size() * sizeof(uint32_t) - got)) > 0;)
        got += static_cast<size_t>(n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fromChild, first);
    // After a full reset in this process, the same again; another seed goes another way.
    EXPECT_EQ(play(77), first);
    const std::vector<uint32_t> other = play(78);
    EXPECT_NE(other[2], first[2]);
}

// The blocks' tree flags give the path finder's occupied test without a look at the building: they
// agree with the full test while trees are felled and buildings raised and destroyed.
TEST_F(WholeGame, OccupiedTestByFlagFollowsPlay)
{
    StartGreenValley(2026);
    auto trees = [] {
        int count = 0;
        for (const TMapBlock& b : TheMap.Blocks)
            count += b.blocked && b.tree ? 1 : 0;
        return count;
    };
    const int treesAtStart = trees();
    ASSERT_GT(treesAtStart, 0);
    int mostBuildings = 0;
    for (int minute = 1; minute <= 25; minute++)
    {
        PlayUntil(static_cast<uint32_t>(minute) * Minute);
        ASSERT_EQ(TheMap.OccupiedMismatches(), 0) << "minute " << minute;
        mostBuildings = std::max({mostBuildings, reached[0].buildings, reached[1].buildings});
    }
    EXPECT_LT(trees(), treesAtStart); // felled
    EXPECT_GE(Players[1].gameCounters[COUNTER_BUILDINGS_DESTROYED], 1);
    EXPECT_GT(mostBuildings, 3);
}

TEST_F(WholeGame, RandomMapComputerPlayersInEverySlot)
{
    // A small land map for four on the menu's own teams (slot 0 against the other three), the
    // standard game on the medium scripts.
    TRandomGameSettings settings;
    settings.mapSize = 0;
    settings.players = 2;
    settings.landType = 1;
    settings.difficulty = 1;
    const uint32_t minutes = 15;
    auto play = [&](uint32_t seed) {
        StartRandomMap(seed, settings);
        EXPECT_STREQ(TheMap.playerDefaults[1].scriptName.c_str(), "RandomMap\\standard_medium.ai");
        for (TReached& r : reached)
            r = TReached();
        PlayUntil(minutes * Minute);
        const uint32_t digest = CHeadlessGame::Digest();
        for (CPlayer& p : Players)
            p.computerAI.DeleteBattlePlans();
        TheMap.Free();
        return digest;
    };
    const uint32_t first = play(4242);
    // What each player was seen to do: houses and more raised beside the keep, workers and soldiers
    // trained, a technology researched; and battle plans made, one of them attacking.
    bool planned = false, attacked = false;
    for (int p = 0; p < settings.players + 2; p++)
    {
        SCOPED_TRACE(p);
        EXPECT_GE(reached[p].houses, 1);
        EXPECT_GE(reached[p].buildings, 3);
        EXPECT_GT(reached[p].units, 5);
        EXPECT_GE(reached[p].military, 1);
        EXPECT_GE(reached[p].researched, 1);
        planned = planned || reached[p].planned;
        attacked = attacked || reached[p].attacked;
    }
    EXPECT_TRUE(planned);
    EXPECT_TRUE(attacked);
    // The same seed plays the same game again.
    EXPECT_EQ(play(4242), first);
}
} // namespace
