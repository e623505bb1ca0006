// A game in progress saved and loaded in its eleven parts: the same bytes after a round trip, and
// damaged saves refused with the running game left exactly as it was.
#include "platform/P_System.h"
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "frontend/C_RandomMapStart.h"
#include "tests/support/KitGame.h"
#include "tests/support/RandomMapWorld.h"
#include "tests/support/TestFiles.h"
#include "platform/P_System.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"
#include "units/C_Unit.h"
#include "units/C_Unit_King.h"
#include "world/C_GameMap.h"
#include "buildings/C_Build_Keep.h"
#include "buildings/C_Building.h"
#include "world/C_Player.h"
#include "world/C_PlayerProfiles.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "world/C_TechTree.h"

namespace test_C_CtrlGame_SaveGame
{
using Bytes = std::vector<unsigned char>;

void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The file with a new body and a matching CRC.
Bytes WithBody(const Bytes& file, const Bytes& body)
{
    Bytes out(file.begin(), file.begin() + 20);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), body.data(), static_cast<uInt>(body.size()));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Bytes a saver writes on its own.
int SectionSize(const std::function<void(CSaveGame*)>& save)
{
    CSaveGame s;
    s.OpenForSave("");
    save(&s);
    return s.position;
}

class SaveGameTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = OpenRandomMapWorld("savegame");
        if (!TechTreeItems)
        {
            TechTreeItems = new TTechTreeItem[TechTreeRowCount];
            BuildTechnologyTree();
            ownTree = true;
        }
        ASSERT_TRUE(BuildRandomMapRanges());
        if (!Particles.records)
            Particles.InitPool(400);
        TRandomGameSettings settings;
        settings.mapSize = 0;
        settings.landType = 3; // rivers: a coast for the docks
        settings.players = 1;
        settings.terrainType = 1;
        SeedRandom(31);
        GenerateRandomGame(settings, nullptr);
        TheMap.Free();
        TheMission.Reset();
        TheMission.startMode = 3;
        CtrlGame.StartScenario();
        CtrlGame.SetTimerPeriods();
        ASSERT_NO_FATAL_FAILURE(AddEveryBuildingClass());
        // Mid-game state in every section.
        TheMission.AddObjective(4, "Hold the ford", "Keep the bridge", false);
        TheMission.AddObjective(9, "Find the shrine", "", false);
        TheMission.CompleteObjective(9);
        TheMission.missionText = "The valley waits";
        TheMission.AddRecord(12, -1, 1, 0xFF8800, 0);
        CtrlGame.gamePanel.ChangeSkin("Desert");
        CtrlGame.cameraSteps = 3;
        CtrlGame.worldSteps = 11;
        CtrlGame.gameSeconds = 77;
        CtrlGame.scriptDue = true;
        TheGame.timers[6].Remaining = 50;
        Players[1].wood = 4321;
    }
    void TearDown() override
    {
        TheReferenceBase.Clear();
        TheMap.Free();
        for (int i = 0; i < PlayerCount; ++i)
            Players[i].Init(i, i, PLAYER_DISABLED, nullptr);
        Particles.Reset();
        CtrlGame.gamePanel.ChangeSkin("");
        TheMission.Reset();
        CloseRandomMapWorld(folder);
        if (ownTree)
        {
            delete[] TechTreeItems;
            TechTreeItems = nullptr;
        }
    }
    // A building of the cast at the first free spot, complete unless told otherwise; null where none fits.
    static CBuilding* PlaceSomewhere(int owner, int cast, bool finish = true)
    {
        CBuilding* b = Players[owner].CreateBuilding(cast, 0, 0, 0);
        if (!b)
            return nullptr;
        for (int y = 1; y + b->GetHeight() < TheMap.height; ++y)
            for (int x = 1; x + b->GetWidth() < TheMap.width; ++x)
            {
                b->x = x;
                b->y = y;
                if (!b->CanPlace(owner, 1, false, false))
                    continue;
                b->PlaceOnMap();
                if (finish)
                    b->AddBuildProgress(0.0f, true);
                return b;
            }
        delete b;
        return nullptr;
    }
    // A decoration of the subtype where its whole rectangle and a ring around it are free.
    static CBuilding* DecorateSomewhere(int subtype)
    {
        CBuilding* probe = Players[0].CreateBuilding(18, 0, 0, subtype);
        const int w = probe->GetWidth(), h = probe->GetHeight();
        delete probe;
        for (int y = 1; y + h < TheMap.height; ++y)
            for (int x = 1; x + w < TheMap.width; ++x)
            {
                bool free = true;
                for (int i = -1; i <= w && free; ++i)
                    for (int j = -1; j <= h && free; ++j)
                    {
                        const TMapBlock& b = TheMap.Block(x + i, y + j);
                        free = !b.building && !b.unit && !b.blocked && b.waterLevel == 0;
                    }
                if (free)
                    return Players[0].AddDecoration(subtype, x, y);
            }
        return nullptr;
    }
    // Every player building class for two players, one left unfinished, and every decoration class.
    static void AddEveryBuildingClass()
    {
        const int casts[] = {BC_CASTLE,   BC_BARRACKS, BC_ALCHEMY, BC_BLACKSMITH, BC_HOUSE, BC_TOWER, BC_WAREHOUSE,
                             BC_MONASTERY, BC_WALL,     BC_KEEP,    BC_TRAP,       BC_DOCKS, BC_DARKALTAR};
        ASSERT_NE(TechTreeItems, nullptr);
        for (int owner : {0, 1})
            for (int cast : casts)
            {
                CBuilding* b = PlaceSomewhere(owner, cast);
                ASSERT_NE(b, nullptr) << "cast " << cast << " of player " << owner;
                // Work under way: a unit in training and a research in the castle, a burning barracks.
                if (cast == BC_CASTLE && owner == 0)
                {
                    for (int row = 0; row < FirstBuildingRow; ++row)
                        if (TechTreeItems[row].producerCast == BC_CASTLE)
                        {
                            EXPECT_TRUE(b->AddToProductionQueue(&TechTreeItems[row]));
                            break;
                        }
                    for (int t = 0; t < TechnologyCount && !b->research; ++t)
                        if (TechTreeItems[FirstTechnologyRow + t].producerCast == BC_CASTLE)
                            b->StartResearch(t);
                    EXPECT_NE(b->research, nullptr);
                    b->UpdateProduction(40);
                }
                if (cast == BC_BARRACKS)
                    b->Hit(nullptr, 1500, 0, 0);
            }
        ASSERT_NE(PlaceSomewhere(1, BC_HOUSE, false), nullptr);
        for (int subtype : {1, 2, 6, 11, 19, 27, 31, 32, 37, 39, 41, 70, 72, 74})
            ASSERT_NE(DecorateSomewhere(subtype), nullptr) << "decoration " << subtype;
    }
    Bytes Save(const std::string& name)
    {
        EXPECT_TRUE(CtrlGame.SaveGameFile((folder + name).c_str()));
        return ReadBytes(folder + name);
    }
    // Saves with the fault `make` made and puts it back: the load of that save is refused and leaves
    // the running game as it was, its objects counted as before.
    void ExpectRefused(const std::function<void()>& make, const std::function<void()>& undo, int units, int buildings)
    {
        make();
        Save("bad.save");
        undo();
        const Bytes before = Save("before.save");
        EXPECT_FALSE(CtrlGame.LoadGameFile((folder + "bad.save").c_str()));
        EXPECT_EQ(GlobalFunc::GetUnitReferences(), units);
        EXPECT_EQ(GlobalFunc::GetBuildingReferences(), buildings);
        EXPECT_EQ(Save("c.save"), before);
    }
    std::string folder;
    bool ownTree = false;
};
} // namespace test_C_CtrlGame_SaveGame
using namespace test_C_CtrlGame_SaveGame;

