// Loopback helpers for the network tests: a free port, a raw TCP peer that speaks the wire format
// byte by byte, and a pump that hands socket notifications to network objects.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "net/C_NetMessage.h"

class CNetwork;

namespace nettest
{
// A port free for TCP and UDP at this moment.
uint16_t FreePort();

struct TRawPeer
{
    int socket = -1;
    int32_t slot = -99; // the host's answer
    ~TRawPeer();
    // Connects to 127.0.0.1:port (the host's accept thread answers).
    bool Connect(uint16_t port);
    // Reads the 4-byte answer into slot; sends the 256-byte name when given.
    bool Join(const char* name = "Peer");
    bool Write(const TNetMessage& message);
    // One record within timeoutMs; false on time-out or close.
    bool Read(TNetMessage* message, int timeoutMs = 2000);
    // True when the host closed the connection within timeoutMs (records before it are skipped).
    bool WaitClosed(int timeoutMs = 3000);
    void Close();
};

// Handles WM_SOCKET messages (each given to every object) and runs their events until done()
// holds or timeoutMs passes. Other messages are dropped.
bool Pump(const std::vector<CNetwork*>& nets, const std::function<bool()>& done, int timeoutMs = 10000);

// Connects the peer to the started host and joins it under the name, pumping the host.
bool AcceptPeer(CNetwork& host, TRawPeer& peer, uint16_t port, const char* name = "Peer");

TNetMessage Record(int32_t address, int32_t kind, int32_t word2 = 0);
} // namespace nettest
