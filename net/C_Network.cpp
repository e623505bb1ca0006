/*
 * Runs a star network of 72-byte records. A host owns slot 0, listens on TCP, answers UDP
 * discovery and runs a send thread and a receive thread for each client slot; a client runs the
 * same pair for its own slot. Each slot queues outgoing records in a ring, and the threads turn
 * what they learn into events in a bounded queue that DispatchEvents hands to the virtual hooks on
 * the caller's thread. One mutex guards the slots, the events and the flags, and changed wakes
 * waiters whenever a ring, the queue or a closing flag changes. A record whose address lies
 * outside -1 to the last slot is a control code, not data.
 */
#include "net/C_Network.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "engine/C_Log.h"
#include "platform/P_Socket.h"
#include "platform/P_Window.h"

namespace
{
// In milliseconds: how long the host waits for a new client's name, how long a client waits for
// its slot answer, the connect itself, the LAN search, how long a full relay target may go without
// taking a record, and the shutdown grace period.
constexpr int NameTimeoutMs = 5000;
constexpr int AnswerTimeoutMs = 5000;
constexpr int ConnectTimeoutMs = 1000;
constexpr int SearchTimeoutMs = 1000;
constexpr int LostReaderMs = 5000;
constexpr int ShutdownWaitMs = 2000;

// Connection ids stay unique across objects and restarts: a stale notification matches nothing.
std::atomic<uint32_t> nextGeneration{0};

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Writes the least significant byte first whatever the host byte order; 0x01020304 becomes 04 03
// 02 01.
void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

uint32_t GetU32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The control code goes in the address field and its one argument in kind, with an all-zero
// payload; NET_PLAYER_LEFT, for example, carries the slot that left in kind.
TNetMessage Control(int32_t code, int32_t word1)
{
    TNetMessage m = {};
    m.address = code;
    m.kind = word1;
    return m;
}

// The address a search is sent to: the broadcast address unless the environment names another.
uint32_t DiscoveryAddress()
{
    const char* text = std::getenv("VORNK_DISCOVERY_ADDRESS");
    uint32_t address = 0xFFFFFFFFu;
    // A variable that is set but cannot be parsed is logged, and the default is kept.
    if (text && *text && !plat::ParseDotted(text, &address))
    {
        TheLog.Write((std::string("Invalid VORNK_DISCOVERY_ADDRESS ignored: ") + text).c_str());
        address = 0xFFFFFFFFu;
    }
    return address;
}

// Reads one datagram: false unless it has a discovery packet's size (a longer one is refused too).
bool RecvDiscoveryPacket(int socket, TNetDiscoveryPacket* packet, uint32_t* from, uint16_t* fromPort)
{
    // The buffer is one byte larger than a packet, so a longer datagram reads as more than
    // NetDiscoverySize bytes and fails the size test.
    uint8_t bytes[NetDiscoverySize + 1];
    if (plat::RecvDatagram(socket, bytes, sizeof bytes, from, fromPort) != NetDiscoverySize)
        return false;
    DecodeDiscoveryPacket(bytes, packet);
    return true;
}
} // namespace

// Wire layout: address in bytes 0-3 and kind in bytes 4-7, both little-endian, then the 64 payload
// bytes unchanged.
void EncodeNetMessage(const TNetMessage& message, uint8_t out[72])
{
    PutU32(out, (uint32_t)message.address);
    PutU32(out + 4, (uint32_t)message.kind);
    std::memcpy(out + 8, message.payload, sizeof message.payload);
}

void DecodeNetMessage(const uint8_t in[72], TNetMessage* message)
{
    message->address = (int32_t)GetU32(in);
    message->kind = (int32_t)GetU32(in + 4);
    std::memcpy(message->payload, in + 8, sizeof message->payload);
}

// Fixed layout: four address words in bytes 0-15, the name field from byte 16, then max players at
// 272, players in use at 276 and the key at 280. Zeroing first leaves no stale bytes, and the last
// name byte is forced to 0 so a reader always finds a terminator.
void EncodeDiscoveryPacket(const TNetDiscoveryPacket& packet, uint8_t out[NetDiscoverySize])
{
    std::memset(out, 0, NetDiscoverySize);
    for (int i = 0; i < 4; ++i)
        PutU32(out + 4 * i, packet.address[i]);
    std::memcpy(out + 16, packet.name, NetNameSize);
    out[16 + NetNameSize - 1] = 0;
    PutU32(out + 272, packet.maxPlayers);
    PutU32(out + 276, packet.playersInUse);
    PutU32(out + 280, packet.gameKey);
}

// Forces the terminator again, so a received packet without one still decodes to a bounded name.
void DecodeDiscoveryPacket(const uint8_t in[NetDiscoverySize], TNetDiscoveryPacket* packet)
{
    for (int i = 0; i < 4; ++i)
        packet->address[i] = GetU32(in + 4 * i);
    std::memcpy(packet->name, in + 16, NetNameSize);
    packet->name[NetNameSize - 1] = 0;
    packet->maxPlayers = GetU32(in + 272);
    packet->playersInUse = GetU32(in + 276);
    packet->gameKey = GetU32(in + 280);
}

