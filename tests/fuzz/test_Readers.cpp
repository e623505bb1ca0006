// Every file reader fed damaged input: the seeds from the project's writers, the committed corpus and a
// fixed number of seeded mutations each end in a load or a clean refusal (the sanitizers watch).
// Longer runs: scripts/fuzz.sh (VORNK_FUZZ_ITERATIONS, VORNK_FUZZ_SEED).
#include "buildings/C_Building.h"
#include "editor/C_RandomMapPresets.h"
#include "effects/C_SoundStream.h"
#include "effects/C_VoiceBank.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_DataFileWriter.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_MemoryBlock.h"
#include "engine/C_TGA.h"
#include "engine/C_Texture.h"
#include "engine/C_Tokenizer.h"
#include "frontend/C_Campaign.h"
#include "platform/P_System.h"
#include "script/C_Script.h"
#include "platform/P_Audio.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/FuzzDriver.h"
#include "tests/support/MapThemeWriter.h"
#include "tests/support/TestFiles.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_MapFile.h"
#include "world/C_Player.h"
#include "world/C_PlayerProfiles.h"
#include "world/C_RangeTable.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

#include <gtest/gtest.h>
#include <functional>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Mutations per reader in CI: all readers together take about a minute under the sanitizers.
constexpr int ReaderIterations = 150;

// Set once in SetUpTestSuite and removed whole in TearDownTestSuite. The seed builders and the
// loaders both form paths as Folder + name, so files such as seed.med or seed.tga land beside the
// fuzz files and are cleaned up with them.
std::string Folder; // mounted as the loose data folder; ends with '/'

// Copies the characters byte by byte, with no terminating zero, so a text seed is exactly as long
// as its text.
TFuzzBytes Text(const std::string& text)
{
    return TFuzzBytes(text.begin(), text.end());
}

// Only the write uses the full path. Most loaders then open the file by its name relative to the
// data folder (for example "fuzz.tga"), and a few pass Folder + name.
void Put(const std::string& name, const TFuzzBytes& bytes)
{
    WriteBytes(Folder + name, bytes);
}

TFuzzBytes FileBytes(const std::string& path)
{
    return ReadBytes(path);
}