TEST_F(SaveGameTest, RoundTripAndDamagedSaves)
{
    const int units = GlobalFunc::GetUnitReferences(), buildings = GlobalFunc::GetBuildingReferences();
    ASSERT_GT(units, 0);
    // A save restarts the timers: from then on their counters are saved as their periods.
    // The map's load recomputes its shading: start from freshly computed shades.
    Save("warm.save");
    TheMap.UpdateShading(0, 0, -1, -1);
    const Bytes first = Save("a.save");
    ASSERT_GT(first.size(), 24u);

    // Offsets of the parts, from the sections' own sizes.
    TheReferenceBase.Clear();
    for (CPlayer& p : Players)
        p.AddReferences();
    TheMap.AddBuildingReferences();
    Particles.RegisterReferences();
    const size_t part2 = static_cast<size_t>(SectionSize([](CSaveGame* s) { TheReferenceBase.SaveGame(s); }));
    ASSERT_GT(Players[0].unitCount, 0);
    Bytes unitsField(4); // player 0's unit count and its units' ids
    Put32(unitsField, 0, static_cast<uint32_t>(Players[0].unitCount));
    for (int i = 0; i < Players[0].unitCount; ++i)
    {
        unitsField.resize(unitsField.size() + 4);
        Put32(unitsField, unitsField.size() - 4,
              static_cast<uint32_t>(TheReferenceBase.GetUnitReference(Players[0].unitList[i])));
    }
    TheReferenceBase.Clear();
    const size_t part4 = part2 + 30 + 16 * 12;
    const size_t part5 = part4 + 4;
    const size_t part6 = part5 + 4 + 7; // "Desert" and its zero
    const size_t mapStart =
        first.size() - 24 - static_cast<size_t>(SectionSize([](CSaveGame* s) { TheMap.SaveGame(s); }));
    const Bytes body(first.begin() + 24, first.end());
    const size_t player0Units =
        static_cast<size_t>(std::search(body.begin() + static_cast<long>(part6), body.end(), unitsField.begin(),
                                        unitsField.end()) -
                            body.begin());
    ASSERT_LT(player0Units, body.size());
    EXPECT_EQ(body[part5], 7);
    EXPECT_EQ(body[part2 + 16 + 2], 77); // game seconds after the step counters, press tick and two flags

    // Save, load, save: the same bytes; no object of the old game lives on; the blocks' tree flags
    // come from the loaded buildings, whatever they held before.
    for (TMapBlock& b : TheMap.Blocks)
        b.tree = 1;
    ASSERT_TRUE(CtrlGame.LoadGameFile((folder + "a.save").c_str()));
    EXPECT_EQ(TheMap.OccupiedMismatches(), 0);
    EXPECT_EQ(GlobalFunc::GetUnitReferences(), units);
    EXPECT_EQ(GlobalFunc::GetBuildingReferences(), buildings);
    EXPECT_STREQ(CtrlGame.gamePanel.skinName.c_str(), "Desert");
    EXPECT_EQ(TheMission.objectiveCount, 2);
    EXPECT_EQ(Players[1].wood, 4321);
    const Bytes second = Save("b.save");
    EXPECT_EQ(second, first);

    struct Damage
    {
        const char* name;
        std::function<void(Bytes&)> body; // changes the body; the CRC is made to match
        bool keepCrc = true;
    };
    const Damage damages[] = {
        {"flipped byte", [](Bytes& b) { b[b.size() / 2] ^= 0x40; }, false},
        {"cut file", [](Bytes& b) { b.resize(b.size() - 100); }},
        {"reference kind 2", [](Bytes& b) { Put32(b, 4, 2); }},
        {"timer period 0", [&](Bytes& b) { Put32(b, part2 + 30 + 4, 0); }},
        {"local player 8", [&](Bytes& b) { Put32(b, part4, 8); }},
        {"skin length 0", [&](Bytes& b) { Put32(b, part5, 0); }},
        {"skin length 300", [&](Bytes& b) { Put32(b, part5, 300); }},
        {"step counter past 65535", [&](Bytes& b) { Put32(b, part2 + 4, 70000); }},
        {"objective count 2^31", [&](Bytes& b) { Put32(b, part6 + 20, 0x80000000u); }},
        {"objective text length 32769", [&](Bytes& b) { Put32(b, part6 + 24 + 5, 32769); }},
        {"a player with 257 units", [&](Bytes& b) { Put32(b, player0Units, 257); }},
        {"map width 257", [&](Bytes& b) { Put32(b, mapStart + 4, 257); }},
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.name);
        Bytes changed = body;
        d.body(changed);
        Bytes file = WithBody(first, changed);
        if (!d.keepCrc)
            std::copy(first.begin() + 20, first.begin() + 24, file.begin() + 20);
        WriteBytes(folder + "bad.save", file);
        EXPECT_FALSE(CtrlGame.LoadGameFile((folder + "bad.save").c_str()));
        EXPECT_EQ(GlobalFunc::GetUnitReferences(), units);
        EXPECT_EQ(GlobalFunc::GetBuildingReferences(), buildings);
        EXPECT_EQ(Save("c.save"), first);
    }

    // A smaller saved game over a larger one: no block outside the loaded size keeps an old unit.
    TheMap.New(256, 256, 0, MAPTHEME_CONTINENTAL);
    for (int i = 0; i < PlayerCount; ++i)
        Players[i].Init(i, i, PLAYER_LOCAL, nullptr);
    CUnit* far = Players[2].AddUnit(1, 200, 200);
    ASSERT_NE(far, nullptr);
    far->SetOnMap(true);
    ASSERT_EQ(TheMap.Block(200, 200).unit, far);
    ASSERT_TRUE(CtrlGame.LoadGameFile((folder + "a.save").c_str()));
    EXPECT_EQ(TheMap.width, 64);
    EXPECT_EQ(TheMap.Block(200, 200).unit, nullptr);
    EXPECT_EQ(GlobalFunc::GetUnitReferences(), units);
    EXPECT_EQ(Save("d.save"), first);
}

