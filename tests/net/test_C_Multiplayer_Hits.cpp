// Unit hits from other machines: a host applies and relays only what the game can send, a client
// only what its host passed on; every refusal is logged with the player the record came from.
#include "tests/units/UnitWorld.h"

#include "engine/C_Log.h"
#include "net/C_Multiplayer.h"
#include "platform/P_Window.h"
#include "tests/support/NetPeer.h"
#include "tests/support/TestFiles.h"
#include "units/C_UnitClassTable.h"

#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>

struct THitCase
{
    const char* what;
    TNetUnitHit hit;
    bool refused;
    bool relayed;         // to the other client
    int32_t address = -1; // as sent: everyone, the host (0) or one client
};

class NetworkHits : public UnitWorld
{
  protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        plat::ClearMessageQueue();
        dir = MakeTempFolder("networkhits");
        ASSERT_FALSE(dir.empty());
        Config.Logging = 1;
        TheLog.Create((dir + "/game.log").c_str());
        Players[1].kind = Players[2].kind = PLAYER_MULTIPLAYER;
        for (int owner = 0; owner < 4; ++owner)
            units[owner] = Probe(owner, 4 + 3 * owner, 4);
    }
    void TearDown() override
    {
        Multiplayer.Shutdown();
        Config.Logging = 0;
        std::filesystem::remove_all(dir);
        plat::ClearMessageQueue();
        UnitWorld::TearDown();
    }
    int Refusals(const std::string& line = "Network record refused") const
    {
        const std::string log = ReadText(dir + "/game.log");
        int n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    }
    void Heal()
    {
        for (CProbeUnit* u : units)
            u->energy = 100.0f;
    }
    // The target lost the damage (each kind of these cases takes it whole), nobody else lost any; a
    // record sent to one client only changes nothing here.
    void ExpectOutcome(const THitCase& c) const
    {
        for (int owner = 0; owner < 4; ++owner)
        {
            const bool hit = !c.refused && c.address <= 0 && owner == c.hit.targetOwner;
            EXPECT_FLOAT_EQ(units[owner]->energy, hit ? 100.0f - (float)c.hit.damage : 100.0f) << owner;
        }
    }
    std::string LastMessage() const
    {
        return MessageLog.count ? MessageLog.entries[MessageLog.count - 1].text : "";
    }
    // Hosts, with the sender in slot 1 and the other client in slot 2.
    void Host()
    {
        const int port = nettest::FreePort();
        Config.WinsockPort = port;
        ASSERT_TRUE(Multiplayer.InitAsHost());
        ASSERT_TRUE(nettest::AcceptPeer(Multiplayer, sender, (uint16_t)port, "One"));
        ASSERT_TRUE(nettest::AcceptPeer(Multiplayer, other, (uint16_t)port, "Two"));
        ASSERT_EQ(sender.slot, 1);
        ASSERT_EQ(other.slot, 2);
    }
    // The sender's record, then a chat line. No frame runs until the host has taken the record in;
    // then frames run until the line shows, when the host has dealt with the record.
    void Send(const TNetMessage& record)
    {
        const std::string mark = "#" + std::to_string(++sent);
        TNetMessage text = nettest::Record(-1, NETKIND_TEXT);
        std::memcpy(text.payload, mark.c_str(), mark.size() + 1);
        ASSERT_TRUE(sender.Write(record));
        ASSERT_TRUE(sender.Write(text));
        ASSERT_TRUE(sender.Write(nettest::Record(-1, NETKIND_SHOWTEXT)));
        for (int i = 0; i < 600 && Multiplayer.PendingEvents() == 0; ++i)
            plat::SleepMs(5);
        ASSERT_GT(Multiplayer.PendingEvents(), 0);
        ASSERT_TRUE(nettest::Pump({&Multiplayer}, [&] { return LastMessage() == "Network message:" + mark; }));
    }
    // What the other client received up to the chat line: true when the record came first (then in
    // *record).
    bool Relayed(TNetMessage* record = nullptr)
    {
        TNetMessage got = {};
        EXPECT_TRUE(other.Read(&got));
        const bool first = got.kind != NETKIND_TEXT;
        if (first)
        {
            if (record)
                *record = got;
            EXPECT_TRUE(other.Read(&got));
        }
        EXPECT_EQ(got.kind, NETKIND_TEXT);
        EXPECT_TRUE(other.Read(&got));
        EXPECT_EQ(got.kind, NETKIND_SHOWTEXT);
        return first;
    }

    std::string dir;
    CProbeUnit* units[4] = {};
    nettest::TRawPeer sender, other;
    int sent = 0;
};

