/*
 * Tests the engine's virtual file system by packing data files with CDataFileWriter into a fresh
 * temporary folder, mounting either those files or a loose folder, and reading back through CFile,
 * FileExists and ListFiles. The mounted file system, the read-ahead slots and the Config flags are
 * process-wide. SetUp therefore clears Logging and SlowDisc, TearDown unmounts, and any test that
 * remounts calls ShutdownFileSystem first. Damaged or missing data files end the process, so those
 * cases run as death tests in a child process. Helpers build directory records by hand and compare
 * random reads against a model of the plain bytes.
 */
#include "engine/C_Config.h"
#include "engine/C_DataFileWriter.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace test_C_File
{
// Encodes v as four little-endian bytes, the integer layout the data file directory uses; U32(5)
// gives 05 00 00 00, lowest byte first.
std::string U32(uint32_t v)
{
    std::string s(4, 0);
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// One member to pack: its stored name and its exact contents, which may hold any byte, NUL
// included.
struct Member
{
    std::string name, bytes;
};

// Adds the members in the given order, so a later duplicate lands after an earlier one, then
// writes the file. Failures are non-fatal expectations, so the calling test keeps running, and the
// path is returned unchanged.
std::string Pack(const std::string& path, const std::vector<Member>& members)
{
    CDataFileWriter writer;
    for (const auto& m : members)
        EXPECT_TRUE(writer.AddMember(m.name.c_str(), m.bytes.data(), m.bytes.size()));
    EXPECT_TRUE(writer.Write(path.c_str())) << writer.error.c_str();
    return path;
}

// Reads a whole file through the virtual file system.
bool ReadMember(const char* path, std::string& out)
{
    CFile f;
    if (!f.Open(path)) return false;
    // Sizes the string from GetSize and asks for everything in one Read, so true means the whole
    // member came back; a failed Open returns false and leaves out untouched.
    out.assign(static_cast<size_t>(f.GetSize()), 0);
    int n = f.Read(out.data(), static_cast<int>(out.size()));
    f.Close();
    return n == static_cast<int>(out.size());
}

// Fixture giving each test its own folder in dir and a file system with nothing mounted and with
// logging and slow-disc emulation off.
class FileSystemTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps the parent's folder
        dir = MakeTempFolder("file");
        ASSERT_FALSE(dir.empty());
        Config.Logging = 0;
        Config.SlowDisc = 0;
    }
    void TearDown() override
    {
        // Unmounts first so the next test starts with nothing mounted, then removes the folder and
        // everything the test wrote into it.
        ShutdownFileSystem();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string dir;
};
} // namespace test_C_File
using namespace test_C_File;

// Three data files hold the same texture under different cases and slashes, and the one mounted
// last wins. Within two.med, the later DUP.TXT record wins over the earlier one.
TEST_F(FileSystemTest, LaterDataFileAndLaterRecordWin)
{
    Pack(dir + "/one.med", {{"Textures\\a.tga", "one"}, {"ONLY\\FIRST.TXT", "first"}});
    Pack(dir + "/two.med", {{"TEXTURES\\A.TGA", "two"}, {"DUP.TXT", "early"}, {"DUP.TXT", "late"}});
    Pack(dir + "/three.med", {{"textures/a.tga", "three"}, {"TEXTURES\\B.TGA", "b"}});
    MountDataFile((dir + "/one.med").c_str(), 1);
    MountAdditionalDataFile((dir + "/two.med").c_str());
    MountAdditionalDataFile((dir + "/three.med").c_str());
    // GetDataPath reports only the primary data file, never an additional one.
    EXPECT_STREQ(GetDataPath(), (dir + "/one.med").c_str());

    std::string s;
    ASSERT_TRUE(ReadMember("textures\\a.tga", s));
    EXPECT_EQ(s, "three");
    // A name held only by the first data file is still found after later mounts.
    ASSERT_TRUE(ReadMember("Only\\First.txt", s));
    EXPECT_EQ(s, "first");
    ASSERT_TRUE(ReadMember("dup.txt", s));
    EXPECT_EQ(s, "late");
    EXPECT_FALSE(ReadMember("missing.txt", s));
    EXPECT_TRUE(FileExists("TEXTURES\\B.TGA"));
    EXPECT_FALSE(FileExists("TEXTURES\\C.TGA"));

    // The listing keeps every duplicate and runs from the last mounted record back to the first:
    // B.TGA and A.TGA of three.med, then the A.TGA of two.med and of one.med. The forward-slash
    // name packed in three.med is listed as A.TGA.
    CStrList list;
    ListFiles("textures", &list);
    ASSERT_EQ(list.count, 4);
    const char* expected[] = {"B.TGA", "A.TGA", "A.TGA", "A.TGA"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(list.items[i]->text, expected[i]);
    CStrList root;
    ListFiles("", &root); // "\" matches no member
    EXPECT_EQ(root.count, 0);
}

TEST_F(FileSystemTest, NormalizePathTable)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"A\\B\\..\\C", "A\\C"},
        {"B\\..\\C", "C"},
        {"TEXTURES\\SUB\\..\\A.TGA", "TEXTURES\\A.TGA"},
        {"A\\B\\C\\..\\..\\D", "A\\D"},
        {"A\\B\\..\\..\\C", "C"},
        {"textures/../a.tga", "textures/../a.tga"},
        {"A\\.\\B", "A\\B"},
        {".\\A", "A"},
        {"NAME.\\B", "NAMEB"},
        {"PLAIN\\FILE.TXT", "PLAIN\\FILE.TXT"},
    };
    // Each case fixes the exact text NormalizePath leaves. A backslash ".." removes the component
    // before it, even across several levels, and ".\" pairs are dropped, while forward slashes are
    // left as written.
    for (const Case& c : cases)
    {
        CStr p(c.in);
        NormalizePath(&p);
        EXPECT_STREQ(p.text, c.out) << c.in;
    }
}

