#include "net/C_Network.h"

CNetwork Network;

void CNetwork::OnSocketEvent(uintptr_t socket, uint32_t event)
{
    lastSocket = socket;
    lastEvent = event;
    ++eventCount;
}

void CNetwork::Send(const TNetMessage& message)
{
    lastSent = message;
    sentCount++;
}
