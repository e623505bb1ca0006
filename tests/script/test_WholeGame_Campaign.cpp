// The kit campaign "The Beacons" played headless on the built kit, each mission started as the
// briefing's Begin starts it: the countdown shows the seconds left, the raiders each mission
// announces come for the keep, and a mission is won only once its goal is really in store and its
// watch is held.
#include "tests/support/HeadlessGame.h"
#include "tests/support/KitGameTest.h"

#include "buildings/C_Building.h"
#include "engine/GlobalFunc.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_Mission.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t Second = 1000;
constexpr int KeepScriptId = 20;
constexpr int CaptainScriptId = 10;

// A mission of the kit campaign: its countdown, the stock its goal asks (resource kind 2 wood,
// 3 stone, 4 gold) and how many raider bands it sends (script ids 31 on).
struct TMissionCase
{
    int mission;
    int countdown;
    int kind;
    int goal;
    int bands;
};
const TMissionCase Missions[] = {
    {1, 300, 2, 600, 2},
    {2, 420, 3, 400, 3},
    {3, 480, 4, 300, 2},
};

int Stock(int kind)
{
    const CPlayer& me = Players[LocalPlayerIndex];
    return kind == 2 ? me.wood : kind == 3 ? me.stone : me.gold;
}

class CampaignWholeGame : public KitGameTest
{
  protected:
    void TearDown() override
    {
        KitGameTest::TearDown();
        TheMission.Reset();
    }

    // The briefing's Begin on the mission of campaign 1.
    void Begin(int mission, uint32_t seed)
    {
        TheMission.Reset();
        TheMission.startMode = 0;
        TheMission.campaignId = 1;
        TheMission.missionId = mission;
        SeedRandom(seed);
        CtrlGame.StartScenario();
        ASSERT_GT(TheMap.width, 0);
        ASSERT_EQ(LocalPlayerIndex, 0);
        ASSERT_TRUE(Players[0].script.compiled) << Players[0].script.resultText.c_str();
        ASSERT_TRUE(Players[1].script.compiled) << Players[1].script.resultText.c_str();
        game.Start(seed);
        keep = nullptr;
        for (int i = 0; i < Players[0].buildingCount; i++)
            if (Players[0].buildingList[i]->scriptId == KeepScriptId) keep = Players[0].buildingList[i];
        ASSERT_NE(keep, nullptr);
        for (int& d : nearest)
            d = 1 << 30;
        wonAt = goalAt = -1;
        sent = 0;
    }

    bool Won() const { return TheMission.missionOver != 0 && Players[0].kind != PLAYER_DEFEATED; }
    bool Lost() const { return Players[0].kind == PLAYER_DEFEATED; }

    // Plays one second and notes how near each raider band came to the keep, the bands sent, and
    // at which second of the game clock the goal was in store and the mission won.
    void PlaySecond(const TMissionCase& m)
    {
        game.RunUntilMs(game.ElapsedMs() + Second);
        const int seconds = CtrlGame.gameSeconds; // the game clock the scripts read
        const int kx = keep->x + keep->GetWidth() / 2, ky = keep->y + keep->GetHeight() / 2;
        const CPlayer& raiders = Players[1];
        for (int i = 0; i < raiders.unitCount; i++)
        {
            const CUnit* u = raiders.unitList[i];
            const int band = u->scriptId - 31;
            if (band >= 0 && band < 3)
                nearest[band] = std::min(nearest[band], std::max(std::abs(u->blockX - kx), std::abs(u->blockY - ky)));
        }
        // The bands the script has sent (its script is emptied when the player is defeated).
        const CScript& script = Players[0].script;
        const int wave = script.FindIdentifier("WAVE");
        if (wave >= 0) sent = std::max(sent, script.identifiers[wave].value);
        if (goalAt < 0 && Stock(m.kind) >= m.goal) goalAt = seconds;
        if (wonAt < 0 && Won()) wonAt = seconds;
    }

    // The local player's workers.
    std::vector<CUnit*> Workers() const
    {
        std::vector<CUnit*> workers;
        for (int i = 0; i < Players[0].unitCount; i++)
        {
            CUnit* u = Players[0].unitList[i];
            if (u->GetUnitCast() == UNIT_WORKER && u->placed) workers.push_back(u);
        }
        return workers;
    }

    CHeadlessGame game;
    CBuilding* keep = nullptr;
    int nearest[3] = {};
    int goalAt = -1, wonAt = -1;
    int sent = 0;
};

