// Widgets driven through their form with a fixed-width fixture font (10 pixels a character,
// line height 16): list rows and scrolling, edit box keys and limits, combo box choices,
// slider ends, check box toggling and text wrapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "engine/C_2DFont.h"
#include "engine/GlobalFunc_Screen.h"
#include "ui/C_GUI_Control.h"
#include "ui/C_GUI_Lists.h"
#include "ui/C_GUI_Widgets.h"

namespace test_C_GUI_Widgets
{
struct FixtureFont : ::testing::Test
{
    void SetUp() override
    {
        saved = GlobalFunc::MeasureTextWidth;
        savedHeight = GameFonts[0].lineHeight;
        GlobalFunc::MeasureTextWidth = FixedWidth;
        GameFonts[0].lineHeight = 16;
        form.Init(8);
        form.SetRect(0, 0, 400, 300);
    }
    void TearDown() override
    {
        form.Clear();
        GlobalFunc::MeasureTextWidth = saved;
        GameFonts[0].lineHeight = savedHeight;
    }
    template <class T> T* Add(T* control)
    {
        form.ReserveControl();
        form.AppendControl(control);
        return control;
    }
    int (*saved)(int, const char*) = nullptr;
    int savedHeight = 0;
    GUIInterface form;
};

std::string Items(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? ";" : "") + std::to_string(i);
    return s;
}
} // namespace test_C_GUI_Widgets
using namespace test_C_GUI_Widgets;

TEST_F(FixtureFont, ListBoxRowsSelectionAndScrolling)
{
    CGUIListBox* list = Add(new CGUIListBox(&form, 10, 10, 200, 100, 0, Items(12).c_str(), 9));
    EXPECT_EQ(list->visibleRows, 5);
    EXPECT_EQ(list->topRow, 5);

    list->SetItems(Items(3).c_str(), 7);
    EXPECT_EQ(list->selected, 2);
    list->OnMouseWheelDown();
    list->OnMouseWheelUp();
    EXPECT_EQ(list->topRow, 0);

    list->SetItems(Items(1000).c_str(), 0);
    const int barX = 10 + 200 - 2;
    for (auto [y, top] : {std::pair{110, 995}, std::pair{10, 0}, std::pair{110, 995}})
    {
        SCOPED_TRACE(y);
        form.OnMouseMove(barX, 50); // the first move only enters
        form.OnMouseMove(barX, 50);
        form.OnMouseButtonDown(barX, 50);
        EXPECT_EQ(list->dragging, 1);
        form.OnMouseMove(barX, y);
        form.OnMouseButtonUp(barX, y);
        EXPECT_EQ(list->topRow, top);
        EXPECT_GE(list->thumbPosition, 0);
        EXPECT_LE(list->thumbPosition, list->Track());
    }

    list->SetItems("", 3);
    EXPECT_EQ(list->selected, -1);
    list->OnMouseWheelDown();
    EXPECT_EQ(list->topRow, 0);
}

TEST_F(FixtureFont, ListBoxSelectsOnPress)
{
    CGUIListBox* list = Add(new CGUIListBox(&form, 10, 10, 200, 100, 0, "a;b;c", 0));
    form.OnMouseMove(30, 35);
    form.OnMouseMove(30, 35); // second row
    form.OnMouseButtonDown(30, 35);
    EXPECT_EQ(list->GetIntValue(), 1);
}