// Stops at the first zero or after NetNameSize - 1 bytes, so an unterminated field is cut rather
// than overrun.
std::string DecodeNetName(const uint8_t in[NetNameSize])
{
    const char* text = reinterpret_cast<const char*>(in);
    return std::string(text, strnlen(text, NetNameSize - 1));
}

// ---- Construction and state ------------------------------------------------------------------

CNetwork::CNetwork()
{
    for (TNetPlayerSlot& s : slots)
        s.ring.resize(NetRingSize);
}

// Cleanup still runs when nothing is running, so no slot thread is left joinable when the object
// goes away.
CNetwork::~CNetwork()
{
    CloseConnections();
    Cleanup();
}

// Generation in the high 32 bits, socket in the low 32; generation 3 with socket 7 gives
// 0x0000000300000007.
uintptr_t CNetwork::MakeId(int socket, uint32_t generation)
{
    return (uintptr_t)(((uint64_t)generation << 32) | (uint32_t)socket);
}

// 0 means no connection. A real id is never 0, because generations are pre-incremented from 0 and
// so start at 1.
uintptr_t CNetwork::ConnectionId(int slot)
{
    std::lock_guard<std::mutex> guard(lock);
    if (slot < 0 || slot >= NetMaxPlayers || !slots[slot].used)
        return 0;
    return MakeId(slots[slot].socket, slots[slot].generation);
}

bool CNetwork::IsSlotUsed(int slot)
{
    std::lock_guard<std::mutex> guard(lock);
    return slot >= 0 && slot < NetMaxPlayers && slots[slot].used;
}

bool CNetwork::IsSlotJoined(int slot)
{
    std::lock_guard<std::mutex> guard(lock);
    return slot >= 0 && slot < NetMaxPlayers && slots[slot].used && slots[slot].joined;
}

int CNetwork::PendingEvents()
{
    std::lock_guard<std::mutex> guard(lock);
    return (int)events.size();
}

int CNetwork::FindSlotById(uintptr_t id) const
{
    for (int k = 0; k < NetMaxPlayers; ++k)
        if (slots[k].used && slots[k].socket >= 0 && MakeId(slots[k].socket, slots[k].generation) == id)
            return k;
    return -1;
}

// Callers hold the lock. Flags, names, sockets and ring positions are cleared, but threads, ring
// contents, generation and lastTakeMs are left as they are.
void CNetwork::ResetSlots()
{
    for (TNetPlayerSlot& s : slots)
    {
        s.used = s.joined = s.announced = s.closing = s.ended = false;
        s.name.clear();
        s.socket = -1;
        s.readIndex = s.writeIndex = s.pending = 0;
        s.held = 0;
    }
}

// The caller holds the lock. The call refuses a slot that is unused or closing, or one already
// holding limit records, so limit must not exceed NetRingSize. When the ring goes from empty to
// one record, lastTakeMs restarts, so Relay measures a stalled reader from the first waiting
// record and not from an older take.
bool CNetwork::QueueMessage(int slot, const TNetMessage& message, int limit)
{
    TNetPlayerSlot& s = slots[slot];
    if (!s.used || s.closing || s.pending >= limit)
        return false;
    s.ring[s.writeIndex] = message;
    s.writeIndex = (s.writeIndex + 1) % NetRingSize;
    if (s.pending++ == 0)
        s.lastTakeMs = NowMs();
    changed.notify_all();
    return true;
}

// A full ring means the peer is not keeping up, so the connection ends instead of blocking a
// caller that holds the lock.
void CNetwork::QueueOrEnd(int slot, const TNetMessage& message)
{
    if (!QueueMessage(slot, message, NetRingSize))
        EndConnection(slot, 0);
}

// The caller holds the lock. NetEventLimit is not checked here: receive paths call WaitEventRoom
// first, while leave notices are pushed regardless.
void CNetwork::PushEvent(EEvent kind, int slot, const char* name, const TNetMessage* message)
{
    TEvent e;
    e.kind = kind;
    e.slot = slot;
    e.hasName = name != nullptr;
    if (name)
        e.name = name;
    e.message = message ? *message : TNetMessage{};
    events.push_back(std::move(e));
}

// The caller holds the lock, and ended makes repeat calls do nothing. Setting closing stops
// waiting threads, and shutting the socket down wakes a receive that is blocked. The real teardown
// then runs from the posted close event through OnSocketEvent, because a slot thread cannot join
// itself.
void CNetwork::EndConnection(int slot, uint32_t error)
{
    TNetPlayerSlot& s = slots[slot];
    if (!s.used || s.ended)
        return;
    s.ended = true;
    s.closing = true;
    changed.notify_all();
    plat::ShutdownSocket(s.socket);
    plat::PostSocketEvent(MakeId(s.socket, s.generation), plat::FD_CLOSE, error);
}

