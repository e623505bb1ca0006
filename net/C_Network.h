// The network object (for now: it only takes the socket notifications of the message queue).
#pragma once

#include "net/C_NetMessage.h"

#include <cstdint>

class CNetwork
{
  public:
    // socket: the notifying socket; event: the event in the low word, the error in the high word.
    void OnSocketEvent(uintptr_t socket, uint32_t event);
    // Sends a game message to the other machines (counted until network play lands).
    void Send(const TNetMessage& message);

    uintptr_t lastSocket = 0;
    uint32_t lastEvent = 0;
    int eventCount = 0;
    int sentCount = 0;
    TNetMessage lastSent = {};
};

extern CNetwork Network;
