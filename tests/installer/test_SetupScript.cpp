// The install list, the uninstall log and the owned-files list: round trips and damaged files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "installer/Setup.h"
#include "platform/P_AskBox.h"
#include "tests/support/FuzzDriver.h"
#include "tests/support/TestFiles.h"

using namespace setup;

namespace
{
// The welcome text has leading and trailing spaces, a %P and a literal backslash-n. These let the
// lookup test show trimming, the product name being put in, and the line break.
std::vector<std::pair<std::string, std::string>> KitTexts()
{
    return {{"COMPANY_NAME", "vornk project"}, {"PRODUCT_NAME", "vornk"}, {"FOLDER_NAME", "vornk"},
            {"DLG_WELCOME_TEXT1", "  Welcome to %P.\\nNext line "}};
}

// Resets the run state before building, so each call yields the same bytes. The damage and
// round-trip tests start from these bytes.
std::vector<uint8_t> KitBytes()
{
    ResetRunState();
    TSetupScript s;
    MakeKitScript(s, KitTexts());
    std::vector<uint8_t> b = WriteSetupScript(s);
    FreeSetupScript(s);
    return b;
}

// Writes `v` little-endian over four bytes starting at `at`. For example, 2 at 40 becomes 02 00 00
// 00. The caller must keep at + 3 inside `b`.
void PutInt(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (uint8_t)((uint32_t)v >> (8 * i));
}

// Taking the boxes also clears them. The result is "" when the call recorded no box.
std::string LastBoxText()
{
    std::vector<plat::TShownBox> boxes = plat::TakeShownBoxes();
    return boxes.empty() ? "" : boxes.back().text;
}
} // namespace

TEST(SetupPtrList, AddRemoveFindAcrossBlocks)
{
    PtrList l;
    int v[25];
    for (int i = 0; i < 25; ++i)
        l.AddTail(&v[i]);
    // Removing index 10 shifts later items down, so index 10 then holds `v[11]`. `Step` returns
    // the node's data and moves `pos` to the next node.
    EXPECT_EQ(l.Count(), 25);
    EXPECT_EQ(l.ElementAt(24), &v[24]);
    EXPECT_EQ(l.ElementAt(25), nullptr);
    EXPECT_EQ(l.ElementAt(-1), nullptr);
    l.RemoveNode(l.Find(&v[10]));
    EXPECT_EQ(l.Find(&v[10]), nullptr);
    EXPECT_EQ(l.ElementAt(10), &v[11]);
    EXPECT_EQ(l.RemoveHead(), &v[0]);
    PtrNode* pos = l.First();
    EXPECT_EQ(PtrList::Step(&pos), &v[1]);
    EXPECT_EQ(pos->data, &v[2]);
    while (l.Count())
        l.RemoveHead();
    EXPECT_EQ(l.First(), nullptr);
    l.AddTail(&v[3]);
    EXPECT_EQ(l.Count(), 1);
}

TEST(SetupScriptFile, StringsAreShiftedAndTheKitListRoundTrips)
{
    std::vector<uint8_t> abc = EncodeListString("abc");
    // The length counts the terminating zero. Each byte is stored minus 22 modulo 256: 'a' (0x61)
    // becomes 0x4B, and the zero becomes 0xEA.
    EXPECT_EQ(abc, (std::vector<uint8_t>{4, 0, 0, 0, 0x4B, 0x4C, 0x4D, 0xEA}));

    std::vector<uint8_t> bytes = KitBytes();
    TSetupScript s;
    ASSERT_TRUE(ParseSetupScript(bytes, s));
    EXPECT_EQ(s.InstallName(), "vornk");
    EXPECT_EQ(s.PageMask(), 0x1FF);
    EXPECT_EQ(s.groups.Count(), 2);
    EXPECT_EQ(s.Int(1604), 0x993300);
    EXPECT_EQ(WriteSetupScript(s), bytes); // byte-identical
    FreeSetupScript(s);
}