TEST_F(FileSystemTest, NormalizedLookupAndLeadingParent)
{
    // Logging is on so the debug entry raised by these lookups can be read from the log. Members
    // A.TGA and .A.TGA exist so that a leading ".." collapsed to either name would be caught as a
    // wrong match.
    Config.Logging = 1;
    std::string log = dir + "/Kelmarch.log";
    TheLog.Create(log.c_str());
    Pack(dir + "/main.med", {{"TEXTURES\\A.TGA", "tex"}, {"A.TGA", "root"}, {".A.TGA", "dot"}});
    MountDataFile((dir + "/main.med").c_str(), 1);
    std::string s;
    // The ".." removes SUB, leaving TEXTURES\A.TGA, which matches regardless of case.
    ASSERT_TRUE(ReadMember("Textures\\Sub\\..\\a.tga", s));
    EXPECT_EQ(s, "tex");
    // Forward slashes are not normalized, so neither TEXTURES\A.TGA nor A.TGA matches.
    EXPECT_FALSE(ReadMember("textures/../a.tga", s));
    EXPECT_FALSE(ReadMember("..\\a.tga", s));
    // Across the three lookups, exactly one debug entry reaches the log.
    EXPECT_EQ(ReadText(log), "#DEBUG: breakpoint reached\r\n518 in engine/C_File.cpp\r\n");
    Config.Logging = 0;
}

TEST_F(FileSystemTest, ReadRawIsClippedAtTheMemberEnd)
{
    std::string a(100, 'a'), b(300, 'b');
    // Member A is followed directly by member B, so any read past A's 100 bytes would pick up B's
    // 'b' bytes.
    Pack(dir + "/main.med", {{"A", a}, {"B", b}});
    MountDataFile((dir + "/main.med").c_str(), 1);
    CFile f;
    ASSERT_TRUE(f.Open("a"));
    EXPECT_EQ(f.GetSize(), 100);
    char buf[200];
    EXPECT_TRUE(f.Seek(90));
    // From offset 90 only 10 of the 100 requested bytes remain in A, so ReadRaw returns 10 and
    // leaves the file at its end.
    EXPECT_EQ(f.ReadRaw(buf, 100), 10);
    EXPECT_EQ(std::string(buf, 10), std::string(10, 'a'));
    EXPECT_TRUE(f.IsEOF());
    // Seeking beyond the end succeeds, but ReadRaw and Read then both return 0 bytes.
    EXPECT_TRUE(f.Seek(150));
    EXPECT_EQ(f.ReadRaw(buf, 100), 0);
    EXPECT_EQ(f.Read(buf, 100), 0);
    // A member opened for reading refuses writes with -1.
    EXPECT_EQ(f.Write("x", 1), -1);
    f.Close();
    // After Close, every read returns -1 and Seek fails.
    EXPECT_EQ(f.Read(buf, 1), -1);
    EXPECT_EQ(f.ReadRaw(buf, 1), -1);
    EXPECT_FALSE(f.Seek(0));
}

