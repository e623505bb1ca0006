// The whole saved game (all eleven parts) fed damaged: seeds are saves of a kit random game with two
// computer players, made by the game's own writer, and the committed saves of whole games
// (tests/fuzz/corpus/wholegame-*.hex). Every input ends in a load or a clean refusal; an accepted
// load plays on for 16-48 steps (the count from the input's hash), saves again, and that save loads.
// Longer runs: scripts/fuzz.sh.
//
// The committed games are written by WholeSaveFuzz.DISABLED_WriteCorpus below (the kit built):
//   scripts/fuzz.sh --write-corpus
// Write them again whenever the save format changes.
#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_RandomMapStart.h"
#include "platform/P_System.h"
#include "tests/support/FuzzDriver.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/KitGame.h"
#include "tests/support/TestFiles.h"
#include "ui/C_CtrlGame.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "world/C_TechTree.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Mutations in CI: each one loads a whole game twice under the sanitizers.
constexpr int SaveIterations = 40;

// The frozen clock of every load: saved waits are kept relative to it.
constexpr uint32_t FuzzClock = 100000;
// Particles: a small pool keeps every save small.
constexpr int FuzzParticlePool = 400;

std::string SaveFolder;

std::string CorpusFolder() { return std::string(TestSourceDir()) + "/tests/fuzz/corpus"; }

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
    const std::string path = SaveFolder + "seed.save";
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
    // The committed saves of whole games are mutated too.
    for (TFuzzBytes& game : FuzzCorpus(CorpusFolder(), "wholegame"))
    {
        WriteBytes(path, game);
        EXPECT_TRUE(CtrlGame.LoadGameFile(path.c_str())) << "a committed whole game, " << seeds.size();
        seeds.push_back(std::move(game));
    }
    return seeds;
}

void LoadWholeSave(const TFuzzBytes& bytes)
{
    const std::string path = SaveFolder + "fuzz.save";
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
    const std::string again = SaveFolder + "again.save";
    ASSERT_TRUE(CtrlGame.SaveGameFile(again.c_str()));
    EXPECT_TRUE(CtrlGame.LoadGameFile(again.c_str())) << "a loaded game saves what it can't load";
}

// Whole games on the built kit, as the menu's Begin starts a small random map with one computer
// player, the local slot made a computer player too: the game plays itself.
class WholeSaveFuzz : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        open = OpenKitGame("wholesave");
        if (!open)
            return;
        Particles.Shutdown();
        Particles.InitPool(FuzzParticlePool);
        SaveFolder = std::filesystem::temp_directory_path().string() + "/vornk_wholesave_" + std::to_string(getpid()) + "_";
    }
    static void TearDownTestSuite()
    {
        if (open)
            CloseKitGame();
        open = false;
        // The game's writer keeps the file it replaces as <name>.backup.
        for (const char* name : {"seed", "fuzz", "again", "game"})
            for (const char* extension : {".save", ".backup"})
                std::filesystem::remove(SaveFolder + name + extension);
    }
    void SetUp() override
    {
        if (!open)
            GTEST_SKIP() << "the kit is not built or no display can be made";
        plat::SetTestClock(FuzzClock);
        ASSERT_NO_FATAL_FAILURE(Start(7));
    }
    void TearDown() override
    {
        for (CPlayer& p : Players)
            p.computerAI.DeleteBattlePlans();
        TheMap.Free();
        plat::ClearTestClock();
    }
    void Start(uint32_t seed)
    {
        for (CPlayer& p : Players)
            p.computerAI.DeleteBattlePlans();
        TRandomGameSettings settings;
        settings.mapSize = 0;
        settings.landType = 3;
        settings.players = 0; // two players
        settings.terrainType = 1;
        ASSERT_TRUE(StartRandomGame(settings, seed));
        CtrlGame.SetTimerPeriods();
        game.Start(seed, FuzzClock);
        const std::string script = std::string("Maps\\Scripts\\") + TheMap.playerDefaults[1].scriptName.c_str();
        Players[0].kind = PLAYER_COMPUTER;
        Players[0].ReinitComputerAI(script.c_str());
        for (int p = 0; p < 2; p++)
            ASSERT_TRUE(Players[p].script.compiled) << p;
    }
    static bool open;
    CHeadlessGame game;
};

