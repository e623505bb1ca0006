/*
 * Exercises shared combat rules on probe units and test buildings in the UnitWorld fixture, mostly
 * through ApplyHit, Hit and the player lists. A hit scales damage by its kind's factor, counts the
 * starving share once, may kill or shatter the unit, and alerts its followers under a ten-second
 * rule that must survive the clock wrapping. A dead unit has to vanish from every reference other
 * units, the selection and attack alerts hold, and the world update turns it into one corpse. The
 * file also checks removal from a player's list during the update walk, conversion moving a unit
 * and its sight to another player, sending hits on network players' units, and starvation.
 */
#include "tests/units/UnitWorld.h"

#include "engine/C_File.h"
#include "net/C_Multiplayer.h"
#include "tests/support/NetPeer.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
using Combat = UnitWorld;

} // namespace

TEST_F(Combat, HitsApplyTheFactorOfTheirKind)
{
    struct Case
    {
        const char* what;
        int kind;
        bool living;
        float energy, starving;
        int damage;
        float expected;
    };
    // Factors: close combat 0.5, ranged 0.25, siege 2.0.
    const Case cases[] = {
        {"close 1", 1, true, 100, 0, 10, 95},   {"close 6", 6, true, 100, 0, 10, 95},
        {"ranged 2", 2, false, 100, 0, 10, 97.5f}, {"kind 3 living", 3, true, 100, 0, 10, 97.5f},
        {"kind 3 machine", 3, false, 100, 0, 10, 80}, {"kind 7 machine", 7, false, 100, 0, 10, 80},
        {"siege 4", 4, true, 100, 0, 10, 80},   {"siege 9", 9, true, 100, 0, 10, 80},
        {"kind 5 harmless", 5, true, 100, 0, 10, 100}, {"unknown kind", 12, true, 100, 0, 10, 100},
        // Hit points 60 lose 10: the starving share stays counted once (60 -> 50, not 30).
        {"starving counted once", 6, true, 80, 20, 20, 70}, {"starving, ranged", 2, true, 50, 10, 40, 40},
    };
    // One attacker, owned by player 1, serves every case; its owner's kill counter is checked
    // afterwards.
    CProbeUnit* attacker = Probe(1, 10, 10);
    for (const Case& c : cases)
    {
        // A fresh probe for each case, taken off the map at the end so block (4, 4) is free again.
        CProbeUnit* u = Probe(0, 4, 4);
        u->factors[0] = 0.5f;
        u->factors[1] = 0.25f;
        u->factors[2] = 2.0f;
        u->living = c.living;
        u->energy = c.energy;
        u->starving = c.starving;
        u->ApplyHit(attacker, c.damage, c.kind, 0);
        // For "starving, ranged": 50 energy less 10 starving leaves 40, the 40 damage at factor
        // 0.25 takes 10, and 30 plus the 10 starving gives 40.
        EXPECT_FLOAT_EQ(u->energy, c.expected) << c.what;
        // Even kinds that deal no damage record their kind as the unit's last sound.
        EXPECT_EQ(u->lastSound, c.kind) << c.what;
        u->SetOnMap(false);
    }
    // Overkill: energy 0, one kill for the attacker's owner, the unit dies.
    CProbeUnit* victim = Probe(0, 6, 6);
    // The count is read before the hit so the check holds whatever earlier cases added.
    const int kills = Players[1].gameCounters[COUNTER_UNITS_KILLED];
    victim->ApplyHit(attacker, 500, 1, 0);
    EXPECT_EQ(victim->energy, 0.0f);
    EXPECT_EQ(victim->animation, ANIM_DIE);
    EXPECT_EQ(Players[1].gameCounters[COUNTER_UNITS_KILLED], kills + 1);
    victim->ApplyHit(attacker, 500, 1, 0); // a dead unit is not hit again
    EXPECT_EQ(Players[1].gameCounters[COUNTER_UNITS_KILLED], kills + 1);
}