namespace test_C_File
{
// Random reads, seeks and skips compared with the plain bytes.
void CheckAgainstModel(CFile& f, const std::string& bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    // pos is the model position; every step checks Tell and IsEOF against it.
    int64_t pos = 0;
    int size = static_cast<int>(bytes.size());
    ASSERT_EQ(f.GetSize(), size);
    std::vector<char> buf(70000);
    for (int step = 0; step < 400; ++step)
    {
        // Op 3 does nothing, so that step only repeats the position checks.
        int op = static_cast<int>(rng() % 4);
        if (op == 0)
        {
            // Every seventh step asks for up to 69999 bytes and the others for under 600, so both
            // long and short reads occur; buf is large enough for either.
            int n = static_cast<int>(rng() % (step % 7 == 0 ? 70000 : 600));
            int got = f.Read(buf.data(), n);
            // The expected count is what remains, clamped at zero. With size 150000, pos 149900
            // and n 500 it is 100, and at the end it is 0.
            int want = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(n, size - pos)));
            ASSERT_EQ(got, want) << "step " << step;
            ASSERT_EQ(std::string(buf.data(), static_cast<size_t>(got)),
                      bytes.substr(static_cast<size_t>(pos), static_cast<size_t>(got)));
            pos += got;
        }
        else if (op == 1)
        {
            // Targets run from 0 to size inclusive, so seeking exactly to the end is covered.
            int p = static_cast<int>(rng() % static_cast<unsigned>(size + 1));
            ASSERT_TRUE(f.Seek(p));
            pos = p;
        }
        else if (op == 2)
        {
            int n = static_cast<int>(rng() % 40000);
            // A skip that would pass the end is not tried, which keeps pos within the file.
            if (pos + n > size) continue;
            ASSERT_TRUE(f.Skip(n));
            pos += n;
        }
        ASSERT_EQ(f.Tell(), pos) << "step " << step;
        ASSERT_EQ(f.IsEOF(), pos >= size);
    }
}

// Fills n bytes from a seeded generator, so each seed gives the same bytes on every run.
std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, 0);
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}
} // namespace test_C_File

TEST_F(FileSystemTest, MemberAndLooseReadsMatchTheBytes)
{
    std::string bytes = RandomBytes(150000, 7);
    // PAD and TAIL surround the big member, so it starts at a non-zero offset and has a neighbour
    // that a read could overrun into.
    Pack(dir + "/main.med", {{"PAD", "xyz"}, {"DATA\\BIG.BIN", bytes}, {"TAIL", "tail"}});
    MountDataFile((dir + "/main.med").c_str(), 1);
    {
        CFile f;
        ASSERT_TRUE(f.Open("data\\big.bin"));
        // A member read takes no read-ahead slot.
        EXPECT_EQ(f.buffer, nullptr);
        CheckAgainstModel(f, bytes, 1);
    }
    // Unmounts before switching to a loose folder, which is mounted with 0 instead of 1 and a path
    // ending in a slash.
    ShutdownFileSystem();
    mkdir((dir + "/loose").c_str(), 0755);
    mkdir((dir + "/loose/Data").c_str(), 0755);
    WriteText(dir + "/loose/Data/Big.bin", bytes);
    MountDataFile((dir + "/loose/").c_str(), 0);
    CFile f;
    // The on-disk names Data/Big.bin are found from the upper-case backslash name.
    ASSERT_TRUE(f.Open("DATA\\BIG.BIN"));
    // A loose file does take a slot, so the same model also runs through the buffered path.
    EXPECT_NE(f.buffer, nullptr);
    CheckAgainstModel(f, bytes, 2);
}

// Members of a mounted data file are also readable in place, in the later data file that holds
// them; loose files, closed files and an emulated slow disc give none.
TEST_F(FileSystemTest, MemberBytesInPlace)
{
    const std::string bytes = RandomBytes(70000, 3);
    Pack(dir + "/main.med", {{"PAD", "xyz"}, {"DATA\\BIG.BIN", bytes}, {"TAIL", "tail"}});
    Pack(dir + "/more.med", {{"TAIL", "later"}});
    MountDataFile((dir + "/main.med").c_str(), 1);
    MountAdditionalDataFile((dir + "/more.med").c_str());
    // "Tail" resolves to the TAIL of more.med, the later data file, so its in-place bytes are
    // "later".
    const struct
    {
        const char* name;
        std::string bytes;
    } members[] = {{"data\\big.bin", bytes}, {"PAD", "xyz"}, {"Tail", "later"}};
    for (const auto& m : members)
    {
        CFile f;
        ASSERT_TRUE(f.Open(m.name));
        ASSERT_NE(f.MemberBytes(), nullptr) << m.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.MemberBytes()), static_cast<size_t>(f.GetSize())), m.bytes);
        // Turning slow-disc emulation on after Open makes MemberBytes give nullptr. It is reset
        // before Close, so later iterations and tests start with it off.
        Config.SlowDisc = 1;
        EXPECT_EQ(f.MemberBytes(), nullptr);
        Config.SlowDisc = 0;
        f.Close();
        EXPECT_EQ(f.MemberBytes(), nullptr);
    }
    ShutdownFileSystem();
    WriteText(dir + "/loose.bin", bytes);
    MountDataFile((dir + "/").c_str(), 0);
    CFile f;
    ASSERT_TRUE(f.Open("loose.bin"));
    EXPECT_EQ(f.MemberBytes(), nullptr);
}

