// The application object: message dispatch, controller switches, device loss, timers, start-up
// checks, gamma ramp and screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_LoadingScreen.h"
#include "engine/C_Log.h"
#include "engine/C_TGA.h"
#include "net/C_Multiplayer.h"
#include "tests/support/NetPeer.h"
#include "platform/P_Device.h"
#include "platform/P_System.h"
#include "platform/P_Timer.h"
#include "platform/P_Window.h"
#include "ui/C_CtrlBase.h"
#include "ui/C_MessageLog.h"
#include "tests/support/TestFiles.h"

using namespace plat;
namespace fs = std::filesystem;

namespace test_C_D3D8Game
{
// Stands in for a screen controller. Each callback appends "name.event" to a shared log under a
// mutex, so the timer-thread test can read the log while ticks may still add to it. Run1Frame
// returns the next script entry, repeating the last one, or itself when the script is empty.
class Recorder : public CCtrlBase
{
  public:
    explicit Recorder(const char* n) : name(n) {}
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::mutex* logMutex = nullptr;
    // Run1Frame results, one per call; the last one repeats.
    std::vector<CCtrlBase*> script;
    size_t frame = 0;

    void Add(const std::string& s)
    {
        // A recorder with no log attached records nothing.
        if (!log)
            return;
        std::lock_guard<std::mutex> lock(*logMutex);
        log->push_back(name + "." + s);
    }
    // Called within Init, and within the first Run1Frame.
    std::function<void()> onInit, onFirstFrame;

    void Init() override
    {
        Add("Init");
        if (onInit)
            onInit();
    }
    CCtrlBase* Run1Frame() override
    {
        Add("Run1Frame");
        if (frame == 0 && onFirstFrame)
            onFirstFrame();
        // Frame 0 gets script[0]; frame 5 with a two-entry script gets script[1]; a nullptr entry
        // is returned as it is.
        CCtrlBase* r = script.empty() ? this : script[std::min(frame, script.size() - 1)];
        ++frame;
        return r;
    }
    void Shutdown() override { Add("Shutdown"); }
    void OnMouseMove(int x, int y) override { Add("Move " + std::to_string(x) + "," + std::to_string(y)); }
    void OnMouseButtonDown(int b) override { Add("Down " + std::to_string(b)); }
    void OnMouseButtonUp(int b) override { Add("Up " + std::to_string(b)); }
    void OnMouseDoubleClick(int b) override { Add("Double " + std::to_string(b)); }
    void OnMouseWheelUp() override { Add("WheelUp"); }
    void OnMouseWheelDown() override { Add("WheelDown"); }
    void OnKeyDown(uint32_t k) override { Add("KeyDown " + std::to_string(k)); }
    void OnKeyUp(uint32_t k) override { Add("KeyUp " + std::to_string(k)); }
    void OnChar(uint32_t c) override { Add("Char " + std::to_string(c)); }
    void OnTimer(int t) override { Add("Timer " + std::to_string(t)); }
    void onSetCustomRenderStates() override { Add("CustomStates"); }
    const char* ScreenName() const override { return screen; }
    const char* screen = nullptr;
};

// Puts a '|' after every entry, so an empty log gives "" and {"A.Up 1"} gives "A.Up 1|".
std::string Join(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& x : v)
        s += x + "|";
    return s;
}

std::string TempDir(const char* tag)
{
    // The process id in the name gives each test process its own folder; the returned path ends in
    // a slash so file names can be appended.
    fs::path p = fs::temp_directory_path() / (std::string("vornk_game_") + tag + "_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p.string() + "/";
}

class GameTest : public ::testing::Test
{
  protected:
    std::vector<std::string> log;
    std::mutex logMutex;
    // a is made current in SetUp, and b is reached only when a's script hands over to it.
    Recorder a{"A"}, b{"B"};

    // The pointer at 0,0 with no button waiting for a frame, before a table row.
    void ResetPointer()
    {
        log.clear();
        ClearMessageQueue();
        // lastButtonRelease at 0 keeps a release from pairing with one from an earlier row into a
        // double click; clearing buttonWaiting and heldMessages drops any click still waiting for
        // a frame.
        TheGame.lastButtonRelease = 0;
        TheGame.mouseX = TheGame.mouseY = TheGame.frameMouseX = TheGame.frameMouseY = 0;
        TheGame.buttonWaiting = false;
        TheGame.heldMessages.clear();
    }

    void SetUp() override
    {
        // Audio and logging are off, both recorders write to this fixture's log, and every
        // software timer is stopped with its period and countdown at 0, so none fires unasked.
        Config.SetDefaults();
        Config.AudioEnabled = 0;
        Config.Logging = 0;
        a.log = b.log = &log;
        a.logMutex = b.logMutex = &logMutex;
        TheGame.SetController(&a);
        TheGame.quit = false;
        ResetPointer();
        for (auto& t : TheGame.timers)
        {
            t.Stop();
            t.SetPeriod(0);
            t.Remaining.store(0);
        }
    }
    void TearDown() override
    {
        // Detaches the controller and removes the faked clock, display modes and device
        // capabilities, so the next test starts without them.
        TheGame.SetController(nullptr);
        ClearTestClock();
        ClearTestDisplayModes();
        ClearTestDeviceCaps();
    }
    // Opens a headless window and device at the configured mode.
    void OpenDevice(int w = 1024, int h = 768, int bpp = 32)
    {
        // Config and TheGame are given the same mode before FillPresentParameters runs.
        Config.ScreenWidth = TheGame.screenWidth = w;
        Config.ScreenHeight = TheGame.screenHeight = h;
        Config.ScreenBpp = TheGame.screenBpp = bpp;
        ASSERT_TRUE(CreateGameWindow("game test", w, h));
        Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(Direct3D, nullptr);
        TheGame.FillPresentParameters();
        ASSERT_EQ(Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, GameWindowHandle(), 0, &PresentParameters, &D3DDevice),
                  D3D_OK);
    }
    void CloseDevice()
    {
        // Releases the device before the Direct3D object that created it, then destroys the
        // window; the null checks allow a call after a failed OpenDevice.
        if (D3DDevice)
            D3DDevice->Release();
        if (Direct3D)
            Direct3D->Release();
        D3DDevice = nullptr;
        Direct3D = nullptr;
        DestroyGameWindow();
    }
};
} // namespace test_C_D3D8Game
using namespace test_C_D3D8Game;