TEST(SetupScriptFile, LookupsTextsAndRelativePaths)
{
    ResetRunState();
    ASSERT_TRUE(ParseSetupScript(KitBytes(), g.script));
    LinkComponents(g.script.components);
    EXPECT_NE(FindFileGroup("Game"), nullptr);
    EXPECT_EQ(FindFileGroup("game"), nullptr); // groups compare case-sensitively
    TComponent* c = FindComponent(g.script.components, "DOCUMENTATION");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ComponentPath(c), "Documentation");
    TFileGroup* docs = FindFileGroup("Documentation");
    TFileNode* docsFolder = (TFileNode*)docs->root->children.ElementAt(0);
    TFileNode* readme = (TFileNode*)docsFolder->children.ElementAt(0);
    // The path joins the component's path and the node names with backslashes.
    EXPECT_EQ(FileNodeRelativePath(readme), "Documentation\\Docs\\readme.txt");

    g.productName = "vornk";
    std::string out;
    // The lower-case key still finds the entry. The text is trimmed, %P becomes `g.productName`,
    // and the escaped "\n" becomes CR LF. A missing key returns 0 and clears `out`.
    EXPECT_EQ(LookupText(out, "dlg_welcome_text1"), 2);
    EXPECT_EQ(out, "Welcome to vornk.\r\nNext line");
    EXPECT_EQ(LookupText(out, "NO_SUCH_KEY"), 0);
    EXPECT_EQ(out, "");
    g.languageIndex = 1; // beyond the entry's texts
    EXPECT_EQ(LookupText(out, "COMPANY_NAME"), 0);
    ResetRunState();
}

TEST(SetupScriptFile, DamagedListsGiveTheDesignedMessage)
{
    const std::vector<uint8_t> good = KitBytes();
    const std::string bad = "Bad Instalation file \n Installation abort !";
    const std::string keyWhy = "\nthe install name cannot name a registry key: HKEY_LOCAL_MACHINE\\";
    // The settings block begins at 44 and the first list follows it. The install name begins at
    // settings + 4, so the ']' case replaces its third character, giving "vo]nk".
    const size_t settings = 44, firstList = 44 + SETTINGS_SIZE;
    struct TCase
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string message;
    };
    std::vector<TCase> cases = {
        {"magic", [](auto& b) { b[3] ^= 1; }, "Unknow file format"},
        {"short magic", [](auto& b) { b.resize(20); }, "Unknow file format"},
        {"empty", [](auto& b) { std::vector<uint8_t>().swap(b); }, "Unknow file format"}, // as read from an empty file
        {"version 2", [](auto& b) { PutInt(b, 40, 2); }, "Version is newer than program"},
        {"cut before the version", [](auto& b) { b.resize(42); }, "Version is newer than program"},
        {"cut after the version", [](auto& b) { b.resize(50); }, bad},
        {"cut in the lists", [](auto& b) { b.resize(b.size() - 30); }, bad},
        {"trailer", [](auto& b) { PutInt(b, b.size() - 4, 77); }, bad},
        {"empty install name", [=](auto& b) { b[settings + 4] = 0; }, bad},
        {"install name with '/'", [=](auto& b) { b[settings + 5] = '/'; }, bad},
        // No registry key could hold it: the box says so.
        {"install name with ']'", [=](auto& b) { b[settings + 6] = ']'; }, bad + keyWhy + UninstallKeyOf("vo]nk")},
        {"install name with '['", [=](auto& b) { b[settings + 4] = '['; }, bad + keyWhy + UninstallKeyOf("[ornk")},
        {"unterminated install name", [=](auto& b) { std::memset(&b[settings + 4], 'a', 1560); }, bad},
        {"group count negative", [=](auto& b) { PutInt(b, firstList, -1); }, bad},
        {"group count huge", [=](auto& b) { PutInt(b, firstList, 0x7FFFFFFF); }, bad},
        {"string length 0", [=](auto& b) { PutInt(b, firstList + 4, 0); }, bad},
        {"string length 261", [=](auto& b) { PutInt(b, firstList + 4, 261); }, bad},
        {"string without zero", [=](auto& b) { b[firstList + 8 + 4] = 'x'; }, bad},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = good;
        c.damage(b);
        TSetupScript s;
        plat::TakeShownBoxes();
        EXPECT_FALSE(ParseSetupScript(b, s));
        EXPECT_EQ(LastBoxText(), c.message);
        // A refused parse leaves `s` with no groups and no component tree.
        EXPECT_EQ(s.groups.Count(), 0);
        EXPECT_EQ(s.components, nullptr);
    }
}

