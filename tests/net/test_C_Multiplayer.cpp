#include "net/C_Multiplayer.h"

#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "platform/P_Socket.h"
#include "platform/P_System.h"
#include "platform/P_Window.h"
#include "tests/support/NetPeer.h"
#include "tests/support/TestFiles.h"
#include "ui/C_MessageLog.h"
#include "world/C_Player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

using nettest::Record;
using nettest::TRawPeer;

namespace test_C_Multiplayer
{
class MultiplayerGame : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The overwrite flag 1 replaces any address already set in the environment.
        setenv("VORNK_DISCOVERY_ADDRESS", "127.0.0.1", 1);
        plat::ClearMessageQueue();
        dir = MakeTempFolder("multiplayer");
        ASSERT_FALSE(dir.empty());
        Config.Logging = 1;
        TheLog.Create((dir + "/game.log").c_str());
        MessageLog.Init();
        // Slot 0 is the local player and every other slot is a network player.
        for (int i = 0; i < PlayerCount; i++)
            Players[i].Init(i, i, i == 0 ? PLAYER_LOCAL : PLAYER_MULTIPLAYER, nullptr);
        // A fresh port for each test, stored in Config so InitAsHost and StartHost bind it.
        port = nettest::FreePort();
        Config.WinsockPort = port;
    }
    void TearDown() override
    {
        // Multiplayer is shut down before the players and log folder it writes to are freed.
        Multiplayer.Shutdown();
        for (CPlayer& p : Players)
            p.Free();
        MessageLog.Free();
        Config.Logging = 0;
        std::filesystem::remove_all(dir);
        plat::ClearMessageQueue();
    }
    std::string Log() const { return ReadText(dir + "/game.log"); }
    std::string LastMessage() const
    {
        // Gives an empty string when no entry has been shown yet.
        return MessageLog.count ? MessageLog.entries[MessageLog.count - 1].text : "";
    }

    std::string dir;
    uint16_t port = 0;
};
} // namespace test_C_Multiplayer
using namespace test_C_Multiplayer;

TEST_F(MultiplayerGame, ChatTextGoesOutInFragmentsAndComesInAsOneLine)
{
    ASSERT_TRUE(Multiplayer.InitAsHost());
    EXPECT_EQ(Multiplayer.mode, 1);
    TRawPeer peer;
    ASSERT_TRUE(nettest::AcceptPeer(Multiplayer, peer, port, "Client"));
    EXPECT_NE(Log().find("Player joinedClient ID=1"), std::string::npos);

    std::string text;
    // Builds 150 characters cycling a to z.
    for (int i = 0; i < 150; ++i)
        text += (char)('a' + i % 26);
    Multiplayer.SendChatText(-1, text.c_str());
    // The 150 characters split into 63, 63 and 24. Each kind 1 fragment is zero-terminated after
    // its text, and a kind 2 record closes the line.
    const size_t parts[3] = {63, 63, 24};
    size_t at = 0;
    for (size_t part : parts)
    {
        TNetMessage m = {};
        ASSERT_TRUE(peer.Read(&m));
        EXPECT_EQ(m.kind, 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.payload), part), text.substr(at, part));
        EXPECT_EQ(m.payload[part], 0);
        at += part;
    }
    TNetMessage end = {};
    ASSERT_TRUE(peer.Read(&end));
    EXPECT_EQ(end.kind, 2);

    // Outside a network game nothing is sent.
    Multiplayer.mode = 0;
    Multiplayer.SendChatText(-1, "quiet");
    Multiplayer.mode = 1;
    EXPECT_FALSE(peer.Read(&end, 200));

    // The client's chat shows at the host once its events run.
    TNetMessage piece = Record(0, 1);
    // Copies 9 bytes, the terminating zero included.
    std::memcpy(piece.payload, "hi there", 9);
    ASSERT_TRUE(peer.Write(piece));
    // The kind 2 record makes the host show the pieces gathered so far as one line.
    ASSERT_TRUE(peer.Write(Record(-1, 2)));
    ASSERT_TRUE(nettest::Pump({&Multiplayer}, [&] { return LastMessage() == "Network message:hi there"; }));
    EXPECT_NE(Log().find("Network message:hi there"), std::string::npos);

    peer.Close();
    // Closing the socket makes the host report slot 1 leaving.
    ASSERT_TRUE(nettest::Pump({&Multiplayer}, [&] { return LastMessage() == "Player leaved1"; }));
    EXPECT_NE(Log().find("Player leaved1"), std::string::npos);
}