TEST_F(GameTest, MessagesThroughTheQueue)
{
    const uint32_t LD = WM_LBUTTONDOWN, LU = WM_LBUTTONUP, RU = WM_RBUTTONUP;
    struct Msg
    {
        uint32_t clock;
        uint32_t message;
        uintptr_t w;
        intptr_t l;
    };
    // A release within 299 ms of the previous one adds a double click for the later button, even
    // when the first was the other button, while 300 ms adds none. Wheel deltas count in steps of
    // 120, so 240 gives two WheelUp and 60 gives none. Keys and characters pass together in one
    // pass, but a mouse message ends the pass and the key after it waits.
    struct Row
    {
        const char* name;
        std::vector<Msg> messages;
        int pumps;
        const char* expected;
    } rows[] = {
        {"releases 299 ms apart", {{1000, LU, 0, 0}, {1299, LU, 0, 0}}, 2, "A.Up 1|A.Up 1|A.Double 1|"},
        {"releases 300 ms apart", {{1000, LU, 0, 0}, {1300, LU, 0, 0}}, 2, "A.Up 1|A.Up 1|"},
        {"left then right 100 ms later", {{1000, LU, 0, 0}, {1100, RU, 0, 0}}, 2, "A.Up 1|A.Up 2|A.Double 2|"},
        {"button down", {{5000, LD, 0, 0}}, 1, "A.Down 1|"},
        {"wheel 240", {{5000, WM_MOUSEWHEEL, (uintptr_t)240 << 16, 0}}, 1, "A.WheelUp|A.WheelUp|"},
        {"wheel 60", {{5000, WM_MOUSEWHEEL, (uintptr_t)60 << 16, 0}}, 1, ""},
        {"wheel -120", {{5000, WM_MOUSEWHEEL, (uintptr_t)(uint16_t)-120 << 16, 0}}, 1, "A.WheelDown|"},
        {"wheel -60", {{5000, WM_MOUSEWHEEL, (uintptr_t)(uint16_t)-60 << 16, 0}}, 1, ""},
        {"key down with its character in one pass",
         {{5000, WM_KEYDOWN, 'A', 1}, {5000, WM_CHAR, 'a', 1}, {5000, WM_KEYUP, 'A', 1}}, 1,
         "A.KeyDown 65|A.Char 97|A.KeyUp 65|"},
        {"mouse message first ends the pass", {{5000, LD, 0, 0}, {5000, WM_KEYDOWN, 'B', 1}}, 1, "A.Down 1|"},
        // Last: the pointer stays there.
        {"mouse move: unsigned x, signed y", {{5000, WM_MOUSEMOVE, MK_LBUTTON, MakeMouseLParam(700, -3)}}, 1,
         "A.Move 700,-3|"},
    };
    // Each row starts with an empty queue. With pumps 2, every message gets its own clock value
    // and pass; with pumps 1, all are posted and then pumped once.
    for (const Row& r : rows)
    {
        log.clear();
        ClearMessageQueue();
        TheGame.lastButtonRelease = 0;
        for (const Msg& m : r.messages)
        {
            SetTestClock(m.clock);
            PostWindowMessage(m.message, m.w, m.l);
            if (r.pumps > 1)
                TheGame.PumpMessages();
        }
        if (r.pumps == 1)
            TheGame.PumpMessages();
        EXPECT_EQ(Join(log), r.expected) << r.name;
    }
    // The mouse move also sets the button flags and position.
    EXPECT_TRUE(TheGame.leftButton);
    EXPECT_EQ(TheGame.mouseX, 700);
    EXPECT_EQ(TheGame.mouseY, -3);
}

TEST_F(GameTest, ThirtyKeysThenAMouseMessageTakeOnePass)
{
    for (int i = 0; i < 30; ++i)
        PostWindowMessage(i % 2 ? WM_KEYUP : WM_KEYDOWN, 'K', 1);
    PostWindowMessage(WM_LBUTTONDOWN, 0, 0);
    PostWindowMessage(WM_LBUTTONDOWN, 0, 0);
    TheGame.PumpMessages();
    // One pass delivers the 30 key messages and the first button down, then stops; the second
    // button down is left for the next pass.
    ASSERT_EQ(log.size(), 31u);
    EXPECT_EQ(log.back(), "A.Down 1");
    TheGame.PumpMessages();
    EXPECT_EQ(log.size(), 32u);
}

