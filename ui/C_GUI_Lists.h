// Controls that choose one of several items: the drop-down combo box and the scrolling list box.
#pragma once

#include <vector>

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"

// Splits "A;B;C" into its items (an empty or null text gives none).
void SplitItems(const char* text, CStrList& items);

class CGUIComboBox : public CGUIControl
{
  public:
    CGUIComboBox(GUIInterface* owner, int px, int py, int pw, int ph, int fnt, const char* itemText, int sel);
    int GetIntValue() override { return selected; }
    void SetIntValue(int v) override { selected = v; }
    void OnMouseButtonDown(int px, int py) override;
    void OnClick() override;
    void OnMouseMove(int px, int py) override;
    void OnMouseEnter() override { hover = 1; }
    void OnMouseLeave() override;
    void Render() override;
    bool OnTop() const override { return open != 0; }
    void SetItems(const char* itemText);
    void Close();

    uint8_t hover = 0;
    CStrList items;
    uint8_t open = 0;
    uint8_t openedByPress = 0; // the press that opened it is not yet released
    uint8_t downward = 0;
    int32_t hot = -1;
    int32_t selected;
    int32_t savedW = 0, savedH = 0, savedX = 0, savedY = 0;
    int32_t font;
};

class CGUIListBox : public CGUIControl
{
  public:
    CGUIListBox(GUIInterface* owner, int px, int py, int pw, int ph, int fnt, const char* itemText, int sel);
    int GetIntValue() override { return selected; }
    void OnMouseButtonDown(int px, int py) override;
    void OnMouseButtonUp(int, int) override { dragging = 0; }
    void OnMouseMove(int px, int py) override;
    void OnMouseEnter() override { hover = 1; }
    void OnMouseLeave() override;
    void OnMouseWheelUp() override { Scroll(-1); }
    void OnMouseWheelDown() override { Scroll(1); }
    void Render() override;
    void SetItems(const char* itemText, int sel);
    void DragTo(int mouseY);
    void Scroll(int delta);
    int Track() const { return h - thumbHeight - 4; }
    int RowHeight() const;

    CStrList items;
    // Rows set here are shown grey and can't be chosen (empty: none).
    std::vector<uint8_t> greyed;
    bool IsGreyed(int row) const { return row >= 0 && row < (int)greyed.size() && greyed[row]; }
    int32_t selected = -1;
    uint8_t hover = 0;
    int32_t hot = -1;
    uint8_t dragging = 0;
    uint8_t overScrollBar = 0;
    int32_t visibleRows = 0;
    int32_t topRow = 0;
    int32_t font;
    int32_t thumbWidth = 0;
    int32_t thumbHeight = 0;
    int32_t thumbPosition = 0;
};
