/*
 * Drives CNetwork hosts and clients against each other over loopback and checks what the game
 * hooks are told. It covers the record and name encoding, routing by target address, slot
 * allocation and refusal, start-up failures, LAN discovery, the different ways a connection ends,
 * and pacing under floods. CRecordingNet stores every hook call in lists that tests assert on.
 * TStar builds a host with up to three joined clients. Hook calls are seen only after socket
 * messages are fed to OnSocketEvent and DispatchEvents runs, so each test pumps between acting and
 * checking; the silent-connector test spells this loop out by hand.
 */
#include "net/C_Network.h"

#include "platform/P_Socket.h"
#include "platform/P_Window.h"
#include "tests/support/NetPeer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using nettest::Pump;
using nettest::Record;
using nettest::TRawPeer;

namespace test_C_Network
{
// Milliseconds on the monotonic clock; only differences between two calls are used, so the epoch
// never matters.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A network object that records what its hooks are given.
class CRecordingNet : public CNetwork
{
  public:
    // One discovery result as OnGameHostFound receives it: the four address octets a..d, the
    // host's name and its player counts.
    struct TFound
    {
        uint32_t a, b, c, d;
        std::string name;
        uint32_t inUse, max;
    };
    // Every delivered record in delivery order; tests find one send among many by its kind.
    std::vector<TNetMessage> messages;
    // One entry per leave report, so a slot announced twice shows up twice and Count can catch it.
    std::vector<int> left;
    std::vector<int> joined;
    std::vector<TFound> found;

    void OnGameHostFound(uint32_t a, uint32_t b, uint32_t c, uint32_t d, const char* name, uint32_t inUse,
                         uint32_t max) override
    {
        // The name is copied into the entry's own string, so the list does not depend on the
        // pointer after the call.
        found.push_back({a, b, c, d, name, inUse, max});
    }
    void OnMessage(const TNetMessage& m) override { messages.push_back(m); }
    void OnPlayerJoined(int slot, const char*) override { joined.push_back(slot); }
    void OnPlayerLeft(int slot) override { left.push_back(slot); }
    // Clears the traffic left by the joins in TStar::Start so a test counts only its own; found is
    // kept.
    void Forget()
    {
        messages.clear();
        left.clear();
        joined.clear();
    }
    // Number of leave reports for one slot; tests expect exactly 1 to prove a leave is announced
    // once, not just eventually.
    int Count(int value) const
    {
        int n = 0;
        for (int v : left)
            n += v == value;
        return n;
    }
};

// Joins the client to the host on loopback while the host's notifications are pumped.
int Join(CRecordingNet& host, CRecordingNet& client, uint16_t port)
{
    // 99 marks "still running"; the results checked here are 0 or negative error codes.
    std::atomic<int> result{99};
    // ConnectToHost blocks until the host answers, so it runs on a worker thread while this thread
    // pumps both ends.
    std::thread t([&] { result = client.ConnectToHost(port, 127, 0, 0, 1, "Client"); });
    // The 8 s limit is longer than the client's 5 s answer wait, so even a timeout result comes
    // back before the pump gives up.
    Pump({&host, &client}, [&] { return result != 99; }, 8000);
    t.join();
    // On success, also waits until the host counts the slot as joined, so the caller can route to
    // it right away.
    if (result == 0)
        Pump({&host, &client}, [&] { return host.IsSlotJoined(client.ownSlot); });
    return result;
}

// A host with n clients (slots 1..n).
struct TStar
{
    // Members initialise in declaration order, so the port is chosen before host and the clients
    // exist.
    uint16_t port = nettest::FreePort();
    CRecordingNet host;
    // clients[i] is meant for slot i+1; Start joins only the first n of them.
    CRecordingNet clients[3];
    // The host and the joined clients, which is the set every pump services; clients that never
    // joined are left out.
    std::vector<CNetwork*> all;