// Called without the lock, and it drops the lock before joining because both slot threads need it
// to finish. The socket is shut down first so a receive with no timeout returns, and it is closed
// only after both threads stop using it. An unused slot returns at once, so calling this twice
// does nothing more.
void CNetwork::CloseSlot(int slot)
{
    TNetPlayerSlot& s = slots[slot];
    int socket;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!s.used)
            return;
        s.closing = true;
        changed.notify_all();
        socket = s.socket;
    }
    plat::ShutdownSocket(socket);
    if (s.sendThread.joinable())
        s.sendThread.join();
    if (s.receiveThread.joinable())
        s.receiveThread.join();
    std::lock_guard<std::mutex> guard(lock);
    plat::CloseSocket(socket);
    s.used = s.joined = s.closing = s.ended = false;
    s.socket = -1;
    s.readIndex = s.writeIndex = s.pending = 0;
    s.held = 0;
    changed.notify_all();
}

// The caller holds the lock. Every other joined client gets NET_PLAYER_LEFT with the slot in kind,
// then a Left event is queued for the host itself; slot 0 is skipped because it is the host.
void CNetwork::AnnounceLeft(int slot)
{
    for (int j = 1; j < NetMaxPlayers; ++j)
        if (j != slot && slots[j].joined)
            QueueOrEnd(j, Control(NET_PLAYER_LEFT, slot));
    PushEvent(EEvent::Left, slot, nullptr, nullptr);
}

// announced is set before closing, so the receive thread's leaving path and this close path report
// a departure only once. A slot that never sent its name leaves without a notice.
void CNetwork::DropHostSlot(int slot)
{
    bool tell;
    {
        std::lock_guard<std::mutex> guard(lock);
        tell = slots[slot].joined && !slots[slot].announced;
        slots[slot].announced = true;
    }
    CloseSlot(slot);
    if (!tell)
        return;
    std::lock_guard<std::mutex> guard(lock);
    AnnounceLeft(slot);
}

// The slot's socket must be set before this call, because the receive thread reads it at start
// without the lock.
void CNetwork::StartThreads(int slot)
{
    TNetPlayerSlot& s = slots[slot];
    if (isHost)
    {
        s.sendThread = std::thread(&CNetwork::HostSendLoop, this, slot);
        s.receiveThread = std::thread(&CNetwork::HostReceiveLoop, this, slot);
    }
    else
    {
        s.sendThread = std::thread(&CNetwork::ClientSendLoop, this, slot);
        s.receiveThread = std::thread(&CNetwork::ClientReceiveLoop, this, slot);
    }
}

// ---- Starting ----------------------------------------------------------------------------------

int CNetwork::StartHost(uint32_t key, int port, const char* name)
{
    // Return codes: -4 when already running or when a bind fails, -3 when a socket cannot be
    // opened, -14 when the broadcast option fails, -5 when listen fails. Slot 0 is the host
    // itself: it is joined and holds the listening socket but gets no threads. If the machine name
    // does not resolve, hostAddress keeps whatever it held; otherwise its octets are stored high
    // byte first.
    if (running)
        return -4;
    const int tcp = plat::OpenTcpSocket(), udp = plat::OpenUdpSocket();
    auto fail = [&](int code) {
        plat::CloseSocket(tcp);
        plat::CloseSocket(udp);
        return code;
    };
    if (tcp < 0 || udp < 0)
        return fail(-3);
    plat::SetReuseAddress(tcp);
    if (!plat::BindAny(tcp, (uint16_t)port) || !plat::BindAny(udp, (uint16_t)port))
        return fail(-4);
    if (!plat::SetBroadcast(udp))
        return fail(-14);
    if (!plat::ListenOn(tcp, 8))
        return fail(-5);
    {
        std::lock_guard<std::mutex> guard(lock);
        ResetSlots();
        TNetPlayerSlot& own = slots[0];
        own.used = own.joined = true;
        own.name = name ? name : "";
        own.socket = tcp;
        own.generation = ++nextGeneration;
        listenSocket = tcp;
        udpSocket = udp;
        gameKey = key;
        isHost = true;
        ownSlot = 0;
        running = true;
        shuttingDown = false;
        hostGoneTold = false;
    }
    plat::SetStreamOptions(tcp);
    uint32_t address = 0;
    if (plat::MachineName(&hostName) && plat::ResolveName(hostName.c_str(), &address))
        for (int i = 0; i < 4; ++i)
            hostAddress[i] = (address >> (24 - 8 * i)) & 255;
    // Both host loops exit as soon as this flag is set, so it must be cleared before they start.
    hostThreadsStop = false;
    discoveryThread = std::thread(&CNetwork::DiscoveryLoop, this);
    acceptThread = std::thread(&CNetwork::AcceptLoop, this);
    return 0;
}