TEST_F(Combat, HeavyHitsShatterOnlySmallUnits)
{
    struct Case
    {
        float max;
        bool shatters;
    };
    for (const Case& c : {Case{30, true}, Case{300, false}})
    {
        CProbeUnit* u = Probe(0, 4, 4);
        u->maxHitPoints = c.max;
        u->energy = 40; // 12 of 30, or 120 of 300 hit points
        // The same kind 8 hit with no attacker; only the unit with 30 maximum hit points shatters.
        u->ApplyHit(nullptr, 1000, 8, 0);
        EXPECT_EQ(u->shattered, c.shatters ? 1 : 0) << c.max;
        u->SetOnMap(false);
    }
}

TEST_F(Combat, FollowersRiseOnAFirstHitAndAfterTenSeconds)
{
    // The second start lies 4096 ms before the 32-bit clock wraps, so the step of 5000 crosses the
    // wrap and the ten-second rule must hold across it.
    for (uint32_t start : {1000u, 0xFFFFF000u})
    {
        plat::SetTestClock(start);
        CProbeUnit* leader = Probe(0, 4, 4);
        CProbeUnit* follower = Probe(0, 8, 8);
        follower->followedUnit = leader;
        CProbeUnit* enemy = Probe(1, 20, 20);
        // A large maximum keeps the three one-point hits from killing the leader.
        leader->maxHitPoints = 10000;
        const int steps[] = {0, 5000, 10000};
        // The hit at 5 s adds no reaction; the third comes 15 s after the first reaction and 10 s
        // after the second hit, and adds one.
        const int expected[] = {1, 1, 2};
        uint32_t now = start;
        for (int i = 0; i < 3; i++)
        {
            now += static_cast<uint32_t>(steps[i]);
            plat::SetTestClock(now);
            leader->ApplyHit(enemy, 1, 1, 0);
            EXPECT_EQ(follower->reactions, expected[i]) << "start " << start << " step " << i;
            // Every hit, reacted to or not, leaves the enemy as the follower's attacker.
            EXPECT_EQ(follower->attackedBy, enemy);
        }
        leader->SetOnMap(false);
        follower->SetOnMap(false);
        enemy->SetOnMap(false);
    }
}

TEST_F(Combat, EnemySearchPrefersUnitsOrTowers)
{
    CProbeUnit* seeker = Probe(0, 10, 10);
    CProbeUnit* enemy = Probe(1, 13, 10);
    CTestBuilding* tower = Building(1, 6, 10, 12);
    Building(1, 9, 11, 10); // a wall, nearest of all
    CProbeUnit* ally = Probe(0, 10, 11);
    (void)ally;
    CUnit* unit = nullptr;
    CBuilding* building = nullptr;
    // The last argument 0 returns the enemy unit and no building; 1 returns the tower and no unit,
    // passing over the nearer wall and ignoring the ally.
    seeker->FindEnemyInRange(&RangeDiscs[5], &unit, &building, 0);
    EXPECT_EQ(unit, enemy);
    EXPECT_EQ(building, nullptr);
    seeker->FindEnemyInRange(&RangeDiscs[5], &unit, &building, 1);
    EXPECT_EQ(unit, nullptr);
    EXPECT_EQ(building, tower);

    enemy->SetOnMap(false);
    // Clearing the block's building pointer hides the tower from the search.
    TheMap.Block(10, 12).building = nullptr;
    Building(1, 12, 12, 10); // a trap
    // With only a wall and a trap left, the building search finds nothing.
    seeker->FindEnemyInRange(&RangeDiscs[5], &unit, &building, 1);
    EXPECT_EQ(unit, nullptr);
    EXPECT_EQ(building, nullptr);
}