TEST_F(FileSystemTest, ReadAheadSlotsServeLooseFilesOnly)
{
    // Five opens take the four slots free here and leave the fifth file without one; f5 is kept
    // for after a slot is freed.
    for (int i = 0; i < 6; ++i)
        WriteText(dir + "/f" + std::to_string(i), "data" + std::to_string(i));
    MountDataFile((dir + "/").c_str(), 0);
    CFile files[6];
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(files[i].Open(("f" + std::to_string(i)).c_str()));
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(files[i].buffer, nullptr);
    EXPECT_EQ(files[4].buffer, nullptr);
    // With every slot taken, FindFreeFileBuffer reports -1, yet the fifth file still reads through
    // its unbuffered path.
    EXPECT_EQ(FindFreeFileBuffer(), -1);
    char buf[8];
    EXPECT_EQ(files[4].Read(buf, 8), 5);
    EXPECT_EQ(std::string(buf, 5), "data4");
    files[1].Close();
    // Closing files[1] frees slot 1, which the next Open takes.
    EXPECT_EQ(FindFreeFileBuffer(), 1);
    ASSERT_TRUE(files[5].Open("f5"));
    EXPECT_NE(files[5].buffer, nullptr);
    EXPECT_EQ(files[5].Read(buf, 8), 5);
    EXPECT_EQ(std::string(buf, 5), "data5");
    // A loose file opened on disk takes no slot.
    CFile loose;
    // Frees slot 2 for the scoped file below; OpenLoose leaves it free.
    files[2].Close();
    ASSERT_TRUE(loose.OpenLoose((dir + "/f0").c_str()));
    EXPECT_EQ(loose.buffer, nullptr);
    // The destructor closes and frees the slot.
    {
        CFile scoped;
        ASSERT_TRUE(scoped.Open("f2"));
        // scoped holds the last free slot, so none is left until it goes out of scope.
        EXPECT_EQ(FindFreeFileBuffer(), -1);
    }
    EXPECT_EQ(FindFreeFileBuffer(), 2);
}

namespace test_C_File
{
// Reads lines until EOF, capped at 1000, so a ReadLine that failed to advance would end the loop
// instead of hanging the test.
std::vector<std::string> AllLines(CFile& f)
{
    std::vector<std::string> lines;
    while (!f.IsEOF() && lines.size() < 1000)
        lines.push_back(f.ReadLine());
    return lines;
}
} // namespace test_C_File

TEST_F(FileSystemTest, ReadLineTable)
{
    // Each of "\r\n", "\n\r" and "\n" ends a line as one terminator. First-line lengths straddle
    // 256 and 512, and each text is checked with and without a trailing end; the trailing end adds
    // no empty line.
    const char* ends[] = {"\r\n", "\n\r", "\n"};
    std::vector<std::pair<std::string, std::vector<std::string>>> cases;
    for (const char* end : ends)
        for (int length : {0, 1, 254, 255, 256, 257, 511, 512})
        {
            std::string first(static_cast<size_t>(length), 'x');
            if (length > 3) first[1] = '\r'; // a lone CR is text
            // The doubled end after "second" yields an empty line before "third".
            std::string text = first + end + "second" + end + end + "third";
            cases.push_back({text, {first, "second", "", "third"}});
            cases.push_back({text + end, {first, "second", "", "third"}});
        }
    cases.push_back({"a\nb\nc", {"a", "b", "c"}});
    // A CR that is not next to an LF stays in the line.
    cases.push_back({"a\r\rb\r\n", {"a\r\rb"}});
    // "\r\n" followed by "\n\r" is two ends and gives an empty line; a lone CR at the very end is
    // kept as text.
    cases.push_back({"a\n\rb\r\n\n\rc\r", {"a", "b", "", "c\r"}});
    cases.push_back({"a\r\n\r\nb", {"a", "", "b"}});
    // A line longer than 65535 bytes is cut to 65535, and the rest up to its end is skipped, so
    // the next line still starts at "next".
    cases.push_back({std::string(70000, 'y') + "\r\nnext", {std::string(65535, 'y'), "next"}});
    cases.push_back({std::string(70000, 'z'), {std::string(65535, 'z')}});

    mkdir((dir + "/loose").c_str(), 0755);
    // Pass 0 reads the cases as loose files and pass 1 as members of one data file, so both read
    // paths must give the same lines.
    for (int member = 0; member < 2; ++member)
    {
        ShutdownFileSystem();
        std::vector<Member> members;
        for (size_t i = 0; i < cases.size(); ++i)
        {
            std::string name = "T" + std::to_string(i) + ".TXT";
            members.push_back({name, cases[i].first});
            WriteText(dir + "/loose/" + name, cases[i].first);
        }
        // A neighbour after each member must never leak into its lines.
        members.push_back({"NEIGHBOUR", "\r\nleak"});
        if (member)
        {
            Pack(dir + "/main.med", members);
            MountDataFile((dir + "/main.med").c_str(), 1);
        }
        else
            MountDataFile((dir + "/loose/").c_str(), 0);
        for (size_t i = 0; i < cases.size(); ++i)
        {
            CFile f;
            // Names are requested in lower case to exercise case-insensitive lookup.
            ASSERT_TRUE(f.Open(("t" + std::to_string(i) + ".txt").c_str()));
            EXPECT_EQ(AllLines(f), cases[i].second) << "case " << i << (member ? " member" : " loose");
            EXPECT_TRUE(f.IsEOF());
            // Past the end, ReadLine returns an empty string.
            EXPECT_STREQ(f.ReadLine(), "");
        }
    }
}