// A save where one object has two holders, or where a block or a unit names a corpse's unit or a
// ruin's building, is damaged: refused, the running game goes on unchanged.
TEST_F(SaveGameTest, ObjectsHeldTwiceOrNamedDeadAreRefused)
{
    plat::SetTestClock(100000); // saved waits are kept relative to the clock
    CUnit* dead = Players[0].unitList[0];
    dead->SetOnMap(false);
    Players[0].RemoveUnit(dead);
    const int corpse = Particles.AddCorpse(0, dead);
    ASSERT_GE(corpse, 0);
    CBuilding* fallen = Players[1].buildingList[0];
    fallen->RemoveFromMap();
    Players[1].RemoveBuilding(fallen);
    const int ruin = Particles.AddRuin(0, fallen);
    ASSERT_GE(ruin, 0);
    CUnit* alive = Players[1].unitList[0];
    ASSERT_NE(alive, nullptr);
    // One round trip first: the bytes of a loaded game are stable from then on.
    Save("first.save");
    ASSERT_TRUE(CtrlGame.LoadGameFile((folder + "first.save").c_str()));
    const int units = GlobalFunc::GetUnitReferences(), buildings = GlobalFunc::GetBuildingReferences();
    const Bytes good = Save("good.save");

    // Each case makes the fault, saves, and puts things back before the load.
    auto twice = [](int index) {
        const int copy = Particles.Alloc(0);
        const uint32_t position = Particles.records[copy].position;
        Particles.records[copy] = Particles.records[index];
        Particles.records[copy].position = position;
        return copy;
    };
    struct Case
    {
        const char* name;
        std::function<void()> make, undo;
    };
    int copy = -1;
    auto drop = [&copy] {
        Particles.records[copy].ownerUnit = nullptr;
        Particles.records[copy].targetBuilding = nullptr;
        Particles.FreeParticle(copy, false);
    };
    TMapBlock& block = TheMap.Block(0, 0);
    const Case cases[] = {
        {"two corpses of one unit", [&] { copy = twice(corpse); }, drop},
        {"two ruins of one building", [&] { copy = twice(ruin); }, drop},
        {"a block names a ruin's building", [&] { block.building = fallen; }, [&] { block.building = nullptr; }},
        {"a block names a corpse's unit", [&] { block.unit = dead; }, [&] { block.unit = nullptr; }},
        {"a unit targets a corpse's unit", [&] { alive->targetUnit = dead; }, [&] { alive->targetUnit = nullptr; }},
        {"a unit's command names a ruin", [&] { alive->commandBuilding = fallen; },
         [&] { alive->commandBuilding = nullptr; }},
    };
    ASSERT_EQ(block.unit, nullptr);
    ASSERT_EQ(block.building, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A load makes every object anew.
        dead = Particles.records[corpse].ownerUnit;
        fallen = Particles.records[ruin].targetBuilding;
        alive = Players[1].unitList[0];
        ASSERT_NE(dead, nullptr);
        ASSERT_NE(fallen, nullptr);
        ExpectRefused(c.make, c.undo, units, buildings);
    }
    ASSERT_TRUE(CtrlGame.LoadGameFile((folder + "good.save").c_str()));
    EXPECT_EQ(Save("c.save"), good);
    plat::ClearTestClock();
}