TEST(SetupScriptFile, BadPathsLanguagesAndNestingAreRefused)
{
    // Builds the kit script, applies one change, writes it and parses it again. It returns whether
    // the parse accepted the result. The first call, with no change, must pass, so each refusal
    // comes from its change.
    auto parseWith = [](const std::function<void(TSetupScript&)>& change) {
        ResetRunState();
        TSetupScript s;
        MakeKitScript(s, KitTexts());
        change(s);
        std::vector<uint8_t> b = WriteSetupScript(s);
        FreeSetupScript(s);
        plat::TakeShownBoxes();
        bool ok = ParseSetupScript(b, s);
        FreeSetupScript(s);
        return ok;
    };
    auto firstFile = [](TSetupScript& s) { return (TFileNode*)((TFileGroup*)s.groups.ElementAt(0))->root->children.ElementAt(0); };
    EXPECT_TRUE(parseWith([](TSetupScript&) {}));
    // A file path is refused when it is a dot name, holds a separator, a colon, a double backslash
    // or a tab, or is empty.
    for (const char* p : {"..", ".", "a/b", "c:x", "a\\\\b", "tab\there", ""})
    {
        SCOPED_TRACE(p);
        EXPECT_FALSE(parseWith([&](TSetupScript& s) { firstFile(s)->path = p; }));
    }
    // Each of these destinations is refused, while one under `<UNINSTALLDIR>` with a space in it
    // is accepted.
    for (const char* d : {"", "/etc", "<TARGETDIR>\\..", "x<TARGETDIR>", "<TARGETDIR>\\a/b", "<HOME>"})
    {
        SCOPED_TRACE(d);
        EXPECT_FALSE(parseWith([&](TSetupScript& s) { ((TFileGroup*)s.groups.ElementAt(0))->destination = d; }));
    }
    EXPECT_TRUE(parseWith([](TSetupScript& s) { ((TFileGroup*)s.groups.ElementAt(0))->destination = "<UNINSTALLDIR>\\a b\\c"; }));
    // A language entry with 103 is refused, and one with 102 is accepted.
    EXPECT_FALSE(parseWith([](TSetupScript& s) { s.languages.AddTail(new TLanguage{0, 103}); }));
    EXPECT_TRUE(parseWith([](TSetupScript& s) { s.languages.AddTail(new TLanguage{0, 102}); }));
    // Registry keys the store cannot hold; value names and data are quoted there, so any goes.
    auto lastKey = [](TSetupScript& s) {
        // Follows first children down to a value record, then returns its parent, the key that
        // holds it.
        TRegRecord* r = s.registry;
        while (r->children.Count())
            r = (TRegRecord*)r->children.ElementAt(0);
        return r->parent; // the value's key
    };
    for (const char* k : {"vo]rk", "[vornk", "a\\\\b", "tab\there", ""})
    {
        SCOPED_TRACE(k);
        EXPECT_FALSE(parseWith([&](TSetupScript& s) { lastKey(s)->name = k; }));
    }
    EXPECT_TRUE(parseWith([&](TSetupScript& s) { lastKey(s)->name = "a\\b c"; }));
    EXPECT_TRUE(parseWith([&](TSetupScript& s) {
        TRegRecord* v = (TRegRecord*)lastKey(s)->children.ElementAt(0);
        v->name = "Install]Path\"[\n";
        v->data = "]x[";
    }));
    EXPECT_TRUE(parseWith([](TSetupScript& s) { ((TRegRecord*)s.registry->children.ElementAt(0))->name = "HKEY_[none]"; })); // no hive: never applied
    // A component chain 130 deep is refused.
    EXPECT_FALSE(parseWith([](TSetupScript& s) {
        TComponent* c = s.components;
        for (int i = 0; i < 130; ++i)
        {
            TComponent* d = new TComponent;
            d->name = "n";
            d->parent = c;
            c->children.AddTail(d);
            c = d;
        }
    }));
}

// Seeds: the list the kit writer makes of small texts, and the built installer kit's own list.
TEST(SetupScriptFile, FuzzedListsEndCleanly)
{
    TFuzzReader reader{"setup-list",
                       [] {
                           // Each seed must parse cleanly before fuzzing starts. The run only has
                           // to return: the parse result is ignored, and the boxes are cleared so
                           // they do not pile up.
                           std::vector<TFuzzBytes> seeds{KitBytes()};
                           const TFuzzBytes built = ReadBytes(std::string(TestBinaryDir()) + "/setup-kit/setup.lst");
                           if (!built.empty())
                               seeds.push_back(built);
                           for (const TFuzzBytes& seed : seeds)
                           {
                               TSetupScript s;
                               EXPECT_TRUE(ParseSetupScript(std::vector<uint8_t>(seed.begin(), seed.end()), s));
                               FreeSetupScript(s);
                           }
                           return seeds;
                       },
                       [](const TFuzzBytes& b) {
                           TSetupScript s;
                           ParseSetupScript(std::vector<uint8_t>(b.begin(), b.end()), s);
                           FreeSetupScript(s);
                           plat::TakeShownBoxes();
                       },
                       nullptr, false};
    RunFuzz(reader, FuzzIterations(300), "");
}