TEST_F(FileSystemTest, ReadLineLeavesTheFileBehindTheLine)
{
    // Tell after each line shows the whole two-character end was consumed: "first\r\n" leaves 7,
    // and "second\n\r" adds 8 to reach 15.
    std::string text = "first\r\nsecond\n\rrest";
    WriteText(dir + "/t.txt", text);
    MountDataFile((dir + "/").c_str(), 0);
    CFile f;
    ASSERT_TRUE(f.Open("T.TXT"));
    EXPECT_STREQ(f.ReadLine(), "first");
    EXPECT_EQ(f.Tell(), 7);
    EXPECT_STREQ(f.ReadLine(), "second");
    EXPECT_EQ(f.Tell(), 15);
    char buf[4];
    EXPECT_EQ(f.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "rest");
}

namespace test_C_File
{
// A named data file image used by the damage table.
struct Damage
{
    const char* what;
    std::string bytes;
};

// Layout, as the Python reader further down also reads it: a u32 directory offset at 0, then a u32
// count and, per record, a length byte, that many name bytes ending in NUL, a u32 offset and a u32
// size. rec names "A" at offset 4 with size 1. In the images below, U32(5) + "x" puts the member
// byte at 4 and the directory at 5.
std::vector<Damage> DamagedFiles()
{
    std::string rec = std::string(1, 2) + "A" + std::string(1, 0) + U32(4) + U32(1);
    // Each image breaks exactly one bound: the header, the directory offset, the count, the name
    // length or terminator, the member range including 32-bit wraparound, or a directory or record
    // cut short.
    return {
        {"shorter than its header", "ab"},
        {"directory offset past the end", U32(100) + "x" + U32(0)},
        {"directory offset wraps", U32(0xFFFFFFFE) + "x" + U32(0)},
        {"count too large", U32(5) + "x" + U32(0xFFFFFFFF) + rec},
        {"name length 0", U32(5) + "x" + U32(1) + std::string(1, 0) + U32(4) + U32(1) + std::string(16, 0)},
        {"name without terminator",
         U32(5) + "x" + U32(1) + std::string(1, 5) + "ABCDE" + U32(4) + U32(1) + std::string(16, 0)},
        {"member past the end",
         U32(5) + "x" + U32(1) + std::string(1, 2) + "A" + std::string(1, 0) + U32(4) + U32(100)},
        {"member offset wraps",
         U32(5) + "x" + U32(1) + std::string(1, 2) + "A" + std::string(1, 0) + U32(0xFFFFFFF0) + U32(0x20)},
        {"truncated directory", U32(5) + "x" + U32(2) + std::string(1, 11) + "ABCDEFGHIJ" +
                                    std::string(1, 0) + U32(4) + U32(1) + std::string(1, 2) + "B" +
                                    std::string(1, 0) + std::string("\x04\x00", 2)},
        {"truncated record", U32(5) + "x" + U32(1) + std::string(1, 2) + "A" + std::string(1, 0) +
                                 std::string("\x04\x00\x00\x00\x01\x00", 6)},
    };
}
} // namespace test_C_File

