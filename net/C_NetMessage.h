// The one 72-byte network record.
#pragma once

#include <cstdint>

struct TNetMessage
{
    int32_t address; // sending: target slot or -1; received: the sender's slot
    int32_t kind;
    uint8_t payload[64]; // 16 little-endian words, meaning by kind
};
static_assert(sizeof(TNetMessage) == 72, "TNetMessage is 72 bytes");