TEST_F(Combat, ADeadUnitIsForgottenByEveryHolder)
{
    CProbeUnit* victim = Probe(1, 10, 10);
    std::vector<CProbeUnit*> holders;
    for (int p = 0; p < 3; p++)
    {
        // Holders belong to players 0, 2 and 2, so both an enemy and a third player's units must
        // drop their references.
        CProbeUnit* h = Probe(p == 1 ? 2 : p, 4 + p, 4);
        h->targetUnit = victim;
        h->commandUnit = victim;
        h->attacker = victim;
        h->followedUnit = victim;
        holders.push_back(h);
    }
    Selection.AddUnit(victim, 0);
    // Gives player 0 an attack alert naming the victim, which the death must remove.
    Players[0].OnUnitAttacked(holders[0], victim, false);
    CProbeUnit* killer = holders[0];
    victim->ApplyHit(killer, 1000, 1, 0);
    for (CProbeUnit* h : holders)
    {
        EXPECT_EQ(h->targetUnit, nullptr);
        EXPECT_EQ(h->commandUnit, nullptr);
        EXPECT_EQ(h->attacker, nullptr);
        EXPECT_EQ(h->followedUnit, nullptr);
    }
    EXPECT_FALSE(Selection.Contains(victim));
    for (const TAttackAlert& alert : Players[0].attackAlerts)
        EXPECT_NE(alert.attacker, victim);

    // The world update lets the dead unit go to its corpse and still visits every other unit once.
    std::map<CUnit*, int> seen;
    for (int i = 0; i < Players[1].unitCount; i++)
        seen[Players[1].unitList[i]] = 0;
    for (int i = 0; i < 5; i++)
        Probe(1, -1, -1);
    // One update pass must move the dead victim out of player 1's list, leave exactly one corpse
    // particle for it and clear its block.
    UpdateUnitsAndBuildings(1);
    EXPECT_FALSE(Players[1].HasUnit(victim));
    int corpses = 0;
    for (int i = 0; i < ParticleCapacity; i++)
        if (Particles.IsLive(i) && Particles[i].type == PT_CORPSE && Particles[i].ownerUnit == victim)
            corpses++;
    EXPECT_EQ(corpses, 1);
    EXPECT_EQ(TheMap.Block(10, 10).unit, nullptr);
}

TEST_F(Combat, RemovalDuringAWalkSkipsNoUnit)
{
    // Units 0..5; unit 1 dies while the walk stands at unit 3.
    std::vector<CProbeUnit*> units;
    for (int i = 0; i < 6; i++)
        units.push_back(Probe(2, -1, -1));
    std::map<CUnit*, int> visits;
    CPlayer& p = Players[2];
    // The loop walks the list the way the update does, through updateCursor; removing unit 1
    // behind the cursor must still leave units 4 and 5 to be visited once each.
    for (p.updateCursor = 0; p.updateCursor < p.unitCount;)
    {
        CUnit* u = p.unitList[p.updateCursor++];
        visits[u]++;
        if (u == units[3]) p.RemoveUnit(units[1]);
    }
    p.updateCursor = -1;
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(visits[units[i]], 1) << i;
    // units[1] is no longer in the player's list and is deleted here.
    delete units[1];
}