TEST_F(FileSystemTest, SoundDataFileMounts)
{
    // The hand-made record used by the damage table is itself valid.
    WriteText(dir + "/ok.med",
              U32(5) + "x" + U32(1) + std::string(1, 2) + "A" + std::string(1, 0) + U32(4) + U32(1));
    // Mounting this hand-made record must not end the process, and the lookup of "a" then finds
    // "A".
    MountDataFile((dir + "/ok.med").c_str(), 1);
    std::string s;
    ASSERT_TRUE(ReadMember("a", s));
    EXPECT_EQ(s, "x");
}

TEST_F(FileSystemTest, DamagedDataFilesEndTheProgram)
{
    // Every damaged image is mounted once as the primary and once as an additional data file. Each
    // attempt runs in a child that must exit with code 1 and write the corrupt-file message to
    // stderr; "(tm)" is escaped for the regular expression.
    for (const Damage& d : DamagedFiles())
    {
        std::string path = dir + "/bad.med";
        WriteText(path, d.bytes);
        EXPECT_EXIT(MountDataFile(path.c_str(), 1), ::testing::ExitedWithCode(1),
                    "The Morvanna\\(tm\\): Error loading data file. The file might be corrupt")
            << d.what;
        // The same damage in an additional data file.
        Pack(dir + "/good.med", {{"A", "a"}});
        EXPECT_EXIT(
            {
                MountDataFile((dir + "/good.med").c_str(), 1);
                MountAdditionalDataFile(path.c_str());
            },
            ::testing::ExitedWithCode(1), "Error loading data file. The file might be corrupt")
            << d.what;
    }
}

TEST_F(FileSystemTest, MissingDataFilesEndTheProgram)
{
    // Logging is on so the child's log entries land in a file the parent can read after the child
    // exits.
    Config.Logging = 1;
    std::string log = dir + "/Kelmarch.log";
    TheLog.Create(log.c_str());
    std::string missing = dir + "/missing.med";
    EXPECT_EXIT(MountDataFile(missing.c_str(), 1), ::testing::ExitedWithCode(1),
                "Datafile not found, check your configuration");
    // The log gets three CRLF-ended lines, the second being the missing path.
    EXPECT_EQ(ReadText(log), "Datafile not found\r\n" + missing + "\r\n2\r\n");
    Pack(dir + "/good.med", {{"A", "a"}});
    EXPECT_EXIT(
        {
            MountDataFile((dir + "/good.med").c_str(), 1);
            MountAdditionalDataFile(missing.c_str());
        },
        ::testing::ExitedWithCode(1), "Additional datafile not found, check your configuration");
    Config.Logging = 0;
}

// The length byte counts the name and its NUL, so 254 characters make 255 and fit, while 255 would
// need 256. An empty name is refused too, and the refusals leave the writer usable.
TEST_F(FileSystemTest, PackerRefusesLongNames)
{
    CDataFileWriter writer;
    EXPECT_TRUE(writer.AddMember(std::string(254, 'a').c_str(), "x", 1));
    EXPECT_FALSE(writer.AddMember(std::string(255, 'a').c_str(), "x", 1));
    EXPECT_FALSE(writer.AddMember("", "x", 1));
    ASSERT_TRUE(writer.Write((dir + "/long.med").c_str()));
    MountDataFile((dir + "/long.med").c_str(), 1);
    std::string s;
    // The stored name is found when requested in upper case.
    EXPECT_TRUE(ReadMember(std::string(254, 'A').c_str(), s));
}