bool WholeSaveFuzz::open = false;

TEST_F(WholeSaveFuzz, EndsInALoadOrACleanRefusal)
{
    const TFuzzReader reader{"wholesave", WholeSaveSeeds, LoadWholeSave, RepairCrc};
    RunFuzz(reader, FuzzIterations(SaveIterations), CorpusFolder());
}

// ---- The corpus writer ---------------------------------------------------------------------------

void WriteHex(const std::string& name, const std::string& comment, const TFuzzBytes& bytes)
{
    WriteFuzzCorpus(CorpusFolder() + "/" + name + ".hex",
                    comment + "\nWritten by WholeSaveFuzz.DISABLED_WriteCorpus (tests/fuzz/test_WholeSave.cpp).", bytes);
}

TFuzzBytes SaveNow()
{
    const std::string path = SaveFolder + "game.save";
    EXPECT_TRUE(CtrlGame.SaveGameFile(path.c_str()));
    return ReadBytes(path);
}

// Soldiers of the first player beside the second one's units, each ordered on one of them.
void StartBattle()
{
    CPlayer& attacker = Players[0];
    CPlayer& defender = Players[1];
    ASSERT_GT(defender.unitCount, 0);
    int placed = 0;
    for (int i = 0; i < 8; i++)
    {
        CUnit* target = defender.unitList[i % defender.unitCount];
        int x = 0, y = 0;
        if (!FindFreeArea(target->blockX, target->blockY, 1, 1, 6, &x, &y))
            continue;
        CUnit* soldier = attacker.AddUnit(i % 2 ? UNIT_ARCHER : UNIT_WARRIOR, x, y);
        ASSERT_NE(soldier, nullptr);
        soldier->SetCommand(target, nullptr, nullptr, target->blockX, target->blockY, CMD_ATTACK, TARGET_UNIT, 0, 0);
        placed++;
    }
    ASSERT_GT(placed, 0);
}

// Writes tests/fuzz/corpus/wholegame-*.hex.
TEST_F(WholeSaveFuzz, DISABLED_WriteCorpus)
{
    ASSERT_NO_FATAL_FAILURE(Start(2026));
    game.RunSteps(400);
    WriteHex("wholegame-400-steps", "Two computer players on a small kit random map (seed 2026), 400 steps in.", SaveNow());

    // The second computer player loses its keep: beaten, it resigns by its script's rule, and the game
    // goes on.
    CPlayer& loser = Players[1];
    for (int i = loser.buildingCount - 1; i >= 0; i--)
    {
        const int cast = loser.buildingList[i]->GetBuildingCast();
        if (cast == BC_KEEP || cast == BC_CASTLE || cast == BC_BARRACKS)
            loser.buildingList[i]->Destroy();
    }
    for (int i = 0; i < 2000 && Players[1].kind != PLAYER_DEFEATED; i++)
        game.Step();
    ASSERT_EQ(Players[1].kind, PLAYER_DEFEATED);
    game.RunSteps(100);
    WriteHex("wholegame-resigned", "The same game: the second computer player lost its keep and resigned, 100 steps before.", SaveNow());

    // A battle: soldiers on the other side's units, blows struck and arrows in flight.
    ASSERT_NO_FATAL_FAILURE(Start(2027));
    game.RunSteps(100);
    ASSERT_NO_FATAL_FAILURE(StartBattle());
    game.RunSteps(120);
    EXPECT_GT(Players[0].gameCounters[COUNTER_UNITS_KILLED] + Players[0].gameCounters[COUNTER_ARROWS_SHOT], 0);
    WriteHex("wholegame-battle", "Two computer players (seed 2027): soldiers of the first fight the second's units.",
             SaveNow());
}
} // namespace
