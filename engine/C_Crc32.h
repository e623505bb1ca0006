// The standard CRC-32 (zip, PNG): reflected polynomial 0x04C11DB7.
#pragma once

#include <cstdint>

class CCrc32
{
  public:
    // Fills the table: entry i is the CRC of the single byte i.
    void BuildTable();
    // The low bits of the value in mirrored order; 0 for a bit count below 1.
    static uint32_t Reflect(uint32_t value, int bits);
    // CRC-32/ISO-HDLC of the buffer; a length below 1 gives 0.
    uint32_t Compute(const void* buffer, int length) const;

    uint32_t table[256] = {};
};