// Handshake: connect within ConnectTimeoutMs, read the 4-byte slot answer within AnswerTimeoutMs
// (-10 means the host is full), then send the fixed-size name field. Any failure closes the
// socket; -8 also covers an octet above 255 and a slot outside 1 to the last. Slots are reset and
// the threads started only after the handshake, and the posted FD_CONNECT becomes a Joined event
// for slot -1.
int CNetwork::ConnectToHost(int port, uint32_t a, uint32_t b, uint32_t c, uint32_t d, const char* name)
{
    if (running)
        return -8;
    if (a > 255 || b > 255 || c > 255 || d > 255)
        return -8;
    const int s = plat::OpenTcpSocket();
    if (s < 0)
        return -3;
    // Example: 192, 168, 1, 20 gives 0xC0A80114.
    const uint32_t address = a << 24 | b << 16 | c << 8 | d;
    TheLog.Write(("Connecting to host:" + plat::DottedText(address)).c_str());
    plat::SetStreamOptions(s);
    auto fail = [&](int code) {
        plat::CloseSocket(s);
        return code;
    };
    const int connected = plat::ConnectWithin(s, address, (uint16_t)port, ConnectTimeoutMs);
    if (connected == plat::SOCKET_TIMEOUT)
        return fail(-7);
    if (connected != plat::SOCKET_OK)
        return fail(-8);
    uint8_t answer[4];
    const int got = plat::RecvExact(s, answer, 4, AnswerTimeoutMs);
    if (got == plat::SOCKET_TIMEOUT)
        return fail(-7);
    if (got != plat::SOCKET_OK)
        return fail(-8);
    const int32_t slot = (int32_t)GetU32(answer);
    if (slot == -10)
        return fail(-10);
    if (slot < 1 || slot >= NetMaxPlayers)
        return fail(-8);
    uint8_t field[NetNameSize] = {};
    // The field is zeroed and at most NetNameSize - 1 bytes are copied, so the name sent is always
    // terminated.
    std::strncpy(reinterpret_cast<char*>(field), name ? name : "", NetNameSize - 1);
    if (!plat::SendAll(s, field, sizeof field))
        return fail(-8);
    uintptr_t id;
    {
        std::lock_guard<std::mutex> guard(lock);
        ResetSlots();
        TNetPlayerSlot& own = slots[slot];
        own.used = own.joined = true;
        own.name = name ? name : "";
        own.socket = s;
        own.generation = ++nextGeneration;
        own.lastTakeMs = NowMs();
        isHost = false;
        ownSlot = slot;
        running = true;
        shuttingDown = false;
        hostGoneTold = false;
        id = MakeId(s, own.generation);
        StartThreads(slot);
    }
    plat::PostSocketEvent(id, plat::FD_CONNECT, 0);
    return 0;
}

// Binds an ephemeral port, sends one request carrying the key and waits SearchTimeoutMs in total.
// Datagrams of the wrong size, with another key, with bad player counts or with an octet above 255
// are skipped without extending the deadline. Returns 0 after the first valid answer, so each call
// reports at most one game, and -13 on timeout.
int CNetwork::SearchLan(uint32_t key, int port)
{
    const int s = plat::OpenUdpSocket();
    if (s < 0)
        return -3;
    auto fail = [&](int code) {
        plat::CloseSocket(s);
        return code;
    };
    if (!plat::SetBroadcast(s))
        return fail(-14);
    if (!plat::BindAny(s, 0))
        return fail(-4);
    TNetDiscoveryPacket request = {};
    request.gameKey = key;
    uint8_t bytes[NetDiscoverySize];
    EncodeDiscoveryPacket(request, bytes);
    if (!plat::SendDatagram(s, bytes, NetDiscoverySize, DiscoveryAddress(), (uint16_t)port))
        return fail(-15);
    const int64_t end = NowMs() + SearchTimeoutMs;
    for (;;)
    {
        const int64_t left = end - NowMs();
        if (left <= 0 || plat::WaitReadable(s, (int)left) != plat::SOCKET_OK)
            return fail(-13);
        uint32_t from = 0;
        uint16_t fromPort = 0;
        TNetDiscoveryPacket answer;
        if (!RecvDiscoveryPacket(s, &answer, &from, &fromPort))
            continue;
        bool valid = answer.gameKey == key && answer.maxPlayers >= 1 && answer.maxPlayers <= NetMaxPlayers &&
                     answer.playersInUse <= answer.maxPlayers;
        for (uint32_t octet : answer.address)
            valid = valid && octet <= 255;
        if (!valid)
            continue;
        // The answer's source is where the host is reached; its octets may name another interface.
        OnGameHostFound(from >> 24, (from >> 16) & 255, (from >> 8) & 255, from & 255, answer.name,
                        answer.playersInUse, answer.maxPlayers);
        return fail(0);
    }
}

// Answers each request carrying this host's key at the requester's own address and port. The
// address reported is the local interface facing the requester, or the resolved machine address
// when none is found. playersInUse counts used slots including slot 0, and the name is always the
// machine name, not the name given to StartHost.
void CNetwork::DiscoveryLoop()
{
    uint8_t bytes[NetDiscoverySize];
    while (!hostThreadsStop)
    {
        if (!HostSocketReady(udpSocket))
            continue;
        uint32_t from = 0;
        uint16_t fromPort = 0;
        TNetDiscoveryPacket packet;
        if (!RecvDiscoveryPacket(udpSocket, &packet, &from, &fromPort))
            continue;
        if (packet.gameKey != gameKey)
            continue;
        uint32_t local = plat::LocalAddressToward(from);
        for (int i = 0; i < 4; ++i)
            packet.address[i] = local ? (local >> (24 - 8 * i)) & 255 : hostAddress[i];
        std::memset(packet.name, 0, sizeof packet.name);
        std::strncpy(packet.name, hostName.c_str(), NetNameSize - 1);
        packet.maxPlayers = NetMaxPlayers;
        packet.playersInUse = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            for (const TNetPlayerSlot& s : slots)
                packet.playersInUse += s.used ? 1 : 0;
        }
        EncodeDiscoveryPacket(packet, bytes);
        plat::SendDatagram(udpSocket, bytes, NetDiscoverySize, from, fromPort);
    }
}

