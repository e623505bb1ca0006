/*
 * Tests CMemoryBlock, an in-memory stream with a position, a used size, a capacity grown in steps
 * and an error flag. The tables fix how capacity grows on Write, how seeks past the data or before
 * the start behave, and how reads past the size are cut short. Further tests load and save the
 * block through files and check that Close reports an assertion while leaving the data in place.
 */
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_MemoryBlock.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
} // namespace

TEST(MemoryBlock, GrowthTable)
{
    struct Case
    {
        int step, seek, count, capacity, size;
    } cases[] = {
        {16, 0, 16, 48, 16},       // position + count == capacity grows by (16 / 16 + 1) steps
        {16, 0, 15, 16, 15},       // fits
        {16, 0, 40, 64, 40},       // 16 + (40 / 16 + 1) * 16
        {64, 1000, 8, 1024, 1008}, // far seek: whole steps until it fits, gap zeroed
        {0, 0, 10, 65536, 10},     // step 0 becomes 65,536
        {-5, 0, 10, 65536, 10},
    };
    // Each row sets the step, seeks, writes count bytes of 0xAB and checks capacity, size and
    // position; the -5 row shows a negative step gets the same 65536 as zero.
    for (const Case& c : cases)
    {
        CMemoryBlock block;
        block.Create(c.step);
        block.Seek(c.seek);
        std::vector<unsigned char> bytes(static_cast<size_t>(c.count), 0xAB);
        block.Write(bytes.data(), c.count);
        EXPECT_EQ(block.capacity, c.capacity) << c.step << "/" << c.seek << "/" << c.count;
        EXPECT_EQ(block.size, c.size);
        EXPECT_EQ(block.position, c.seek + c.count);
        // Every byte of the gap left by the seek must read as zero.
        for (int i = 0; i < c.seek; ++i)
            ASSERT_EQ(block.data[i], 0) << i;
        EXPECT_FALSE(block.error);
    }
}

TEST(MemoryBlock, SeekBackKeepsSizeAndReadsAreBounded)
{
    CMemoryBlock block;
    block.Create(16);
    block.Write("abcdefghij", 10);
    block.Seek(2);
    block.Write("XY", 2);
    // Overwriting inside the data after seeking back leaves size at 10.
    EXPECT_EQ(block.size, 10);
    block.Seek(0);
    char out[16];
    EXPECT_EQ(block.Read(out, 10), 10);
    EXPECT_EQ(std::string(out, 10), "abXYefghij");
    EXPECT_FALSE(block.error);

    // Past the size: the rest reads 0 and the error flag is set.
    std::memset(out, 0x55, sizeof out);
    block.Seek(6);
    // From position 6 with size 10 only 4 bytes are copied, the other 4 are zeroed, the error flag
    // is set and the position still advances by the full 8 to 14.
    EXPECT_EQ(block.Read(out, 8), 4);
    EXPECT_EQ(std::string(out, 4), "ghij");
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(out[i], 0);
    EXPECT_TRUE(block.error);
    EXPECT_EQ(block.position, 14);

    // Far beyond the capacity and before the start.
    block.Seek(1 << 20);
    // A read far past the capacity returns 0; one at -8 also returns 0 yet moves the position by
    // the 4 requested, to -4.
    EXPECT_EQ(block.Read(out, 16), 0);
    block.Seek(-8);
    EXPECT_EQ(block.Read(out, 4), 0);
    EXPECT_EQ(block.position, -4);
    block.Seek(-8);
    // A write at a negative position leaves size at 10 and does not move the position: -8 plus
    // Skip(3) gives -5.
    block.Write("zz", 2);
    EXPECT_EQ(block.size, 10);
    block.Skip(3);
    EXPECT_EQ(block.position, -5);
}

TEST(MemoryBlock, FilesRoundTripAndFailures)
{
    std::string dir = MakeTempFolder("mb");
    std::string path = dir + "/block.bin";
    WriteText(path, std::string(100, 'q'));

    CMemoryBlock block;
    block.Create(64);
    CFile file;
    ASSERT_TRUE(file.OpenLoose(path.c_str()));
    EXPECT_TRUE(block.ReadFromFile(file));
    file.Close();
    // The 100-byte file does not fit the 64-byte step, so capacity rounds up to 128 and the
    // position is left at 0 for reading.
    EXPECT_EQ(block.capacity, 128);
    EXPECT_EQ(block.size, 100);
    EXPECT_EQ(block.position, 0);
    EXPECT_EQ(block.data[99], 'q');

    // Save through a temporary name; nothing else is left in the folder.
    block.Seek(100);
    block.Write("end", 3);
    std::string saved = dir + "/saved.bin";
    EXPECT_TRUE(block.SaveToFile(saved.c_str()));
    EXPECT_EQ(ReadText(saved), std::string(100, 'q') + "end");

    CMemoryBlock again;
    again.Create(1000);
    EXPECT_TRUE(again.LoadFromFile(saved.c_str()));
    EXPECT_EQ(again.size, 103);
    // LoadFromFile keeps the existing capacity of 1000 because 103 bytes fit.
    EXPECT_EQ(again.capacity, 1000);
    EXPECT_EQ(std::memcmp(again.data, block.data, 103), 0);

    EXPECT_FALSE(again.LoadFromFile((dir + "/missing.bin").c_str()));
    EXPECT_FALSE(block.SaveToFile((dir + "/no/such/folder/x.bin").c_str()));

    CFile out;
    std::string written = dir + "/written.bin";
    ASSERT_TRUE(out.Create(written.c_str()));
    EXPECT_TRUE(block.WriteToFile(out));
    out.Close();
    EXPECT_EQ(ReadText(written).size(), 103u);

    for (const char* name : {"block.bin", "saved.bin", "written.bin"})
        std::remove((dir + "/" + name).c_str());
    // rmdir only succeeds on an empty folder, so success shows SaveToFile left no temporary file.
    EXPECT_EQ(rmdir(dir.c_str()), 0) << "a temporary file was left behind";
}

TEST(MemoryBlock, CloseIsNotSupported)
{
    std::string dir = MakeTempFolder("mb");
    std::string log = dir + "/log.txt";
    uint8_t saved = Config.Logging;
    Config.Logging = 1;
    TheLog.Create(log.c_str());
    CMemoryBlock block;
    block.Create(16);
    block.Write("x", 1);
    // Close writes the assertion report and keeps the data, so size is still 1.
    block.Close();
    EXPECT_EQ(block.size, 1);
    std::string text = ReadText(log);
    EXPECT_EQ(
        text.rfind("#DEBUG: Memory file close is not supported\r\n#DEBUG: breakpoint reached\r\n104 in ", 0),
        0u)
        << text;
    Config.Logging = saved;
    std::remove(log.c_str());
    rmdir(dir.c_str());
}