TEST(SetupUninstallLog, RoundTripAndBuffersWrittenWhole)
{
    ResetRunState();
    g.installedComponentsNew.AddTail(new std::string("Game"));
    g.installedComponentsNew.AddTail(new std::string("Documentation"));
    g.installedGroups.AddTail(new std::string("Game"));
    g.programFolderName = "vornk ten";
    g.targetFolder = "/home/u/.local/share/vornk project/vornk";
    std::vector<uint8_t> b = EncodeUninstallLog();
    // The log starts with the 28-byte name, then a zero. After parsing, the components land in the
    // at-start list, and the group is in both group lists.
    EXPECT_EQ(std::memcmp(b.data(), "ROZEdaduderoze uninstall log", 28), 0);
    EXPECT_EQ(b[28], 0);
    ResetRunState();
    ASSERT_TRUE(ParseUninstallLog(b));
    EXPECT_EQ(g.installedComponentsAtStart.Count(), 2);
    EXPECT_TRUE(ListHas(g.installedGroupsAtStart, "Game"));
    EXPECT_TRUE(ListHas(g.installedGroups, "Game"));
    EXPECT_EQ(g.programFolderName, "vornk ten");
    EXPECT_EQ(g.targetFolder, "/home/u/.local/share/vornk project/vornk");
    // The log ends with two 3000-byte buffers and a 4-byte trailer. The program folder fills the
    // first buffer from `buf`: "vornk ten" puts 'n' at +8, and the rest of the buffer is zero.
    size_t buf = b.size() - 4 - 6000;
    EXPECT_EQ(b[buf + 8], 'n');
    for (size_t i = buf + 9; i < buf + 3000; ++i)
        ASSERT_EQ(b[i], 0);
    ResetRunState();
}