// Polls every 100 ms so a stop is seen quickly, and accepts under the lock so the choice of a free
// slot cannot race with Send or shutdown.
void CNetwork::AcceptLoop()
{
    while (!hostThreadsStop)
    {
        if (!HostSocketReady(listenSocket))
            continue;
        std::lock_guard<std::mutex> guard(lock);
        AcceptPlayers();
    }
}

// After an error it sleeps 10 ms so a failing socket does not spin, and once a stop is requested
// it reports false even if data is ready.
bool CNetwork::HostSocketReady(int socket)
{
    const int ready = plat::WaitReadable(socket, 100);
    if (ready == plat::SOCKET_ERROR)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ready == plat::SOCKET_OK && !hostThreadsStop;
}

// The caller holds the lock. Each pending connection gets the first free slot from 1 upward as a
// 4-byte answer, or -10 when all slots are used, and is then closed. An accepted slot is used but
// not joined; HostReceiveLoop joins it when the name arrives. Returns at the first failed accept.
void CNetwork::AcceptPlayers()
{
    for (;;)
    {
        const int s = plat::AcceptConnection(listenSocket);
        if (s < 0)
            return;
        int slot = -1;
        for (int j = 1; j < NetMaxPlayers && slot < 0; ++j)
            if (!slots[j].used)
                slot = j;
        uint8_t answer[4];
        PutU32(answer, (uint32_t)(slot < 0 ? -10 : slot));
        const bool answered = plat::SendAll(s, answer, sizeof answer);
        if (slot < 0 || !answered)
        {
            plat::CloseSocket(s);
            continue;
        }
        plat::SetStreamOptions(s);
        TNetPlayerSlot& t = slots[slot];
        t.used = true;
        t.joined = t.announced = t.closing = t.ended = false;
        t.name.clear();
        t.socket = s;
        t.generation = ++nextGeneration;
        t.readIndex = t.writeIndex = t.pending = 0;
        t.lastTakeMs = NowMs();
        StartThreads(slot);
    }
}

// Called without the lock, since AcceptLoop needs it to leave; both loops poll at most 100 ms, so
// the joins finish quickly.
void CNetwork::StopHostThreads()
{
    hostThreadsStop = true;
    if (acceptThread.joinable())
        acceptThread.join();
    if (discoveryThread.joinable())
        discoveryThread.join();
}

// ---- Sending -----------------------------------------------------------------------------------

void CNetwork::Send(const TNetMessage& message)
{
    // Addresses below -1 are kept for control records and dropped here. A client queues every
    // record on its own slot for the host to pass on. A host queues to each joined, not closing
    // client whose slot matches the address, with -1 meaning all of them; address 0 queues
    // nothing.
    std::lock_guard<std::mutex> guard(lock);
    if (!running || message.address < -1)
        return;
    if (!isHost)
    {
        if (slots[ownSlot].used && !slots[ownSlot].closing)
            QueueOrEnd(ownSlot, message);
        return;
    }
    for (int j = 1; j < NetMaxPlayers; ++j)
        if ((message.address == -1 || message.address == j) && slots[j].joined && !slots[j].closing)
            QueueOrEnd(j, message);
}

// Runs on the sender's receive thread with the lock held. While the target ring holds
// NetRelayLimit records, it waits in 100 ms steps, so a slow reader slows the sender instead of
// losing records. A target that takes nothing for LostReaderMs is ended and relaying goes on.
// Returns false only when the sender is closing, which stops its loop.
bool CNetwork::Relay(std::unique_lock<std::mutex>& guard, int from, int to, const TNetMessage& message)
{
    TNetPlayerSlot& target = slots[to];
    const int64_t start = NowMs();
    while (target.joined && !target.closing && target.pending >= NetRelayLimit)
    {
        if (slots[from].closing)
            return false;
        // Example: the wait began at 1000 and the reader last took a record at 3000, so a target
        // still full is ended at 8000.
        const int64_t since = target.lastTakeMs > start ? target.lastTakeMs : start;
        if (NowMs() - since >= LostReaderMs)
        {
            EndConnection(to, 0);
            return true;
        }
        changed.wait_for(guard, std::chrono::milliseconds(100));
    }
    if (slots[from].closing)
        return false;
    if (target.joined && !target.closing)
        QueueMessage(to, message, NetRelayLimit);
    return true;
}

