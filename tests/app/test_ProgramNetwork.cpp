// Two whole programs on loopback, each in its own folder under its own X server: one hosts the
// network map through the host page, the other joins it through the join page; chat crosses both
// ways, the joined player leaves and the host hears it; both end in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/P_Socket.h"
#include "tests/support/NetPeer.h"
#include "tests/support/ProgramRun.h"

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

    const std::string toPages = "reach 'Menu Multi' xdotool mousemove 519 177 click 1\n"; // Multi player
    const std::string hostSteps = toPages +
                                  "reach 'Menu Host' xdotool mousemove 519 300 click 1\n" // Host battle
                                  "reach Game xdotool key Return\n" +                     // Continue: crossing
                                  WaitForLine(hostLog, "Player joinedClient ID=1") +
                                  Chat("hello from host", clientLog) + WaitForLine(hostLog, "Player leaved1") +
                                  LeaveAndExit("Menu Host");
    // The join once the host plays its map.
    const std::string clientSteps = toPages + "reach 'Menu Join' xdotool mousemove 519 360 click 1\n" + // Join battle
                                    WaitForLine(hostLog, "First frame:Game") +
                                    "reach Game xdotool key Return\n" + Chat("hello from client", hostLog) +
                                    WaitForLine(clientLog, "Network message:hello from host") +
                                    LeaveAndExit("Menu Join");
    int hostResult = -1, clientResult = -1;
    std::thread hosting([&] { hostResult = host.Run(hostSteps); });
    std::thread joining([&] { clientResult = client.Run(clientSteps); });
    hosting.join();
    joining.join();
    EXPECT_EQ(hostResult, 0);
    EXPECT_EQ(clientResult, 0);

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
