/*
 * Test-side networking over loopback. FreePort asks the system for a TCP port and keeps it only
 * when UDP can bind the same number. TRawPeer plays a client by hand: it connects, reads its slot
 * answer, sends its name, then trades 72-byte encoded records. Pump stands in for the window loop,
 * handing socket messages to every network object and running their events until a condition holds
 * or the time runs out. AcceptPeer chains these steps for one peer joining a host.
 */
#include "tests/support/NetPeer.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "net/C_Network.h"
#include "platform/P_Socket.h"
#include "platform/P_Window.h"

namespace nettest
{
namespace
{
// The steady clock ignores wall-clock changes, so deadlines never jump.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

uint16_t FreePort()
{
    // Up to 50 tries; 0 means no port was both free for UDP and nonzero.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        const int tcp = plat::OpenTcpSocket();
        plat::BindAny(tcp, 0);
        const uint16_t port = plat::LocalPort(tcp);
        const int udp = plat::OpenUdpSocket();
        const bool free = plat::BindAny(udp, port);
        // Both sockets are closed before returning, so another process can still take the port
        // before the test binds it.
        plat::CloseSocket(udp);
        plat::CloseSocket(tcp);
        if (free && port != 0)
            return port;
    }
    return 0;
}

TRawPeer::~TRawPeer()
{
    Close();
}

bool TRawPeer::Connect(uint16_t port)
{
    socket = plat::OpenTcpSocket();
    // The connect gives up after 1000 ms.
    return plat::ConnectWithin(socket, 0x7F000001u, port, 1000) == plat::SOCKET_OK;
}

bool TRawPeer::Join(const char* name)
{
    uint8_t answer[4];
    if (plat::RecvExact(socket, answer, 4, 3000) != plat::SOCKET_OK)
        return false;
    // Assembled little-endian: bytes 03 00 00 00 give slot 3. The top byte is widened to unsigned
    // before its shift.
    slot = (int32_t)(answer[0] | answer[1] << 8 | answer[2] << 16 | (uint32_t)answer[3] << 24);
    if (!name)
        return true;
    // Zero-filled and copied with at most 255 bytes, so the field always ends in 0 and longer
    // names are cut.
    uint8_t field[256] = {};
    std::strncpy(reinterpret_cast<char*>(field), name, 255);
    return plat::SendAll(socket, field, sizeof field);
}

bool TRawPeer::Write(const TNetMessage& message)
{
    uint8_t bytes[72];
    EncodeNetMessage(message, bytes);
    return plat::SendAll(socket, bytes, sizeof bytes);
}

bool TRawPeer::Read(TNetMessage* message, int timeoutMs)
{
    uint8_t bytes[72];
    if (plat::RecvExact(socket, bytes, sizeof bytes, timeoutMs) != plat::SOCKET_OK)
        return false;
    DecodeNetMessage(bytes, message);
    return true;
}

// Reads one byte at a time until the deadline. Arriving data only loops again, and the time left
// is recomputed each pass.
bool TRawPeer::WaitClosed(int timeoutMs)
{
    const int64_t end = NowMs() + timeoutMs;
    uint8_t bytes[72];
    for (;;)
    {
        const int64_t left = end - NowMs();
        if (left <= 0)
            return false;
        const int r = plat::RecvExact(socket, bytes, 1, (int)left);
        if (r == plat::SOCKET_CLOSED || r == plat::SOCKET_ERROR)
            return true;
        if (r == plat::SOCKET_TIMEOUT)
            return false;
    }
}

void TRawPeer::Close()
{
    plat::CloseSocket(socket);
    socket = -1;
}

// The done test comes after each round, so even a zero timeout runs one round. Rounds are 2 ms
// apart.
bool Pump(const std::vector<CNetwork*>& nets, const std::function<bool()>& done, int timeoutMs)
{
    const int64_t end = NowMs() + timeoutMs;
    for (;;)
    {
        plat::Message m;
        while (plat::PeekWindowMessage(&m))
            if (m.message == plat::WM_SOCKET)
                for (CNetwork* n : nets)
                    n->OnSocketEvent(m.wParam, (uint32_t)m.lParam);
        for (CNetwork* n : nets)
            n->DispatchEvents();
        if (done())
            return true;
        if (NowMs() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool AcceptPeer(CNetwork& host, TRawPeer& peer, uint16_t port, const char* name)
{
    if (!peer.Connect(port))
        return false;
    // Waits until the host's answer can be read, pumping the host so that it gets to answer.
    if (!Pump({&host}, [&] { return plat::WaitReadable(peer.socket, 0) == plat::SOCKET_OK; }))
        return false;
    // Only slots 1 to 7 count as a join; the initial -99 fails here.
    if (!peer.Join(name) || peer.slot < 1 || peer.slot > 7)
        return false;
    return Pump({&host}, [&] { return host.IsSlotJoined(peer.slot); });
}

// word2 fills the first 4 payload bytes, little-endian; all other fields stay zero.
TNetMessage Record(int32_t address, int32_t kind, int32_t word2)
{
    TNetMessage m = {};
    m.address = address;
    m.kind = kind;
    for (int k = 0; k < 4; ++k)
        m.payload[k] = (uint8_t)((uint32_t)word2 >> (8 * k));
    return m;
}
} // namespace nettest
