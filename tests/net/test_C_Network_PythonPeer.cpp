// Our host and our client against an independent peer written in Python from the wire format alone
// (tests/net/design_peer.py): bytes of the answers, names and control records both ways.
#include "net/C_Network.h"

#include "platform/P_Socket.h"
#include "platform/P_Window.h"
#include "tests/support/NetPeer.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Keeps only messages, leave reports and the address of the last discovery answer, since found is
// overwritten on each call.
class CPeerRecorder : public CNetwork
{
  public:
    std::vector<TNetMessage> messages;
    std::vector<int> left;
    std::vector<uint32_t> found;
    void OnGameHostFound(uint32_t a, uint32_t b, uint32_t c, uint32_t d, const char*, uint32_t, uint32_t) override
    {
        found = {a, b, c, d};
    }
    void OnMessage(const TNetMessage& m) override { messages.push_back(m); }
    void OnPlayerLeft(int slot) override { left.push_back(slot); }
};

// Runs the peer in the background; its output and exit status when it ends.
struct TPythonPeer
{
    // -1 until pclose returns; after that it holds the wait status of the shell, which is 0 for a
    // clean exit.
    int status = -1;
    // Set after status is written; atomic so the pumping thread can poll it.
    std::atomic<bool> done{false};
    std::thread thread;
    void Start(const char* mode, uint16_t port)
    {
        // 2>&1 merges the peer's errors into the captured output, so a failing assertion can print
        // them.
        const std::string command = "python3 '" + std::string(TestSourceDir()) + "/tests/net/design_peer.py' " +
                                    mode + " " + std::to_string(port) + " 2>&1";
        thread = std::thread([this, command] {
            FILE* p = popen(command.c_str(), "r");
            char line[256];
            // Reads until the peer closes its output, then collects the exit status.
            while (p && fgets(line, sizeof line, p))
            {
                std::lock_guard<std::mutex> lock(outputMutex);
                output += line;
            }
            status = p ? pclose(p) : -1;
            done = true;
        });
    }
    void Join()
    {
        if (thread.joinable())
            thread.join();
    }
    // What the peer printed so far: the reader thread appends to it.
    std::string Output()
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        return output;
    }

  private:
    std::mutex outputMutex;
    std::string output;
};

bool HavePython()
{
    return std::system("command -v python3 >/dev/null 2>&1") == 0;
}
} // namespace

TEST(NetworkPythonPeer, OurHostServesADesignClient)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 missing";
    const uint16_t port = nettest::FreePort();
    CPeerRecorder host;
    ASSERT_EQ(host.StartHost(0, port, "Host"), 0);
    TPythonPeer peer;
    peer.Start("client", port);
    // Pumps the host until the peer exits, for up to 20 s.
    nettest::Pump({&host}, [&] { return peer.done.load(); }, 20000);
    peer.Join();
    EXPECT_EQ(peer.status, 0) << peer.Output();
    // The peer may exit before the host reports the leave, so the host is pumped a little longer.
    nettest::Pump({&host}, [&] { return !host.left.empty(); }, 2000);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages[0].address, 1);
    EXPECT_EQ(host.messages[0].kind, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(host.messages[0].payload), "from python");
    ASSERT_FALSE(host.left.empty());
    EXPECT_EQ(host.left[0], 2);
}

TEST(NetworkPythonPeer, OurClientJoinsADesignHost)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 missing";
    setenv("VORNK_DISCOVERY_ADDRESS", "127.0.0.1", 1);
    const uint16_t port = nettest::FreePort();
    TPythonPeer peer;
    peer.Start("host", port);
    // Waits up to about 5 s (500 × 10 ms) for the peer to print ready, stopping early if it exits.
    for (int i = 0; i < 500 && peer.Output().find("ready") == std::string::npos && !peer.done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CPeerRecorder client;
    // The interpreter may still be starting on a busy machine: a search lasts one second.
    int searched = -13;
    // Up to ten searches of one second each, stopping early if the peer exits.
    for (int i = 0; i < 10 && searched != 0 && !peer.done; ++i)
        searched = client.SearchLan(0, port);
    if (searched != 0)
    {
        peer.Join();
        FAIL() << "search " << searched << ": " << peer.Output();
    }
    EXPECT_EQ(client.found, (std::vector<uint32_t>{127, 0, 0, 1})); // the source, not 10.9.8.7
    ASSERT_EQ(client.ConnectToHost(port, 127, 0, 0, 1, "Client"), 0);
    EXPECT_EQ(client.ownSlot, 3);
    nettest::Pump({&client}, [&] { return peer.done.load() && !client.IsSlotUsed(3); }, 10000);
    peer.Join();
    EXPECT_EQ(peer.status, 0) << peer.Output();
    ASSERT_EQ(client.messages.size(), 2u);
    EXPECT_EQ(client.messages[0].address, 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(client.messages[0].payload), "from pyhost");
    EXPECT_EQ(client.left, std::vector<int>{0}); // once
}