// Host side, lock held. A refused record is dropped but the connection stays. The address becomes
// the sender's slot before relaying. Otherwise the record goes to the slot it names, or for -1 to
// every client but the sender, and one for 0 or -1 also becomes a Message event for the host.
bool CNetwork::PassOn(std::unique_lock<std::mutex>& guard, int k, TNetMessage m)
{
    const int32_t target = m.address;
    const ERecordCheck check = CheckRecord(m, k);
    if (check == ERecordCheck::Refuse)
        return true;
    m.address = k;
    TNetPlayerSlot& s = slots[k];
    if (check == ERecordCheck::Judge || s.held > 0)
    {
        // The main thread judges it against the world as it stands then, and passes it on; the
        // sender's records behind it go the same way, so that all it sent is relayed in order.
        if (!WaitEventRoom(guard, k))
            return false;
        PushEvent(EEvent::Pass, k, nullptr, &m);
        events.back().target = target;
        events.back().judge = check == ERecordCheck::Judge;
        events.back().generation = s.generation;
        ++s.held;
        return true;
    }
    if (target == -1)
    {
        for (int j = 1; j < NetMaxPlayers; ++j)
            if (j != k && !Relay(guard, k, j, m))
                return false;
    }
    else if (target != 0 && !Relay(guard, k, target, m))
        return false;
    if (target <= 0)
    {
        if (!WaitEventRoom(guard, k))
            return false;
        PushEvent(EEvent::Message, k, nullptr, &m);
    }
    return true;
}

// DispatchEvents signals when the queue drops below the limit. Returns false when the slot began
// closing while waiting, so the caller stops.
bool CNetwork::WaitEventRoom(std::unique_lock<std::mutex>& guard, int slot)
{
    changed.wait(guard, [&] { return slots[slot].closing || events.size() < NetEventLimit; });
    return !slots[slot].closing;
}

// ---- Threads -----------------------------------------------------------------------------------

bool CNetwork::ReceiveNext(std::unique_lock<std::mutex>& guard, int k, int socket, TNetMessage* received)
{
    // Entered with guard unlocked and left with it locked in every case. The whole 72-byte record
    // is read without the lock and with no timeout; only a shutdown of the socket or a peer close
    // ends that wait. A closing slot returns false without ending again; any other failed read
    // ends the connection with the socket error, or with 0.
    uint8_t bytes[72];
    const int r = plat::RecvExact(socket, bytes, sizeof bytes, -1);
    guard.lock();
    if (slots[k].closing)
        return false;
    if (r != plat::SOCKET_OK)
    {
        EndConnection(k, r == plat::SOCKET_ERROR ? (uint32_t)plat::LastSocketError() : 0);
        return false;
    }
    DecodeNetMessage(bytes, received);
    return true;
}

// Reads the client's name first, within NameTimeoutMs; a missing name ends the connection before
// the slot ever counts as joined. After that, each record is passed on, announces a departure or
// ends the connection. Each pass ends with the lock held and releases it before the next read.
void CNetwork::HostReceiveLoop(int k)
{
    TNetPlayerSlot& s = slots[k];
    const int socket = s.socket;
    uint8_t name[NetNameSize];
    const int got = plat::RecvExact(socket, name, sizeof name, NameTimeoutMs);
    std::unique_lock<std::mutex> guard(lock);
    if (got != plat::SOCKET_OK || s.closing)
    {
        EndConnection(k, got == plat::SOCKET_ERROR ? (uint32_t)plat::LastSocketError() : 0);
        return;
    }
    s.name = DecodeNetName(name);
    s.joined = true;
    PushEvent(EEvent::Joined, k, s.name.c_str(), nullptr);
    guard.unlock();
    TNetMessage m;
    while (ReceiveNext(guard, k, socket, &m))
    {
        const int32_t target = m.address;
        if (target >= -1 && target < NetMaxPlayers)
        {
            if (!PassOn(guard, k, m))
                return;
        }
        else if (target == NET_CLIENT_STOPPED && shuttingDown)
        {
            // This is the client's reply to the host's own shutdown record; the host is closing
            // anyway, so no departure is announced.
            EndConnection(k, 0);
            return;
        }
        else if (target == NET_CLIENT_LEAVING || target == NET_CLIENT_STOPPED)
        {
            // The send thread ends the connection after sending NET_CONNECTION_CLOSED, which the
            // client takes as the final answer to its leave.
            s.announced = true;
            AnnounceLeft(k);
            QueueOrEnd(k, Control(NET_CONNECTION_CLOSED, 0));
            return;
        }
        else
        {
            // A target no slot can have: the client is faulty.
            EndConnection(k, 0);
            return;
        }
        guard.unlock();
    }
}

// Entered and left with the lock held. Taking a record signals changed, so a Relay waiting on this
// full ring can go on; the send itself runs without the lock.
bool CNetwork::SendNext(std::unique_lock<std::mutex>& guard, int k, bool stampSlot, TNetMessage* sent)
{
    TNetPlayerSlot& s = slots[k];
    changed.wait(guard, [&] { return s.closing || s.pending > 0; });
    if (s.closing)
        return false;
    TNetMessage m = s.ring[s.readIndex];
    s.readIndex = (s.readIndex + 1) % NetRingSize;
    --s.pending;
    s.lastTakeMs = NowMs();
    changed.notify_all();
    guard.unlock();
    if (stampSlot && m.address >= -1)
        m.address = k;
    uint8_t bytes[72];
    EncodeNetMessage(m, bytes);
    // s.socket is read without the lock; CloseSlot changes it only after joining this thread.
    const bool ok = plat::SendAll(s.socket, bytes, sizeof bytes);
    guard.lock();
    if (!ok)
    {
        EndConnection(k, (uint32_t)plat::LastSocketError());
        return false;
    }
    *sent = m;
    return true;
}