// Uses zlib's crc32, started from the value crc32(0, Z_NULL, 0) returns. The save header's
// checksum and the profile file's trailing checksum are both built with it.
uint32_t Crc(const unsigned char* data, size_t size)
{
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

// ---- Engine readers ----------------------------------------------------------------------------

std::vector<TFuzzBytes> DataFileSeeds()
{
    // One archive with a locale text, a 300-byte run of 'x' and an empty member. Their backslashed
    // names are the names LoadDataFile looks up.
    CDataFileWriter writer;
    const std::string a = "MSG_HELLO, \"Hello\"\r\n", b(300, 'x');
    writer.AddMember("Locale\\English\\a.txt", a.data(), a.size());
    writer.AddMember("Maps\\b.bin", b.data(), b.size());
    writer.AddMember("empty", "", 0);
    writer.Write((Folder + "seed.med").c_str());
    return {FileBytes(Folder + "seed.med")};
}

// A damaged data file ends the program by design (run in a child process).
void LoadDataFile(const TFuzzBytes& bytes)
{
    // Mounts the mutated archive, then opens the three seed members and "missing", which no seed
    // holds, so the failed-lookup path runs on every input.
    Put("fuzz.med", bytes);
    MountDataFile((Folder + "fuzz.med").c_str(), 1);
    for (const char* name : {"Locale\\English\\a.txt", "Maps\\b.bin", "empty", "missing"})
    {
        CFile file;
        if (!file.Open(name))
            continue;
        char buffer[512];
        // The loop body is empty because only the reads matter. Each opened member is read to its
        // end in 512-byte chunks, so a damaged size or offset is followed into the read itself.
        while (file.Read(buffer, sizeof buffer) > 0)
        {
        }
    }
}

std::vector<TFuzzBytes> TgaSeeds()
{
    std::vector<TFuzzBytes> seeds;
    // Two images, 1 x 2 and 7 x 8, so the seeds never have equal width and height.
    for (int side : {1, 7})
    {
        CTGA tga;
        tga.Create(side, side + 1);
        // Each pixel is one more than the one before it. For example, pixel 3 is 0x80102033.
        for (int i = 0; i < side * (side + 1); i++)
            tga.pixels[i] = 0x80102030u + static_cast<uint32_t>(i);
        tga.Save((Folder + "seed.tga").c_str());
        // Both seeds are saved under the same name, so each file is read back before the next Save
        // overwrites it.
        seeds.push_back(FileBytes(Folder + "seed.tga"));
    }
    return seeds;
}

void LoadTga(const TFuzzBytes& bytes)
{
    Put("fuzz.tga", bytes);
    CTGA tga;
    // A failed load or an image of zero size counts as a refusal. Only a successful load with both
    // sides positive must leave pixels set.
    if (tga.Load("fuzz.tga", true) && tga.width > 0 && tga.height > 0) {
        EXPECT_NE(tga.pixels, nullptr);
    }
}

// The same TGA seeds go through the texture loader. Its result is ignored: only a crash or a
// sanitizer report fails the input.
void LoadTexture(const TFuzzBytes& bytes)
{
    Put("fuzz.tga", bytes);
    CTexture texture;
    texture.Load("fuzz.tga");
}

void LoadImage2D(const TFuzzBytes& bytes)
{
    Put("fuzz.tga", bytes);
    C2DImage image;
    image.Load("fuzz.tga");
}

std::vector<TFuzzBytes> FontSeeds()
{
    // The font has 256 glyphs of 6 x 5 coverage bytes. Advances cycle through 0..5 (glyph 7 gets
    // 1).
    std::vector<uint16_t> advances(256);
    std::vector<uint8_t> coverage(256 * 6 * 5);
    for (size_t i = 0; i < advances.size(); i++)
        advances[i] = static_cast<uint16_t>(i % 6);
    // i * 37 is truncated to a byte, so the coverage values vary. For example, i = 7 gives 259,
    // stored as 3.
    for (size_t i = 0; i < coverage.size(); i++)
        coverage[i] = static_cast<uint8_t>(i * 37);
    WriteFontFile((Folder + "seed.fnt").c_str(), 6, 5, advances.data(), coverage.data());
    return {FileBytes(Folder + "seed.fnt")};
}

void LoadFont(const TFuzzBytes& bytes)
{
    Put("fuzz.fnt", bytes);
    C2DFont font;
    // Load's result is ignored, so the width query also runs on a font whose load failed.
    font.Load("fuzz.fnt", 4, 2);
    font.GetTextWidth("Fuzz 123");
}

std::vector<TFuzzBytes> MeshSeeds()
{
    std::vector<TFuzzBytes> seeds;
    for (int frames : {1, 3})
    {
        TMeshFile mesh;
        // The eight cube corners come from the bits of i: bit 0 is x, bit 1 is y, bit 2 is z, and
        // a set bit means +1. For example, i = 5 gives (1, -1, 1). Each vertex carries six floats.
        for (int i = 0; i < 8; i++)
            mesh.vertices.insert(mesh.vertices.end(), {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f,
                                                       (i & 4) ? 1.0f : -1.0f, 0, 0, -1});
        mesh.faces.push_back(TMeshFace{0, 3, 2, {0, 0, 1}, {1, 0, 0}, 0});
        mesh.faces.push_back(TMeshFace{0, 2, 1, {0, 1, 1}, {1, 0, 1}, 1});
        THitBox box{};
        // The six sides of the hit box, each given as four corner indices into the eight vertices.
        const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};
        for (int s = 0; s < 6; s++)
            for (int i = 0; i < 4; i++)
                box.side[s][i] = sides[s][i];
        for (int i = 0; i < 8; i++)
            box.corner[i] = i;
        mesh.boxes.push_back(box);
        // With one frame the condition frames > 1 is false, so no frame list is written. With
        // three frames, three copies of the vertex set are written. The seeds therefore cover a
        // static mesh and an animated one.
        for (int f = 0; f < frames && frames > 1; f++)
            mesh.frames.push_back(mesh.vertices);
        WriteMeshFile((Folder + "seed.qjx").c_str(), mesh);
        seeds.push_back(FileBytes(Folder + "seed.qjx"));
    }
    return seeds;
}

void LoadMesh(const TFuzzBytes& bytes)
{
    Put("fuzz.qjx", bytes);
    C3DObject mesh;
    if (mesh.Load("fuzz.qjx", 2))
    {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        // Only after a successful load: the last frame index, frameCount - 1, is used, so the
        // frame count read from the file reaches the transform code.
        mesh.SetTransform(mesh.frameCount - 1, identity, identity);
    }
}

std::vector<TFuzzBytes> LocaleSeeds()
{
    // The seeds mix CRLF and bare LF line ends, a comment line, a %s placeholder, an empty value
    // and spaces around the comma.
    return {Text("MSG_HELLO, \"Hello\"\r\nMSG_TWO, \"Two %s words\"\r\n; a comment\r\n"),
            Text("KEY_A,\"\"\nKEY_B , \"x\"\r\n")};
}

