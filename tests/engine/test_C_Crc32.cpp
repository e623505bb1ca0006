/*
 * Checks CCrc32 against zlib's crc32. BuildTable must fill a 256-entry table equal to zlib's,
 * Compute must return the CRC of a byte range, with 0 for a length of zero or below, and Reflect
 * must reverse the low bits of a value. The comparisons sweep many lengths and unaligned start
 * offsets. The large-buffer test calls Compute on a fresh object without BuildTable first.
 */
#include "engine/C_Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

TEST(Crc32, CheckValueAndEmpty)
{
    CCrc32 crc;
    crc.BuildTable();
    // 0xCBF43926 is the standard check value of the reflected CRC-32 over the nine ASCII digits.
    EXPECT_EQ(crc.Compute("123456789", 9), 0xCBF43926u);
    // A zero or negative length gives 0, the same value as the CRC of no bytes.
    EXPECT_EQ(crc.Compute("123456789", 0), 0u);
    EXPECT_EQ(crc.Compute("123456789", -5), 0u);
}

TEST(Crc32, TableIsTheSingleByteCrc)
{
    CCrc32 crc;
    crc.BuildTable();
    const z_crc_t* z = get_crc_table();
    // Entry i must be the CRC of the single byte i, which is what zlib's table holds.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(crc.table[i], static_cast<uint32_t>(z[i])) << i;
}

TEST(Crc32, Reflect)
{
    struct Case
    {
        uint32_t value;
        int bits;
        uint32_t expected;
    } cases[] = {{0x04C11DB7u, 32, 0xEDB88320u},
                 {1, 8, 0x80},
                 {0x01, 1, 0x01},
                 {0x3, 4, 0xC},
                 {0xFF, 0, 0},
                 {0xFF, -1, 0}};
    // Reflect mirrors the low bits: 0x3 over 4 bits becomes 0xC, the 32-bit polynomial becomes its
    // reversed form, and a width of zero or below gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(CCrc32::Reflect(c.value, c.bits), c.expected) << c.value << "/" << c.bits;
}

TEST(Crc32, MatchesZlibOnRandomBuffersAndOffsets)
{
    std::mt19937 rng(1234);
    std::vector<unsigned char> buf(4100 + 32);
    for (auto& b : buf)
        b = static_cast<unsigned char>(rng());
    CCrc32 crc;
    crc.BuildTable();
    // Lengths step by 1 below 64, then by 37, and starts 0, 3, 6, 9, 12 and 15 give unaligned
    // pointers; the 32 spare bytes keep start plus length inside the buffer.
    for (int len = 0; len <= 4100; len += (len < 64 ? 1 : 37))
        for (int start = 0; start < 16; start += 3)
        {
            // zlib is not called for length 0, so the expected value is fixed at 0.
            uint32_t expected =
                len ? static_cast<uint32_t>(crc32(0, buf.data() + start, static_cast<uInt>(len))) : 0;
            ASSERT_EQ(crc.Compute(buf.data() + start, len), expected) << "len " << len << " start " << start;
        }
    // The loop's last length is 4097 (64 + 37 × 109), so the full 4100 bytes are checked here
    // separately.
    EXPECT_EQ(crc.Compute(buf.data() + 1, 4100), static_cast<uint32_t>(crc32(0, buf.data() + 1, 4100)));
}

TEST(Crc32, MatchesZlibOnLargeBuffers)
{
    std::mt19937 rng(99);
    std::vector<unsigned char> buf((1u << 20) + 64);
    for (auto& b : buf)
        b = static_cast<unsigned char>(rng());
    CCrc32 crc;
    // The lengths straddle 3072 and reach 1 MiB, at offsets 0 and 5; the 64 spare bytes keep every
    // range inside the buffer.
    for (int len : {3071, 3072, 3073, 3119, 100007, 1 << 20})
        for (int start : {0, 5})
            EXPECT_EQ(crc.Compute(buf.data() + start, len),
                      static_cast<uint32_t>(crc32(0, buf.data() + start, static_cast<uInt>(len))))
                << len << "/" << start;
}
