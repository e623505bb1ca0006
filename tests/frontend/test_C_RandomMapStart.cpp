// The random game's start: teams through the written map file, the same bytes from the same seed,
// and the game controller starting the generated map.
#include "effects/C_EnvironmentFX.h"
#include "engine/C_Config.h"
#include "engine/C_MemoryBlock.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_CtrlRandomMapProgress.h"
#include "frontend/C_RandomMapStart.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"
#include "tests/support/RandomMapWorld.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_Player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each test opens its own random-map world folder and starts from the same settings; teardown
// drops any reveal request a test left and puts FogOfWar back to 1, so one test's reveal cannot
// reach the next.
class RandomStartTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = OpenRandomMapWorld("randomstart");
        ASSERT_TRUE(BuildRandomMapRanges());
        settings.mapSize = 1;
        settings.landType = 1;
        settings.players = 2; // four players
        settings.terrainType = 1;
        settings.weather = 3;
    }
    void TearDown() override
    {
        ApplyRandomMapReveal(); // drops a request left over
        Config.FogOfWar = 1;
        CloseRandomMapWorld(folder);
    }
    // Rewinds first so that the read starts at the map file's first byte, not wherever the last
    // write left the block.
    static bool ReadBack(bool editor)
    {
        TheMemoryBlock.Seek(0);
        return ReadMapFile(TheMap, TheMemoryBlock, editor);
    }
    std::string folder;
    TRandomGameSettings settings;
};

TEST_F(RandomStartTest, TeamsReachTheGameThroughTheFile)
{
    SeedRandom(5);
    GenerateRandomGame(settings, nullptr);
    // Only the first four team slots belong to players, because ApplyRandomGameTeams is given 4.
    // The last four entries are filler that the expectations ignore.
    struct Case
    {
        int teams[8];
        // allied[i] lists, for player i < 4, its allies among players 0..3 as bits.
        int allied[4];
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0b0001, 0b0010, 0b0100, 0b1000}},   // all "-": nobody allied
        {{1, 1, 1, 1, 2, 2, 2, 2}, {0b0001, 0b1110, 0b1110, 0b1110}},   // all in one team: 0 alone
        {{1, 1, 2, 2, 1, 1, 1, 1}, {0b0011, 0b0011, 0b1100, 0b1100}},   // two teams
        {{3, 0, 3, 1, 1, 1, 1, 1}, {0b0101, 0b0010, 0b0101, 0b1000}},   // mixed
    };
    for (const Case& c : cases)
    {
        std::copy(c.teams, c.teams + 8, settings.teams);
        ApplyRandomGameTeams(settings, 4);
        // A fresh block for each case, so the read sees only this case's file.
        TheMemoryBlock.Create(16384);
        TheMap.WriteMapFile(&TheMemoryBlock);
        ASSERT_TRUE(ReadBack(true));
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
            {
                // Inside the 4x4 square, the answer is bit j of allied[i]. For example, in the
                // "two teams" case allied[2] is 0b1100, so player 2 is allied with 2 and 3 only.
                // Outside that square, every pair is expected allied.
                const bool expected = (i < 4 && j < 4) ? ((c.allied[i] >> j) & 1) != 0 : true;
                // Rows of disabled players are checked only against other disabled players. An
                // active player, though, must count every disabled slot as an ally.
                if (i < 4 || j >= 4)
                {
                    EXPECT_EQ(Players[i].ally[j] != 0, expected) << c.teams[0] << c.teams[1] << " " << i << "," << j;
                }
            }
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(Players[i].kind, PLAYER_DISABLED);
    }
}

TEST_F(RandomStartTest, SameSeedSameFileBytes)
{
    settings.landType = 0;
    SeedRandom(17);
    GenerateRandomGame(settings, nullptr);
    // Copied out, because the second generation writes over the same memory block.
    const std::vector<unsigned char> first(TheMemoryBlock.data, TheMemoryBlock.data + TheMemoryBlock.size);
    SeedRandom(17);
    GenerateRandomGame(settings, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(TheMemoryBlock.data, TheMemoryBlock.data + TheMemoryBlock.size), first);
    // The view centre comes from player 0's start position.
    EXPECT_FLOAT_EQ(TheMap.centreX, static_cast<float>(TheMap.playerDefaults[0].startViewX));
}

TEST_F(RandomStartTest, TheGameControllerStartsTheGeneratedMap)
{
    // The progress screen must hand over to this controller for StartScenario below to be the path
    // a real random game takes.
    ASSERT_EQ(CtrlRandomMapProgress.gameController, &CtrlGame);
    // Both runs begin with FogOfWar on, so only the reveal setting differs between them.
    for (const uint8_t reveal : {1, 0})
    {
        settings.mapReveal = reveal;
        Config.FogOfWar = 1;
        EnvironmentFX.birdsNext = 99; // generation ends with the ambient sound reset
        SeedRandom(23);
        GenerateRandomGame(settings, nullptr);
        EXPECT_EQ(EnvironmentFX.birdsNext, 0);
        // Freed so that the width, centre and exploration checked below come from what
        // StartScenario sets up, not from the map left by generation.
        TheMap.Free();
        TheMission.startMode = 3;
        CtrlGame.StartScenario();
        EXPECT_EQ(TheMap.width, 128);
        EXPECT_FLOAT_EQ(TheMap.centreX, static_cast<float>(TheMap.playerDefaults[0].startViewX));
        int explored = 0;
        // A 128-wide map has 129 corners per axis (0..128 inclusive), stored at x * MapCornerSize
        // + y.
        for (int x = 0; x <= 128; ++x)
            for (int y = 0; y <= 128; ++y)
                explored += Players[LocalPlayerIndex].explored[x * MapCornerSize + y] == 0xFF;
        // With reveal, all 129 * 129 = 16641 corners are fully explored. Without it, at least one
        // is not.
        EXPECT_EQ(explored == 129 * 129, reveal != 0);
        EXPECT_EQ(Config.FogOfWar, reveal ? 0 : 1);
        // The request is used once.
        Config.FogOfWar = 1;
        ApplyRandomMapReveal();
        EXPECT_EQ(Config.FogOfWar, 1);
    }
    // Frees the map left by the last run.
    TheMap.Free();
}
} // namespace