TEST(SetupUninstallLog, ZeroLengthEndsAListAndDamageIsRefused)
{
    ResetRunState();
    g.installedComponentsNew.AddTail(new std::string("A"));
    g.installedComponentsNew.AddTail(new std::string("B"));
    g.installedComponentsNew.AddTail(new std::string("C"));
    g.targetFolder = "/t";
    std::vector<uint8_t> good = EncodeUninstallLog();
    // Count 3, second length 0: one component, then the group count right after the zero length.
    std::vector<uint8_t> b(good.begin(), good.begin() + 43 + 4 + 4 + 4 + 2);
    b.insert(b.end(), {0, 0, 0, 0});                 // second length 0
    b.insert(b.end(), {1, 0, 0, 0, 2, 0, 0, 0, 'G', 0}); // groups: "G"
    b.insert(b.end(), good.end() - 6004, good.end());
    ASSERT_TRUE(ParseUninstallLog(b));
    EXPECT_EQ(g.installedComponentsAtStart.Count(), 1);
    EXPECT_TRUE(ListHas(g.installedGroups, "G"));

    struct TCase
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    // Every damage case except the version gives the same format message. The component list stays
    // empty after each one.
    std::vector<TCase> cases = {
        {"magic", [](auto& v) { v[0] = 'x'; }, "Unknow file format"},
        {"empty", [](auto& v) { std::vector<uint8_t>().swap(v); }, "Unknow file format"},
        {"version", [](auto& v) { PutInt(v, 43, 2); }, "Version is newer than program"},
        {"cut before language", [](auto& v) { v.resize(v.size() - 2); }, "Unknow file format"},
        {"count beyond bytes", [](auto& v) { PutInt(v, 47, 100000); }, "Unknow file format"},
        {"length beyond bytes", [](auto& v) { PutInt(v, 51, 1 << 30); }, "Unknow file format"},
        {"string without zero", [](auto& v) { v[56] = 'x'; }, "Unknow file format"},
        {"buffer without zero", [](auto& v) { std::memset(&v[v.size() - 3004], 'x', 3000); }, "Unknow file format"},
        {"relative target", [](auto& v) { v[v.size() - 3004] = 't'; }, "Unknow file format"},
        {"empty target", [](auto& v) { v[v.size() - 3004] = 0; }, "Unknow file format"},
        {"program folder leaving the menu", [](auto& v) { std::memcpy(&v[v.size() - 6004], "vornk\\..\\..", 12); },
         "Unknow file format"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> v = good;
        c.damage(v);
        plat::TakeShownBoxes();
        EXPECT_FALSE(ParseUninstallLog(v));
        EXPECT_EQ(LastBoxText(), c.message);
        EXPECT_EQ(g.installedComponentsAtStart.Count(), 0);
    }
    ResetRunState();
}

TEST(SetupUninstallLog, OwnedFilesListChecksEveryLine)
{
    std::vector<std::string> files;
    std::string good = EncodeOwnedFiles({"/a/b", "/a/c d"});
    ASSERT_TRUE(ParseOwnedFiles(good, files));
    EXPECT_EQ(files, (std::vector<std::string>{"/a/b", "/a/c d"}));
    // These are refused: a relative first line, a missing final newline, a relative line, an empty
    // line, and a line holding a zero byte.
    for (const std::string& bad : {std::string("x\n/a\n"), good.substr(0, good.size() - 1), good + "rel\n",
                                   good + "\n", good + std::string("/a\0b\n", 5)})
        EXPECT_FALSE(ParseOwnedFiles(bad, files));
}

#include "installer/Setup_Draw.h"
#include "installer/Setup_Store.h"

namespace
{
// Builds a 54-byte header with a grey 256-entry palette for 8 bits, then rows padded to a multiple
// of 4 bytes, filled with x + y. For example, 24 bits at width 5 gives a stride of 16, and 8 bits
// at width 5 gives 8.
std::vector<uint8_t> SmallBitmap(int bits, int w, int h)
{
    std::vector<uint8_t> b;
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back((uint8_t)(v >> (8 * i)));
    };
    int stride = (w * bits / 8 + 3) & ~3;
    int palette = bits == 8 ? 256 * 4 : 0;
    b.push_back('B');
    b.push_back('M');
    le(54 + palette + stride * h, 4);
    le(0, 4);
    le(54 + palette, 4);
    le(40, 4);
    le((uint32_t)w, 4);
    le((uint32_t)h, 4);
    le(1, 2);
    le((uint32_t)bits, 2);
    le(0, 4);
    le(stride * h, 4);
    le(0, 4);
    le(0, 4);
    le(0, 4);
    le(0, 4);
    for (int i = 0; i < palette / 4; ++i)
        le((uint32_t)(i * 0x010101), 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < stride; ++x)
            b.push_back((uint8_t)(x + y));
    return b;
}
} // namespace

TEST(SetupBitmapFile, SizesDepthsAndDamage)
{
    TPicture p;
    for (int bits : {8, 24, 32})
    {
        ASSERT_TRUE(ReadBitmap(SmallBitmap(bits, 5, 3), p)) << bits;
        EXPECT_EQ(p.w, 5);
        EXPECT_EQ(p.h, 3);
    }
    ASSERT_TRUE(ReadBitmap(SmallBitmap(24, 2, 2), p));
    // With 2×2 at 24 bits, the top row is the file's second row. Its bytes 1, 2, 3 are read as
    // blue, green, red, giving 0xFF030201.
    EXPECT_EQ(p.px[0], 0xFF030201u); // bottom-up: the last row on file is the top
    // The damage offsets are the data offset (10), width (18), height (22), bit count (28) and
    // compression (30).
    struct TCase
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }},
        {"16 bits", [](auto& b) { b[28] = 16; }},
        {"compressed", [](auto& b) { b[30] = 1; }},
        {"too wide", [](auto& b) { PutInt(b, 18, 4097); }},
        {"zero height", [](auto& b) { PutInt(b, 22, 0); }},
        {"height -2^31", [](auto& b) { PutInt(b, 22, INT32_MIN); }},
        {"cut pixels", [](auto& b) { b.resize(b.size() - 3); }},
        {"offset beyond", [](auto& b) { PutInt(b, 10, 1 << 30); }},
        {"short header", [](auto& b) { b.resize(40); }},
    };
    for (const TCase& c : cases)
    {
        std::vector<uint8_t> b = SmallBitmap(24, 5, 3);
        c.damage(b);
        EXPECT_FALSE(ReadBitmap(b, p)) << c.name;
    }
}