    // Joins clients one at a time and requires each to get the next slot (1, 2, 3). Doing it
    // sequentially is what makes those numbers predictable. Returns false on the first failure.
    bool Start(int n)
    {
        if (host.StartHost(0, port, "Host") != 0)
            return false;
        all = {&host};
        for (int i = 0; i < n; ++i)
        {
            if (Join(host, clients[i], port) != 0 || clients[i].ownSlot != i + 1)
                return false;
            all.push_back(&clients[i]);
        }
        // Gives the join announcements time to reach every peer before Forget discards them, so
        // they are not counted as test traffic.
        PumpFor(50);
        for (CRecordingNet* r : {&host, &clients[0], &clients[1], &clients[2]})
            r->Forget();
        return true;
    }
    // Returns whether done became true before ms ran out.
    bool PumpUntil(const std::function<bool()>& done, int ms = 10000) { return Pump(all, done, ms); }
    // A condition that is never true turns the pump into a fixed wait that still services every
    // peer.
    void PumpFor(int ms) { PumpUntil([] { return false; }, ms); }
};

class NetworkLoopback : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Sets the discovery address from the environment to loopback, where the searches below
        // find their hosts; the final 1 overwrites any value already set.
        setenv("VORNK_DISCOVERY_ADDRESS", "127.0.0.1", 1);
        // Drops socket messages queued by an earlier test so they are not fed to this test's
        // objects.
        plat::ClearMessageQueue();
    }
    void TearDown() override { plat::ClearMessageQueue(); }
};
} // namespace test_C_Network
using namespace test_C_Network;

TEST(NetworkWireFormat, RecordsAndNamesAreLittleEndianFieldByField)
{
    // Record's arguments land in address, kind and the start of the payload, as the routing and
    // flood tests read them back.
    TNetMessage m = Record(-1002, 3, 0x01020304);
    uint8_t bytes[72];
    EncodeNetMessage(m, bytes);
    // Each 32-bit field is written lowest byte first, in field order: address, kind, then the
    // first payload word.
    const uint8_t head[12] = {0x16, 0xFC, 0xFF, 0xFF, 3, 0, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(bytes, head, sizeof head), 0);
    TNetMessage back;
    DecodeNetMessage(bytes, &back);
    EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0);

    uint8_t name[NetNameSize];
    std::memset(name, 'n', sizeof name); // no NUL: the first 255 bytes
    EXPECT_EQ(DecodeNetName(name), std::string(255, 'n'));
    // A NUL inside the field ends the name early, so only the three bytes before it are returned.
    name[3] = 0;
    EXPECT_EQ(DecodeNetName(name), "nnn");

    EXPECT_STREQ(CNetwork::GetErrorText(0), "Succesfull");
    EXPECT_STREQ(CNetwork::GetErrorText(-10), "Too many players");
    EXPECT_STREQ(CNetwork::GetErrorText(-15), "Cannot send broadcast message");
    // -16 has no text of its own and gets the generic one.
    EXPECT_STREQ(CNetwork::GetErrorText(-16), "Unrecognized error");
}