// After NET_HOST_SHUTDOWN the thread stops without ending the connection; the client's
// NET_CLIENT_STOPPED reply makes the receive thread end it. After NET_CONNECTION_CLOSED it ends
// the connection itself.
void CNetwork::HostSendLoop(int k)
{
    std::unique_lock<std::mutex> guard(lock);
    TNetMessage m;
    while (SendNext(guard, k, true, &m))
    {
        if (m.address == NET_HOST_SHUTDOWN)
            return;
        if (m.address == NET_CONNECTION_CLOSED)
        {
            EndConnection(k, 0);
            return;
        }
    }
}

// Data records become Message events, after waiting for queue room. NET_HOST_SHUTDOWN raises Left
// for slot 0 and answers NET_CLIENT_STOPPED, which ClientSendLoop follows by ending the
// connection. NET_PLAYER_LEFT reports the slot in its kind, ignoring values outside 1 to the last
// slot. NET_CONNECTION_CLOSED answers this client's leave and reports slot -1. hostGoneTold keeps
// slot 0's Left from coming twice.
void CNetwork::ClientReceiveLoop(int k)
{
    const int socket = slots[k].socket;
    std::unique_lock<std::mutex> guard(lock, std::defer_lock);
    TNetMessage m;
    while (ReceiveNext(guard, k, socket, &m))
    {
        if (m.address >= -1)
        {
            if (!WaitEventRoom(guard, k))
                return;
            PushEvent(EEvent::Message, k, nullptr, &m);
        }
        else if (m.address == NET_HOST_SHUTDOWN)
        {
            if (!hostGoneTold)
                PushEvent(EEvent::Left, 0, nullptr, nullptr);
            hostGoneTold = true;
            QueueOrEnd(k, Control(NET_CLIENT_STOPPED, 0));
            return;
        }
        else if (m.address == NET_PLAYER_LEFT)
        {
            if (m.kind >= 1 && m.kind < NetMaxPlayers)
                PushEvent(EEvent::Left, m.kind, nullptr, nullptr);
        }
        else if (m.address == NET_CONNECTION_CLOSED)
        {
            PushEvent(EEvent::Left, -1, nullptr, nullptr);
            hostGoneTold = true;
            EndConnection(k, 0);
            return;
        }
        guard.unlock();
    }
}

// Once NET_CLIENT_LEAVING is sent, the queued rest is discarded and the thread stops; the host's
// NET_CONNECTION_CLOSED then ends the connection through the receive thread.
void CNetwork::ClientSendLoop(int k)
{
    std::unique_lock<std::mutex> guard(lock);
    TNetMessage m;
    while (SendNext(guard, k, false, &m))
    {
        if (m.address == NET_CLIENT_STOPPED)
        {
            EndConnection(k, 0);
            return;
        }
        if (m.address == NET_CLIENT_LEAVING)
        {
            slots[k].pending = 0;
            return;
        }
    }
}

// ---- Events ------------------------------------------------------------------------------------

int CNetwork::OnSocketEvent(uintptr_t socket, uint32_t lParam)
{
    // The low 16 bits of lParam carry the event. An id that matches no current slot, such as one
    // from an ended connection, is ignored. FD_CLOSE is handled without the lock because CloseSlot
    // joins threads that need it. A host never drops its own slot 0 here, and a client raises Left
    // for slot 0 only if the host's departure was not already reported.
    const uint32_t event = lParam & 0xFFFF;
    std::unique_lock<std::mutex> guard(lock);
    if (!running)
        return 0;
    const int slot = FindSlotById(socket);
    if (slot < 0)
        return 0;
    if (event == plat::FD_CONNECT)
    {
        if (!isHost && slot == ownSlot)
            PushEvent(EEvent::Joined, -1, nullptr, nullptr);
        return 0;
    }
    if (event != plat::FD_CLOSE)
        return 0;
    guard.unlock();
    if (isHost)
    {
        if (slot != 0)
            DropHostSlot(slot);
        return 0;
    }
    CloseSlot(slot);
    guard.lock();
    if (!hostGoneTold)
        PushEvent(EEvent::Left, 0, nullptr, nullptr);
    hostGoneTold = true;
    return 0;
}

void CNetwork::DispatchEvents()
{
    // A hook that dispatches again (a nested pump) leaves the rest to the outer call.
    if (dispatching)
        return;
    ++dispatching;
    // At most NetDispatchLimit events per call, so a flood cannot hold the caller; the rest wait
    // for the next call. The hooks run without the lock, so they may call Send.
    for (int run = 0; run < NetDispatchLimit; ++run)
    {
        TEvent e;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (events.empty())
                break;
            e = std::move(events.front());
            events.pop_front();
            // Receive threads wait in WaitEventRoom only while the queue is full, so the drop to
            // one below the limit is the change that frees them.
            if (events.size() == NetEventLimit - 1)
                changed.notify_all();
        }
        switch (e.kind)
        {
        case EEvent::Message: OnMessage(e.message); break;
        case EEvent::Joined: OnPlayerJoined(e.slot, e.hasName ? e.name.c_str() : nullptr); break;
        case EEvent::Left: OnPlayerLeft(e.slot); break;
        case EEvent::Pass: PassOnHere(e); break;
        }
    }
    --dispatching;
}