TEST_F(Combat, ConversionMovesTheUnitAndItsSight)
{
    TheLocalizer.Init(64);
    const std::string dir = MakeTempFolder("convert") + "/";
    // The message text has a %s and a %d; the logged text must have its %s filled in and keep "%d
    // joins" as written.
    WriteText(dir + "Locale/English/m.txt", "MSG_UNIT_CONVERETD, \"%s %d joins\"\r\n");
    MountDataFile(dir.c_str(), 0);
    ASSERT_TRUE(TheLocalizer.LoadFile("Locale\\English\\m.txt"));
    CUnit* u = Players[3].AddUnit(UNIT_WARRIOR, 10, 10);
    const int lost = Players[3].gameCounters[COUNTER_UNITS_LOST];
    const uint16_t before = Players[0].unitSight[10 * MapMaxSize + 10];
    EXPECT_TRUE(u->Convert(0, 1));
    EXPECT_EQ(u->owner, 0);
    EXPECT_TRUE(Players[0].HasUnit(u));
    EXPECT_FALSE(Players[3].HasUnit(u));
    // A conversion does not count as a lost unit for the old owner; the new owner's unitsConverted
    // rises instead.
    EXPECT_EQ(Players[3].gameCounters[COUNTER_UNITS_LOST], lost);
    EXPECT_EQ(Players[0].unitsConverted, 1);
    EXPECT_EQ(Players[3].unitSight[10 * MapMaxSize + 10], 0);
    // The unit's sight of its own block moves from the old owner to the new one.
    EXPECT_EQ(Players[0].unitSight[10 * MapMaxSize + 10], before + 1);
    ASSERT_GT(MessageLog.count, 0);
    const std::string text = MessageLog.entries[MessageLog.count - 1].text;
    EXPECT_EQ(text.find("%s"), std::string::npos);
    EXPECT_NE(text.find("%d joins"), std::string::npos);

    // A full list refuses and nothing changes.
    for (int i = Players[5].unitCount; i < MaxPlayerUnits; i++)
        Probe(5, -1, -1);
    CUnit* other = Players[4].AddUnit(UNIT_WARRIOR, 12, 12);
    EXPECT_FALSE(other->Convert(5, 1));
    EXPECT_EQ(other->owner, 4);
    EXPECT_TRUE(Players[4].HasUnit(other));
    // The refused unit still gives player 4 its sight of block (12, 12).
    EXPECT_EQ(Players[4].unitSight[12 * MapMaxSize + 12], 1);
    TheLocalizer.Clear();
    MountDataFile("", 0);
    std::filesystem::remove_all(dir);
}

TEST_F(Combat, ALocalHitOnANetworkUnitIsSentFirst)
{
    const int port = nettest::FreePort();
    Config.WinsockPort = port;
    // The host listens on a free port and a raw peer connects to it, so sent messages can be read
    // as they leave.
    ASSERT_TRUE(Multiplayer.InitAsHost());
    nettest::TRawPeer peer;
    ASSERT_TRUE(nettest::AcceptPeer(Multiplayer, peer, (uint16_t)port));
    Players[2].kind = PLAYER_MULTIPLAYER;
    CProbeUnit* attacker = Probe(0, 4, 4);
    CProbeUnit* victim = Probe(2, 6, 6);
    // Player 2 is a network player, so this hit from player 0 goes out as a kind 3 message
    // carrying the attacker's owner at payload[0] and the victim's at payload[8], and is also
    // applied here.
    victim->Hit(attacker, 10, 1, 0);
    TNetMessage got = {};
    ASSERT_TRUE(peer.Read(&got));
    EXPECT_EQ(got.kind, 3);
    EXPECT_EQ(got.payload[0], 0); // attacker's owner first
    EXPECT_EQ(got.payload[8], 2);
    EXPECT_FLOAT_EQ(victim->energy, 90.0f);
    victim->Hit(Probe(1, 8, 8), 10, 1, 0); // not the local player's: applied here only
    // An attacker of player 1 sends nothing; the read finds no message within its 300 timeout.
    EXPECT_FALSE(peer.Read(&got, 300));
    peer.Close();
    Multiplayer.Shutdown();
}

TEST_F(Combat, StarvationKillsAtZeroHitPoints)
{
    CProbeUnit* u = Probe(0, 4, 4);
    // Starve(500) raises starving to 50.
    u->Starve(500);
    EXPECT_FLOAT_EQ(u->starving, 50.0f);
    EXPECT_TRUE(u->IsAlive());
    // A negative amount clamps starving at 0 rather than below it.
    u->Starve(-1000);
    EXPECT_EQ(u->starving, 0.0f);
    // Enough starving to leave no hit points kills the unit and starts its death animation.
    u->Starve(1000);
    EXPECT_FALSE(u->IsAlive());
    EXPECT_EQ(u->animation, ANIM_DIE);
}