// A player who does nothing: the countdown runs down, the raiders come to the keep, and the
// mission is not won, its goal not being in store.
TEST_F(CampaignWholeGame, IdleMissionsAreNotWonAndTheRaidersCome)
{
    for (const TMissionCase& m : Missions)
    {
        SCOPED_TRACE(m.mission);
        Begin(m.mission, 100 + m.mission);
        EXPECT_LT(Stock(m.kind), m.goal) << "the goal asks for more than the mission starts with";
        // The countdown's tag shows the seconds left.
        for (int s = 0; s < 10; s++)
            PlaySecond(m);
        CStr tag;
        Players[0].script.GetScreenTagText(0, tag);
        const std::string text = tag.c_str();
        ASSERT_EQ(text.rfind("Time left: ", 0), 0u) << text;
        const int left = std::atoi(text.c_str() + 11);
        EXPECT_LE(left, m.countdown - 8) << text;
        EXPECT_GE(left, m.countdown - 12) << text;
        // On until the watch is held, and a while longer.
        const TMissionObjective* watch = TheMission.FindObjective(m.mission == 2 ? 1 : 2);
        ASSERT_NE(watch, nullptr);
        for (int s = 10; s < 2 * m.countdown && !watch->done && !Lost(); s++)
            PlaySecond(m);
        EXPECT_TRUE(watch->done || Lost());
        for (int s = 0; s < 30 && !Lost(); s++)
            PlaySecond(m);
        EXPECT_FALSE(Won());
        EXPECT_EQ(wonAt, -1);
        const TMissionObjective* goal = TheMission.FindObjective(m.mission == 2 ? 2 : 1);
        ASSERT_NE(goal, nullptr);
        EXPECT_FALSE(goal->done);
        // Each band the script sent came to the keep; all were sent unless the keep or the
        // captain fell first.
        EXPECT_GE(sent, 1);
        if (!Lost()) { EXPECT_EQ(sent, m.bands); }
        for (int band = 0; band < sent; band++)
            EXPECT_LE(nearest[band], 12) << "band " << 31 + band << " came to the keep";
        TearDown();
    }
}

// A player who sends the workers (the captain kept home) to the goal's resource from the start and,
// where the mission gives a barracks, keeps it training warriors ready to fight: the goal is in
// store before the watch ends, and the mission is won when both are done, not before.
TEST_F(CampaignWholeGame, MissionsAreWonOnceTheGoalIsInAndTheWatchHeld)
{
    for (const TMissionCase& m : Missions)
    {
        SCOPED_TRACE(m.mission);
        Begin(m.mission, 7);
        for (CUnit* worker : Workers())
        {
            if (worker->scriptId == CaptainScriptId && m.mission == 2) continue;
            CBuilding* resource = NearestResource(m.kind, worker->blockX, worker->blockY);
            ASSERT_NE(resource, nullptr);
            ASSERT_TRUE(OrderHarvest(worker, resource));
        }
        CBuilding* barracks = nullptr;
        for (int i = 0; i < Players[0].buildingCount; i++)
            if (Players[0].buildingList[i]->GetBuildingCast() == BC_BARRACKS) barracks = Players[0].buildingList[i];
        for (int s = 0; s < 20 * 60 && wonAt < 0 && !Lost(); s++)
        {
            PlaySecond(m);
            if (goalAt < 0)
            {
                ASSERT_FALSE(Won()) << "won at " << s << " s with " << Stock(m.kind) << " in store";
            }
            if (!barracks) continue;
            if (barracks->queueCount == 0 && !Players[0].IsPopulationFull(nullptr))
                barracks->AddToProductionQueue(&TechTreeItems[1]);
            for (int i = 0; i < Players[0].unitCount; i++)
                if (Players[0].unitList[i]->IsMilitary()) Players[0].unitList[i]->stance = STANCE_AGGRESSIVE;
        }
        ASSERT_GE(goalAt, 0) << "the goal came in";
        ASSERT_GE(wonAt, 0) << "the mission was won";
        EXPECT_GE(wonAt, m.countdown) << "the watch is held first";
        EXPECT_GE(wonAt, goalAt);
        EXPECT_GT(goalAt, 30) << "gathering takes time";
        EXPECT_EQ(sent, m.bands);
        for (int band = 0; band < m.bands; band++)
            EXPECT_LE(nearest[band], 12) << "band " << 31 + band << " came to the keep";
        TearDown();
    }
}
} // namespace