TEST_F(FileSystemTest, PackedFolderMatchesAnIndependentReader)
{
    // Packs a real folder tree and checks it with a separate Python reader, so the writer's layout
    // is verified apart from the engine's own parser.
    mkdir((dir + "/kit").c_str(), 0755);
    mkdir((dir + "/kit/Locale").c_str(), 0755);
    mkdir((dir + "/kit/Locale/English").c_str(), 0755);
    std::map<std::string, std::string> files = {
        {"Locale/English/Main.txt", "MAIN_OK, \"OK\"\r\n"},
        {"readme.TXT", ""},
        {"Locale/big.bin", RandomBytes(100000, 3)},
    };
    for (const auto& [name, bytes] : files)
        WriteText(dir + "/kit/" + name, bytes);
    std::string med = dir + "/kit.med";
    CDataFileWriter writer;
    ASSERT_TRUE(writer.AddFolder((dir + "/kit").c_str()));
    ASSERT_TRUE(writer.Write(med.c_str()));

    std::string script = dir + "/list.py";
    // The script walks the directory as laid out above and prints each name, size and zlib CRC-32.
    WriteText(script, "import struct, sys, zlib\n"
                      "d = open(sys.argv[1], 'rb').read()\n"
                      "(off,) = struct.unpack_from('<I', d, 0)\n"
                      "(n,) = struct.unpack_from('<I', d, off)\n"
                      "p = off + 4\n"
                      "for i in range(n):\n"
                      "    l = d[p]\n"
                      "    name = d[p + 1:p + l].rstrip(b'\\0').decode()\n"
                      "    o, s = struct.unpack_from('<II', d, p + 1 + l)\n"
                      "    p += 1 + l + 8\n"
                      "    print(name, s, zlib.crc32(d[o:o + s]))\n");
    std::string listing = dir + "/listing.txt";
    // The test skips rather than fails on a machine without python3.
    if (std::system(("python3 '" + script + "' '" + med + "' > '" + listing + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "python3 not available";

    MountDataFile(med.c_str(), 1);
    std::istringstream in(ReadText(listing));
    std::string name;
    unsigned long size = 0, crc = 0;
    int seen = 0;
    // Each listed member must read back through the engine with the same size and CRC.
    while (in >> name >> size >> crc)
    {
        ++seen;
        std::string bytes;
        ASSERT_TRUE(ReadMember(name.c_str(), bytes)) << name;
        EXPECT_EQ(bytes.size(), size) << name;
        EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())),
                  crc)
            << name;
    }
    // All three members are listed, the empty readme included.
    EXPECT_EQ(seen, 3);
    std::string all = ReadText(listing);
    // Stored names are upper case, relative to the packed folder and joined with backslashes. The
    // trailing space keeps a size from matching as a prefix, and 15 is the byte count of Main.txt
    // with its CRLF.
    for (const char* name : {"LOCALE\\ENGLISH\\MAIN.TXT 15 ", "LOCALE\\BIG.BIN 100000 ", "README.TXT 0 "})
        EXPECT_NE(all.find(name), std::string::npos) << all;
}

TEST_F(FileSystemTest, LooseFilesResolveCaseInsensitively)
{
    // Folders and the file are created in mixed case and looked up in two other spellings.
    mkdir((dir + "/InGame").c_str(), 0755);
    mkdir((dir + "/InGame/Menus").c_str(), 0755);
    WriteText(dir + "/InGame/Menus/Main.TXT", "menu");
    MountDataFile((dir + "/").c_str(), 0);
    std::string s;
    ASSERT_TRUE(ReadMember("ingame\\menus\\main.txt", s));
    EXPECT_EQ(s, "menu");
    ASSERT_TRUE(ReadMember("INGAME\\Menus\\MAIN.txt", s));
    // Create replaces the existing file whatever the case.
    WriteText(dir + "/Players.prf", "old");
    {
        CFile f;
        // Create given a different case reuses the existing Players.prf instead of making a second
        // file, and WriteLine ends the line with CRLF.
        ASSERT_TRUE(f.Create((dir + "/players.PRF").c_str()));
        EXPECT_TRUE(f.WriteLine("new"));
        f.Close();
    }
    EXPECT_EQ(ReadText(dir + "/Players.prf"), "new\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/players.PRF"));
    // Append needs an existing file.
    {
        CFile f;
        EXPECT_FALSE(f.OpenAppend((dir + "/none.log").c_str()));
        ASSERT_TRUE(f.OpenAppend((dir + "/PLAYERS.prf").c_str()));
        EXPECT_TRUE(f.WriteLine("more"));
    }
    // Leaving the scope closed the append file, so both lines are on disk.
    EXPECT_EQ(ReadText(dir + "/Players.prf"), "new\r\nmore\r\n");
}

TEST_F(FileSystemTest, FileExistsGoesToDiskForAbsoluteAndDrivePaths)
{
    // Absolute paths are checked on disk in any case, and a drive-letter path finds nothing.
    // Relative names go to the mounted data file only, so disk.dat is not found while member A is.
    WriteText(dir + "/disk.dat", "d");
    Pack(dir + "/main.med", {{"A", "a"}});
    MountDataFile((dir + "/main.med").c_str(), 1);
    EXPECT_TRUE(FileExists((dir + "/disk.dat").c_str()));
    EXPECT_TRUE(FileExists((dir + "/DISK.DAT").c_str()));
    EXPECT_FALSE(FileExists("C:\\X\\Y.DAT"));
    EXPECT_FALSE(FileExists("disk.dat"));
    EXPECT_TRUE(FileExists("a"));
}

