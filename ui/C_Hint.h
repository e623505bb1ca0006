// Hint boxes: labels and interface images laid out from a mark-up text over a shaded background;
// the command hint table holds one per command button.
#pragma once

#include <cstdint>

struct TTechTreeItem;

struct THintLabel
{
    int32_t x;
    int32_t y;
    int32_t font;
    uint32_t colour; // 0xRRGGBB
    char* text;      // owned
};

struct THintImage
{
    int32_t x;
    int32_t y;
    int32_t image; // interface image index
};

class CHint
{
  public:
    CHint() = default;
    ~CHint() { Free(); }
    CHint(const CHint&) = delete;
    CHint& operator=(const CHint&) = delete;

    void Init(int w, int h, int labelCapacity, int imageCapacity);
    void Free();
    // Entries past the capacity are dropped with a debug line.
    void AddCustomLabel(int font, int x, int y, const char* text, uint32_t colour);
    void AddCustomImage(int x, int y, int image);
    // "\cRRGGBB" colour, "\fNN" font, "\iNNN" image, "\n" new line, "\\" backslash; a malformed
    // command (digits missing or wrong, font or image out of range) is skipped.
    void SetMarkupText(int x, int y, const char* text);
    void SetCommandText(int x, int y, const char* hotkey, const char* title, const char* description);
    void AddCostLine(int x, int y, const TTechTreeItem* row);
    void AddStatsLines(int x, int y, const TTechTreeItem* row);
    // Kept on the 1024 x 768 screen.
    void Render(int x, int y);
    // Where Render draws the box for the asked corner.
    void ClampToScreen(int* x, int* y) const;

    int32_t width = 0;
    int32_t height = 0;
    THintLabel* labels = nullptr;
    int32_t labelCount = 0;
    int32_t labelCapacity = 0;
    THintImage* images = nullptr;
    int32_t imageCount = 0;
    int32_t imageCapacity = 0;
};

// The command mark-up of a hint: title with its hotkey letter in yellow, the description below.
// hotkey null or "-": none.
void BuildCommandMarkup(const char* hotkey, const char* title, const char* description, char* out, int size);

constexpr int CommandHintCount = 118;
extern CHint CommandHints[CommandHintCount];

// Lays out every command hint from the locale texts and the type table (frees first).
void InitCommandHints();
void FreeCommandHints();
