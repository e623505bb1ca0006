// The whole saved game (all eleven parts) fed damaged: seeds are saves of a kit random game with two
// computer players, made by the game's own writer. Every input ends in a load or a clean refusal; an
// accepted load plays on for 16-48 steps (the count from the input's hash), saves again, and that
// save loads. Longer runs: scripts/fuzz.sh.
#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_RandomMapStart.h"
#include "platform/P_System.h"
#include "tests/support/FuzzDriver.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/RandomMapWorld.h"
#include "tests/support/TestFiles.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "world/C_TechTree.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace
{
// Mutations in CI: each one loads a whole game twice under the sanitizers.
constexpr int CiIterations = 40;

// The frozen clock of every load: saved waits are kept relative to it.
constexpr uint32_t FuzzClock = 100000;

std::string Folder;

std::string CorpusFolder() { return std::string(VORNK_SOURCE_DIR) + "/tests/fuzz/corpus"; }

// Steps played on after an accepted load: 16 to 48, from the input's FNV-1a hash.
int PlayOnSteps(const TFuzzBytes& bytes)
{
    uint32_t hash = 2166136261u;
    for (unsigned char b : bytes)
        hash = (hash ^ b) * 16777619u;
    return 16 + static_cast<int>(hash % 33);
}

// A valid CRC over the body of a mutated file (bytes 20-23 hold it).
void RepairCrc(TFuzzBytes& file)
{
    if (file.size() < static_cast<size_t>(CSaveGame::HeaderSize))
        return;
    const unsigned char* body = file.data() + CSaveGame::HeaderSize;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), body, static_cast<uInt>(file.size() - CSaveGame::HeaderSize));
    for (int i = 0; i < 4; ++i)
        file[20 + static_cast<size_t>(i)] = static_cast<unsigned char>(crc >> (8 * i));
}

std::vector<TFuzzBytes> WholeSaveSeeds()
{
    std::vector<TFuzzBytes> seeds;
    const std::string path = Folder + "seed.save";
    EXPECT_TRUE(CtrlGame.SaveGameFile(path.c_str()));
    seeds.push_back(ReadBytes(path));
    EXPECT_TRUE(CtrlGame.LoadGameFile(path.c_str())) << "the game's own save";
    // A later state: a corpse, a ruin and units with orders.
    CPlayer& second = Players[1];
    if (second.unitCount > 1)
    {
        CUnit* victim = second.unitList[second.unitCount - 1];
        victim->Kill();
        CUnit* walker = second.unitList[0];
        walker->SetOrder(nullptr, nullptr, nullptr, walker->blockX + 3, walker->blockY + 2, CMD_MOVETO);
    }
    if (second.buildingCount > 0)
        second.buildingList[second.buildingCount - 1]->Destroy();
    EXPECT_TRUE(CtrlGame.SaveGameFile(path.c_str()));
    seeds.push_back(ReadBytes(path));
    EXPECT_TRUE(CtrlGame.LoadGameFile(path.c_str())) << "the game's own save, later";
    return seeds;
}

void LoadWholeSave(const TFuzzBytes& bytes)
{
    const std::string path = Folder + "fuzz.save";
    WriteBytes(path, bytes);
    plat::SetTestClock(FuzzClock);
    if (!CtrlGame.LoadGameFile(path.c_str()))
        return;
    // What the game accepted it plays on (nothing drawn, a seeded generator), writes again, and reads back.
    CHeadlessGame game;
    game.clock = FuzzClock;
    TheMapView.visibleCount = 0;
    SeedRandom(static_cast<uint32_t>(bytes.size()));
    game.RunSteps(PlayOnSteps(bytes));
    const std::string again = Folder + "again.save";
    ASSERT_TRUE(CtrlGame.SaveGameFile(again.c_str()));
    EXPECT_TRUE(CtrlGame.LoadGameFile(again.c_str())) << "a loaded game saves what it can't load";
}

class WholeSaveFuzz : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        plat::SetTestClock(FuzzClock);
        Folder = OpenRandomMapWorld("wholesave");
        if (!TechTreeItems)
        {
            TechTreeItems = new TTechTreeItem[TechTreeRowCount];
            BuildTechnologyTree();
            ownTree = true;
        }
        ASSERT_TRUE(BuildRandomMapRanges());
        if (!Particles.records)
            Particles.InitPool(400);
        Config.Logging = 0;
        StartRandomGame(2, 7); // three computer players beside the local one
    }
    // A small random map started as the menu's Begin starts it; players: the count less two.
    static void StartRandomGame(int players, uint32_t seed)
    {
        TRandomGameSettings settings;
        settings.mapSize = 0;
        settings.landType = 3;
        settings.players = players;
        settings.terrainType = 1;
        SeedRandom(seed);
        GenerateRandomGame(settings, nullptr);
        TheMap.Free();
        TheMission.Reset();
        TheMission.startMode = 3;
        CtrlGame.StartScenario();
        CtrlGame.SetTimerPeriods();
    }
    static void EndGame()
    {
        TheReferenceBase.Clear();
        TheMap.Free();
        for (int i = 0; i < PlayerCount; ++i)
            Players[i].Init(i, i, PLAYER_DISABLED, nullptr);
        Particles.Reset();
        TheMission.Reset();
    }
    void TearDown() override
    {
        EndGame();
        CloseRandomMapWorld(Folder);
        plat::ClearTestClock();
        if (ownTree)
        {
            delete[] TechTreeItems;
            TechTreeItems = nullptr;
        }
    }
    bool ownTree = false;
};

TEST_F(WholeSaveFuzz, EndsInALoadOrACleanRefusal)
{
    const TFuzzReader reader{"wholesave", WholeSaveSeeds, LoadWholeSave, RepairCrc};
    RunFuzz(reader, FuzzIterations(CiIterations), CorpusFolder());
}

} // namespace
