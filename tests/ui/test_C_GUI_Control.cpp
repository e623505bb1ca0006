// Forms routing the mouse and keys to their controls: hit-test, press, click, hover, focus, Tab,
// Enter/Escape, overflow of a full form and a form that closes itself from a click.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "ui/C_CtrlBase.h"
#include "ui/C_GUI_Control.h"
#include "ui/C_GUI_Widgets.h"

namespace
{
// Shared call log for every Probe and RecordingForm; each case clears it before playing a script
// and compares it verbatim with the expected string.
std::string Log;

// Adds one token, space-separated, so an empty log means no handler ran at all.
void Note(const std::string& s)
{
    if (!Log.empty())
        Log += ' ';
    Log += s;
}

// Control that logs each event as its one-letter name plus a code letter: D press, U release, C
// click, M move, E enter, L leave, W wheel up, K key followed by its code, F focus gained, X focus
// lost.
struct Probe : CGUIControl
{
    // Every probe is 50 by 20 at (px, py) inside its form; only probes built with focusable true
    // accept focus through CanFocus.
    Probe(GUIInterface* f, char n, int px, int py, bool focusable = false)
        : CGUIControl(f, px, py, 50, 20), name(n), focusable(focusable)
    {
    }
    bool CanFocus() override { return focusable; }
    void OnMouseButtonDown(int, int) override { Note(std::string(1, name) + "D"); }
    void OnMouseButtonUp(int, int) override { Note(std::string(1, name) + "U"); }
    void OnClick() override { Note(std::string(1, name) + "C"); }
    void OnMouseMove(int, int) override { Note(std::string(1, name) + "M"); }
    void OnMouseEnter() override { Note(std::string(1, name) + "E"); }
    void OnMouseLeave() override { Note(std::string(1, name) + "L"); }
    void OnMouseWheelUp() override { Note(std::string(1, name) + "W"); }
    void OnKey(int code) override { Note(std::string(1, name) + "K" + std::to_string(code)); }
    void OnSetFocus() override { Note(std::string(1, name) + "F"); }
    void OnKillFocus() override { Note(std::string(1, name) + "X"); }
    char name;
    bool focusable;
};

// Form that logs the indexes it is told about: P for a press, ! for a click.
struct RecordingForm : GUIInterface
{
    void OnControlPressed(int i) override { Note("P" + std::to_string(i)); }
    void OnControlClicked(int i) override
    {
        // Keeps the base click handling and logs only after it, so the ! token follows the
        // control's own C token.
        GUIInterface::OnControlClicked(i);
        Note("!" + std::to_string(i));
    }
};

// Form at (100, 100); controls 50 x 20: A (0,0), B (60,0) focusable, C (0,40) under D (20,40),
// E (0,80) disabled, F (60,80) invisible.
void Build(RecordingForm& form)
{
    form.Init(8);
    // With the form at (100, 100), script coordinates are control positions plus 100: A spans x
    // 100 to 150 and y 100 to 120 with both ends inclusive, so (150, 120) hits and (151, 121)
    // misses.
    form.SetRect(100, 100, 300, 200);
    form.AppendControl(new Probe(&form, 'A', 0, 0));
    form.AppendControl(new Probe(&form, 'B', 60, 0, true));
    form.AppendControl(new Probe(&form, 'C', 0, 40));
    form.AppendControl(new Probe(&form, 'D', 20, 40));
    // AppendControl returns the new index, used here to disable E and hide F once they are in the
    // form.
    form.controls[form.AppendControl(new Probe(&form, 'E', 0, 80))]->enabled = 0;
    form.controls[form.AppendControl(new Probe(&form, 'F', 60, 80))]->visible = 0;
}

// "m x y" move, "d x y" press, "u x y" release, "w" wheel up, "k code" key; ';' separates.
void Play(GUIInterface& form, const char* script)
{
    // Steps are split on ';' and each is read as an op letter and up to two integers; missing
    // numbers leave a and b at 0, so "w" needs none, and an unknown op or empty step is ignored.
    std::stringstream all(script);
    std::string step;
    while (std::getline(all, step, ';'))
    {
        std::stringstream s(step);
        char op = 0;
        int a = 0, b = 0;
        s >> op >> a >> b;
        switch (op)
        {
        case 'm': form.OnMouseMove(a, b); break;
        case 'd': form.OnMouseButtonDown(a, b); break;
        case 'u': form.OnMouseButtonUp(a, b); break;
        case 'w': form.OnMouseWheelUp(); break;
        case 'k': form.OnKey(a); break;
        default: break;
        }
    }
}
} // namespace

