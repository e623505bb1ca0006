// Two whole programs on loopback, each in its own folder under its own X server: one hosts the
// network map through the host page, the other joins it through the join page; chat crosses both
// ways, the joined player leaves and the host hears it; both end in order. On a map of their own,
// their units fight: each hit crosses to the other machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "engine/C_Config.h"
#include "engine/C_DataFileWriter.h"
#include "platform/P_Socket.h"
#include "tests/support/KitGame.h"
#include "tests/support/NetPeer.h"
#include "tests/support/ProgramRun.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

namespace fs = std::filesystem;

namespace
{
// Opens the chat line, types the text and sends it, until the other game's log shows it (sent again
// when it has not within 10 s). The chat opens when a frame sees Ctrl+Shift+M held; a busy game's
// frames are slow, so the keys are held for seconds (the X servers repeat keys only after 5 s: a
// repeated Ctrl+M is an Enter).
std::string Chat(const std::string& text, const fs::path& otherLog)
{
    return "chat() { xdotool keydown ctrl keydown shift keydown m; sleep 3; xdotool keyup m keyup shift keyup ctrl\n"
           "  sleep 1; xdotool type --delay 50 '" +
           text +
           "'; sleep 0.5; xdotool key Return\n"
           "  \"$WALKWAIT\" '" +
           otherLog.string() + "' 10 1 -E 'Network message:" + text + "'; }\n"
           "waituntil \"the other game to show '" +
           text + "'\" chat\n";
}

// Until the log holds the line.
std::string WaitForLine(const fs::path& log, const std::string& line)
{
    return "waitfor \"'" + line + "' in " + log.string() + "\" '" + log.string() + "' 1 -E '" + line + "'\n";
}

// From the join or host page: Back to the multi player page and the main page, then the exit
// prompt's Yes; the exit status goes to result.txt.
const std::string ExitFromThePage = std::string("reach 'Menu Multi' xdotool key Escape\n"
                                                "reach 'Menu Main' xdotool key Escape\n") +
                                    ProgramExitFromMain;

// From the game: the game menu's Exit and Yes, back on the page the game was started from, then out.
std::string LeaveAndExit(const char* page)
{
    return ProgramLeaveGame(page) + ExitFromThePage;
}

// From the main page to the host page (Multi player, Host battle) and to the join page (Join battle).
const std::string ToHostPage = "reach 'Menu Multi' xdotool mousemove 519 177 click 1\n"
                               "reach 'Menu Host' xdotool mousemove 519 300 click 1\n";
const std::string ToJoinPage = "reach 'Menu Multi' xdotool mousemove 519 177 click 1\n"
                               "reach 'Menu Join' xdotool mousemove 519 360 click 1\n";

// Walks the two games at once; each walk ends with 0.
void RunBoth(ProgramRun& host, const std::string& hostSteps, ProgramRun& client, const std::string& clientSteps)
{
    int hostResult = -1, clientResult = -1;
    std::thread hosting([&] { hostResult = host.Run(hostSteps); });
    std::thread joining([&] { clientResult = client.Run(clientSteps); });
    hosting.join();
    joining.join();
    EXPECT_EQ(hostResult, 0);
    EXPECT_EQ(clientResult, 0);
}

// The fight's map, written by the game's map writer into the data file `med`: an open 24 x 24 field,
// slot 0 Local, slot 1 Multiplayer, the rest disabled. The host's warrior stands 9 blocks from the
// joining player's crossbowman: within the crossbowman's sight and reach, beyond the warrior's sight.
// The client's shots begin the fight once it plays, and the warrior, hit, fights back. False when
// the kit cannot be opened or the map is not written.
bool WriteFightMap(const fs::path& med)
{
    if (!OpenKitGame("netfightmap"))
        return false;
    Config.BackupFiles = 0;
    TheMap.New(24, 24, 0, MAPTHEME_CONTINENTAL);
    for (int i = 0; i < PlayerCount; ++i)
    {
        TPlayerDefaults& slot = TheMap.playerDefaults[i];
        slot.playerType = i == 0 ? PLAYER_LOCAL : (i == 1 ? PLAYER_MULTIPLAYER : PLAYER_DISABLED);
        slot.teamId = static_cast<uint32_t>(i + 1);
        slot.enableStarving = 0;
        slot.startViewX = slot.startViewY = 12;
    }
    CUnit* warrior = Players[0].AddUnit(2, 6, 12);
    CUnit* crossbowman = Players[1].AddUnit(9, 15, 12);
    for (CUnit* unit : {warrior, crossbowman})
        if (unit)
            unit->stance = STANCE_AGGRESSIVE;
    TheMap.UpdateMinimap();
    const fs::path world = med.parent_path() / "Arena.world";
    const bool saved = warrior && crossbowman && TheMap.SaveMapFile(world.c_str());
    CloseKitGame();
    CDataFileWriter writer;
    const bool packed = saved && writer.AddMemberFromFile("Maps\\Arena.world", world.c_str()) && writer.Write(med.c_str());
    fs::remove(world);
    return packed;
}

// The first line of the log that starts with `head` ("Network hit sent: unit 1/"), with the hit points
// it names: true when they went down.
bool LowersHitPoints(const std::string& log, const std::string& head, std::string* line)
{
    const size_t at = log.find(head);
    if (at == std::string::npos)
        return false;
    *line = log.substr(at, log.find_first_of("\r\n", at) - at);
    std::smatch m;
    static const std::regex points("[0-9]+/[0-9]+ by [0-9]+/[0-9]+, hit points ([0-9]+) -> ([0-9]+)$");
    return std::regex_search(*line, m, points) && std::stoi(m[2].str()) < std::stoi(m[1].str());
}
} // namespace