TEST_F(NetworkLoopback, RoutingReachesExactlyTheTargets)
{
    TStar star;
    ASSERT_TRUE(star.Start(3));
    struct TCase
    {
        int sender, target;
        bool host;
        bool clients[3];
    };
    // Each case gives the sender (0 is the host), the target address, and who must receive the
    // record. Target -1 reaches everyone but the sender. Target 0 from a client reaches only the
    // host, and from the host reaches nobody. A slot number reaches only that client, even when it
    // is the sender (1 to 1). Slot 5, empty here, reaches nobody.
    const TCase cases[] = {
        {1, -1, true, {false, true, true}}, {1, 0, true, {false, false, false}},
        {1, 2, false, {false, true, false}}, {1, 1, false, {true, false, false}},
        {1, 5, false, {false, false, false}}, {0, -1, false, {true, true, true}},
        {0, 0, false, {false, false, false}}, {0, 3, false, {false, false, true}},
    };
    // A fresh kind for each case lets got() tell this case's record from earlier ones still in the
    // lists.
    int tag = 100;
    for (const TCase& c : cases)
    {
        SCOPED_TRACE("sender " + std::to_string(c.sender) + " target " + std::to_string(c.target));
        ++tag;
        const TNetMessage m = Record(c.target, tag);
        if (c.sender == 0)
            star.host.Send(m);
        else
            star.clients[c.sender - 1].Send(m);
        auto got = [&](CRecordingNet& r) {
            for (const TNetMessage& x : r.messages)
                if (x.kind == tag)
                    return true;
            return false;
        };
        // First waits for the expected receivers, then pumps 60 ms more so any unexpected delivery
        // would also have time to show up.
        star.PumpUntil([&] {
            bool all = !c.host || got(star.host);
            for (int i = 0; i < 3; ++i)
                all = all && (!c.clients[i] || got(star.clients[i]));
            return all;
        });
        star.PumpFor(60);
        EXPECT_EQ(got(star.host), c.host);
        if (c.host)
        {
            EXPECT_EQ(star.host.messages.back().address, c.sender); // the host sees the sender
        }
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(got(star.clients[i]), c.clients[i]) << "client " << i + 1;
            for (const TNetMessage& x : star.clients[i].messages)
                EXPECT_EQ(x.address, i + 1); // clients see their own slot, never the sender
        }
    }
}

TEST_F(NetworkLoopback, ATargetNoSlotCanHaveDropsTheSender)
{
    // Addresses that are neither -1, 0 nor a slot a client can hold (1..7): 8, -7 and -1001.
    for (int bad : {8, -7, -1001})
    {
        SCOPED_TRACE(bad);
        // A fresh star for each value, so every drop is checked against the same clean set of
        // slots.
        TStar star;
        ASSERT_TRUE(star.Start(3));
        TRawPeer peer;
        // The raw peer joins after the three clients and takes the next free slot.
        ASSERT_TRUE(nettest::AcceptPeer(star.host, peer, star.port));
        ASSERT_TRUE(peer.Write(Record(bad, 1)));
        EXPECT_TRUE(star.PumpUntil([&] { return !star.host.IsSlotUsed(peer.slot); }));
        EXPECT_TRUE(peer.WaitClosed());
        EXPECT_TRUE(star.PumpUntil([&] {
            return star.clients[1].Count(peer.slot) == 1 && star.clients[2].Count(peer.slot) == 1 &&
                   star.host.Count(peer.slot) == 1 && !star.clients[0].left.empty();
        }));
        // Only the offender is dropped; client 1 keeps its slot.
        EXPECT_TRUE(star.host.IsSlotUsed(1));
        EXPECT_EQ(star.clients[0].left, std::vector<int>{peer.slot}); // told, and still connected
    }
}

TEST_F(NetworkLoopback, TheEighthClientIsRefused)
{
    const uint16_t port = nettest::FreePort();
    CRecordingNet host;
    ASSERT_EQ(host.StartHost(0, port, "Host"), 0);
    std::unique_ptr<TRawPeer> peers[7];
    for (int i = 0; i < 7; ++i)
    {
        peers[i] = std::make_unique<TRawPeer>();
        ASSERT_TRUE(nettest::AcceptPeer(host, *peers[i], port, "Client"));
        // Slots go out lowest first, so seven sequential joins fill 1..7.
        EXPECT_EQ(peers[i]->slot, i + 1); // lowest free slot
    }
    TRawPeer eighth;
    ASSERT_TRUE(eighth.Connect(port));
    // A zero wait only polls, so the host is pumped until its four-byte answer is readable on the
    // eighth socket.
    ASSERT_TRUE(Pump({&host}, [&] { return plat::WaitReadable(eighth.socket, 0) == plat::SOCKET_OK; }));
    uint8_t answer[4];
    ASSERT_EQ(plat::RecvExact(eighth.socket, answer, 4, 1000), plat::SOCKET_OK);
    const uint8_t refused[4] = {0xF6, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(answer, refused, 4), 0);
    EXPECT_TRUE(eighth.WaitClosed());
    CRecordingNet late;
    // A full CNetwork client gets -10 from ConnectToHost, the code whose text is "Too many
    // players".
    EXPECT_EQ(Join(host, late, port), -10);
    // A freed slot is given again, the lowest first.
    peers[2]->Close();
    ASSERT_TRUE(Pump({&host}, [&] { return !host.IsSlotUsed(3); }));
    EXPECT_EQ(host.Count(3), 1);
    EXPECT_EQ(Join(host, late, port), 0);
    EXPECT_EQ(late.ownSlot, 3);
}