// Loading with no game running (a fresh program's main menu: no map at all) or with a smaller map
// running: the saved map's size is the one that counts. A refused load there leaves an empty world
// and the program running.
TEST_F(SaveGameTest, LoadWithoutARunningGameOrOverASmallerMap)
{
    Save("warm.save");
    TheMap.UpdateShading(0, 0, -1, -1);
    const Bytes first = Save("a.save");
    const int units = GlobalFunc::GetUnitReferences();
    Bytes damaged = first;
    damaged.resize(damaged.size() - 100);
    damaged = WithBody(first, Bytes(damaged.begin() + 24, damaged.end()));
    WriteBytes(folder + "cut.save", damaged);

    // A fresh program: the map never made, the players as start-up makes them (constructed, given
    // their technologies) and never initialised by a game.
    const auto fresh = []
    {
        TheMap.Free();
        TheMap.width = TheMap.height = 0;
        ResetPlayersAsAtStartUp();
    };
    struct Running
    {
        const char* name;
        std::function<void()> make;
        bool damagedFirst; // a refused load comes first (it initialises the players)
    };
    const Running states[] = {
        {"fresh program", fresh, false},
        {"fresh program, a damaged save first", fresh, true},
        {"back at the menu after a game", [] { TheMap.Free(); }, true},
        {"a 32 x 32 map running", [] { TheMap.New(32, 32, 0, MAPTHEME_CONTINENTAL); }, false},
    };
    for (const Running& state : states)
    {
        SCOPED_TRACE(state.name);
        // Whatever runs is let go of first, as leaving a game does.
        TheReferenceBase.Clear();
        Particles.Reset();
        TheMap.Free();
        for (int i = 0; i < PlayerCount; ++i)
            Players[i].Init(i, i, PLAYER_DISABLED, nullptr);
        ASSERT_EQ(GlobalFunc::GetUnitReferences(), 0);
        state.make();
        if (state.damagedFirst)
        {
            CtrlGame.startFailed = false;
            EXPECT_FALSE(CtrlGame.LoadGameFile((folder + "cut.save").c_str()));
            EXPECT_EQ(TheMap.theme, -1);
            EXPECT_EQ(GlobalFunc::GetUnitReferences(), 0);
        }
        ASSERT_TRUE(CtrlGame.LoadGameFile((folder + "a.save").c_str()));
        EXPECT_EQ(TheMap.width, 64);
        EXPECT_EQ(GlobalFunc::GetUnitReferences(), units);
        EXPECT_EQ(Save("b.save"), first);
    }
}