TEST(ProgramNetwork, HostAndJoinThroughThePagesChatAndLeave)
{
    ProgramRun host("nethost"), client("netjoin");
    if (!host.SkipReason().empty())
        GTEST_SKIP() << host.SkipReason();
    const uint16_t port = nettest::FreePort();
    for (const ProgramRun* run : {&host, &client})
        std::ofstream(run->Folder() / "vornk.cfg", std::ios::app) << "WINSOCKPORT=" << port << "\r\n";
    setenv("VORNK_DISCOVERY_ADDRESS", "127.0.0.1", 1);
    const fs::path hostLog = host.Folder() / "Kelmarch.log", clientLog = client.Folder() / "Kelmarch.log";

    const std::string hostSteps = ToHostPage + "reach Game xdotool key Return\n" + // Continue: crossing
                                  WaitForLine(hostLog, "Player joinedClient ID=1") +
                                  Chat("hello from host", clientLog) + WaitForLine(hostLog, "Player leaved1") +
                                  LeaveAndExit("Menu Host");
    // The join once the host plays its map.
    const std::string clientSteps = ToJoinPage + WaitForLine(hostLog, "First frame:Game") +
                                    "reach Game xdotool key Return\n" + Chat("hello from client", hostLog) +
                                    WaitForLine(clientLog, "Network message:hello from host") +
                                    LeaveAndExit("Menu Join");
    RunBoth(host, hostSteps, client, clientSteps);

    const std::string h = host.Log(), c = client.Log();
    size_t at = 0;
    for (const char* line : {"--- Initializing Network engine ---", "Initializing HOST player",
                             "Player joinedClient ID=1", "Network message:hello from client", "Player leaved1",
                             "-- Shutdown WinSock --"})
    {
        const size_t found = h.find(line, at);
        EXPECT_NE(found, std::string::npos) << "host: " << line;
        at = found == std::string::npos ? at : found;
    }
    at = 0;
    for (const char* line : {"--- Initializing Network engine ---", "Searching for local network game servers",
                             "GameHost found :", "Initializing CLIENT player", "Connecting to host:127.0.0.1",
                             "Network message:hello from host", "-- Shutdown WinSock --"})
    {
        const size_t found = c.find(line, at);
        EXPECT_NE(found, std::string::npos) << "client: " << line;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(h.find("Fatal WinSock2 error"), std::string::npos);
    EXPECT_EQ(c.find("Fatal WinSock2 error"), std::string::npos);
    EXPECT_EQ(ReadWholeTextFile(host.Folder() / "result.txt"), "exit=0\n");
    EXPECT_EQ(ReadWholeTextFile(client.Folder() / "result.txt"), "exit=0\n");
    if (!HasFailure())
    {
        host.Remove();
        client.Remove();
    }
}

TEST(ProgramNetwork, AJoinWithoutAHostComesBackToTheJoinPage)
{
    ProgramRun run("netnohost");
    if (!run.SkipReason().empty())
        GTEST_SKIP() << run.SkipReason();
    std::ofstream(run.Folder() / "vornk.cfg", std::ios::app) << "WINSOCKPORT=" << nettest::FreePort() << "\r\n";
    setenv("VORNK_DISCOVERY_ADDRESS", "127.0.0.1", 1);
    const std::string steps = "reach 'Menu Multi' xdotool mousemove 519 177 click 1\n" // Multi player
                              "reach 'Menu Join' xdotool mousemove 519 360 click 1\n"  // Join battle
                              "xdotool key Return\n" +
                              WaitForLine(run.Folder() / "Kelmarch.log", "Invalid game number") +
                              // The join page again, its failure shown.
                              "waitframe 'Menu Join' 2\n"
                              "still join.png 20\n" +
                              ExitFromThePage;
    EXPECT_EQ(run.Run(steps), 0);
    const std::string log = run.Log();
    size_t at = 0;
    for (const char* line : {"Searching for local network game servers", "CMultiplayer::SearchForGames()",
                             "Fatal WinSock2 error- ErrorCode:-13", "Error description:UDP socket timed out",
                             "No network game found", "Initializing CLIENT player", "Invalid game number"})
    {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(ReadWholeTextFile(run.Folder() / "result.txt"), "exit=0\n");
    // The failure line is drawn in red on the join page.
    const std::vector<uint32_t> pixels = ScreenshotPixels(run.Folder() / "join.png");
    int red = 0;
    for (uint32_t p : pixels)
        red += (p >> 16) > 200 && ((p >> 8) & 255) < 60 && (p & 255) < 60;
    EXPECT_GT(red, 20);
    if (!HasFailure())
        run.Remove();
}

TEST(ProgramNetwork, UnitsOfTwoGamesHitEachOtherAcrossTheNetwork)
{
    ProgramRun host("netfighthost"), client("netfightjoin");
    if (!host.SkipReason().empty())
        GTEST_SKIP() << host.SkipReason();
    ASSERT_TRUE(WriteFightMap(host.Folder() / "arena.med"));
    fs::copy_file(host.Folder() / "arena.med", client.Folder() / "arena.med");
    const uint16_t port = nettest::FreePort();
    for (const ProgramRun* run : {&host, &client})
        std::ofstream(run->Folder() / "vornk.cfg", std::ios::app)
            << "WINSOCKPORT=" << port << "\r\nINCLUDE=arena.med\r\n";
    setenv("VORNK_DISCOVERY_ADDRESS", "127.0.0.1", 1);
    const fs::path hostLog = host.Folder() / "Kelmarch.log", clientLog = client.Folder() / "Kelmarch.log";

    // Each side's hits, applied on the other machine: the crossbowman's (slot 1) on the host, the
    // warrior's (slot 0) on the client.
    const std::string onHost = WaitForLine(hostLog, "Network hit applied: unit 0/[0-9]+ by 1/"),
                      onClient = WaitForLine(clientLog, "Network hit applied: unit 1/[0-9]+ by 0/");
    // The arena is the first network map of the pages: Continue plays it.
    const std::string hostSteps = ToHostPage + "reach Game xdotool key Return\n" + onHost + onClient +
                                  WaitForLine(hostLog, "Player leaved1") + LeaveAndExit("Menu Host");
    // The join once the host listens: its game panel is set up right after, while both load the map.
    const std::string clientSteps = ToJoinPage + WaitForLine(hostLog, "Initializing command panel") +
                                    "reach Game xdotool key Return\n" + onClient + onHost + LeaveAndExit("Menu Join");
    RunBoth(host, hostSteps, client, clientSteps);

    // A hit lowers its target's hit points on the machine of the attacker and on the other.
    const std::string h = host.Log(), c = client.Log();
    for (const std::string* log : {&h, &c})
        EXPECT_TRUE(std::regex_search(*log, std::regex("Loading map file: Maps.arena.world", std::regex::icase)));
    struct TFightLine
    {
        const char* machine;
        const std::string& log;
        const char* head;
    };
    const TFightLine lines[] = {
        {"client", c, "Network hit sent: unit 0/"},    {"host", h, "Network hit applied: unit 0/"},
        {"host", h, "Network hit sent: unit 1/"},      {"client", c, "Network hit applied: unit 1/"},
    };
    for (const TFightLine& l : lines)
    {
        std::string line;
        EXPECT_TRUE(LowersHitPoints(l.log, l.head, &line)) << l.machine << ": " << l.head << " (" << line << ")";
    }
    for (const std::string* log : {&h, &c})
    {
        EXPECT_EQ(log->find("Network record refused"), std::string::npos);
        EXPECT_EQ(log->find("Fatal WinSock2 error"), std::string::npos);
    }
    EXPECT_EQ(ReadWholeTextFile(host.Folder() / "result.txt"), "exit=0\n");
    EXPECT_EQ(ReadWholeTextFile(client.Folder() / "result.txt"), "exit=0\n");
    if (!HasFailure())
    {
        host.Remove();
        client.Remove();
    }
}