TEST(SetupReadersFuzz, LogOwnedFilesStoreAndBitmapEndCleanly)
{
    // The run state is reset after encoding, so the log reader starts clean. Its run resets again
    // after every input.
    ResetRunState();
    g.installedComponentsNew.AddTail(new std::string("Game"));
    g.installedGroups.AddTail(new std::string("Game"));
    g.targetFolder = "/t";
    const std::vector<uint8_t> log = EncodeUninstallLog();
    ResetRunState();
    auto bytes = [](const std::string& s) { return TFuzzBytes(s.begin(), s.end()); };
    // The store reader applies every input as an edit. It formats an input only when that input
    // parsed.
    std::vector<TFuzzReader> readers = {
        {"setup-log", [&] { return std::vector<TFuzzBytes>{TFuzzBytes(log.begin(), log.end())}; },
         [](const TFuzzBytes& b) {
             ParseUninstallLog(std::vector<uint8_t>(b.begin(), b.end()));
             plat::TakeShownBoxes();
             ResetRunState();
         },
         nullptr, false},
        {"setup-owned", [&] { return std::vector<TFuzzBytes>{bytes(EncodeOwnedFiles({"/a/b", "/c"}))}; },
         [](const TFuzzBytes& b) {
             std::vector<std::string> out;
             ParseOwnedFiles(std::string(b.begin(), b.end()), out);
         },
         nullptr, false},
        {"setup-store",
         [&] { return std::vector<TFuzzBytes>{bytes("[HKEY_CURRENT_USER\\a]\n\"v\"=sz:\"x\\\\y\"\n\"d\"=dword:00000230\n\"h\"=hex:00ff\n")}; },
         [](const TFuzzBytes& b) {
             TRegistryStore s;
             if (ParseStore(std::string(b.begin(), b.end()), s))
                 FormatStore(s);
             ApplyEdit(s, std::string(b.begin(), b.end()));
         },
         nullptr, false},
        {"setup-bmp", [] {
             std::vector<uint8_t> b = SmallBitmap(8, 7, 5);
             return std::vector<TFuzzBytes>{TFuzzBytes(b.begin(), b.end())};
         },
         [](const TFuzzBytes& b) {
             TPicture p;
             ReadBitmap(std::vector<uint8_t>(b.begin(), b.end()), p);
         },
         nullptr, false},
    };
    for (const TFuzzReader& r : readers)
        RunFuzz(r, FuzzIterations(300), std::string(TestSourceDir()) + "/tests/installer/corpus");
}

TEST(SetupScriptFile, AnOutsideStructReaderListsTheKitList)
{
    const std::string folder = MakeTempFolder("setuplst");
    std::vector<uint8_t> b = KitBytes();
    WriteBytes(folder + "/setup.lst", std::vector<unsigned char>(b.begin(), b.end()));
    // The script reads the list on its own: 32-bit little-endian integers, and length-prefixed
    // strings whose bytes get 22 added modulo 256. It prints the version, skips the settings, and
    // then prints each group's name, destination and node tree.
    WriteText(folder + "/read.py", R"(import struct, sys
d = open(sys.argv[1], 'rb').read()
p = 0
def i32():
    global p
    v = struct.unpack_from('<i', d, p)[0]; p += 4; return v
def s():
    global p
    n = i32(); v = bytes((c + 22) % 256 for c in d[p:p + n]); p += n; return v.rstrip(b'\0').decode('cp1252')
def tree():
    i32(); kind = i32(); i32(); p_skip(16); name = s()
    return [name] + sum([tree() for _ in range(i32())], [])
def p_skip(n):
    global p
    p += n
assert d[:27] == b'ROZEdaduderoze install list'
p = 40
print('version', i32())
p_skip(2188)
names = []
for _ in range(i32()):
    name = s(); p_skip(28); [s() for _ in range(4)]; i32(); dest = s(); s()
    names.append(name + '=' + dest + ':' + '|'.join(tree()))
print(' '.join(names))
)");
    FILE* p = popen(("python3 '" + folder + "/read.py' '" + folder + "/setup.lst'").c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    EXPECT_EQ(out, "version 1\nGame=<TARGETDIR>:Game|vornk|vornk.med|vornk.png "
                   "Documentation=<TARGETDIR>:Documentation|Docs|Docs\\readme.txt|Docs\\license.txt\n");
    // The folder is removed at the end, and a failed removal counts as a test failure.
    if (std::system(("rm -rf '" + folder + "'").c_str()) != 0)
        ADD_FAILURE();
}