TEST_F(NetworkHits, AHostAppliesAndRelaysOnlyHitsTheSenderCanDeal)
{
    const int most = MaxUnitHitDamage();
    ASSERT_GE(most, 370); // the demolition man's 300 and a catapult's best research
    const THitCase cases[] = {
        {"a hit on the host's unit", {1, 0, 0, 0, 10, 1}, false, true},
        {"a hit on another client's unit", {1, 0, 2, 0, 10, 4}, false, true},
        {"no damage", {1, 0, 0, 0, 0, 2}, false, true},
        {"a hit for the host alone", {1, 0, 0, 0, 10, 1}, false, false, 0},
        {"a hit for the other client alone", {1, 0, 2, 0, 10, 1}, false, true, 2},
        {"INT_MIN damage", {1, 0, 0, 0, INT_MIN, 1}, true, false},
        {"INT_MAX damage", {1, 0, 0, 0, INT_MAX, 1}, true, false},
        {"negative damage", {1, 0, 0, 0, -1000, 1}, true, false},
        {"more than any unit deals", {1, 0, 0, 0, most + 1, 1}, true, false},
        {"kind 5", {1, 0, 0, 0, 10, 5}, true, false},
        {"kind 10", {1, 0, 0, 0, 10, 10}, true, false},
        {"kind 77", {1, 0, 0, 0, 10, 77}, true, false},
        {"kind -1", {1, 0, 0, 0, 10, -1}, true, false},
        {"no such attacker", {1, 1, 0, 0, 10, 1}, true, false},
        {"no such target", {1, 0, 0, 1, 10, 1}, true, false},
        {"a target of a computer player", {1, 0, 3, 0, 10, 1}, true, false},
        {"a target of the attacker's own player", {1, 0, 1, 0, 10, 1}, true, false},
        {"a target of no player", {1, 0, 8, 0, 10, 1}, true, false},
        {"an attacker of another client", {2, 0, 0, 0, 10, 1}, true, false},
        {"an attacker of the host", {0, 0, 2, 0, 10, 1}, true, false},
        {"an attacker of a computer player", {3, 0, 0, 0, 10, 1}, true, false},
        {"an attacker of no player", {-1, 0, 0, 0, 10, 1}, true, false},
        {"INT_MIN damage for the other client alone", {1, 0, 2, 0, INT_MIN, 1}, true, false, 2},
        {"an attacker of the host for the other client alone", {0, 0, 2, 0, 10, 1}, true, false, 2},
        {"a computer player's target for the host alone", {1, 0, 3, 0, 10, 1}, true, false, 0},
    };
    Host();
    const std::string fromSender = "Network record refused (kind 3 from player 1)";
    for (const THitCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Heal();
        const int refusals = Refusals(), sendersRefusals = Refusals(fromSender);
        Send(EncodeUnitHit(c.address, c.hit));
        ExpectOutcome(c);
        EXPECT_EQ(Refusals(), refusals + (c.refused ? 1 : 0));
        EXPECT_EQ(Refusals(fromSender), sendersRefusals + (c.refused ? 1 : 0));
        EXPECT_EQ(Relayed(), c.relayed);
    }
    // A kind the game never sends is neither relayed nor handed on.
    const int refusals = Refusals();
    Send(nettest::Record(-1, 7));
    EXPECT_FALSE(Relayed());
    EXPECT_EQ(Refusals(), refusals + 1);
}

