// The form stack: pushes, pops, one close a frame, and input reaching only the top form.
#include <gtest/gtest.h>

#include <string>
#include <deque>

#include "engine/C_Config.h"
#include "engine/GlobalFunc_Screen.h"
#include "ui/C_CtrlBase.h"
#include "ui/C_GUI_Control.h"

namespace
{
// Each fake form appends a letter and its own name to this one string, so a test sees the order of
// calls across all its forms.
std::string Calls;

struct FakeForm : GUIInterface
{
    explicit FakeForm(char n) : name(n) {}
    void Create() override { Calls += std::string("C") + name; }
    void Destroy() override { Calls += std::string("D") + name; }
    void Render1Frame() override
    {
        Calls += std::string("R") + name;
        // Asking to close from inside its own draw lets a test see whether that close is acted on
        // within the same frame.
        if (closeOnRender)
            closeRequest = 1;
    }
    void OnMouseMove(int x, int y) override { Calls += std::string("M") + name + std::to_string(x) + "," + std::to_string(y); }
    void OnMouseButtonDown(int, int) override { Calls += std::string("B") + name; }
    void OnMouseWheelUp() override { Calls += std::string("W") + name; }
    void OnKey(int code) override { Calls += std::string("K") + name + std::to_string(code); }
    char name;
    bool closeOnRender = false;
};
} // namespace

TEST(CtrlBase, StackSequences)
{
    struct Case
    {
        const char* name;
        const char* ops; // pN push form N, o pop, u update forms, cN form N asks to close
        const char* calls;
        int count;
    };
    // In the last case both forms ask to close. The first update draws form 0 then form 1 and pops
    // only the top one; the second draws form 0 and pops it. So one close is acted on each frame,
    // from the top down, and formCount ends at 0.
    const Case cases[] = {
        {"push and pop", "p0p1o", "C0C1D1", 1},
        {"pop empty", "o", "", 0},
        {"duplicate push refused", "p0p0", "C0", 1},
        {"draws bottom-up", "p0p1u", "C0C1R0R1", 2},
        {"two closes, two frames, top first", "p0p1c0c1uu", "C0C1R0R1D1R0D0", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A deque keeps every form at the same address while more are added, so the pointers
        // handed to PushForm stay valid.
        std::deque<FakeForm> f;
        f.emplace_back('0');
        f.emplace_back('1');
        CCtrlBase ctrl;
        Calls.clear();
        for (const char* p = c.ops; *p; ++p)
        {
            switch (*p)
            {
            // The digit after 'p' or 'c' is read by stepping the cursor, so those two letters each
            // take exactly one following digit while 'o' and 'u' take none.
            case 'p': ctrl.PushForm(&f[*++p - '0']); break;
            case 'o': ctrl.PopForm(); break;
            case 'u': ctrl.UpdateForms(); break;
            case 'c': f[*++p - '0'].closeRequest = 1; break;
            }
        }
        EXPECT_EQ(Calls, c.calls);
        EXPECT_EQ(ctrl.formCount, c.count);
    }
}

TEST(CtrlBase, SeventeenthPushChangesNothingAndPopShowsTheNewTop)
{
    std::deque<FakeForm> f;
    for (int i = 0; i < 17; ++i)
        f.emplace_back('a');
    CCtrlBase ctrl;
    // The stack holds 16 forms; every one of these pushes must succeed.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(ctrl.PushForm(&f[i]));
    f[16].visible = 0;
    Calls.clear();
    // The refused seventeenth push calls no Create, leaves the form's visibility as it was and
    // keeps the count at 16.
    EXPECT_FALSE(ctrl.PushForm(&f[16]));
    EXPECT_EQ(Calls, "");
    EXPECT_EQ(f[16].visible, 0);
    EXPECT_EQ(ctrl.formCount, 16);
    // Hiding the form just below the top before the pop shows that PopForm makes the new top
    // visible again.
    f[14].visible = 0;
    ctrl.PopForm();
    EXPECT_EQ(f[14].visible, 1);
    EXPECT_EQ(ctrl.formCount, 15);
}

TEST(CtrlBase, CloseDuringDrawPopsAtTheEndOfThatFrame)
{
    FakeForm a('0'), b('1');
    b.closeOnRender = true;
    CCtrlBase ctrl;
    ctrl.PushForm(&a);
    ctrl.PushForm(&b);
    Calls.clear();
    ctrl.UpdateForms();
    ctrl.UpdateForms();
    // b asks to close while it is drawn in the first frame and is destroyed at that frame's end,
    // so the second frame draws a only.
    EXPECT_EQ(Calls, "R0R1D1R0");
}

TEST(CtrlBase, DestroyAllFormsEmptiesTheStack)
{
    FakeForm a('0'), b('1');
    CCtrlBase ctrl;
    ctrl.PushForm(&a);
    ctrl.PushForm(&b);
    Calls.clear();
    // Forms are destroyed bottom first; afterwards neither an update nor a character reaches any
    // form, so Calls stays unchanged.
    ctrl.DestroyAllForms();
    EXPECT_EQ(Calls, "D0D1");
    EXPECT_EQ(ctrl.formCount, 0);
    ctrl.UpdateForms();
    ctrl.OnChar('x');
    EXPECT_EQ(Calls, "D0D1");
}

TEST(CtrlBase, InputReachesOnlyTheTopForm)
{
    Config.ScreenWidth = 800;
    Config.ScreenHeight = 600;
    // open is the number of forms pushed; with none, input still moves MousePosition but no form
    // is called.
    for (int open = 0; open <= 2; ++open)
    {
        SCOPED_TRACE(open);
        FakeForm a('0'), b('1');
        CCtrlBase ctrl;
        if (open >= 1)
            ctrl.PushForm(&a);
        if (open >= 2)
            ctrl.PushForm(&b);
        Calls.clear();
        ctrl.OnMouseMove(799, 599);
        ctrl.OnMouseButtonDown(2);
        ctrl.OnMouseWheelUp();
        ctrl.OnChar('q');
        ctrl.OnChar(9);
        ctrl.OnKeyDown(9);
        const std::string top = open == 0 ? "" : open == 1 ? "0" : "1";
        // The top form gets the position 1022,766, the same as 799*1024/800 and 599*768/600
        // rounded down. The character 'q' arrives as code 113, the character 9 does not arrive at
        // all, and the key-down 9 arrives as 1033.
        const std::string expected = open == 0 ? ""
                                               : "M" + top + "1022,766" + "B" + top + "W" + top + "K" + top + "113" +
                                                     "K" + top + "1033";
        EXPECT_EQ(Calls, expected);
        EXPECT_EQ(MousePosition.x, 1022);
        EXPECT_EQ(MousePosition.y, 766);
    }
    // The screen size is put back to 1024x768 so later tests see the size they expect.
    Config.ScreenWidth = 1024;
    Config.ScreenHeight = 768;
}
