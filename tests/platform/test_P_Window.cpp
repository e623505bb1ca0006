// Window-system input turned into Windows messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/P_Window.h"

using namespace plat;

namespace test_P_Window
{
// Drain empties the queue into one string. Each entry is a name for key, character and move
// messages, or the raw number for any other message. Moves add x,y taken from the low and high 16
// bits of lParam; other messages add wParam. Every entry ends in "|", so WM_LBUTTONDOWN with
// wParam 0 gives "513 0|".
std::string Drain()
{
    std::string s;
    Message m;
    while (PeekWindowMessage(&m))
    {
        switch (m.message)
        {
        case WM_KEYDOWN: s += "down "; break;
        case WM_KEYUP: s += "up "; break;
        case WM_SYSKEYDOWN: s += "sysdown "; break;
        case WM_SYSKEYUP: s += "sysup "; break;
        case WM_CHAR: s += "char "; break;
        case WM_MOUSEMOVE: s += "move "; break;
        default: s += std::to_string(m.message) + " "; break;
        }
        if (m.message == WM_MOUSEMOVE)
            s += std::to_string(m.lParam & 0xFFFF) + "," + std::to_string((m.lParam >> 16) & 0xFFFF) + "|";
        else
            s += std::to_string(m.wParam) + "|";
    }
    return s;
}

class WindowTest : public ::testing::Test
{
  protected:
    // One 1024×768 game window serves the whole suite; its size sets the clamping bounds used in
    // the mouse test.
    static void SetUpTestSuite() { ASSERT_TRUE(CreateGameWindow("window test", 1024, 768)); }
    static void TearDownTestSuite() { DestroyGameWindow(); }
    void SetUp() override
    {
        // Both calls discard anything left over from earlier tests, so the expectations see only
        // the current test's messages.
        Drain();
        ClearMessageQueue();
    }
};
} // namespace test_P_Window
using namespace test_P_Window;

// The test is table-driven. Each step is simulated and pumped on its own, then the row's messages
// are drained and compared with the expected string.
TEST_F(WindowTest, KeysAndCharacters)
{
    struct Step
    {
        const char* key; // null: text input
        const char* text;
        bool down;
        // mods holds the TEST_MOD_ flags that are down during this step.
        unsigned mods;
        bool repeat;
    };
    // The rows show that Ctrl+C yields character 3 and that with Alt held, keys become system keys
    // and the text "a" yields no WM_CHAR. F10 alone is a system key, and Right Shift reports 16.
    // The text row yields only the two characters listed, with no WM_CHAR for the rest.
    struct Row
    {
        const char* name;
        std::vector<Step> steps;
        const char* expected;
    } rows[] = {
        {"letter and its text", {{"A", nullptr, true, 0, false}, {nullptr, "a", true, 0, false}}, "down 65|char 97|"},
        {"key up", {{"A", nullptr, false, 0, false}}, "up 65|"},
        {"auto-repeat", {{"A", nullptr, true, 0, true}, {"A", nullptr, true, 0, true}}, "down 65|down 65|"},
        {"control characters",
         {{"Backspace", nullptr, true, 0, false},
          {"Tab", nullptr, true, 0, false},
          {"Return", nullptr, true, 0, false},
          {"Escape", nullptr, true, 0, false}},
         "down 8|char 8|down 9|char 9|down 13|char 13|down 27|char 27|"},
        {"Ctrl+C", {{"Left Ctrl", nullptr, true, TEST_MOD_CTRL, false}, {"C", nullptr, true, TEST_MOD_CTRL, false}},
         "down 17|down 67|char 3|"},
        {"Alt+A gives no character",
         {{"Left Alt", nullptr, true, TEST_MOD_ALT, false},
          {"A", nullptr, true, TEST_MOD_ALT, false},
          {nullptr, "a", true, TEST_MOD_ALT, false},
          {"A", nullptr, false, TEST_MOD_ALT, false},
          {"Left Alt", nullptr, false, 0, false}},
         "sysdown 18|sysdown 65|sysup 65|sysup 18|"},
        {"F10 is a system key", {{"F10", nullptr, true, 0, false}}, "sysdown 121|"},
        {"Shift is generic", {{"Right Shift", nullptr, true, TEST_MOD_SHIFT, false}}, "down 16|"},
        {"Windows-1252 text", {{nullptr, "\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5", true, 0, false}}, "char 233|char 128|"},
    };
    for (const Row& r : rows)
    {
        for (const Step& s : r.steps)
        {
            if (s.key)
                SimulateKeyEvent(s.key, s.down, s.mods, s.repeat);
            else
                SimulateTextInput(s.text, s.mods);
            PumpWindowEvents(); // translated with this step's modifier state
        }
        // Draining after each row keeps one row's messages out of the next row's result.
        std::string got = Drain();
        EXPECT_EQ(got, r.expected) << r.name;
    }
}

// The three simulated motions leave one move at the last position, clamped to the frame: 2000
// becomes 1023 and -5 becomes 0. Among the posted messages, the moves to 2,2 and 3,3 merge into
// the later one. The move to 1,1 stays separate because the button message lies between it and
// them.
TEST_F(WindowTest, MouseMovesCoalesceAndCloseIsRequested)
{
    SimulateMouseMotion(10, 20);
    SimulateMouseMotion(30, 40);
    SimulateMouseMotion(2000, -5); // clamped to the frame
    EXPECT_EQ(Drain(), "move 1023,0|");
    PostWindowMessage(WM_MOUSEMOVE, 0, MakeMouseLParam(1, 1));
    PostWindowMessage(WM_LBUTTONDOWN, 0, 0);
    PostWindowMessage(WM_MOUSEMOVE, 0, MakeMouseLParam(2, 2));
    PostWindowMessage(WM_MOUSEMOVE, 0, MakeMouseLParam(3, 3));
    EXPECT_EQ(Drain(), "move 1,1|513 0|move 3,3|");
    EXPECT_FALSE(IsCloseRequested());
    SimulateCloseRequest();
    // The close request is checked after Drain has read the queue that SimulateCloseRequest fed.
    Drain();
    EXPECT_TRUE(IsCloseRequested());
    // The flag is reset so other tests start with no close requested.
    SetCloseRequested(false);
}