TEST_F(NetworkHits, AHostJudgesAHitAgainstItsWorldAsItDealsWithIt)
{
    // Each unit is made on the host after its last frame, just before the hit naming it arrives: the
    // hit is applied and relayed as it stands. One naming a unit still not made is refused.
    Host();
    struct TMadeCase
    {
        const char* what;
        int maker; // the owner of the unit made first, -1 none
        TNetUnitHit hit;
        bool refused;
    };
    const TMadeCase cases[] = {
        {"an attacker made since the last frame", 1, {1, 1, 0, 0, 10, 1}, false},
        {"a target made since the last frame", 0, {1, 0, 0, 1, 12, 4}, false},
        {"an attacker not made", -1, {1, 2, 0, 0, 10, 1}, true},
        {"a target of the other client made since the last frame", 2, {1, 1, 2, 1, 7, 2}, false},
    };
    int x = 4;
    for (const TMadeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Heal();
        if (c.maker >= 0)
            Probe(c.maker, x += 2, 12);
        CUnit* target = Players[c.hit.targetOwner].unitList[c.hit.targetIndex];
        ASSERT_NE(target, nullptr);
        target->energy = 100.0f;
        const std::string noSuchUnit = "(kind 3 from player 1): no such unit";
        const int refusals = Refusals(), noSuchUnits = Refusals(noSuchUnit);
        Send(EncodeUnitHit(-1, c.hit));
        EXPECT_FLOAT_EQ(target->energy, c.refused ? 100.0f : 100.0f - (float)c.hit.damage);
        EXPECT_EQ(Refusals(), refusals + (c.refused ? 1 : 0));
        EXPECT_EQ(Refusals(noSuchUnit), noSuchUnits + (c.refused ? 1 : 0));
        TNetMessage record = {};
        const bool relayed = Relayed(&record);
        EXPECT_EQ(relayed, !c.refused);
        if (relayed)
        {
            const TNetMessage sent = EncodeUnitHit(-1, c.hit);
            EXPECT_EQ(record.kind, NETKIND_UNITHIT);
            EXPECT_EQ(std::memcmp(record.payload, sent.payload, sizeof record.payload), 0);
        }
    }
}

TEST_F(NetworkHits, AClientAppliesOnlyHitsItsHostCouldHavePassedOn)
{
    // This machine is the client in slot 1: each record names its own slot, whoever sent it. The host
    // passes a hit on only from the network player whose unit attacks; any other is the host's own.
    Players[0].kind = PLAYER_MULTIPLAYER;
    Players[1].kind = PLAYER_LOCAL;
    LocalPlayerIndex = 1;
    struct TClientHitCase
    {
        const char* what;
        TNetUnitHit hit;
        int refusedFrom; // the sender the refusal names; -1: applied
    };
    const TClientHitCase cases[] = {
        {"a hit of the host's unit", {0, 0, 1, 0, 10, 1}, -1},
        {"a hit of another client's unit", {2, 0, 1, 0, 10, 4}, -1},
        {"a hit between two other humans", {2, 0, 0, 0, 10, 2}, -1},
        {"an attacker of this machine's own", {1, 0, 2, 0, 10, 1}, 0},
        {"an attacker of a computer player", {3, 0, 1, 0, 10, 1}, 0},
        {"an attacker of no player", {-1, 0, 1, 0, 10, 1}, 0},
        {"INT_MIN damage", {0, 0, 1, 0, INT_MIN, 1}, 0},
        {"kind 11", {0, 0, 1, 0, 10, 11}, 0},
        {"INT_MIN damage from another client", {2, 0, 1, 0, INT_MIN, 1}, 2},
        {"kind 77 from another client", {2, 0, 0, 0, 10, 77}, 2},
        {"a target of the attacker's own player", {2, 0, 2, 0, 10, 1}, 2},
        {"a target of a computer player", {2, 0, 3, 0, 10, 1}, 2},
        {"no such attacker", {2, 1, 1, 0, 10, 1}, 2},
    };
    for (const TClientHitCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Heal();
        const std::string from =
            "Network record refused (kind 3 from player " + std::to_string(c.refusedFrom) + ")";
        const int refusals = Refusals(), sendersRefusals = Refusals(from);
        Players[1].OnNetworkMessage(EncodeUnitHit(1, c.hit));
        ExpectOutcome({c.what, c.hit, c.refusedFrom >= 0, false});
        EXPECT_EQ(Refusals(), refusals + (c.refusedFrom >= 0 ? 1 : 0));
        EXPECT_EQ(Refusals(from), sendersRefusals + (c.refusedFrom >= 0 ? 1 : 0));
    }
}