// Texts of any length a script can give (up to 32,767 characters) come back from a save; a longer
// one is cut where the reader's limit lies, never refused on load.
TEST_F(SaveGameTest, LongMissionTextsComeBack)
{
    const std::string scriptLongest(32767, 'o'), longer(40000, 'x');
    TheMission.missionText = scriptLongest.c_str();
    TheMission.AddObjective(20, std::string(2000, 'd').c_str(), longer.c_str(), false);
    Save("long.save");
    TheMission.missionText = "";
    ASSERT_TRUE(CtrlGame.LoadGameFile((folder + "long.save").c_str()));
    EXPECT_EQ(std::string(TheMission.missionText.c_str()), scriptLongest);
    ASSERT_EQ(TheMission.objectiveCount, 3);
    EXPECT_EQ(std::string(TheMission.objectives[2].text.c_str()), std::string(2000, 'd'));
    EXPECT_EQ(std::string(TheMission.objectives[2].secondText.c_str()), longer.substr(0, 32767));
}

// The saved profile is taken only with the whole game: a refused load leaves the profile list and
// the current profile as they were (an unknown one is not added, so not written at exit).
TEST_F(SaveGameTest, RefusedLoadLeavesTheProfilesAlone)
{
    ThePlayerProfiles.Clear();
    ThePlayerProfiles.AddProfile("Stay");
    ThePlayerProfiles.AddProfile("Wanderer");
    ThePlayerProfiles.SetCurrentCampaignId(7);
    const Bytes good = Save("profile.save");
    ThePlayerProfiles.RemoveProfile(ThePlayerProfiles.FindProfile("Wanderer"));
    ThePlayerProfiles.current = ThePlayerProfiles.FindProfile("Stay");
    Bytes cut(good.begin() + 24, good.end() - 100);
    WriteBytes(folder + "cut.save", WithBody(good, cut));

    EXPECT_FALSE(CtrlGame.LoadGameFile((folder + "cut.save").c_str()));
    EXPECT_EQ(ThePlayerProfiles.count, 1);
    EXPECT_EQ(ThePlayerProfiles.FindProfile("Wanderer"), -1);
    EXPECT_STREQ(ThePlayerProfiles.GetProfileName(-1), "Stay");
    EXPECT_EQ(ThePlayerProfiles.GetCurrentCampaignId(), -1);

    ASSERT_TRUE(CtrlGame.LoadGameFile((folder + "profile.save").c_str()));
    EXPECT_EQ(ThePlayerProfiles.count, 2);
    EXPECT_STREQ(ThePlayerProfiles.GetProfileName(-1), "Wanderer");
    EXPECT_EQ(ThePlayerProfiles.GetCurrentCampaignId(), 7);
    ThePlayerProfiles.Clear();
}

