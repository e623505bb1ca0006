// The network's readers under mutated input on loopback: what a client sends to the host, what a
// host sends to a client, both discovery datagrams, and a record handed to the player code. Each
// input is accepted, ignored or dropped; the host and the other client stay up. The players have
// units on a small map, so that hit records reach the units.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "net/C_Multiplayer.h"
#include "platform/P_Socket.h"
#include "platform/P_Window.h"
#include "tests/support/FuzzDriver.h"
#include "tests/support/NetPeer.h"
#include "tests/support/TestFiles.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_TechTree.h"

namespace
{
constexpr int NetIterations = 60;

uint16_t Port = 0;
std::unique_ptr<CMultiplayer> Host;
std::unique_ptr<CNetwork> Watcher; // a second client: relays reach it

TFuzzBytes Bytes(const TNetMessage& m)
{
    TFuzzBytes out(72);
    EncodeNetMessage(m, out.data());
    return out;
}

// Every player's units, one of each of these kinds, on a 32 x 32 map.
constexpr int NetUnitCasts[] = {1, 2, 3, 4, 10};

void PlaceNetUnits()
{
    TheMap.width = TheMap.height = 32;
    for (int p = 0; p < PlayerCount; ++p)
        for (int k = 0; k < (int)std::size(NetUnitCasts); ++k)
            if (CUnit* unit = Players[p].AddUnit(NetUnitCasts[k], 2 + 3 * k, 2 + 3 * p))
                unit->SetOnMap(true);
}

// Each input meets the units at full strength.
void HealNetUnits()
{
    for (CPlayer& p : Players)
        for (int i = 0; i < p.unitCount; ++i)
        {
            p.unitList[i]->energy = 100.0f;
            p.unitList[i]->starving = 0.0f;
        }
}

// A name field and records of every kind and control code.
std::vector<TFuzzBytes> StreamSeeds()
{
    TFuzzBytes stream(NetNameSize, 0);
    std::memcpy(stream.data(), "Fuzz", 4);
    TNetMessage text = nettest::Record(-1, 1);
    std::memcpy(text.payload, "hello", 6);
    // The joining client is slot 2: its units hit the host's and the watcher's.
    const TNetMessage hit = EncodeUnitHit(-1, {2, 0, 0, 1, 12, 1}), relayed = EncodeUnitHit(1, {2, 1, 1, 0, 8, 2});
    for (const TNetMessage& m : {text, nettest::Record(0, 2), hit, relayed, nettest::Record(2, 3, 1),
                                 nettest::Record(-1002, 3), nettest::Record(-1003, 0), nettest::Record(-1000, 0)})
    {
        const TFuzzBytes b = Bytes(m);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    return {stream};
}

void PumpUntil(const std::function<bool()>& done, int ms)
{
    nettest::Pump({Host.get(), Watcher.get()}, done, ms);
}

// What a client sends after the host's slot answer.
void HostReads(const TFuzzBytes& bytes)
{
    HealNetUnits();
    nettest::TRawPeer peer;
    ASSERT_TRUE(peer.Connect(Port));
    PumpUntil([&] { return plat::WaitReadable(peer.socket, 0) == plat::SOCKET_OK; }, 3000);
    ASSERT_TRUE(peer.Join(nullptr));
    const int slot = peer.slot;
    plat::SendAll(peer.socket, bytes.data(), bytes.size());
    peer.Close();
    PumpUntil([&] { return !Host->IsSlotUsed(slot); }, 3000);
    EXPECT_FALSE(Host->IsSlotUsed(slot));
    EXPECT_TRUE(Host->IsSlotJoined(1)); // the watcher stays
}

// What a host sends to a joined client.
void ClientReads(const TFuzzBytes& bytes)
{
    HealNetUnits();
    const uint16_t port = nettest::FreePort();
    const int listener = plat::OpenTcpSocket();
    ASSERT_TRUE(plat::BindAny(listener, port));
    ASSERT_TRUE(plat::ListenOn(listener, 1));
    std::thread fake([&] {
        if (plat::WaitReadable(listener, 3000) != plat::SOCKET_OK)
            return;
        const int s = plat::AcceptConnection(listener);
        const uint8_t slot[4] = {1, 0, 0, 0};
        uint8_t name[NetNameSize];
        if (plat::SendAll(s, slot, 4) && plat::RecvExact(s, name, sizeof name, 3000) == plat::SOCKET_OK)
            plat::SendAll(s, bytes.data(), bytes.size());
        plat::CloseSocket(s);
    });
    CMultiplayer client;
    const int result = client.ConnectToHost(port, 127, 0, 0, 1, "Client");
    fake.join();
    plat::CloseSocket(listener);
    if (result == 0)
        nettest::Pump({&client, Host.get(), Watcher.get()}, [&] { return !client.IsSlotUsed(1); }, 3000);
    EXPECT_FALSE(client.IsSlotUsed(1));
    client.ClearEvents();
    client.Cleanup();
}

std::vector<TFuzzBytes> DiscoverySeeds()
{
    TNetDiscoveryPacket p = {};
    const uint32_t octets[4] = {127, 0, 0, 1};
    std::memcpy(p.address, octets, sizeof octets);
    std::strcpy(p.name, "host");
    p.maxPlayers = 8;
    p.playersInUse = 2;
    TFuzzBytes out(NetDiscoverySize);
    EncodeDiscoveryPacket(p, out.data());
    return {out};
}

// A datagram at the host's discovery port: answered or ignored.
void HostReadsRequest(const TFuzzBytes& bytes)
{
    const int udp = plat::OpenUdpSocket();
    ASSERT_TRUE(plat::BindAny(udp, 0));
    plat::SendDatagram(udp, bytes.data(), bytes.size(), 0x7F000001u, Port);
    if (plat::WaitReadable(udp, 30) == plat::SOCKET_OK)
    {
        uint8_t answer[NetDiscoverySize + 1];
        uint32_t from = 0;
        uint16_t fromPort = 0;
        EXPECT_EQ(plat::RecvDatagram(udp, answer, sizeof answer, &from, &fromPort), NetDiscoverySize);
    }
    plat::CloseSocket(udp);
}

// An answer to a search, followed by a valid one: the search ends with the valid one at most.
void SearchReads(const TFuzzBytes& bytes)
{
    const uint16_t port = nettest::FreePort();
    const int fake = plat::OpenUdpSocket();
    ASSERT_TRUE(plat::BindAny(fake, port));
    std::thread answerer([&] {
        uint8_t request[NetDiscoverySize + 1];
        uint32_t from = 0;
        uint16_t fromPort = 0;
        if (plat::WaitReadable(fake, 2000) != plat::SOCKET_OK ||
            plat::RecvDatagram(fake, request, sizeof request, &from, &fromPort) < 0)
            return;
        plat::SendDatagram(fake, bytes.data(), bytes.size(), from, fromPort);
        const TFuzzBytes valid = DiscoverySeeds()[0];
        plat::SendDatagram(fake, valid.data(), valid.size(), from, fromPort);
    });
    CMultiplayer searcher;
    Config.WinsockPort = port;
    searcher.SearchForGames();
    answerer.join();
    plat::CloseSocket(fake);
    ASSERT_GE(searcher.foundCount, 0);
    ASSERT_LE(searcher.foundCount, 1);
}

std::vector<TFuzzBytes> RecordSeeds()
{
    TNetMessage text = nettest::Record(2, 1);
    std::memcpy(text.payload, "text", 5);
    // Hits as the host gets them (address: the sender) and as a client does (address: its own slot).
    return {Bytes(text), Bytes(nettest::Record(2, 2)), Bytes(EncodeUnitHit(1, {1, 0, 0, 2, 10, 1})),
            Bytes(EncodeUnitHit(3, {3, 3, 2, 4, 200, 4})), Bytes(EncodeUnitHit(0, {5, 2, 6, 1, 30, 8}))};
}

// One record through the game side to the player code.
void PlayerReads(const TFuzzBytes& bytes)
{
    HealNetUnits();
    uint8_t raw[72] = {};
    std::copy_n(bytes.begin(), bytes.size() < 72 ? bytes.size() : 72, raw);
    TNetMessage m;
    DecodeNetMessage(raw, &m);
    Host->OnMessage(m);
}

const TFuzzReader NetReaders[] = {
    {"net-host-stream", StreamSeeds, HostReads, nullptr},
    {"net-client-stream", StreamSeeds, ClientReads, nullptr},
    {"net-discovery-request", DiscoverySeeds, HostReadsRequest, nullptr},
    {"net-discovery-answer", DiscoverySeeds, SearchReads, nullptr},
    {"net-record", RecordSeeds, PlayerReads, nullptr},
};

class NetReaderFuzz : public ::testing::TestWithParam<TFuzzReader>
{
  protected:
    static void SetUpTestSuite()
    {
        setenv("VORNK_DISCOVERY_ADDRESS", "127.0.0.1", 1);
        Config.Logging = 0;
        MessageLog.Init();
        TechTreeItems = new TTechTreeItem[TechTreeRowCount];
        BuildTechnologyTree();
        Particles.InitPool(ParticleCapacity);
        LocalPlayerIndex = 0;
        for (int i = 0; i < PlayerCount; i++)
            Players[i].Init(i, i, i == 0 ? PLAYER_LOCAL : PLAYER_MULTIPLAYER, nullptr);
        PlaceNetUnits();
        Port = nettest::FreePort();
        Host = std::make_unique<CMultiplayer>();
        ASSERT_EQ(Host->StartHost(0, Port, "Host"), 0);
        Watcher = std::make_unique<CNetwork>();
        std::atomic<int> joined{99};
        std::thread t([&] { joined = Watcher->ConnectToHost(Port, 127, 0, 0, 1, "Watcher"); });
        nettest::Pump({Host.get(), Watcher.get()}, [&] { return joined != 99; }, 8000);
        t.join();
        ASSERT_EQ(joined, 0);
        nettest::Pump({Host.get(), Watcher.get()}, [&] { return Host->IsSlotJoined(1); }, 3000);
    }
    static void TearDownTestSuite()
    {
        Watcher.reset();
        Host.reset();
        for (CPlayer& player : Players)
        {
            for (int i = 0; i < player.unitCount; ++i)
                player.unitList[i]->SetOnMap(false);
            player.Free();
        }
        Particles.Shutdown();
        TheMap.width = TheMap.height = 0;
        delete[] TechTreeItems;
        TechTreeItems = nullptr;
        MessageLog.Free();
        plat::ClearMessageQueue();
    }
};

TEST_P(NetReaderFuzz, AcceptedIgnoredOrDropped)
{
    RunFuzz(GetParam(), FuzzIterations(NetIterations), std::string(TestSourceDir()) + "/tests/fuzz/corpus");
}

INSTANTIATE_TEST_SUITE_P(Network, NetReaderFuzz, ::testing::ValuesIn(NetReaders),
                         [](const ::testing::TestParamInfo<TFuzzReader>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });
} // namespace