TEST_F(NetworkLoopback, AJoinIsAnsweredWhileTheHostsMainThreadIsBusy)
{
    // The host's main thread handles nothing (as while it loads its map): clients join all the same,
    // the eighth is refused, and the hooks run once the main thread takes its events again.
    const uint16_t port = nettest::FreePort();
    CRecordingNet host;
    ASSERT_EQ(host.StartHost(0, port, "Host"), 0);
    // The host is never pumped while these join, so any answer they get comes without its main
    // thread.
    CRecordingNet clients[7];
    for (int i = 0; i < 7; ++i)
    {
        const int64_t start = NowMs();
        ASSERT_EQ(clients[i].ConnectToHost(port, 127, 0, 0, 1, "Client"), 0) << i;
        EXPECT_LT(NowMs() - start, 4000); // well inside the 5 s answer wait
        EXPECT_EQ(clients[i].ownSlot, i + 1);
    }
    CRecordingNet eighth;
    EXPECT_EQ(eighth.ConnectToHost(port, 127, 0, 0, 1, "Client"), -10);
    for (int slot = 1; slot <= 7; ++slot)
    {
        const int64_t start = NowMs();
        // The host's joined state changes without any pumping; each slot is polled for up to 3 s.
        while (!host.IsSlotJoined(slot) && NowMs() - start < 3000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(host.IsSlotJoined(slot)) << slot;
    }
    // The joins are recorded, but no hook has run: hooks wait for the pump on this thread.
    EXPECT_TRUE(host.joined.empty());
    EXPECT_TRUE(Pump({&host}, [&] { return host.joined.size() == 7; }));
    std::sort(host.joined.begin(), host.joined.end()); // each connection reports on its own thread
    EXPECT_EQ(host.joined, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(NetworkLoopback, StartingFailuresAreReportedNotFatal)
{
    const uint16_t port = nettest::FreePort();
    // Hosting again at once works; a busy port does not.
    {
        CRecordingNet host, busy;
        ASSERT_EQ(host.StartHost(0, port, "Host"), 0);
        // A second host on a port that is already held fails with -4.
        EXPECT_EQ(busy.StartHost(0, port, "Host"), -4);
        // After CloseConnections and Cleanup the same port can be hosted again right away.
        host.CloseConnections();
        host.Cleanup();
        EXPECT_EQ(host.StartHost(0, port, "Host"), 0);
    }
    // A closed port is refused at once.
    CRecordingNet client;
    int64_t start = NowMs();
    EXPECT_EQ(client.ConnectToHost(port, 127, 0, 0, 1, "Client"), -8);
    EXPECT_LT(NowMs() - start, 900);
    // With 256 as the third octet the result is -8 too.
    EXPECT_EQ(client.ConnectToHost(port, 127, 0, 256, 1, "Client"), -8);
    // A listener that never answers: -7 after 5 s.
    const int listener = plat::OpenTcpSocket();
    ASSERT_TRUE(plat::BindAny(listener, port));
    ASSERT_TRUE(plat::ListenOn(listener, 8));
    start = NowMs();
    EXPECT_EQ(client.ConnectToHost(port, 127, 0, 0, 1, "Client"), -7);
    EXPECT_GE(NowMs() - start, 4900);
    plat::CloseSocket(listener);
    // A host answering slot 9: -8.
    const uint16_t other = nettest::FreePort();
    const int liar = plat::OpenTcpSocket();
    ASSERT_TRUE(plat::BindAny(liar, other));
    ASSERT_TRUE(plat::ListenOn(liar, 8));
    std::thread answer([&] {
        if (plat::WaitReadable(liar, 3000) != plat::SOCKET_OK)
            return;
        const int s = plat::AcceptConnection(liar);
        const uint8_t nine[4] = {9, 0, 0, 0};
        plat::SendAll(s, nine, 4);
        plat::WaitReadable(s, 1000);
        plat::CloseSocket(s);
    });
    EXPECT_EQ(client.ConnectToHost(other, 127, 0, 0, 1, "Client"), -8);
    answer.join();
    plat::CloseSocket(liar);
}

TEST_F(NetworkLoopback, DiscoveryAnswersOnlyItsKeyAndSkipsBadAnswers)
{
    TStar star;
    ASSERT_TRUE(star.Start(1));
    CRecordingNet searcher;
    EXPECT_EQ(searcher.SearchLan(0, star.port), 0);
    ASSERT_EQ(searcher.found.size(), 1u);
    EXPECT_EQ(searcher.found[0].a, 127u);
    EXPECT_EQ(searcher.found[0].d, 1u);
    EXPECT_EQ(searcher.found[0].inUse, 2u); // clients + 1
    EXPECT_EQ(searcher.found[0].max, 8u);

    int64_t start = NowMs();
    // No host uses key 1, so the search returns -13 only after waiting its full second.
    EXPECT_EQ(searcher.SearchLan(1, star.port), -13);
    EXPECT_GE(NowMs() - start, 990);

    // A 283-byte or a 285-byte request gets no answer.
    const int udp = plat::OpenUdpSocket();
    ASSERT_TRUE(plat::BindAny(udp, 0));
    // A zeroed buffer one byte longer than a packet, so both wrong sizes can be sent from it;
    // neither may get a reply within 400 ms.
    uint8_t request[NetDiscoverySize + 1] = {};
    for (int size : {NetDiscoverySize - 1, NetDiscoverySize + 1})
    {
        ASSERT_TRUE(plat::SendDatagram(udp, request, size, 0x7F000001u, star.port));
        EXPECT_EQ(plat::WaitReadable(udp, 400), plat::SOCKET_TIMEOUT) << size;
    }
    plat::CloseSocket(udp);
}

TEST_F(NetworkLoopback, ASearchSkipsGarbageAndConnectsToTheSource)
{
    // A fake host on loopback: garbage first, then answers naming another address.
    const uint16_t port = nettest::FreePort();
    const int fake = plat::OpenUdpSocket();
    ASSERT_TRUE(plat::BindAny(fake, port));
    std::thread answerer([&] {
        uint8_t bytes[NetDiscoverySize + 1];
        uint32_t from = 0;
        uint16_t fromPort = 0;
        // Handles exactly one request of the right size and answers to the address and port it
        // came from.
        if (plat::WaitReadable(fake, 3000) != plat::SOCKET_OK ||
            plat::RecvDatagram(fake, bytes, sizeof bytes, &from, &fromPort) != NetDiscoverySize)
            return;
        TNetDiscoveryPacket p = {};
        std::strcpy(p.name, "fake");
        p.maxPlayers = 8;
        p.playersInUse = 1;
        uint8_t out[NetDiscoverySize];
        // Garbage, then four answers each broken in one field, then a valid one naming 10.9.8.7.
        // Only that last answer may be reported, and with the datagram's source address.
        plat::SendDatagram(fake, "junk", 4, from, fromPort);
        p.address[0] = 300; // octet above 255
        EncodeDiscoveryPacket(p, out);
        plat::SendDatagram(fake, out, sizeof out, from, fromPort);
        p.address[0] = 10;
        p.maxPlayers = 9; // max outside 1..8
        EncodeDiscoveryPacket(p, out);
        plat::SendDatagram(fake, out, sizeof out, from, fromPort);
        p.maxPlayers = 8;
        p.playersInUse = 9; // in use above max
        EncodeDiscoveryPacket(p, out);
        plat::SendDatagram(fake, out, sizeof out, from, fromPort);
        p.playersInUse = 1;
        p.gameKey = 5; // another key
        EncodeDiscoveryPacket(p, out);
        plat::SendDatagram(fake, out, sizeof out, from, fromPort);
        p.gameKey = 0;
        const uint32_t octets[4] = {10, 9, 8, 7};
        std::memcpy(p.address, octets, sizeof octets);
        EncodeDiscoveryPacket(p, out);
        plat::SendDatagram(fake, out, sizeof out, from, fromPort);
    });
    CRecordingNet searcher;
    // The search returns 0 once the valid answer has been heard.
    EXPECT_EQ(searcher.SearchLan(0, port), 0);
    answerer.join();
    plat::CloseSocket(fake);
    ASSERT_EQ(searcher.found.size(), 1u);
    EXPECT_EQ(searcher.found[0].name, "fake");
    EXPECT_EQ(searcher.found[0].a, 127u); // the source, not the octets of the answer
    EXPECT_EQ(searcher.found[0].d, 1u);
}

TEST_F(NetworkLoopback, EndingsFreeSlotsAndTellEveryoneOnce)
{
    {
        // The host shuts down: both clients answer and each hears it once.
        TStar star;
        ASSERT_TRUE(star.Start(2));
        const int64_t start = NowMs();
        star.host.CloseConnections();
        EXPECT_LT(NowMs() - start, 3000); // the 2 s shutdown wait at most, not one per client
        star.host.Cleanup();
        EXPECT_TRUE(star.PumpUntil([&] {
            return !star.clients[0].IsSlotUsed(1) && !star.clients[1].IsSlotUsed(2);
        }));
        star.PumpFor(50);
        // Each client hears slot 0, the host, leave exactly once.
        EXPECT_EQ(star.clients[0].left, std::vector<int>{0});
        EXPECT_EQ(star.clients[1].left, std::vector<int>{0});
        star.clients[0].CloseConnections(); // nothing left to wait for
    }
    {
        // A client leaves in order: the others and the host hear its slot, it hears -1.
        TStar star;
        ASSERT_TRUE(star.Start(3));
        const int64_t start = NowMs();
        star.clients[1].CloseConnections();
        EXPECT_LT(NowMs() - start, 1500); // answered, not the whole 2 s wait
        star.clients[1].DispatchEvents();
        // The leaving client's own report is -1, and it appears only once DispatchEvents runs on
        // its thread.
        EXPECT_EQ(star.clients[1].left, std::vector<int>{-1});
        EXPECT_TRUE(star.PumpUntil([&] {
            return star.clients[0].Count(2) == 1 && star.clients[2].Count(2) == 1 && star.host.Count(2) == 1 &&
                   !star.host.IsSlotUsed(2);
        }));
        star.PumpFor(50);
        EXPECT_EQ(star.host.left, std::vector<int>{2});
    }
    {
        // A reset (a crashed peer) frees the slot and the others are told.
        TStar star;
        ASSERT_TRUE(star.Start(1));
        TRawPeer peer;
        ASSERT_TRUE(nettest::AcceptPeer(star.host, peer, star.port));
        // Linger on with a zero timeout makes close send a reset instead of an orderly shutdown.
        const linger hard = {1, 0};
        setsockopt(peer.socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        peer.Close();
        // The raw peer holds slot 2 here, behind the single client.
        EXPECT_TRUE(star.PumpUntil([&] { return !star.host.IsSlotUsed(2) && star.clients[0].Count(2) == 1; }));
        EXPECT_EQ(star.host.Count(2), 1);
    }
}

TEST_F(NetworkLoopback, ASilentConnectorIsDroppedWithoutStallingThePump)
{
    TStar star;
    ASSERT_TRUE(star.Start(1));
    TRawPeer silent;
    ASSERT_TRUE(silent.Connect(star.port));
    int64_t longest = 0;
    const int64_t start = NowMs();
    bool answered = false;
    // This hand-written pump times each OnSocketEvent call, which nettest::Pump would hide.
    while (NowMs() - start < 7000)
    {
        plat::Message m;
        while (plat::PeekWindowMessage(&m))
        {
            const int64_t t = NowMs();
            if (m.message == plat::WM_SOCKET)
                for (CNetwork* n : star.all)
                    n->OnSocketEvent(m.wParam, (uint32_t)m.lParam);
            longest = std::max(longest, NowMs() - t);
        }
        star.host.DispatchEvents();
        if (!answered && plat::WaitReadable(silent.socket, 0) == plat::SOCKET_OK)
        {
            ASSERT_TRUE(silent.Join(nullptr)); // the slot answer, and no name
            answered = true;
        }
        // Done once the host has answered and then freed slot 2 after giving up on the name.
        if (answered && !star.host.IsSlotUsed(2))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(answered);
    EXPECT_FALSE(star.host.IsSlotUsed(2));
    // The drop comes only after the host's wait of about 5 s.
    EXPECT_GE(NowMs() - start, 4900);
    EXPECT_LT(longest, 1000); // a handler waiting for the name would hold the pump for 5 s
    EXPECT_TRUE(star.host.joined.empty()); // never named: no hook
    EXPECT_TRUE(star.host.left.empty());
    EXPECT_EQ(star.clients[0].Count(2), 0);
}

TEST_F(NetworkLoopback, AStaleCloseAfterDescriptorReuseDoesNothing)
{
    TStar star;
    ASSERT_TRUE(star.Start(0));
    TRawPeer first;
    ASSERT_TRUE(nettest::AcceptPeer(star.host, first, star.port));
    // Recorded before the close; a later event carrying this id must not affect whoever holds slot
    // 1 next.
    const uintptr_t old = star.host.ConnectionId(1);
    first.Close();
    ASSERT_TRUE(star.PumpUntil([&] { return !star.host.IsSlotUsed(1); }));
    TRawPeer second;
    ASSERT_TRUE(nettest::AcceptPeer(star.host, second, star.port));
    EXPECT_NE(star.host.ConnectionId(1), old);
    EXPECT_EQ(star.host.ConnectionId(1) & 0xFFFFFFFFu, old & 0xFFFFFFFFu); // the same descriptor
    // A close event with the old id returns 0 and leaves the new connection in slot 1.
    EXPECT_EQ(star.host.OnSocketEvent(old, plat::FD_CLOSE | (104u << 16)), 0);
    EXPECT_TRUE(star.host.IsSlotUsed(1));
}

TEST_F(NetworkLoopback, AFloodIsHandedOnAFrameAtATime)
{
    // A client floods the host: however full the queue, one dispatch runs a bounded share of it, and
    // the next ones the rest, in order.
    TStar star;
    ASSERT_TRUE(star.Start(0));
    TRawPeer flooder;
    ASSERT_TRUE(nettest::AcceptPeer(star.host, flooder, star.port));
    constexpr int Flood = 20000;
    std::thread writer([&] {
        for (int i = 0; i < Flood; ++i)
            if (!flooder.Write(Record(0, 1, i)))
                return;
    });
    const int64_t start = NowMs();
    // Waits until at least four limits' worth of events are queued, so one dispatch cannot empty
    // the queue.
    while (star.host.PendingEvents() < 4 * NetDispatchLimit && NowMs() - start < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(star.host.PendingEvents(), 4 * NetDispatchLimit);
    star.host.DispatchEvents();
    // One DispatchEvents delivers exactly NetDispatchLimit records, no matter how many are
    // waiting.
    EXPECT_EQ(star.host.messages.size(), (size_t)NetDispatchLimit);
    EXPECT_TRUE(star.PumpUntil([&] { return star.host.messages.size() >= (size_t)Flood; }, 20000));
    writer.join();
    ASSERT_EQ(star.host.messages.size(), (size_t)Flood);
    for (int i = 0; i < Flood; ++i)
        ASSERT_EQ(star.host.messages[i].payload[0] | star.host.messages[i].payload[1] << 8, i);
}

TEST_F(NetworkLoopback, RingsKeepOrderAndDropALostReader)
{
    TStar star;
    ASSERT_TRUE(star.Start(2));
    // 10,000 records from a client: once each, in order, at the host and (relayed) at both clients.
    TRawPeer writer;
    ASSERT_TRUE(nettest::AcceptPeer(star.host, writer, star.port));
    std::thread flood([&] {
        for (int i = 0; i < 10000; ++i)
            if (!writer.Write(Record(-1, 7, i)))
                return;
    });
    auto sevens = [](const CRecordingNet& r) {
        std::vector<int> out;
        for (const TNetMessage& m : r.messages)
            if (m.kind == 7)
                out.push_back(m.payload[0] | m.payload[1] << 8);
        return out;
    };
    EXPECT_TRUE(star.PumpUntil(
        [&] {
            return sevens(star.host).size() >= 10000 && sevens(star.clients[0]).size() >= 10000 &&
                   sevens(star.clients[1]).size() >= 10000;
        },
        20000));
    flood.join();
    star.PumpFor(50);
    for (CRecordingNet* r : {&star.host, &star.clients[0], &star.clients[1]})
    {
        const std::vector<int> got = sevens(*r);
        ASSERT_EQ(got.size(), 10000u);
        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ(got[i], i);
    }
    // A flooder is slowed to its reader's pace: while client 1's game takes nothing, the flooder's
    // writes stop; once it takes again, everything arrives, in order, and nobody is dropped.
    star.clients[0].Forget();
    // 200000 does not fit in 16 bits, so the check below reads three payload bytes (the largest
    // index, 199999, fits in 24).
    constexpr int Flood = 200000;
    std::atomic<int> written{0};
    std::thread flooder([&] {
        for (int i = 0; i < Flood; ++i, ++written)
            if (!writer.Write(Record(1, 8, i)))
                return;
    });
    // Nothing is pumped for 1.5 s, so the flooder must stall before finishing its 200000 writes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LT(written.load(), Flood);
    int next = 0;
    bool ordered = true;
    // Each pump step empties client 1's list and checks that the indices continue from next. This
    // keeps memory bounded and verifies order across batches.
    star.PumpUntil(
        [&] {
            for (const TNetMessage& m : star.clients[0].messages)
                if (m.kind == 8)
                    ordered = ordered && (int)(m.payload[0] | m.payload[1] << 8 | m.payload[2] << 16) == next++;
            star.clients[0].messages.clear();
            return next >= Flood;
        },
        30000);
    flooder.join();
    EXPECT_EQ(next, Flood);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(star.host.IsSlotJoined(1));

    // A client that never reads: the host's Send finds its ring full and drops it.
    TRawPeer deaf;
    ASSERT_TRUE(nettest::AcceptPeer(star.host, deaf, star.port));
    for (int i = 0; i < 400000 && star.host.IsSlotJoined(deaf.slot); ++i)
    {
        star.host.Send(Record(deaf.slot, 9, i));
        if (i % 1000 == 0)
            star.PumpFor(0);
    }
    // The drop is announced exactly once each to the host and to client 1.
    EXPECT_TRUE(star.PumpUntil([&] {
        return !star.host.IsSlotUsed(deaf.slot) && star.clients[0].Count(deaf.slot) == 1 &&
               star.host.Count(deaf.slot) == 1;
    }));
}