TEST(GUIControl, Routing)
{
    struct Case
    {
        const char* name;
        int enter, escape;
        const char* script;
        const char* calls;
    };
    // Trace of the first case: "d 110 110" presses A (AD), the form reports P0 and A takes focus
    // (AF); "u 200 200" still reaches A as AU, but off the control no click follows.
    const Case cases[] = {
        {"release outside: no click", -1, -1, "d 110 110;u 200 200", "AD P0 AF AU"},
        {"drag onto a neighbour cancels, release there clicks nothing", -1, -1, "m 110 110;d 110 110;m 170 110;u 170 110",
         "AE AD P0 AF BE AL AU"},
        {"press without a move, 1-pixel move, release clicks", -1, -1, "d 110 110;m 111 110;u 111 110",
         "AD P0 AF AE AU AC !0"},
        {"moving off into nothing cancels", -1, -1, "m 110 110;d 110 110;m 300 300;u 300 300", "AE AD P0 AF AL AU"},
        {"overlap: the later control takes the click", -1, -1, "d 130 150;u 130 150", "DD P3 DF DU DC !3"},
        {"overlap: the focused control takes the hover", -1, -1, "d 105 150;u 105 150;m 130 150",
         "CD P2 CF CU CC !2 CE"},
        {"right and bottom edges hit", -1, -1, "d 150 120;u 150 120", "AD P0 AF AU AC !0"},
        {"one past the edge misses", -1, -1, "d 151 121;u 151 121", ""},
        {"disabled and invisible never hit", -1, -1, "d 110 190;u 110 190;d 170 190;m 170 190", ""},
        {"pressing the focused control again refocuses it", -1, -1, "d 110 110;u 110 110;d 110 110",
         "AD P0 AF AU AC !0 AD P0 AX AF"},
        {"wheel reaches the hovered control only", -1, -1, "w;m 110 110;w", "AE AW"},
        {"Tab with one focusable control keeps it", -1, -1, "d 170 110;u 170 110;k 9;k 1033",
         "BD P1 BF BU BC !1 BX BF BX BF"},
        {"keys dropped by an unfocusable control", -1, -1, "d 110 110;k 65;k 9", "AD P0 AF"},
        {"keys reach a focusable control", -1, -1, "d 170 110;k 65", "BD P1 BF BK65"},
        {"Enter and Escape click their controls", 0, 2, "k 13;k 27", "AC !0 CC !2"},
        {"without them they reach the focused control", -1, -1, "d 170 110;k 13;k 27", "BD P1 BF BK13 BK27"},
        {"without them and without focus nothing", -1, -1, "k 13;k 27", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh form per case, so focus, hover and press state never carry over between cases.
        RecordingForm form;
        Build(form);
        // Set after Build; with Enter at 0 and Escape at 2, keys 13 and 27 click A and C even
        // though nothing has focus.
        form.enterControl = c.enter;
        form.escapeControl = c.escape;
        Log.clear();
        Play(form, c.script);
        EXPECT_EQ(Log, c.calls);
    }
}

TEST(GUIControl, TabCyclesWithWrap)
{
    RecordingForm form;
    form.Init(4);
    form.AppendControl(new Probe(&form, 'A', 0, 0, true));
    form.AppendControl(new Probe(&form, 'B', 60, 0));
    form.AppendControl(new Probe(&form, 'C', 120, 0, true));
    // This form has no SetRect call, and the expected log shows the probes hit at their own
    // coordinates, so (130, 10) presses C and focuses it.
    Play(form, "d 130 10");
    Log.clear();
    // Two Tabs skip the unfocusable B: C to A wraps round, then A back to C, each logging the loss
    // of focus before the gain.
    Play(form, "k 9;k 9");
    EXPECT_EQ(Log, "CX AF AX CF");
    EXPECT_EQ(form.focused, 2);
}

TEST(GUIControl, SetRect)
{
    struct Case
    {
        int x, y, w, h, ex, ey, ew, eh;
    };
    // A size of -1 takes the full 1024 by 768 and a position of -1 centres: (1024 - 400) / 2 =
    // 312, (768 - 300) / 2 = 234, and width 401 still gives 623 / 2 = 312, while height 100 gives
    // y 334.
    const Case cases[] = {
        {-1, -1, -1, -1, 0, 0, 1024, 768},
        {-1, -1, 400, 300, 312, 234, 400, 300},
        {-1, 10, 401, 301, 312, 10, 401, 301},
        {5, -1, -1, 100, 5, 334, 1024, 100},
    };
    for (const Case& c : cases)
    {
        GUIInterface form;
        form.SetRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(form.x, c.ex);
        EXPECT_EQ(form.y, c.ey);
        EXPECT_EQ(form.w, c.ew);
        EXPECT_EQ(form.h, c.eh);
    }
}

// The two dropped controls are deleted (ASan would see a leak) and no index names them.
TEST(GUIControl, OverflowDropsTwoControls)
{
    struct Case
    {
        int capacity;
        int count;
        int labelAt; // -1: no overflow label
    };
    // Capacity 10 full of labels: the count stays 10, the button lands at 9 and an overflow label
    // at 8; capacity 2 puts the label at 0 and the button at 1; capacity 1 leaves room for the
    // button alone.
    const Case cases[] = {{10, 10, 8}, {2, 2, 0}, {1, 1, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.capacity);
        GUIInterface form;
        form.Init(c.capacity);
        for (int i = 0; i < c.capacity; ++i)
            form.AddLabel(0, 0, "x", 0, 0xFFFFFF, 0);
        // Every index names the last slot, which gets replaced, so each must come back as -1.
        form.focused = form.pressed = form.hovered = form.enterControl = form.escapeControl = c.capacity - 1;
        const int index = form.AddButton(0, 0, 10, 10, "new", nullptr);
        EXPECT_EQ(form.count, c.count);
        EXPECT_EQ(index, c.count - 1);
        // dynamic_cast checks that the returned slot holds the new button rather than one of the
        // labels.
        EXPECT_NE(dynamic_cast<CGUIButton*>(form.controls[index]), nullptr);
        if (c.labelAt >= 0)
        {
            EXPECT_STREQ(static_cast<CGUILabel*>(form.controls[c.labelAt])->text, "#Control index overflow");
        }
        for (int v : {form.focused, form.pressed, form.hovered, form.enterControl, form.escapeControl})
            EXPECT_EQ(v, -1);
    }
}

TEST(GUIControl, FormClosingItselfFromItsCallbacks)
{
    // Form whose click handler pops itself off the control stack while the click is still being
    // dispatched; Destroy clears its controls.
    struct Closing : GUIInterface
    {
        CCtrlBase* stack = nullptr;
        void Create() override
        {
            Init(2);
            SetRect(0, 0, 200, 100);
            AddButton(10, 10, 50, 20, "close", nullptr);
            // Enter maps to the button, so "k 13" closes the form along the same click path as the
            // mouse script.
            enterControl = 0;
        }
        void Destroy() override { Clear(); }
        void OnControlClicked(int) override { stack->PopForm(); }
    };
    for (const char* script : {"m 20 20;d 20 20;u 20 20", "k 13"})
    {
        SCOPED_TRACE(script);
        CCtrlBase ctrl;
        Closing form;
        form.stack = &ctrl;
        ASSERT_TRUE(ctrl.PushForm(&form));
        Play(form, script);
        // Popping ran Destroy, so the control array is gone and no press is left pending once the
        // dispatch returns.
        EXPECT_EQ(ctrl.TopForm(), nullptr);
        EXPECT_EQ(form.controls, nullptr);
        EXPECT_EQ(form.pressed, -1);
    }
}

// A label holds no value, so the base getters give false, 0 and null.
TEST(GUIControl, ValuelessControlsYieldDefaults)
{
    GUIInterface form;
    form.Init(1);
    form.AddLabel(0, 0, "x", 0, 0, 0);
    EXPECT_FALSE(form.controls[0]->GetBoolValue());
    EXPECT_EQ(form.controls[0]->GetIntValue(), 0);
    EXPECT_EQ(form.controls[0]->GetTextValue(), nullptr);
}