TEST_F(FileSystemTest, WholeFileWriteAndRename)
{
    std::string path = dir + "/save.dat";
    ASSERT_TRUE(WriteWholeFile(path.c_str(), "first", 5));
    // The second write replaces the first contents entirely.
    ASSERT_TRUE(WriteWholeFile(path.c_str(), "second", 6));
    EXPECT_EQ(ReadText(path), "second");
    // Writing into a folder that does not exist fails.
    EXPECT_FALSE(WriteWholeFile((dir + "/nofolder/x.dat").c_str(), "x", 1));
    CFileSearch search;
    int files = 0;
    // A backslash before the pattern is accepted; counting plain files after the writes finds only
    // save.dat.
    for (int r = search.FindFirst((dir + "\\*.*").c_str(), CFileSearch::AttrArchive); r == 0;
         r = search.FindNext())
        ++files;
    EXPECT_EQ(files, 1); // no temporary left behind

    WriteText(dir + "/other.dat", "other");
    // RenameFile replaces the existing target and removes the source; a missing source makes it
    // fail.
    EXPECT_TRUE(RenameFile((dir + "/other.dat").c_str(), path.c_str()));
    EXPECT_EQ(ReadText(path), "other");
    EXPECT_FALSE(std::filesystem::exists(dir + "/other.dat"));
    EXPECT_FALSE(RenameFile((dir + "/gone.dat").c_str(), path.c_str()));
}

TEST_F(FileSystemTest, FileSearchAndLooseListing)
{
    // The folder holds two maps in different cases, a hidden dot file, a file without an extension
    // and a subfolder.
    mkdir((dir + "/Maps").c_str(), 0755);
    mkdir((dir + "/Maps/Sub").c_str(), 0755);
    WriteText(dir + "/Maps/b.MAP", "bb");
    WriteText(dir + "/Maps/A.map", "a");
    WriteText(dir + "/Maps/.hidden", "h");
    WriteText(dir + "/Maps/notes", "n");

    // Pattern, attribute mask and the expected names in order.
    struct Case
    {
        const char* pattern;
        uint32_t wanted;
        std::vector<std::string> names;
    } cases[] = {
        {"maps\\*.*", CFileSearch::AttrArchive, {"A.map", "b.MAP", "notes"}},
        {"maps\\*.map", CFileSearch::AttrArchive, {"A.map", "b.MAP"}},
        {"maps\\?.MAP", CFileSearch::AttrArchive, {"A.map", "b.MAP"}},
        {"maps\\*.*",
         CFileSearch::AttrArchive | CFileSearch::AttrHidden,
         {".hidden", "A.map", "b.MAP", "notes"}},
        {"maps\\*.*", CFileSearch::AttrDirectory, {".", "..", "A.map", "b.MAP", "notes", "Sub"}},
    };
    // Results come sorted ignoring case. AttrArchive alone gives plain files, AttrHidden adds the
    // dot file, and AttrDirectory adds ".", ".." and Sub. The lower-case "maps" finds Maps.
    for (const Case& c : cases)
    {
        CFileSearch search;
        std::vector<std::string> names;
        for (int r = search.FindFirst((dir + "/" + c.pattern).c_str(), c.wanted); r == 0;
             r = search.FindNext())
            names.push_back(search.name.text);
        EXPECT_EQ(names, c.names) << c.pattern;
    }
    CFileSearch search;
    ASSERT_EQ(search.FindFirst((dir + "/maps/b.map").c_str(), CFileSearch::AttrArchive), 0);
    // b.map in lower case finds b.MAP and reports its 2-byte size, the archive attribute and a
    // modification year.
    EXPECT_EQ(search.size, 2u);
    EXPECT_EQ(search.attributes, CFileSearch::AttrArchive);
    EXPECT_GE(search.year, 2000);
    // The error codes are: no more files after the single match, file not found for no match in an
    // existing folder, and path not found for a missing folder.
    EXPECT_EQ(search.FindNext(), CFileSearch::ErrorNoMoreFiles);
    EXPECT_EQ(search.FindFirst((dir + "/maps/*.sav").c_str(), CFileSearch::AttrArchive),
              CFileSearch::ErrorFileNotFound);
    EXPECT_EQ(search.FindFirst((dir + "/nothere/*.*").c_str(), CFileSearch::AttrArchive),
              CFileSearch::ErrorPathNotFound);

    // ListFiles over the loose mount gives the same three plain files, without the hidden file or
    // Sub.
    MountDataFile((dir + "/").c_str(), 0);
    CStrList list;
    ListFiles("MAPS", &list);
    ASSERT_EQ(list.count, 3);
    EXPECT_STREQ(list.items[0]->text, "A.map");
    EXPECT_STREQ(list.items[2]->text, "notes");
}