TEST_F(FixtureFont, EditBoxKeys)
{
    struct Case
    {
        const char* name;
        const char* start;
        int limit;
        std::vector<int> keys;
        const char* text;
        int caret;
    };
    const Case cases[] = {
        {"12 accepted, the 13th refused", "", 12, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'},
         "abcdefghijkl", 11},
        {"Home then Backspace does nothing", "abc", 12, {1060, 8}, "abc", -1},
        {"End then Backspace deletes the last", "abc", 12, {1060, 1059, 8}, "ab", 1},
        {"control codes and Delete ignored", "abc", 12, {1, 27, 13, 1070, 1062}, "abc", 2},
        {"insert after the caret", "ac", 12, {1061, 'b'}, "abc", 1},
        {"Left stops before the first", "ab", 12, {1061, 1061, 1061, 'x'}, "xab", 0},
        {"Right stops at the last", "ab", 12, {1060, 1063, 1063, 1063, 'x'}, "abx", 2},
        {"width in the box font limits too", "", 100, std::vector<int>(30, 'w'), "wwwwwwwwwwwwwwwwwww", 18},
        {"Windows-1252 letters typed", "", 12, {0xE9}, "\xE9", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        form.Clear();
        form.Init(2);
        // 200 wide: the box font takes 19 characters (190 <= w - 10).
        const int i = form.AddEditBox(0, 0, 200, 20, c.start, 0, -1, c.limit);
        EXPECT_EQ(form.focused, i);
        for (int k : c.keys)
            form.OnKey(k);
        EXPECT_STREQ(form.controls[i]->GetTextValue(), c.text);
        EXPECT_EQ(static_cast<CGUIEditBox*>(form.controls[i])->caret, c.caret);
    }
}

TEST_F(FixtureFont, EditBoxMeasuringFontLimit)
{
    const int i = form.AddEditBox(0, 0, 400, 20, "", 0, 0, 35); // 35 pixels: three characters
    for (int k : {'a', 'b', 'c', 'd'})
        form.OnKey(k);
    EXPECT_STREQ(form.controls[i]->GetTextValue(), "abc");
    EXPECT_EQ(form.controls[i]->GetIntValue(), 0);
    static_cast<CGUIEditBox*>(form.controls[i])->text = "42x";
    EXPECT_EQ(form.controls[i]->GetIntValue(), 42);
}

TEST_F(FixtureFont, ComboBoxChoices)
{
    struct Case
    {
        const char* name;
        int y;           // the box near the top or the foot of the 300-high form
        int moveRow;     // row under the pointer before the release, counted from the open box's top
        int selected;
        bool downward;
    };
    const Case cases[] = {
        {"near the foot opens upward; release on the closed row keeps", 260, 3, 0, false},
        {"upward: drag to B", 260, 1, 1, false},
        {"downward: drag to B", 10, 2, 1, true},
        {"downward: release on the closed row keeps", 10, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        form.Clear();
        form.Init(2);
        CGUIComboBox* combo = Add(new CGUIComboBox(&form, 10, c.y, 100, 20, 0, "A;B;C", 0));
        form.OnMouseMove(20, c.y + 5);
        form.OnMouseButtonDown(20, c.y + 5);
        ASSERT_EQ(combo->open, 1);
        EXPECT_EQ(combo->downward, c.downward ? 1 : 0);
        EXPECT_EQ(combo->h, 80);
        const int py = combo->y + c.moveRow * 20 + 5;
        form.OnMouseMove(20, py);
        form.OnMouseButtonUp(20, py);
        if (c.selected == 0)
        {
            // Released off the items, the opening press leaves the list open; a click there closes it.
            EXPECT_EQ(combo->open, 1);
            form.OnMouseButtonDown(20, py);
            form.OnMouseButtonUp(20, py);
        }
        EXPECT_EQ(combo->open, 0);
        EXPECT_EQ(combo->GetIntValue(), c.selected);
        EXPECT_EQ(combo->y, c.y);
        EXPECT_EQ(combo->h, 20);
    }
}

namespace test_C_GUI_Widgets
{
// Records the order the controls are drawn in and which are clicked.
std::vector<std::string> Drawn;
struct DrawnCombo : CGUIComboBox
{
    using CGUIComboBox::CGUIComboBox;
    void Render() override
    {
        Drawn.push_back("combo");
        CGUIComboBox::Render();
    }
};
struct DrawnButton : CGUIControl
{
    DrawnButton(GUIInterface* owner, int px, int py) : CGUIControl(owner, px, py, 100, 20) {}
    void Render() override { Drawn.push_back("button"); }
};
struct ClickForm : GUIInterface
{
    void OnControlClicked(int index) override { clicked.push_back(index); }
    std::vector<int> clicked;
};
} // namespace test_C_GUI_Widgets

// Plain clicks (press and release in place) as a player makes them: the first opens the list and
// leaves it open, drawn over the controls below it; the next chooses the item under it, even where a
// button lies under the list. A list box takes the row under the first press after the pointer came in.
TEST_F(FixtureFont, ComboBoxPlainClicksOverOtherControls)
{
    ClickForm f;
    f.Init(4);
    f.SetRect(0, 0, 400, 300);
    auto* combo = new DrawnCombo(&f, 10, 10, 100, 20, 0, "A;B;C", 0);
    f.AppendControl(combo);
    f.AppendControl(new DrawnButton(&f, 10, 50)); // under item B once the list opens
    auto click = [&](int px, int py)
    {
        f.OnMouseMove(px, py);
        f.OnMouseButtonDown(px, py);
        f.OnMouseButtonUp(px, py);
    };
    click(20, 15);
    ASSERT_EQ(combo->open, 1);
    f.OnMouseMove(21, 16);
    EXPECT_EQ(combo->open, 1);
    Drawn.clear();
    f.focused = 1; // whatever holds the focus, the open list is drawn last
    f.RenderControls();
    EXPECT_EQ(Drawn, (std::vector<std::string>{"button", "combo"}));

    click(20, 55); // item B, over the button
    EXPECT_EQ(combo->open, 0);
    EXPECT_EQ(combo->GetIntValue(), 1);
    EXPECT_EQ(f.clicked, (std::vector<int>{0, 0}));
    f.Clear();

    CGUIListBox* list = Add(new CGUIListBox(&form, 10, 100, 200, 100, 0, "a;b;c", -1));
    form.OnMouseMove(30, 125); // enters the list: no move inside it yet
    form.OnMouseButtonDown(30, 125);
    form.OnMouseButtonUp(30, 125);
    EXPECT_EQ(list->GetIntValue(), 1);
}

TEST_F(FixtureFont, SliderEnds)
{
    struct Case
    {
        int lo, hi, at, value;
    };
    // Width 210, thumb 10: left edge + 5 gives the minimum, right edge - 5 the maximum.
    const Case cases[] = {{0, 100, 15, 0}, {0, 100, 215, 100}, {0, 100, 115, 50}, {0, 100, -50, 0},
                          {0, 100, 900, 100}, {7, 7, 115, 7}};
    for (const Case& c : cases)
    {
        form.Clear();
        form.Init(2);
        const int i = form.AddSlider(10, 10, 210, 20, c.lo, c.hi, 3);
        auto* slider = static_cast<CGUISlider*>(form.controls[i]);
        slider->thumbWidth = 10;
        form.OnMouseButtonDown(c.at < 10 ? 10 : c.at > 220 ? 220 : c.at, 15);
        slider->OnMouseMove(c.at, 15);
        form.OnMouseButtonUp(c.at, 15);
        EXPECT_EQ(slider->GetIntValue(), c.value) << c.at;
        EXPECT_EQ(form.result, i); // the form heard every move
    }
}

TEST_F(FixtureFont, CheckBoxTogglesOnPressAndCopiesItsCaption)
{
    std::string caption = "Music";
    const int i = form.AddCheckBox(10, 10, 0, caption.c_str(), false);
    caption = "xxxxx";
    auto* box = static_cast<CGUICheckBox*>(form.controls[i]);
    EXPECT_STREQ(box->caption, "Music");
    EXPECT_EQ(box->h, 16);
    EXPECT_EQ(box->w, 50 + 16);
    form.OnMouseButtonDown(12, 12);
    form.OnMouseMove(300, 250); // dragged off: still toggled
    form.OnMouseButtonUp(300, 250);
    EXPECT_TRUE(box->GetBoolValue());
    EXPECT_EQ(form.result, -1);
}

TEST_F(FixtureFont, TextBoxWraps)
{
    struct Case
    {
        const char* text;
        int w;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"aaa bbb", 50, {"aaa ", "bbb"}},
        {"abcdefgh", 30, {"abc", "def", "gh"}},
        {"a/b-c", 30, {"a/", "b-c"}},
        {"", 30, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CGUITextBox box(&form, 0, 0, c.w, c.text, 0, 0xFFFFFF, 0);
        ASSERT_EQ(box.lines.count, static_cast<int>(c.lines.size()));
        for (int i = 0; i < box.lines.count; ++i)
            EXPECT_STREQ(*box.lines.items[i], c.lines[i].c_str());
    }
}
