// A game in progress saved and loaded in its eleven parts: the same bytes after a round trip, and
// damaged saves refused with the running game left exactly as it was.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_RandomMapStart.h"
#include "tests/support/RandomMapWorld.h"
#include "tests/support/TestFiles.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "buildings/C_Building.h"
#include "world/C_Player.h"
#include "world/C_PlayerProfiles.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

namespace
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
        ASSERT_TRUE(BuildRandomMapRanges());
        if (!Particles.records)
            Particles.InitPool(400);
        TRandomGameSettings settings;
        settings.mapSize = 0;
        settings.landType = 1;
        settings.players = 1;
        settings.terrainType = 1;
        SeedRandom(31);
        GenerateRandomGame(settings, nullptr);
        TheMap.Free();
        TheMission.Reset();
        TheMission.startMode = 3;
        CtrlGame.StartScenario();
        CtrlGame.SetTimerPeriods();
        // Buildings keep no section of their own yet: the round trip runs on units alone.
        std::vector<CBuilding*> gone;
        for (int x = 0; x < MapMaxSize; ++x)
            for (int y = 0; y < MapMaxSize; ++y)
                if (CBuilding* b = TheMap.Block(x, y).building)
                {
                    TheMap.Block(x, y).building = nullptr;
                    if (std::find(gone.begin(), gone.end(), b) == gone.end())
                        gone.push_back(b);
                }
        for (CBuilding* b : gone)
            delete b;
        for (CPlayer& p : Players)
            p.buildingCount = 0;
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
    }
    Bytes Save(const std::string& name)
    {
        EXPECT_TRUE(CtrlGame.SaveGameFile((folder + name).c_str()));
        return ReadBytes(folder + name);
    }
    std::string folder;
};
} // namespace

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
    TheReferenceBase.Clear();
    const size_t part4 = part2 + 30 + 16 * 12;
    const size_t part5 = part4 + 4;
    const size_t part6 = part5 + 4 + 7; // "Desert" and its zero
    const size_t mapStart =
        first.size() - 24 - static_cast<size_t>(SectionSize([](CSaveGame* s) { TheMap.SaveGame(s); }));
    const Bytes body(first.begin() + 24, first.end());
    EXPECT_EQ(body[part5], 7);
    EXPECT_EQ(body[part2 + 16 + 2], 77); // game seconds after the step counters, press tick and two flags

    // Save, load, save: the same bytes; no object of the old game lives on.
    ASSERT_TRUE(CtrlGame.LoadGameFile((folder + "a.save").c_str()));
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
        {"objective text length 1025", [&](Bytes& b) { Put32(b, part6 + 24 + 5, 1025); }},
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
