#include "engine/C_Crc32.h"

#include <cstddef>

namespace
{
constexpr uint32_t Poly = 0xEDB88320u; // 0x04C11DB7 reflected

// Sixteen tables for slicing-by-16: tables[k][i] is the CRC of byte i followed by k zero bytes.
struct SliceTables
{
    uint32_t t[16][256];

    constexpr SliceTables() : t{}
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ Poly : c >> 1;
            t[0][i] = c;
        }
        for (int k = 1; k < 16; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

constexpr SliceTables Slices;

inline uint32_t LoadLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// One slicing-by-16 step of the raw register over 16 bytes.
inline uint32_t Step16(uint32_t crc, const unsigned char* p)
{
    const auto& t = Slices.t;
    uint32_t a = LoadLE32(p) ^ crc;
    uint32_t b = LoadLE32(p + 4);
    uint32_t c = LoadLE32(p + 8);
    uint32_t d = LoadLE32(p + 12);
    return t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
           t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
           t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^ t[3][d & 0xFF] ^
           t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
}

// a * b modulo the polynomial, both in reflected form (bit 31 = x^0).
uint32_t MulMod(uint32_t a, uint32_t b)
{
    uint32_t product = 0;
    for (uint32_t m = 1u << 31; m; m >>= 1)
    {
        if (a & m) product ^= b;
        b = (b & 1) ? (b >> 1) ^ Poly : b >> 1;
    }
    return product;
}

// x^(8 * bytes) modulo the polynomial: the factor that moves a register past that many zero bytes.
uint32_t ShiftFactor(size_t bytes)
{
    uint32_t power = 1u << 30;  // x^1
    uint32_t result = 1u << 31; // x^0
    for (size_t n = bytes * 8; n; n >>= 1)
    {
        if (n & 1) result = MulMod(power, result);
        power = MulMod(power, power);
    }
    return result;
}

constexpr size_t LaneThreshold = 3 * 1024;
} // namespace

uint32_t CCrc32::Reflect(uint32_t value, int bits)
{
    if (bits < 1) return 0;
    if (bits > 32) bits = 32;
    uint32_t out = 0;
    for (int i = 0; i < bits; ++i)
        if (value & (1u << i)) out |= 1u << (bits - 1 - i);
    return out;
}

void CCrc32::BuildTable()
{
    const uint32_t poly = Reflect(0x04C11DB7u, 32);
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ poly : c >> 1;
        table[i] = c;
    }
}

uint32_t CCrc32::Compute(const void* buffer, int length) const
{
    if (length < 1 || !buffer) return 0;
    const unsigned char* p = static_cast<const unsigned char*>(buffer);
    size_t n = static_cast<size_t>(length);
    uint32_t crc = 0xFFFFFFFFu;
    if (n >= LaneThreshold)
    {
        // Three independent lanes over three equal parts, joined by shifting the earlier registers.
        size_t lane = n / 48 * 16;
        const unsigned char* pb = p + lane;
        const unsigned char* pc = pb + lane;
        uint32_t ca = crc, cb = 0, cc = 0;
        for (size_t i = 0; i < lane; i += 16)
        {
            ca = Step16(ca, p + i);
            cb = Step16(cb, pb + i);
            cc = Step16(cc, pc + i);
        }
        uint32_t factor = ShiftFactor(lane);
        crc = MulMod(factor, MulMod(factor, ca) ^ cb) ^ cc;
        p += 3 * lane;
        n -= 3 * lane;
    }
    for (; n >= 16; n -= 16, p += 16)
        crc = Step16(crc, p);
    const auto& t0 = Slices.t[0];
    while (n--)
        crc = (crc >> 8) ^ t0[(crc ^ *p++) & 0xFF];
    return ~crc;
}