// The autosave lands inside the save folder whether or not its configured name ends in a separator.
TEST_F(SaveGameTest, AutosaveLandsInsideTheSaveFolder)
{
    const CStr savedDir(Config.SaveDir);
    for (const std::string& dir : {folder + "plain", folder + "slash/"})
    {
        SCOPED_TRACE(dir);
        const std::string inside = dir.back() == '/' ? dir : dir + "/";
        std::filesystem::create_directories(inside);
        Config.SaveDir = dir.c_str();
        CtrlGame.paused = false;
        CtrlGame.NextAutosaveTime = static_cast<int32_t>(plat::GetTickCount() - 1000);
        CtrlGame.RunAutosave();
        EXPECT_TRUE(std::filesystem::exists(inside + "__Autosave__.save"));
        EXPECT_FALSE(std::filesystem::exists(folder + "plain__Autosave__.save"));
    }
    Config.SaveDir = savedDir;
}

// A building's finished unit and a keep's king are housed by one building, off the map, and a king
// and his keep name each other: a save that breaks this is refused, the running game unchanged.
TEST_F(SaveGameTest, HousedUnitsHeldByOneBuilding)
{
    plat::SetTestClock(100000);
    struct THoused
    {
        CBuildingKeep* keeps[2] = {};
        CBuilding* producers[2] = {};
        CUnitKing* king = nullptr;
        CUnit* walker = nullptr; // on the map
        CUnit* spare = nullptr;  // off the map, nobody's finished unit yet
    } h;
    CPlayer& player = Players[0];
    auto find = [&] {
        h = THoused{};
        int keeps = 0, producers = 0;
        for (int i = 0; i < player.buildingCount; i++)
        {
            CBuilding* b = player.buildingList[i];
            if (b->GetBuildingCast() == BC_KEEP && keeps < 2)
                h.keeps[keeps++] = static_cast<CBuildingKeep*>(b);
            else if (b->GetBuildingCast() == BC_BARRACKS || b->GetBuildingCast() == BC_CASTLE)
                if (producers < 2)
                    h.producers[producers++] = b;
        }
        for (int i = 0; i < player.unitCount; i++)
        {
            CUnit* u = player.unitList[i];
            if (auto* k = dynamic_cast<CUnitKing*>(u))
                h.king = k;
            else if (u->placed && !h.walker)
                h.walker = u;
            else if (!u->placed && u->GetUnitCast() == 1)
                h.spare = u;
        }
    };
    find();
    if (!h.king) // the random map's start may not have one
    {
        ASSERT_NE(player.AddUnit(33, -1, -1), nullptr);
        find();
    }
    ASSERT_NE(h.keeps[1], nullptr);
    ASSERT_NE(h.producers[1], nullptr);
    ASSERT_NE(h.king, nullptr);
    ASSERT_NE(h.walker, nullptr);
    // The king in the first keep, a finished worker waiting in the first producer, one more spare.
    ASSERT_TRUE(h.king->CanEnterBuilding(h.keeps[0]));
    CUnit* waiting = player.AddUnit(1, -1, -1);
    ASSERT_NE(waiting, nullptr);
    h.producers[0]->finishedUnit = waiting;
    ASSERT_NE(player.AddUnit(1, -1, -1), nullptr);
    Save("first.save");
    ASSERT_TRUE(CtrlGame.LoadGameFile((folder + "first.save").c_str()));
    const Bytes good = Save("good.save");
    find();
    ASSERT_EQ(h.keeps[0]->king, h.king);
    ASSERT_EQ(h.king->keep, h.keeps[0]);
    ASSERT_NE(h.producers[0]->finishedUnit, nullptr);
    EXPECT_FALSE(h.producers[0]->finishedUnit->placed);
    ASSERT_NE(h.spare, nullptr);
    const int units = GlobalFunc::GetUnitReferences(), buildings = GlobalFunc::GetBuildingReferences();

    struct Case
    {
        const char* name;
        std::function<void()> make, undo;
    };
    const Case cases[] = {
        {"two buildings finish one unit", [&] { h.producers[1]->finishedUnit = h.producers[0]->finishedUnit; },
         [&] { h.producers[1]->finishedUnit = nullptr; }},
        {"a finished unit on the map", [&] { h.producers[1]->finishedUnit = h.walker; },
         [&] { h.producers[1]->finishedUnit = nullptr; }},
        {"the king is also a finished unit", [&] { h.producers[1]->finishedUnit = h.king; },
         [&] { h.producers[1]->finishedUnit = nullptr; }},
        {"two keeps hold one king", [&] { h.keeps[1]->king = h.king; }, [&] { h.keeps[1]->king = nullptr; }},
        {"a keep holds a king who left", [&] { h.king->keep = nullptr; }, [&] { h.king->keep = h.keeps[0]; }},
        {"a king names an empty keep", [&] { h.king->keep = h.keeps[1]; }, [&] { h.king->keep = h.keeps[0]; }},
        {"a keep holds a worker", [&] { h.keeps[1]->king = h.spare; }, [&] { h.keeps[1]->king = nullptr; }},
        {"another player's unit finished", [&] { h.producers[1]->finishedUnit = Players[1].unitList[0]; },
         [&] { h.producers[1]->finishedUnit = nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        find(); // a load makes every object anew
        ExpectRefused(c.make, c.undo, units, buildings);
    }
    ASSERT_TRUE(CtrlGame.LoadGameFile((folder + "good.save").c_str()));
    EXPECT_EQ(Save("c.save"), good);
    plat::ClearTestClock();
}

// A saved game comes back as it was saved, started from the main menu (the game's start, nothing
// running) or loaded over a running game: a save made at once holds the same explored map and the
// same bytes, though a scout stands at the frontier with unexplored land beyond its sight.
TEST_F(SaveGameTest, LoadedGamesComeBackExploredAsSaved)
{
    CPlayer& local = Players[LocalPlayerIndex];
    int scoutX = -1, scoutY = -1;
    for (int x = TheMap.width - 2; x > 0 && scoutX < 0; --x)
        for (int y = TheMap.height - 2; y > 0 && scoutX < 0; --y)
        {
            const TMapBlock& b = TheMap.Block(x, y);
            if (!b.unit && !b.building && !b.blocked && b.waterLevel == 0 && local.explored[x * MapCornerSize + y] == 0)
                scoutX = x, scoutY = y;
        }
    ASSERT_GE(scoutX, 0) << "no unexplored ground left";
    CUnit* scout = local.AddUnit(1, scoutX, scoutY);
    ASSERT_NE(scout, nullptr);
    scout->SetOnMap(true);
    Save("warm.save");
    TheMap.UpdateShading(0, 0, -1, -1);
    const Bytes first = Save("a.save");
    const std::vector<uint8_t> explored(local.explored, local.explored + MapCornerCount);

    struct Path
    {
        const char* name;
        std::function<void()> load;
    };
    const auto fromMenu = [&] {
        TheMission.startMode = 1;
        TheMission.saveName = (folder + "a.save").c_str();
        CtrlGame.startFailed = false;
        CtrlGame.StartScenario();
        EXPECT_FALSE(CtrlGame.startFailed);
    };
    const Path paths[] = {
        {"main menu, fresh program",
         [&] {
             TheReferenceBase.Clear();
             Particles.Reset();
             TheMap.Free();
             TheMap.width = TheMap.height = 0;
             ResetPlayersAsAtStartUp();
             fromMenu();
         }},
        {"main menu after a game", [&] { TheMap.Free(); fromMenu(); }},
        {"in game",
         [&] {
             TheMission.saveName = (folder + "a.save").c_str();
             CtrlGame.pendingGameCommand = GAMECOMMAND_LOAD;
             CtrlGame.RunGameCommand();
             EXPECT_FALSE(CtrlGame.startFailed);
         }},
    };
    for (const Path& path : paths)
    {
        SCOPED_TRACE(path.name);
        path.load();
        CPlayer& loaded = Players[LocalPlayerIndex];
        int grown = 0;
        for (int i = 0; i < MapCornerCount; ++i)
            grown += loaded.explored[i] != explored[i];
        EXPECT_EQ(grown, 0) << "corners explored otherwise than saved";
        // A load from the menu makes the game's restart load the save again; all else as saved.
        TheMission.startMode = 3;
        EXPECT_EQ(Save("b.save"), first);
    }
}