TEST_F(MultiplayerGame, EventsWaitForTheFrameAndNoneRunAfterShutdown)
{
    ASSERT_TRUE(Multiplayer.InitAsHost());
    TRawPeer peer;
    ASSERT_TRUE(nettest::AcceptPeer(Multiplayer, peer, port, "Client"));
    const int shown = MessageLog.count;
    TNetMessage piece = Record(0, 1);
    std::memcpy(piece.payload, "late", 5);
    ASSERT_TRUE(peer.Write(piece));
    ASSERT_TRUE(peer.Write(Record(0, 2)));
    // Waits up to 300 × 5 ms for both records to be queued without dispatching them.
    for (int i = 0; i < 300 && Multiplayer.PendingEvents() < 2; ++i)
        plat::SleepMs(5);
    EXPECT_EQ(Multiplayer.PendingEvents(), 2);
    EXPECT_EQ(MessageLog.count, shown); // nothing ran on the network thread
    peer.Close();
    // Shutdown drops the queued events, so the DispatchEvents after it shows nothing.
    Multiplayer.Shutdown();
    EXPECT_EQ(Multiplayer.mode, 0);
    EXPECT_EQ(Multiplayer.PendingEvents(), 0);
    Multiplayer.DispatchEvents();
    EXPECT_EQ(MessageLog.count, shown);
    // Shutdown in mode 0 only writes its line.
    EXPECT_TRUE(Multiplayer.Shutdown());
}

TEST_F(MultiplayerGame, NoHostMeansNoGameAndTheProgramGoesOn)
{
    EXPECT_TRUE(Multiplayer.SearchForGames());
    EXPECT_EQ(Multiplayer.foundCount, 0);
    EXPECT_FALSE(Multiplayer.InitAsClient(0));
    EXPECT_EQ(Multiplayer.mode, 0);
    EXPECT_EQ(Multiplayer.lastError, NetNoGameFound);
    const std::string log = Log();
    // Each line is searched from where the previous one was found, so their order is checked too.
    const char* lines[] = {"Searching for local network game servers", "CMultiplayer::SearchForGames()",
                           "Fatal WinSock2 error- ErrorCode:-13", "Error description:UDP socket timed out",
                           "No network game found", "Initializing CLIENT player", "Invalid game number"};
    size_t at = 0;
    for (const char* line : lines)
    {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }

    // A busy port: the host start fails, is logged, and leaves nothing open.
    const int holder = plat::OpenUdpSocket();
    ASSERT_TRUE(plat::BindAny(holder, port));
    EXPECT_FALSE(Multiplayer.InitAsHost());
    EXPECT_EQ(Multiplayer.mode, 0);
    EXPECT_EQ(Multiplayer.lastError, -4);
    EXPECT_NE(Log().find("Error description:bind() Failed"), std::string::npos);
    plat::CloseSocket(holder);
    // Succeeds once the port is released, so the failed start left no socket bound.
    EXPECT_TRUE(Multiplayer.InitAsHost()); // and nothing stayed open
}

TEST_F(MultiplayerGame, ASearchFindsTheHostAndTheClientJoinsIt)
{
    // The host is a second object in this process; the global one is the client.
    CMultiplayer host;
    // StartHost returns 0 on success.
    ASSERT_EQ(host.StartHost(0, port, "Host"), 0);
    EXPECT_TRUE(Multiplayer.SearchForGames());
    ASSERT_EQ(Multiplayer.foundCount, 1);
    EXPECT_TRUE(Multiplayer.SearchForGames()); // starts from an empty list
    ASSERT_EQ(Multiplayer.foundCount, 1);
    EXPECT_EQ(Multiplayer.foundGames[0].address[0], 127u);
    std::atomic<int> joined{-1};
    // Only the host is pumped while the client joins on its own thread: the client is busy there.
    std::thread t([&] { joined = Multiplayer.InitAsClient(0) ? 1 : 0; });
    nettest::Pump({&host}, [&] { return joined != -1; }, 8000);
    t.join();
    ASSERT_EQ(joined, 1);
    EXPECT_EQ(Multiplayer.mode, 2);
    EXPECT_EQ(Multiplayer.ownSlot, 1);
    EXPECT_NE(Log().find("Connecting to host:127.0.0.1"), std::string::npos);
    // Dropping the host's connections makes the client report slot 0 leaving.
    host.CloseConnections();
    host.Cleanup();
    ASSERT_TRUE(nettest::Pump({&Multiplayer}, [&] { return LastMessage() == "Player leaved0"; }));
}