// A button acts on what a frame drawn at its own position shows under it: a button elsewhere than the
// pointer the screens know, or than where the last frame was drawn (passes without frames, as a
// loading screen pumps), moves the pointer there and waits, with what came after it, for a frame.
TEST_F(GameTest, AButtonWaitsForAFrameDrawnAtItsPosition)
{
    const intptr_t at10 = MakeMouseLParam(10, 10), at30 = MakeMouseLParam(30, 40);
    struct Step
    {
        uint32_t message; // 0: a frame
        intptr_t lParam;
    };
    const Step frame{0, 0};
    struct Row
    {
        const char* name;
        std::vector<Step> posted; // all posted first
        std::vector<Step> run;    // then passes (message 1) and frames (0)
        const char* expected;
    };
    const Step pass{1, 0};
    // In the second row the first pass handles the move, while the press at (10,10) waits because
    // no frame has been drawn there yet; the press and the key behind it arrive only in the pass
    // after the frame. In the third row a press where no move went first produces a Move to
    // (30,40).
    const Row rows[] = {
        {"a move, a frame, a press there", {{WM_MOUSEMOVE, at10}, {WM_LBUTTONDOWN, at10}}, {pass, frame, pass},
         "A.Move 10,10|A.Run1Frame|A.Down 1|"},
        {"a move and a press without a frame between",
         {{WM_MOUSEMOVE, at10}, {WM_LBUTTONDOWN, at10}, {WM_KEYDOWN, 0}},
         {pass, pass, pass, frame, pass, pass},
         "A.Move 10,10|A.Run1Frame|A.Down 1|A.KeyDown 65|"},
        {"a press where no move went", {{WM_LBUTTONDOWN, at30}, {WM_LBUTTONUP, at30}},
         {pass, pass, frame, pass, pass},
         "A.Move 30,40|A.Run1Frame|A.Down 1|A.Up 1|"},
        {"a release after a move without a frame", {{WM_LBUTTONDOWN, 0}, {WM_MOUSEMOVE, at10}, {WM_LBUTTONUP, at10}},
         {pass, pass, pass, frame, pass},
         "A.Down 1|A.Move 10,10|A.Run1Frame|A.Up 1|"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        ResetPointer();
        for (const Step& p : r.posted)
            PostWindowMessage(p.message, p.message == WM_KEYDOWN ? 'A' : 0, p.lParam);
        for (const Step& step : r.run)
            if (step.message == 0)
                TheGame.Frame();
            else
                TheGame.PumpMessages();
        EXPECT_EQ(Join(log), r.expected);
    }
    // No row leaves a button waiting once its last pass has run.
    EXPECT_FALSE(TheGame.buttonWaiting);
}

// A loading screen pumps messages but draws no frame of a screen: a click made meanwhile, or one
// still waiting for its frame, is dropped and never acts on the screen shown after the load.
TEST_F(GameTest, AClickMadeWhileAScreenLoadsIsDropped)
{
    // Gives the loading screen an empty UpdateMusicHook for its steps; the hook is cleared at the
    // end.
    CLoadingScreen::UpdateMusicHook = [] {};
    const intptr_t at30 = MakeMouseLParam(30, 40);
    struct Row
    {
        const char* name;
        intptr_t at;
        bool waitingFirst; // a pass between frames first
    };
    const Row rows[] = {
        {"away from the pointer", at30, false},
        {"at the pointer", 0, false},
        {"waiting for a frame as the load begins", at30, true},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        ResetPointer();
        PostWindowMessage(WM_LBUTTONDOWN, 0, r.at);
        PostWindowMessage(WM_LBUTTONUP, 0, r.at);
        if (r.waitingFirst)
            TheGame.PumpMessages();
        CLoadingScreen screen;
        // Three loading steps run before any frame of a; the two frames and passes after them must
        // show no Down or Up.
        for (int i = 0; i < 3; ++i)
            screen.Step();
        for (int i = 0; i < 2; ++i)
        {
            TheGame.Frame();
            TheGame.PumpMessages();
        }
        // A click away from the pointer leaves only its Move to (30,40); its button messages never
        // reach a.
        EXPECT_EQ(Join(log), std::string(r.at ? "A.Move 30,40|" : "") + "A.Run1Frame|A.Run1Frame|");
    }
    CLoadingScreen::UpdateMusicHook = nullptr;
}

// A loaded screen's Init ends the load without pumping, then its first frame is drawn: a click queued
// before that frame is presented (or one waiting for a frame as the screens switch) was made on the
// screen shown before and is dropped, its position still the pointer's; keys keep their turn. A click
// made once the frame is presented acts.
TEST_F(GameTest, AClickQueuedBeforeALoadedScreensFirstFrameIsDropped)
{
    const intptr_t at30 = MakeMouseLParam(30, 40);
    enum When { InInit, InFirstFrame, BeforeTheSwitch, AfterTheFirstFrame };
    struct Row
    {
        const char* name;
        When when;
        intptr_t at;
        const char* expected; // the buttons and keys the screens got
    };
    const Row rows[] = {
        {"made as the load ends, away from the pointer", InInit, at30, "B.KeyDown 65|"},
        {"made as the load ends, at the pointer", InInit, 0, "B.KeyDown 65|"},
        {"made while the first frame is drawn", InFirstFrame, at30, "B.KeyDown 65|"},
        {"waiting for a frame as the screens switch", BeforeTheSwitch, at30, "B.KeyDown 65|"},
        {"made after the first frame", AfterTheFirstFrame, at30, "B.Down 1|B.Up 1|B.KeyDown 65|"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        ResetPointer();
        TheGame.SetController(&a);
        // a hands over to b on its first frame; both frame counters are reset, so b's onFirstFrame
        // fires again in each row.
        a.frame = b.frame = 0;
        a.script = {&b};
        const auto click = [&r] {
            PostWindowMessage(WM_LBUTTONDOWN, 0, r.at);
            PostWindowMessage(WM_LBUTTONUP, 0, r.at);
            PostWindowMessage(WM_KEYDOWN, 'A', 1);
        };
        // Depending on the row, the click is posted from b's Init or from b's first Run1Frame; the
        // other hook is cleared.
        b.onInit = r.when == InInit ? click : std::function<void()>();
        b.onFirstFrame = r.when == InFirstFrame ? click : std::function<void()>();
        // Each round is a pass, then a frame: round 0's frame switches to b and round 1 draws b's
        // first frame. A BeforeTheSwitch click is posted before pass 0 and is still waiting at the
        // switch, while an AfterTheFirstFrame click comes at round 2.
        for (int pass = 0; pass < 8; ++pass)
        {
            if ((r.when == BeforeTheSwitch && pass == 0) || (r.when == AfterTheFirstFrame && pass == 2))
                click();
            TheGame.PumpMessages();
            TheGame.Frame();
        }
        std::string input;
        // Keeps only button and key events, so the expected strings list just what the screens
        // received.
        for (const std::string& line : log)
            if (line.find("Move") == std::string::npos && line.find("Run1Frame") == std::string::npos &&
                line.find("Init") == std::string::npos && line.find("Shutdown") == std::string::npos)
                input += line + "|";
        EXPECT_EQ(input, r.expected) << Join(log);
        // A dropped click still moves the pointer to (30,40) when it was made away from (0,0).
        EXPECT_EQ(TheGame.mouseX, r.at ? 30 : 0);
        EXPECT_EQ(TheGame.mouseY, r.at ? 40 : 0);
    }
    // No row leaves messages held back for a later frame.
    EXPECT_TRUE(TheGame.heldMessages.empty());
}

TEST_F(GameTest, ModifierFlagsAndKeyStates)
{
    struct Row
    {
        uint32_t message, key;
        bool shift, ctrl, alt;
    } rows[] = {
        {WM_KEYDOWN, VK_LSHIFT, true, false, false},   {WM_KEYUP, VK_LSHIFT, false, false, false},
        {WM_KEYDOWN, VK_SHIFT, true, false, false},    {WM_KEYDOWN, VK_RCONTROL, true, true, false},
        {WM_SYSKEYDOWN, VK_LMENU, true, true, false},  {WM_SYSKEYDOWN, VK_MENU, true, true, true},
        {WM_SYSKEYUP, VK_MENU, true, true, false},     {WM_KEYUP, VK_CONTROL, true, false, false},
        {WM_SYSKEYDOWN, VK_F10, true, false, false},
    };
    // The rows build on one another. After each message the key's state is 1 for a down and 0 for
    // an up, and the three flags must match the row. VK_LMENU leaves alt false while VK_MENU sets
    // it, and VK_F10 as a system key changes no flag.
    TheGame.shift = TheGame.ctrl = TheGame.alt = false;
    memset(TheGame.keyStates, 0, sizeof TheGame.keyStates);
    for (const Row& r : rows)
    {
        PostWindowMessage(r.message, r.key, 1);
        TheGame.PumpMessages();
        bool down = r.message == WM_KEYDOWN || r.message == WM_SYSKEYDOWN;
        EXPECT_EQ(TheGame.keyStates[r.key], down ? 1 : 0) << r.key;
        EXPECT_EQ(TheGame.shift, r.shift) << r.key;
        EXPECT_EQ(TheGame.ctrl, r.ctrl) << r.key;
        EXPECT_EQ(TheGame.alt, r.alt) << r.key;
    }
    EXPECT_EQ(log.back(), "A.KeyDown 121"); // F10 acts like a key
}

TEST_F(GameTest, SocketNotificationReachesTheNetworkAndEndsThePass)
{
    // Hosts on a free port and connects a raw peer, then pumps at most 3000 times while waiting
    // for slot 1 to be used.
    const int port = nettest::FreePort();
    Config.WinsockPort = port;
    ASSERT_TRUE(Multiplayer.InitAsHost());
    nettest::TRawPeer peer;
    ASSERT_TRUE(peer.Connect((uint16_t)port));
    // The watcher's accept notification goes through the game's message pump.
    for (int i = 0; i < 3000 && !Multiplayer.IsSlotUsed(1); ++i)
        TheGame.PumpMessages();
    EXPECT_TRUE(Multiplayer.IsSlotUsed(1));
    ASSERT_TRUE(peer.Join());
    EXPECT_EQ(peer.slot, 1);
    // A notification for a connection nobody holds changes nothing and ends the pass.
    PostWindowMessage(WM_SOCKET, 77, (intptr_t)(FD_CLOSE | (10054u << 16)));
    // The key posted after the socket notification stays queued, as the empty log shows.
    PostWindowMessage(WM_KEYDOWN, 'Z', 1);
    TheGame.PumpMessages();
    EXPECT_TRUE(Multiplayer.IsSlotUsed(1));
    EXPECT_TRUE(log.empty());
    peer.Close();
    Multiplayer.Shutdown();
    EXPECT_EQ(Multiplayer.mode, 0);
    // The key is still in the queue, so the queue is cleared here.
    ClearMessageQueue();
}

TEST_F(GameTest, SoftwareTimerCountdown)
{
    struct Row
    {
        const char* name;
        int period;
        int stopAfter, restartBefore; // 0: never
        const char* fires;            // tick numbers, 1..12
    } rows[] = {
        {"period 1", 1, 0, 0, "1 2 3 4 5 6 7 8 9 10 11 12 "},
        {"period 4", 4, 0, 0, "4 8 12 "},
        {"period 0", 0, 0, 0, "1 2 3 4 5 6 7 8 9 10 11 12 "},
        {"period -3", -3, 0, 0, "1 2 3 4 5 6 7 8 9 10 11 12 "},
        {"stop at 5, restart at 7", 4, 5, 7, "4 10 "},
    };
    // Each tick calls OnTimerTick once. Period 4 fires at ticks 4, 8 and 12, and a period of 0 or
    // below fires on every tick, like period 1. In the last row the timer fires at 4, stops after
    // 5, restarts before 7, and counts 7, 8, 9 and 10 to fire at 10.
    for (const Row& r : rows)
    {
        TSoftwareTimer& t = TheGame.timers[2];
        t.SetPeriod(r.period);
        t.Start();
        std::string fires;
        for (int tick = 1; tick <= 12; ++tick)
        {
            if (tick == r.restartBefore)
                t.Start();
            log.clear();
            TheGame.OnTimerTick();
            if (!log.empty())
            {
                // A firing calls only OnTimer, with the timer's index 2.
                EXPECT_EQ(Join(log), "A.Timer 2|") << r.name;
                fires += std::to_string(tick) + " ";
            }
            if (tick == r.stopAfter)
                t.Stop();
        }
        t.Stop();
        EXPECT_EQ(fires, r.fires) << r.name;
    }
}

TEST_F(GameTest, TimersDueTogetherFireInAscendingOrderAndNeedAController)
{
    TheGame.timers[9].SetPeriod(2);
    TheGame.timers[9].Start();
    TheGame.timers[1].SetPeriod(2);
    TheGame.timers[1].Start();
    // Two ticks bring both period-2 timers to zero together; index 1 is reported before index 9,
    // although 9 was started first.
    TheGame.OnTimerTick();
    TheGame.OnTimerTick();
    EXPECT_EQ(Join(log), "A.Timer 1|A.Timer 9|");
    // Without a controller the ticks leave Remaining unchanged, so the countdown does not advance.
    TheGame.SetController(nullptr);
    int before = TheGame.timers[1].Remaining.load();
    for (int i = 0; i < 5; ++i)
        TheGame.OnTimerTick();
    EXPECT_EQ(TheGame.timers[1].Remaining.load(), before);
    TheGame.timers[1].Stop();
    TheGame.timers[9].Stop();
}

TEST_F(GameTest, TimerThreadTicksAndStopsDead)
{
    TheGame.timers[0].SetPeriod(1);
    TheGame.timers[0].Start();
    // StartTimer(128) ticks on another thread; the loop waits at most about 1 s (200 × 5 ms) for
    // five ticks.
    TheGame.StartTimer(128);
    for (int i = 0; i < 200 && PeriodicTimerTicks() < 5; ++i)
        SleepMs(5);
    // The log size is read under the mutex right after StopTimer and again 40 ms later; the two
    // must match, so no tick lands after the stop returns.
    TheGame.StopTimer();
    size_t after;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        after = log.size();
    }
    EXPECT_GE(after, 5u);
    SleepMs(40);
    std::lock_guard<std::mutex> lock(logMutex);
    EXPECT_EQ(log.size(), after);
    TheGame.timers[0].Stop();
}

TEST_F(GameTest, GammaRampMath)
{
    uint16_t base[256], out[256];
    // The base ramp is the identity, i × 257, spanning 0 to 65535.
    for (int i = 0; i < 256; ++i)
        base[i] = (uint16_t)(i * 257);
    ComputeGammaRamp(base, 1.0f, 1.0f, out);
    EXPECT_EQ(memcmp(base, out, sizeof out), 0);
    // A second setting of 2.0 adds 16384, clamped at 65535, and 0.0 subtracts 16384, clamped at 0.
    ComputeGammaRamp(base, 1.0f, 2.0f, out);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(out[i], std::min(base[i] + 16384, 65535)) << i;
    ComputeGammaRamp(base, 1.0f, 0.0f, out);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(out[i], std::max(base[i] - 16384, 0)) << i;
    // With a first setting of 0.5, entry 128 (32896) becomes 24672.
    ComputeGammaRamp(base, 0.5f, 1.0f, out);
    EXPECT_EQ(out[128], 24672);
    // Settings far out of range clamp instead of overflowing the conversion.
    ComputeGammaRamp(base, 1e30f, 1.0f, out);
    EXPECT_EQ(out[255], 65535);
    ComputeGammaRamp(base, 1.0f, -1e30f, out);
    EXPECT_EQ(out[200], 0);
}

TEST_F(GameTest, ModeFallbackOnFakedModeLists)
{
    std::string dir = TempDir("modes");
    Config.Logging = 1;
    Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(Direct3D, nullptr);
    // Builds a mode at 60 Hz in the given format.
    auto M = [](uint32_t w, uint32_t h, D3DFORMAT f) { return D3DDISPLAYMODE{w, h, 60, f}; };
    // Each row fakes the mode list and the configured mode. ok says whether ChooseDisplayMode
    // succeeds, ew/eh/ebpp are what it writes back, and fallbackLine says whether a new mode is
    // logged. 24 bits is never listed, so 1024x768x24 falls to 32; a lone 640x480 R5G6B5 gives
    // 640x480x16; only X1R5G5B5 modes, or none, fail; a size missing from a display list falls to
    // 1024x768x32.
    struct Row
    {
        const char* name;
        std::vector<D3DDISPLAYMODE> modes;
        int w, h, bpp;        // configured
        bool ok;
        int ew, eh, ebpp;     // chosen
        bool fallbackLine;
    } rows[] = {
        {"1280x1024x32 present", {M(1280, 1024, D3DFMT_X8R8G8B8), M(1024, 768, D3DFMT_X8R8G8B8)}, 1280, 1024, 32,
         true, 1280, 1024, 32, false},
        {"24 bits never match", {M(1024, 768, D3DFMT_X8R8G8B8), M(1024, 768, D3DFMT_R5G6B5)}, 1024, 768, 24, true,
         1024, 768, 32, true},
        {"only 640x480 R5G6B5", {M(640, 480, D3DFMT_R5G6B5)}, 1024, 768, 32, true, 640, 480, 16, true},
        {"X1R5G5B5 only", {M(1024, 768, D3DFMT_X1R5G5B5)}, 1024, 768, 16, false, 0, 0, 0, false},
        {"no modes", {}, 1024, 768, 32, false, 0, 0, 0, false},
        {"display of 1920x1080", MergeDisplayModes({{1920, 1080}, {1024, 768}}), 1920, 1080, 32, true, 1920, 1080,
         32, false},
        {"standard size beside the display's", MergeDisplayModes({{1920, 1080}}), 1600, 1200, 16, true, 1600, 1200, 16,
         false},
        {"a size no display has", MergeDisplayModes({{1920, 1080}}), 2560, 1440, 32, true, 1024, 768, 32, true},
    };
    for (const Row& r : rows)
    {
        std::string logPath = dir + "mode.log";
        // A new log for each row, so each text read below holds only that row's lines.
        TheLog.Create(logPath.c_str());
        SetTestDisplayModes(r.modes);
        Config.ScreenWidth = r.w;
        Config.ScreenHeight = r.h;
        Config.ScreenBpp = r.bpp;
        EXPECT_EQ(TheGame.ChooseDisplayMode(), r.ok) << r.name;
        std::string text = ReadText(logPath);
        if (r.ok)
        {
            EXPECT_EQ(Config.ScreenWidth, r.ew) << r.name;
            EXPECT_EQ(Config.ScreenHeight, r.eh) << r.name;
            EXPECT_EQ(Config.ScreenBpp, r.ebpp) << r.name;
            EXPECT_EQ(TheGame.screenWidth, r.ew) << r.name;
            EXPECT_EQ(TheGame.screenBpp, r.ebpp) << r.name;
        }
        else
        {
            EXPECT_NE(text.find("Unable to find an appropriate graphics mode\r\n"), std::string::npos) << r.name;
        }
        EXPECT_EQ(text.find("OK, new video mode selected") != std::string::npos, r.fallbackLine) << r.name;
        // Of the three ModeAvailability entries checked, only [0][0] is set for the lone 640x480
        // 16-bit mode.
        if (r.name == std::string("only 640x480 R5G6B5"))
        {
            EXPECT_TRUE(ModeAvailability[0][0]);
            EXPECT_FALSE(ModeAvailability[0][1]);
            EXPECT_FALSE(ModeAvailability[2][1]);
        }
        if (r.name == std::string("X1R5G5B5 only"))
        {
            // The mode list comes first in the log, with X1R5G5B5 shown as 15 bit.
            EXPECT_EQ(text.find("1024x768 15bit\r\n"), 0u);
        }
        if (r.name == std::string("24 bits never match"))
        {
            // Both listed modes are logged before the message that the configured one is
            // unsupported.
            EXPECT_NE(text.find("1024x768 32bit\r\n1024x768 16bit\r\nThe selected screen resolution or color depth is "
                                "not supported by your graphic hardware\r\nTrying to find an better one\r\n"),
                      std::string::npos);
        }
    }
    Direct3D->Release();
    Direct3D = nullptr;
    fs::remove_all(dir);
}

TEST_F(GameTest, AWindowTooLargeFallsBackToTheDefaultMode)
{
    std::string dir = TempDir("window");
    Config.Logging = 1;
    TheLog.Create((dir + "window.log").c_str());
    struct Case
    {
        int w, h;
        int ew, eh;
        const char* line;
    } cases[] = {{800, 600, 800, 600, nullptr},
                 {20000, 1080, 1024, 768, "Unable to create the game window of 20000x1080 pixels, trying 1024x768"}};
    for (const Case& c : cases)
    {
        Config.ScreenWidth = TheGame.screenWidth = c.w;
        Config.ScreenHeight = TheGame.screenHeight = c.h;
        ASSERT_TRUE(TheGame.OpenGameWindow("game test")) << c.w;
        EXPECT_TRUE(GameWindowExists());
        EXPECT_EQ(TheGame.screenWidth, c.ew);
        EXPECT_EQ(Config.ScreenHeight, c.eh);
        DestroyGameWindow();
        const std::string text = ReadText(dir + "window.log");
        if (c.line)
        {
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        }
    }
    fs::remove_all(dir);
}

TEST_F(GameTest, MissingCapabilitiesGiveTheDetailsText)
{
    std::string dir = TempDir("caps");
    Config.Logging = 1;
    TheLog.Create((dir + "caps.log").c_str());
    // Starts from a full capability set and removes cull-none and modulate; CheckCapabilities
    // returns one line per missing capability and logs a [x] or [ ] checklist followed by values
    // such as the guard band.
    D3DCAPS8 caps = FullDeviceCaps();
    caps.PrimitiveMiscCaps &= ~(uint32_t)D3DPMISCCAPS_CULLNONE;
    caps.TextureOpCaps &= ~(uint32_t)D3DTEXOPCAPS_MODULATE;
    EXPECT_EQ(TheGame.CheckCapabilities(caps),
              "Primitive Cull None not supported\nTexture operation [D3DTEXOPCAPS_MODULATE] not supported\n");
    std::string text = ReadText(dir + "caps.log");
    EXPECT_EQ(text.find("[x] Hardware cursor\r\n"), 0u);
    EXPECT_NE(text.find("[x] Cull CCW\r\n[ ] Cull None\r\n"), std::string::npos);
    EXPECT_NE(text.find("[ ] Texture operation [D3DTEXOPCAPS_MODULATE]\r\n[x] Directional lights\r\n"
                        "GuardBandLeft = -8192\r\n"),
              std::string::npos);
    // A full set gives an empty string.
    EXPECT_EQ(TheGame.CheckCapabilities(FullDeviceCaps()), "");
    fs::remove_all(dir);
}

TEST_F(GameTest, StartUpEndsWithCodeOneOnMissingCapabilitiesOrModes)
{
    // The threadsafe style re-runs the test binary for each death test, so TheGame.Init runs in a
    // fresh process. A one-texture device and an empty mode list each end it with code 1; the
    // empty pattern accepts any output.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    D3DCAPS8 caps = FullDeviceCaps();
    caps.MaxSimultaneousTextures = 1;
    EXPECT_EXIT(
        {
            SetTestDeviceCaps(caps);
            TheGame.Init();
        },
        ::testing::ExitedWithCode(1), "Multitexturing not supported");
    EXPECT_EXIT(
        {
            SetTestDisplayModes({});
            TheGame.Init();
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(GameTest, ControllerSwitchOrderAndQuit)
{
    OpenDevice();
    // A stays for two frames, then hands over to B; B stays once, then ends the program.
    a.script = {&a, &a, &b};
    b.script = {&b, nullptr};
    // Set so the test can check that it reads 0 once b has been shut down.
    b.pendingGameCommand = 5;
    int presents = PresentCount();
    std::vector<int> presentsAfter;
    for (int i = 0; i < 8 && !TheGame.IsQuitRequested(); ++i)
    {
        TheGame.Frame();
        presentsAfter.push_back(PresentCount() - presents);
        log.push_back("|");
    }
    // The '|' pushed after each Frame separates frames. a runs three frames, and its third returns
    // b, giving A.Shutdown, B.Init and B.CustomStates in that same frame. b's second frame returns
    // nullptr and shuts b down, and the sixth frame, with no controller, presents nothing and
    // requests quit.
    EXPECT_EQ(Join(log), "A.Run1Frame|||A.Run1Frame|||A.Run1Frame|A.Shutdown|B.Init|B.CustomStates|||"
                         "B.Run1Frame|||B.Run1Frame|B.Shutdown|||||");
    EXPECT_EQ(presentsAfter, (std::vector<int>{1, 2, 3, 4, 5, 5}));
    EXPECT_TRUE(TheGame.IsQuitRequested());
    EXPECT_EQ(b.pendingGameCommand, 0);
    EXPECT_EQ(TheGame.GetController(), nullptr);
    // quit is reset by hand because TheGame is shared with later tests.
    TheGame.quit = false;
    CloseDevice();
}

// Each screen's first presented frame is logged once, again after a switch back, and a screen name
// that changes within a controller (a menu page) counts as a new screen.
TEST_F(GameTest, FirstFrameOfEachScreenIsLogged)
{
    OpenDevice();
    const std::string dir = TempDir("firstframe");
    Config.DataDir = dir.c_str();
    Config.Logging = 1;
    TheLog.Create((dir + "Kelmarch.log").c_str());
    a.screen = "A";
    b.screen = "B";
    // a runs two frames, hands to b, and keeps itself when reached again; b runs two frames, then
    // returns to a. b's name changes before frame 4 while b is current, and the last frame runs
    // with a's name cleared, which logs no line.
    a.script = {&a, &a, &b, &a};
    b.script = {&b, &b, &a};
    for (int i = 0; i < 7; ++i)
    {
        if (i == 4)
            b.screen = "B page";
        TheGame.Frame();
    }
    a.screen = nullptr;
    TheGame.Frame();
    Config.Logging = 0;
    std::string lines;
    std::istringstream in(ReadText(dir + "Kelmarch.log"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("First frame:", 0) == 0)
            lines += line + "|";
    // Each line keeps a '\r' because the log ends lines with CRLF and getline splits only on '\n'.
    EXPECT_EQ(lines, "First frame:A\r|First frame:B\r|First frame:B page\r|First frame:A\r|");
    // Empties the log path before the folder holding the log is removed.
    TheLog.path = "";
    fs::remove_all(dir);
    CloseDevice();
}

TEST_F(GameTest, CloseRequestEndsTheProgramInOrder)
{
    OpenDevice();
    // With a close request, two frames give one Run1Frame and one Shutdown of a, after which quit
    // is requested.
    SetCloseRequested(true);
    TheGame.Frame();
    TheGame.Frame();
    EXPECT_EQ(Join(log), "A.Run1Frame|A.Shutdown|");
    EXPECT_TRUE(TheGame.IsQuitRequested());
    SetCloseRequested(false);
    TheGame.quit = false;
    CloseDevice();
}

TEST_F(GameTest, SimulatedDeviceLoss)
{
    OpenDevice();
    int presents = PresentCount();
    // The two lists of scripted results drive the loss and reset path over two frames. The
    // expected log holds a's KeyDown callbacks with the codes shown and one CustomStates call
    // after the reset, and two frames are still presented.
    ScriptDeviceLoss({D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3D_OK, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET,
                      D3DERR_DEVICENOTRESET},
                     {D3DERR_DEVICELOST, D3D_OK});
    TheGame.Frame();
    log.push_back("/");
    TheGame.Frame();
    EXPECT_EQ(Join(log), "A.Run1Frame|A.KeyDown 1977|/|A.Run1Frame|A.KeyDown 1977|A.CustomStates|A.KeyDown 19771216|");
    EXPECT_EQ(PresentCount() - presents, 2);
    uint32_t ref = 0;
    D3DDevice->GetRenderState(D3DRS_ALPHAREF, &ref);
    EXPECT_EQ(ref, 32u); // the standing states are back after the reset
    CloseDevice();
}

TEST_F(GameTest, FrameRateEstimate)
{
    OpenDevice();
    // The counters start at 0: the frame at 10000 ms sets the estimate time, a frame exactly 250
    // ms later only counts, and one at 10251 ms computes the rate.
    TheGame.lastEstimate = 0;
    TheGame.framesPerSecond = 0;
    TheGame.framesCounted = 0;
    SetTestClock(10000);
    TheGame.Frame(); // first estimate time
    SetTestClock(10250);
    TheGame.Frame(); // exactly 250: not yet
    EXPECT_EQ(TheGame.framesCounted, 2);
    SetTestClock(10251);
    TheGame.Frame();
    EXPECT_EQ(TheGame.framesPerSecond, 6); // (0 + 4 x 3) / 2
    EXPECT_EQ(TheGame.framesCounted, 0);
    // lastEstimate advances by exactly 250 to 10250, not to the current time of 10251.
    EXPECT_EQ(TheGame.lastEstimate, 10250u);
    CloseDevice();
}

TEST_F(GameTest, ScreenShotNamesPixelsAndMark)
{
    std::string progDir = ProgramDirectory();
    std::string data = TempDir("shot");
    // The mark is read from a temporary data folder under InGame/ScreenShotMark; the shot itself
    // is written beside the program.
    fs::create_directories(data + "InGame/ScreenShotMark");
    // A 4 x 2 mark whose blue byte is its alpha: left half opaque, right half clear.
    {
        CTGA mark;
        ASSERT_TRUE(mark.Create(4, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                mark.SetPixel(x, y, x < 2 ? 0xFF0000FFu : 0xFF000000u);
        ASSERT_TRUE(mark.Save((data + "InGame/ScreenShotMark/quillfen.tga").c_str()));
    }
    // Mounts the temporary folder so the game can find the mark.
    MountDataFile(data.c_str(), 0);
    struct Row
    {
        int bpp;
        uint32_t clear;
        uint32_t expect; // canvas pixel at (10, 10)
    } rows[] = {{32, 0xFF123456, 0x123456}, {16, 0xFFFFFFFF, 0xF8FCF8}};
    for (const Row& r : rows)
    {
        OpenDevice(640, 480, r.bpp);
        Config.Brightness = 2.0f; // changes the screen, never the file
        TheGame.SetGammaRamp();
        // Files 000 and 001 already exist, so MakeScreenShot must pick the first free number, 002.
        for (const char* n : {"VORNK_Screen_000.tga", "VORNK_Screen_001.tga"})
            std::ofstream(progDir + n) << "x";
        TheGame.BeginDraw();
        D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, r.clear, 1.0f, 0);
        TheGame.EndDraw();
        MessageLog.Init();
        TheGame.MakeScreenShot();
        std::string shot = progDir + "VORNK_Screen_002.tga";
        ASSERT_TRUE(fs::exists(shot));
        ASSERT_EQ(MessageLog.count, 1);
        EXPECT_STREQ(MessageLog.entries[0].text, "Screen captured");
        EXPECT_EQ(MessageLog.entries[0].colour, 0xFFFFFFu);
        // The external identify and convert commands read the file apart from CTGA, to check its
        // size and the RGB value at (10,10).
        FILE* p = popen(("identify -format '%w %h' '" + shot + "'").c_str(), "r");
        char buf[64] = {};
        ASSERT_NE(p, nullptr);
        fgets(buf, sizeof buf, p);
        pclose(p);
        EXPECT_STREQ(buf, "640 480");
        p = popen(("convert '" + shot + "' -alpha off -format '%[fx:int(255*p{10,10}.r)] %[fx:int(255*p{10,10}.g)] "
                                         "%[fx:int(255*p{10,10}.b)]' info:")
                      .c_str(),
                  "r");
        ASSERT_NE(p, nullptr);
        memset(buf, 0, sizeof buf);
        fgets(buf, sizeof buf, p);
        pclose(p);
        char want[64];
        // Splits the expected colour into decimal R G B, so 0x123456 gives "18 52 86".
        snprintf(want, sizeof want, "%u %u %u", r.expect >> 16, (r.expect >> 8) & 255, r.expect & 255);
        EXPECT_STREQ(buf, want) << r.bpp;
        CTGA canvas;
        ASSERT_TRUE(canvas.Load(shot.c_str(), true));
        EXPECT_EQ(canvas.GetPixel(10, 10), r.expect) << r.bpp; // alpha 0
        // The mark: lower right corner 5 px from the edges; opaque half white, clear half untouched.
        EXPECT_EQ(canvas.GetPixel(640 - 9, 480 - 7) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(canvas.GetPixel(640 - 6, 480 - 6) & 0xFFFFFF, r.expect);
        EXPECT_EQ(canvas.GetPixel(640 - 5, 480 - 6) & 0xFFFFFF, r.expect);
        // Removes the two placeholders and the shot, so the next row again gets 002.
        for (const char* n : {"VORNK_Screen_000.tga", "VORNK_Screen_001.tga", "VORNK_Screen_002.tga"})
            fs::remove(progDir + n);
        MessageLog.Free();
        CloseDevice();
    }
    // Brightness goes back to 1 for later tests.
    Config.Brightness = 1.0f;
    MountDataFile("", 0);
    fs::remove_all(data);
}