void LoadLocale(const TFuzzBytes& bytes)
{
    Put("fuzz.txt", bytes);
    // The table is cleared before and after each input, so every input starts from an empty table
    // and leaves one behind. MSG_HELLO is a key the first seed defines.
    TheLocalizer.Clear();
    TheLocalizer.LoadFile("fuzz.txt");
    TheLocalizer.GetText("MSG_HELLO", false);
    TheLocalizer.Clear();
}

std::vector<TFuzzBytes> TokenizerSeeds()
{
    // The second seed has an unterminated string and a number glued to letters ("12abc").
    return {Text("RULE start\r\n  IF $A > 12 THEN LET @x = \"text ; not a comment\"\r\nEND ; done\r\n"),
            Text("-5 +7 12abc \"open string\r\n(1,2)")};
}

void LoadTokens(const TFuzzBytes& bytes)
{
    CTokenizer tokens;
    tokens.LoadText(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    CStr token;
    // The pass count is bounded by the input length plus two. A tokenizer that stops advancing
    // therefore ends the loop; for example, a 10-byte input gets at most 12 passes.
    for (int i = 0; i <= static_cast<int>(bytes.size()) + 1; i++)
    {
        int value = 0;
        // Tries the keyword IF, then an integer. If either one is taken, the pass ends; otherwise
        // a plain token is read, and an empty token ends the loop.
        if (tokens.AcceptToken("IF") || tokens.GetInt(&value))
            continue;
        tokens.GetToken(token);
        if (token.Length() == 0)
            break;
    }
}

std::vector<TFuzzBytes> ConfigSeeds()
{
    // The second seed uses lowercase keys, spaces, a trailing ; comment, LF line ends and a volume
    // of 200.
    return {Text("LOGGING=OFF\r\nRESOLUTION=800,600,16\r\nGAMMA=1.5\r\nSOUNDVOLUME=80\r\nAUTOSAVE=OFF\r\n"
                 "WINSOCKPORT=6000\r\nCORPSEFRAY=SLOW\r\n#DEBUG_PLAYER_ID=3\r\nINCLUDE=extra.med\r\n"),
            Text("resolution = 1024 , 768 , 32 ; comment\nMUSICVOLUME=200\nDATADIR=..\\data\\\n")};
}

// The defaults, without the log, the data folder the test's own (a fatal reader error writes its log
// there).
void ConfigAsTheTestsSetIt()
{
    // Clearing the config folder first keeps later code from reading a vornk.cfg that a fuzz input
    // left in Folder. DataDir points into Folder's own storage.
    SetConfigFolder(nullptr);
    Config.SetDefaults();
    Config.Logging = 0;
    Config.DataDir = Folder.c_str();
    LocalPlayerIndex = 0;
}

void LoadConfig(const TFuzzBytes& bytes)
{
    // Whatever the input holds, the sound volume must end within 0 to 100. Afterwards the settings
    // are reset, so the next reader starts from the defaults.
    Put("vornk.cfg", bytes);
    SetConfigFolder(Folder.c_str());
    ReadConfig();
    EXPECT_GE(Config.SoundVolume, 0);
    EXPECT_LE(Config.SoundVolume, 100);
    ConfigAsTheTestsSetIt();
}

// ---- World readers -----------------------------------------------------------------------------

std::vector<TFuzzBytes> RangeSeeds()
{
    std::vector<TFuzzBytes> seeds;
    // Two tables built in different ways. Each is written to the same seed file and read back at
    // once.
    CRangeTable disc, falloff;
    disc.Build(0, 3, true, nullptr);
    falloff.BuildWithFalloff(-1, 2);
    for (CRangeTable* table : {&disc, &falloff})
    {
        table->WriteToFile((Folder + "seed.rng").c_str());
        seeds.push_back(FileBytes(Folder + "seed.rng"));
    }
    return seeds;
}

void LoadRange(const TFuzzBytes& bytes)
{
    Put("fuzz.rng", bytes);
    CRangeTable table;
    // Unlike the seeds' disc table, this Build call is given fuzz.rng.
    table.Build(0, 3, false, "fuzz.rng");
}

// One theme with two textures and a single water colour. The same bytes are written under all four
// theme names.
void WriteThemes()
{
    TTestTheme theme;
    TTestThemeTexture grass, dirt;
    grass.name = "grass";
    dirt.name = "dirt";
    theme.textures = {grass, dirt};
    theme.water1 = {0xFF0000FF};
    theme.water2 = {0xFF0000FF};
    const std::vector<unsigned char> bytes = BuildTestTheme(theme);
    for (const char* name : {"continental.theme", "winter.theme", "swamp.theme", "cave.theme"})
        WriteTestTheme(Folder, name, bytes);
}

std::vector<TFuzzBytes> ThemeSeeds()
{
    // This reads a file that WriteThemes wrote during SetUpTestSuite, so it relies on that setup
    // having run.
    return {FileBytes(Folder + "Terrain/Themes/continental.theme")};
}

void LoadTheme(const TFuzzBytes& bytes)
{
    Put("fuzz.theme", bytes);
    TheMap.ReadThemeFile("fuzz.theme");
    TheMap.FreeTerrainTextures();
}

// A small map with a unit, a finished building, a resource and a decoration.
void BuildSmallMap()
{
    // Player 1 is a computer player and every other player is local. All four objects sit inside
    // the 8 x 8 map.
    TheMap.New(8, 8, 0, MAPTHEME_CONTINENTAL);
    for (int i = 0; i < PlayerCount; i++)
        Players[i].Init(i, i, i == 1 ? PLAYER_COMPUTER : PLAYER_LOCAL, nullptr);
    Players[0].AddUnit(2, 1, 1);
    Players[1].AddBuilding(5, 4, 4)->AddBuildProgress(0.0f, true);
    Players[0].AddResource(2, 6, 6, 100, 1);
    Players[0].AddDecoration(3, 2, 6);
    TheMap.weatherKind = 1;
}

void FreeMap()
{
    TheMap.Free();
    TheMap.theme = -1;
}

std::vector<TFuzzBytes> MapFileSeeds()
{
    // The seed is exactly the stream.size bytes the writer produced, taken from a 16384-byte
    // block. The preview reader uses the same seeds.
    BuildSmallMap();
    CMemoryBlock stream;
    stream.Create(16384);
    TheMap.WriteMapFile(&stream);
    TFuzzBytes seed(stream.data, stream.data + stream.size);
    FreeMap();
    return {seed};
}

void LoadMapFileBytes(const TFuzzBytes& bytes)
{
    CMemoryBlock stream;
    stream.Create(16384);
    stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    // Without the seek, ReadMapFile would start at the end of what Write just put in the block.
    stream.Seek(0);
    ReadMapFile(TheMap, stream, false, nullptr);
    FreeMap();
}

// The saved game's body of the small map, with `change` made before saving and `undo` after: reference
// table, the eight player sections and the map, as the drivers order them.
TFuzzBytes SmallMapSaveBody(const std::function<void()>& change = {}, const std::function<void()>& undo = {})
{
    // The change is made to the freshly built map, before references are collected.
    BuildSmallMap();
    if (change)
        change();
    // References are gathered from every player and from the map's buildings before any section is
    // written. The sections are saved in the same order LoadSaveGame reads them.
    TheReferenceBase.Clear();
    for (CPlayer& player : Players)
        player.AddReferences();
    TheMap.AddBuildingReferences();
    CSaveGame save;
    save.OpenForSave((Folder + "seed.save").c_str());
    TheReferenceBase.SaveGame(&save);
    for (CPlayer& player : Players)
        player.SaveGame(&save);
    TheMap.SaveGame(&save);
    save.Close();
    TheReferenceBase.Clear();
    // The undo runs after saving but before FreeMap, so a change such as a unit listed twice is
    // reversed before the map is freed.
    if (undo)
        undo();
    FreeMap();
    const TFuzzBytes file = FileBytes(Folder + "seed.save");
    // The header is dropped here; LoadSaveGame builds it again for each input.
    return TFuzzBytes(file.begin() + CSaveGame::HeaderSize, file.end());
}

std::vector<TFuzzBytes> SaveGameSeeds()
{
    return {SmallMapSaveBody()};
}

void LoadSaveGame(const TFuzzBytes& body)
{
    // A valid header and CRC around the body, so the sections themselves are read.
    const char magic[] = "VORNKSAVEGAME   ";
    // The header is 16 magic bytes, then the version and the body's CRC, each written as four
    // little-endian bytes. For example, a CRC of 0x12345678 becomes 78 56 34 12. The CRC is
    // computed per input, so a mutation never fails the checksum.
    TFuzzBytes file(magic, magic + 16);
    for (uint32_t word : {uint32_t(CSaveGame::Version), Crc(body.data(), body.size())})
        for (int i = 0; i < 4; i++)
            file.push_back(static_cast<unsigned char>(word >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    Put("fuzz.save", file);

    TheMap.New(8, 8, 0, MAPTHEME_CONTINENTAL);
    for (int i = 0; i < PlayerCount; i++)
        Players[i].Init(i, i, PLAYER_LOCAL, nullptr);
    CSaveGame load;
    if (load.OpenForLoad((Folder + "fuzz.save").c_str()))
    {
        bool ok = TheReferenceBase.LoadGame(&load);
        // Each section is read only while every earlier one succeeded. Holders are checked only
        // once all the sections are in.
        for (int i = 0; ok && i < PlayerCount; i++)
            ok = Players[i].LoadGame(&load);
        if (ok)
            ok = TheMap.LoadGame(&load);
        if (ok)
            TheReferenceBase.CheckLoadedHolders();
    }
    load.Close();
    // The reference table owns every object made: nobody else lets one go.
    for (CPlayer& player : Players)
        player.unitCount = player.buildingCount = 0;
    for (TMapBlock& block : TheMap.Blocks)
        block.unit = nullptr, block.building = nullptr;
    TheReferenceBase.DeleteObjects();
    FreeMap();
}

std::vector<TFuzzBytes> ProfileSeeds()
{
    CPlayerProfiles profiles;
    // Two profiles, one of them with a space in its name.
    profiles.AddProfile("Hero");
    profiles.AddProfile("Second one");
    profiles.SaveToFile((Folder + "seed.prf").c_str());
    return {FileBytes(Folder + "seed.prf")};
}

void RepairProfiles(TFuzzBytes& bytes)
{
    // Inputs under four bytes are left unchanged.
    if (bytes.size() < 4)
        return;
    // Recomputes the CRC over everything but the last four bytes and stores it there,
    // little-endian. A mutated profile file therefore passes its checksum and reaches the parser.
    const uint32_t crc = Crc(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; i++)
        bytes[bytes.size() - 4 + static_cast<size_t>(i)] = static_cast<unsigned char>(crc >> (8 * i));
}

void LoadProfiles(const TFuzzBytes& bytes)
{
    Put("fuzz.prf", bytes);
    CPlayerProfiles profiles;
    profiles.LoadFromFile((Folder + "fuzz.prf").c_str());
}


// ---- Scripts, presets, campaigns, previews, rewrites -------------------------------------------

TFuzzBytes SourceFile(const char* relative)
{
    // Reads the file whole in binary. A missing file yields an empty seed.
    std::ifstream in(std::string(TestSourceDir()) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return Text(text.str());
}

std::vector<TFuzzBytes> ScriptSeeds()
{
    // The inline script includes the smallest int, -2147483648, as a value. The second seed is a
    // script from the kit.
    return {Text("#LET $A = !5\r\n#RULE ($A > !1) { #EVAL $A = $A + !1 }\r\n"
                 "#PROCESS @P { #SEND_MESSAGE !255 \"done\" }\r\n"
                 "#EVENT (~TR_TIMEOUT_TRIGGERED !4) { #EXECUTE @P }\r\n"
                 "#RULE { #TIMEOUT !4 !1 #ADD_SCREEN_TAG !1 !0 \"tag\" #ADD_MINIMAP_SIGN !1 !2 !3 !4 #DISABLE }\r\n"
                 "#RULE (?IS_HOUSE_NEEDED == !1) { #LET %!17 = !-2147483648 }\r\n"),
            SourceFile("data/kit/Maps/Scripts/green_valley_ally.ai")};
}

// Compiles the text as a computer player's script, runs a few passes, saves the section and reads it
// back: what was written must be read, and read again to the same bytes.
void LoadScript(const TFuzzBytes& bytes)
{
    Put("fuzz.ai", bytes);
    BuildSmallMap();
    // The clock starts at 1000, and each of the three passes adds 700, giving 1700, 2400 and 3100.
    plat::SetTestClock(1000);
    CScript& script = Players[1].script;
    script.Init(1);
    if (script.Compile((Folder + "fuzz.ai").c_str()))
        for (int pass = 0; pass < 3; pass++)
        {
            plat::SetTestClock(plat::GetTickCount() + 700);
            script.Update();
        }
    CSaveGame save;
    // A 4096-byte save buffer is set up by hand with mode 0. The load below uses mode 1 and
    // exactly the written size.
    save.mode = 0;
    save.size = 4096;
    save.body = new unsigned char[save.size];
    script.SaveGame(&save);
    const TFuzzBytes written(save.body, save.body + save.position);
    CSaveGame load;
    load.mode = 1;
    load.size = static_cast<int>(written.size());
    load.body = new unsigned char[written.size() + 1];
    std::memcpy(load.body, written.data(), written.size());
    CScript back;
    // The reload must succeed without error and consume every written byte (position equals size).
    EXPECT_TRUE(back.LoadGame(&load) && !load.error && load.position == load.size) << "a saved script is refused";
    CSaveGame again;
    again.mode = 0;
    again.size = 4096;
    again.body = new unsigned char[again.size];
    back.SaveGame(&again);
    // The second save must match the first byte for byte.
    EXPECT_TRUE(TFuzzBytes(again.body, again.body + again.position) == written) << "a script saves differently";
    // Both scripts are reset and the clock is cleared, so the next input starts from the same
    // state.
    back.Reset();
    script.Reset();
    plat::ClearTestClock();
    FreeMap();
}

std::vector<TFuzzBytes> PresetSeeds()
{
    return {SourceFile("data/kit/RandomMap/continental.preset"), SourceFile("data/kit/RandomMap/winter.preset")};
}

void LoadPreset(const TFuzzBytes& bytes)
{
    Put("fuzz.preset", bytes);
    TThemePreset preset;
    preset.Load("fuzz.preset");
}

std::vector<TFuzzBytes> NameSeeds()
{
    return {SourceFile("data/kit/RandomMap/default.names")};
}

void LoadNames(const TFuzzBytes& bytes)
{
    Put("fuzz.names", bytes);
    TNamePresets names;
    // Four player names are made, but only from a preset that loaded.
    if (names.Load("fuzz.names"))
        for (int i = 0; i < 4; i++)
            names.MakePlayerName();
}

// The kit's campaign, which compiles whole: its three scenarios and six cutscenes. The maps it names
// stand beside it as in the kit, where the kit is built.
std::vector<TFuzzBytes> CampaignSeeds()
{
    // The three maps are copied from the build's kit-src folder. Any map that is missing is
    // skipped, and the compile expectation below may then fail.
    for (const char* map : {"Maps/Campaign/beacons_1.world", "Maps/Campaign/beacons_2.world",
                            "Maps/Campaign/beacons_3.world"})
    {
        const TFuzzBytes bytes = FileBytes(std::string(TestBinaryDir()) + "/kit-src/" + map);
        if (!bytes.empty())
            Put(map, bytes);
    }
    const TFuzzBytes kit = SourceFile("data/kit/Campaigns/beacons.txt");
    Put("fuzz.cmp", kit);
    CCampaign campaign;
    // The unmutated kit campaign must compile with 3 scenarios and 6 cutscenes. On failure, the
    // compiler's result text is printed.
    EXPECT_TRUE(campaign.Compile("fuzz.cmp") && campaign.scenarios.Count() == 3 &&
                campaign.cutscenes.definitions.Count() == 6)
        << campaign.result.c_str();
    return {kit};
}

void LoadCampaign(const TFuzzBytes& bytes)
{
    Put("fuzz.cmp", bytes);
    CCampaign campaign;
    campaign.Compile("fuzz.cmp");
}

void LoadPreview(const TFuzzBytes& bytes)
{
    // The map-file seeds are fed in as a world file whose preview is loaded into a texture.
    Put("fuzz.world", bytes);
    CTexture preview;
    LoadMinimapPreview((Folder + "fuzz.world").c_str(), &preview);
}

// The configuration read, rewritten and read again: the rewrite keeps every managed value.
void RewriteConfig(const TFuzzBytes& bytes)
{
    Put("vornk.cfg", bytes);
    SetConfigFolder(Folder.c_str());
    ReadConfig();
    // For example, an input with SOUNDVOLUME=80 must read 80 again after WriteConfig and the
    // second ReadConfig.
    const int volume = Config.SoundVolume, fog = Config.FogOfWar, logging = Config.Logging;
    WriteConfig();
    ReadConfig();
    EXPECT_EQ(Config.SoundVolume, volume);
    EXPECT_EQ(Config.FogOfWar, fog);
    EXPECT_EQ(Config.Logging, logging);
    ConfigAsTheTestsSetIt();
}

// Profiles read, saved and read back: what was saved loads with the same profiles.
void ProfilesBack(const TFuzzBytes& bytes)
{
    Put("fuzz.prf", bytes);
    CPlayerProfiles profiles;
    // Inputs the loader refuses end here. Only profiles that loaded are saved and compared.
    if (!profiles.LoadFromFile((Folder + "fuzz.prf").c_str()))
        return;
    ASSERT_TRUE(profiles.SaveToFile((Folder + "back.prf").c_str()));
    CPlayerProfiles back;
    EXPECT_TRUE(back.LoadFromFile((Folder + "back.prf").c_str()));
    EXPECT_EQ(back.count, profiles.count);
}

// ---- Sound readers -----------------------------------------------------------------------------

std::vector<TFuzzBytes> SoundSeeds()
{
    // 4410 bytes cycling through i * 7 modulo 256, plus a three-byte sample.
    TFuzzBytes pcm(4410);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = static_cast<unsigned char>(i * 7);
    return {pcm, TFuzzBytes{0x10, 0x00, 0xF6}};
}

void LoadSample(const TFuzzBytes& bytes)
{
    // The file is written with a forward slash but requested through the data-folder name with a
    // backslash.
    Put("Sounds/fuzz.snd", bytes);
    CVoiceBank bank;
    bank.Alloc(4);
    bank.LoadSample(0.5f, 0, 2, "Sounds\\fuzz.snd", 2);
    // The loaded sample is requested once, then the bank is released.
    bank.Request(0, 2, false, 100, 0.0f);
    bank.Release();
}

void LoadStream(const TFuzzBytes& bytes)
{
    Put("Music/fuzz.wav", bytes);
    CSoundStream stream;
    stream.Init();
    stream.Play("Music\\fuzz.wav");
    // UpdateStream is called four times, so the reader runs beyond the opening Play call.
    for (int i = 0; i < 4; i++)
        stream.UpdateStream();
    stream.Stop();
    stream.Release();
}

// The fourth field is the profile readers' repair step, and a trailing true marks readers run in a
// child process. Several readers share seeds: texture and image2d use TgaSeeds, preview uses
// MapFileSeeds, and profilesback and configwrite reuse the profile and config seeds.
const TFuzzReader Readers[] = {
    {"datafile", DataFileSeeds, LoadDataFile, nullptr, true},
    {"tga", TgaSeeds, LoadTga, nullptr},
    {"texture", TgaSeeds, LoadTexture, nullptr},
    {"image2d", TgaSeeds, LoadImage2D, nullptr},
    {"font", FontSeeds, LoadFont, nullptr},
    {"mesh", MeshSeeds, LoadMesh, nullptr},
    {"locale", LocaleSeeds, LoadLocale, nullptr},
    {"tokenizer", TokenizerSeeds, LoadTokens, nullptr},
    {"config", ConfigSeeds, LoadConfig, nullptr},
    {"range", RangeSeeds, LoadRange, nullptr},
    {"theme", ThemeSeeds, LoadTheme, nullptr},
    {"mapfile", MapFileSeeds, LoadMapFileBytes, nullptr},
    {"savegame", SaveGameSeeds, LoadSaveGame, nullptr},
    {"profiles", ProfileSeeds, LoadProfiles, RepairProfiles},
    {"profilesback", ProfileSeeds, ProfilesBack, RepairProfiles},
    {"script", ScriptSeeds, LoadScript, nullptr},
    {"preset", PresetSeeds, LoadPreset, nullptr},
    {"names", NameSeeds, LoadNames, nullptr},
    {"campaign", CampaignSeeds, LoadCampaign, nullptr},
    {"preview", MapFileSeeds, LoadPreview, nullptr},
    {"configwrite", ConfigSeeds, RewriteConfig, nullptr},
    // An empty sample, like a missing one, is a fatal sound error.
    {"sample", SoundSeeds, LoadSample, nullptr, true},
    {"stream", SoundSeeds, LoadStream, nullptr},
};

class ReaderFuzz : public ::testing::TestWithParam<TFuzzReader>
{
  protected:
    static void SetUpTestSuite()
    {
        // The drawing device is opened before any reader runs.
        ASSERT_TRUE(OpenDrawingDevice(640, 480));
        Folder = MakeTestDataFolder("fuzz");
        // These are the folders where Put writes the sample and stream files.
        std::filesystem::create_directories(Folder + "Sounds");
        std::filesystem::create_directories(Folder + "Music");
        WriteThemes();
        ConfigAsTheTestsSetIt();
        Config.AudioEnabled = 1;
        // Audio is enabled and started in render-only mode at 22050 Hz with 2 channels for the
        // sound readers.
        plat::AudioInitRenderOnly(22050, 2);
    }
    static void TearDownTestSuite()
    {
        // Teardown undoes setup in reverse order, ending with the removal of the data folder.
        plat::AudioShutdown();
        for (CPlayer& player : Players)
            player.Free();
        CloseDrawingDevice();
        ShutdownFileSystem();
        std::filesystem::remove_all(Folder);
    }
};

TEST_P(ReaderFuzz, EndsInALoadOrACleanRefusal)
{
    RunFuzz(GetParam(), FuzzIterations(ReaderIterations), std::string(TestSourceDir()) + "/tests/fuzz/corpus");
}

// Writes tests/fuzz/corpus/savegame-*.hex: the savegame reader's seed, each with one fault fuzzing
// found (scripts/fuzz.sh --write-corpus). Deflated: the bodies are mostly zeros.
TEST_F(ReaderFuzz, DISABLED_WriteSaveGameSeeds)
{
    struct Case
    {
        const char* name;
        const char* comment;
        std::function<void()> make, undo;
    };
    // Reads the first unit at call time, because BuildSmallMap rebuilds the players for each case
    // and a pointer kept from an earlier case would be stale.
    auto unit = [] { return Players[0].unitList[0]; };
    // Captured by reference, so an object a make step creates reaches its undo.
    CUnit* spare = nullptr;
    CBuilding* second = nullptr;
    const Case cases[] = {
        {"unit-blocky-2pow31", "A unit's block y of 2^31 - 1: the bounds check added the unit's size to it and overflowed.",
         [&] { unit()->blockY = 0x7FFFFFFF; }, [&] { unit()->blockY = 1; }},
        {"unit-centre-huge", "A unit's centre of 3e38: finite, but past the int range when the game takes its block.",
         [&] { unit()->centre[0] = 3e38f; }, [] {}},
        {"unit-speed-denormal", "A unit's speed of 1e-40 (a denormal): a sub-step count past the int range.",
         [&] { unit()->speed = 1e-40f; }, [] {}},
        {"unit-substep-huge", "A unit's sub-step delta of 1e30: the next centre overflows float-to-int.",
         [&] { unit()->subStepDelta[1] = 1e30f; }, [] {}},
        {"player-population-limit-max", "A player's population limit of 2^31 - 1.",
         [] { Players[0].populationLimit = 0x7FFFFFFF; }, [] {}},
        {"player-buildings-by-type-max", "A player's count of houses at 2^31 - 1: the next house overflowed it.",
         [] { Players[1].buildingsByType[5] = 0x7FFFFFFF; }, [] {}},
        {"ai-timer-max", "A computer player's timer at 2^31 - 1: the next step's count overflowed.",
         [] { Players[1].computerAI.timers[0] = 0x7FFFFFFF; }, [] {}},
        {"ai-strategic-number-min", "A computer player's strategic number at -2^31: the house query's sum overflowed.",
         [] { Players[1].computerAI.strategicNumbers[17] = INT32_MIN; }, [] {}},
        {"block-names-unit-off-map", "A map block names a unit that is not on the map.",
         [&] { spare = Players[0].AddUnit(1, -1, -1); TheMap.Block(5, 1).unit = spare; },
         [&] { TheMap.Block(5, 1).unit = nullptr; }},
        {"unit-listed-twice", "Two players list one unit: it had two holders and was deleted twice.",
         [&] { Players[1].unitList[Players[1].unitCount++] = unit(); }, [&] { Players[1].unitCount--; }},
        {"finished-unit-twice", "Two buildings hold one finished unit: it was let out, or deleted, twice.",
         [&] {
             spare = Players[1].AddUnit(1, -1, -1);
             // A second house at (1, 4). Both houses are then given the same finished unit, and
             // the undo clears both.
             second = Players[1].AddBuilding(5, 1, 4);
             second->AddBuildProgress(0.0f, true);
             Players[1].buildingList[0]->finishedUnit = spare;
             second->finishedUnit = spare;
         },
         [&] { Players[1].buildingList[0]->finishedUnit = nullptr; second->finishedUnit = nullptr; }},
    };
    for (const Case& c : cases)
    {
        // Each case saves the small map with its one change, and the body is written as a corpus
        // file with the case's comment.
        const TFuzzBytes body = SmallMapSaveBody(c.make, c.undo);
        WriteFuzzCorpus(std::string(TestSourceDir()) + "/tests/fuzz/corpus/savegame-" + c.name + ".hex",
                        std::string(c.comment) + "\nThe savegame reader's seed (an 8 x 8 map, a unit, a house, a resource and a"
                                                 " decoration)\nwith that one change: ReaderFuzz.DISABLED_WriteSaveGameSeeds.",
                        body);
    }
}

// Every reader name here is lowercase letters and digits, so it serves as the test name unchanged.
INSTANTIATE_TEST_SUITE_P(Readers, ReaderFuzz, ::testing::ValuesIn(Readers),
                         [](const ::testing::TestParamInfo<TFuzzReader>& info) { return std::string(info.param.name); });
} // namespace