void CNetwork::PassOnHere(const TEvent& e)
{
    // Handed on as a Message event is, though its sender may have left since.
    const bool accepted = !e.judge || JudgeRecord(e.message, e.slot);
    if (accepted && e.target <= 0)
        OnMessage(e.message);
    std::lock_guard<std::mutex> guard(lock);
    TNetPlayerSlot& s = slots[e.slot];
    if (!s.used || s.generation != e.generation)
        return; // the connection ended, and its count with it
    --s.held;
    // As Relay does, nothing more once the sender's connection is closing.
    if (!accepted || s.closing)
        return;
    // Relayed as Send sends: where a ring finds no room, that connection ends.
    for (int j = 1; j < NetMaxPlayers; ++j)
        if ((e.target == j || (e.target == -1 && j != e.slot)) && slots[j].joined && !slots[j].closing)
            QueueOrEnd(j, e.message);
}

// Dropping queued Pass events also drops their held counts, so held is zeroed to keep a sender's
// later records from being held for good; waiting threads are woken for the freed room.
void CNetwork::ClearEvents()
{
    std::lock_guard<std::mutex> guard(lock);
    events.clear();
    for (TNetPlayerSlot& s : slots)
        s.held = 0;
    changed.notify_all();
}

// ---- Shutdown ----------------------------------------------------------------------------------

void CNetwork::CloseConnections()
{
    // A host sends NET_HOST_SHUTDOWN to joined clients and ends slots that never sent a name,
    // waits up to ShutdownWaitMs for every connection to end, then closes all client slots
    // whatever their state. A client queues NET_CLIENT_LEAVING, waits for the host's close answer,
    // then closes its own slot.
    StopHostThreads(); // no player joins during the shutdown
    std::unique_lock<std::mutex> guard(lock);
    if (!running)
        return;
    shuttingDown = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ShutdownWaitMs);
    if (isHost)
    {
        for (int j = 1; j < NetMaxPlayers; ++j)
        {
            if (!slots[j].used || slots[j].ended)
                continue;
            if (slots[j].joined)
                QueueOrEnd(j, Control(NET_HOST_SHUTDOWN, 0));
            else
                EndConnection(j, 0);
        }
        changed.wait_until(guard, deadline, [&] {
            for (int j = 1; j < NetMaxPlayers; ++j)
                if (slots[j].used && !slots[j].ended)
                    return false;
            return true;
        });
        guard.unlock();
        for (int j = 1; j < NetMaxPlayers; ++j)
            CloseSlot(j);
        return;
    }
    TNetPlayerSlot& own = slots[ownSlot];
    if (own.used && !own.ended)
        QueueOrEnd(ownSlot, Control(NET_CLIENT_LEAVING, 0));
    changed.wait_until(guard, deadline, [&] { return !own.used || own.ended; });
    guard.unlock();
    CloseSlot(ownSlot);
}

// A host's slot 0 is skipped because its socket is the listening socket, which is closed below;
// all state is then reset so another start can run.
void CNetwork::Cleanup()
{
    StopHostThreads();
    for (int j = 0; j < NetMaxPlayers; ++j)
        if (!(isHost && j == 0))
            CloseSlot(j);
    std::lock_guard<std::mutex> guard(lock);
    plat::CloseSocket(listenSocket);
    plat::CloseSocket(udpSocket);
    listenSocket = udpSocket = -1;
    ResetSlots();
    running = isHost = shuttingDown = false;
}

// ---- Errors ------------------------------------------------------------------------------------

const char* CNetwork::GetErrorText(int code)
{
    // Texts for the codes 0 to -15; any other code gives the unrecognized text.
    switch (code)
    {
    case 0: return "Succesfull";
    case -1: return "WSAStartup() failed";
    case -2: return "Invalid WinSock version 2.2 or above required";
    case -3: return "Cannot create socket";
    case -4: return "bind() Failed";
    case -5: return "listen() failed";
    case -6: return "WSAAsyncSelect() failed";
    case -7: return "Connection timed out";
    case -8: return "Cannot connect to the specified host";
    case -9: return "WSAGETSELECTERROR() failed";
    case -10: return "Too many players";
    case -11: return "GetHostName() failed";
    case -12: return "GetHostByName() failed";
    case -13: return "UDP socket timed out";
    case -14: return "setsockopt() failed";
    case -15: return "Cannot send broadcast message";
    default: return "Unrecognized error";
    }
}

void CNetwork::ReportError(const char* tag, int code)
{
    if (code == 0)
        return;
    TheLog.Write(tag);
    TheLog.Write(("Fatal WinSock2 error- ErrorCode:" + std::to_string(code)).c_str());
    TheLog.Write((std::string("Error description:") + GetErrorText(code)).c_str());
}
