/*
 * Lays out and draws hint boxes: labels and interface images over a shaded background. A CHint
 * holds fixed-capacity arrays of labels, each owning a copy of its text, and of images; they are
 * sized by Init and released by Free or the destructor. SetMarkupText parses mark-up into these
 * entries, wrapping words at the box width, and Render draws them clamped to a 1024 x 768 screen.
 * BuildCommandMarkup and SetCommandText produce the title, hotkey and description mark-up.
 * InitCommandHints fills the global CommandHints table from locale texts named after HintRecords,
 * plus cost and stats lines from the type table. Init must run before any Add call, since both
 * capacities start at zero.
 */
#include "ui/C_Hint.h"

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/C_VXBuffer.h"
#include "world/C_TechTree.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

// Indexed like HintRecords; this index is the hint number the panel buttons pass.
CHint CommandHints[CommandHintCount];

void CHint::Init(int w, int h, int labelRoom, int imageRoom)
{
    // Old contents are freed first, so calling Init again leaves no stale labels or texts. A
    // negative capacity becomes 0, and the matching array stays null.
    Free();
    width = w;
    height = h;
    labelCapacity = std::max(0, labelRoom);
    imageCapacity = std::max(0, imageRoom);
    labels = labelCapacity > 0 ? new THintLabel[labelCapacity]() : nullptr;
    images = imageCapacity > 0 ? new THintImage[imageCapacity]() : nullptr;
}

void CHint::Free()
{
    // Only the used labels own a text, so only those are deleted. Counts are zeroed afterwards,
    // which makes a second Free (FreeCommandHints, then the destructor) harmless.
    for (int i = 0; i < labelCount; i++)
        delete[] labels[i].text;
    delete[] labels;
    delete[] images;
    labels = nullptr;
    images = nullptr;
    labelCount = labelCapacity = imageCount = imageCapacity = 0;
}

void CHint::AddCustomLabel(int font, int x, int y, const char* text, uint32_t colour)
{
    if (labelCount >= labelCapacity)
    {
        LogAssert("#DEBUG: CHint::AddCustomLabel()", __LINE__, "C_Hint");
        return;
    }
    // A null text becomes an empty label. The text is copied with its terminator, and the label
    // owns the copy until Free.
    const char* t = text ? text : "";
    const size_t n = strlen(t);
    THintLabel& l = labels[labelCount++];
    l.x = x;
    l.y = y;
    l.font = font;
    l.colour = colour;
    l.text = new char[n + 1];
    memcpy(l.text, t, n + 1);
}

void CHint::AddCustomImage(int x, int y, int image)
{
    if (imageCount >= imageCapacity)
    {
        LogAssert("#DEBUG: CHint::AddCustomImage()", __LINE__, "C_Hint");
        return;
    }
    // The image index isn't checked here; Render skips any index outside the interface images.
    images[imageCount++] = {x, y, image};
}

namespace
{
// Digits of a command: count characters of the kind at text, all present; the value into *value.
bool ReadDigits(const char* text, int count, int base, int* value)
{
    // Every one of the count characters must be a digit of the base, and hex accepts either case.
    // For example, "ff8800" gives 0xFF8800. A terminator fails the digit test, so reading never
    // passes the end of the string.
    int v = 0;
    for (int i = 0; i < count; i++)
    {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
    }
    *value = v;
    return true;
}

// Length of the run of characters usable as digits of the kind (at most count), for skipping.
int DigitRun(const char* text, int count, int base)
{
    // Used after a failed read to skip the digits that were present. For example, "\f9x" skips
    // only "9", and 'x' is then drawn as text. The run stops at the terminator.
    int n = 0;
    while (n < count && text[n] && (isdigit(static_cast<unsigned char>(text[n])) ||
                                    (base == 16 && isxdigit(static_cast<unsigned char>(text[n])))))
        n++;
    return n;
}
} // namespace

void CHint::SetMarkupText(int x, int y, const char* text)
{
    if (!text) return;
    // Parsing starts with font 0, white, and the pen at (x, y). labelX marks where the pending run
    // of text began.
    int font = 0;
    uint32_t colour = 0xFFFFFF;
    int penX = x, penY = y, lineHeight = 0;
    int labelX = x;
    std::string pending;
    // Emits the pending run as one label at labelX and starts the next run at the pen. It is
    // called before every colour, font or image change, so each label has a single font and
    // colour.
    auto flush = [&]() {
        if (!pending.empty()) AddCustomLabel(font, labelX, penY, pending.c_str(), colour);
        pending.clear();
        labelX = penX;
    };
    // Moves down by the tallest item on the line. An empty line has height 0, so "\n\n" moves down
    // only once.
    auto newLine = [&]() {
        penX = x;
        penY += lineHeight;
        lineHeight = 0;
        labelX = x;
    };
    // Each character adds its advance plus the font spacing. Once the pen passes the box width,
    // the pending run is wrapped at its last blank.
    auto glyph = [&](char c) {
        const C2DFont& f = GameFonts[font];
        pending += c;
        penX += f.advance[static_cast<unsigned char>(c)] + f.spacing;
        lineHeight = std::max(lineHeight, f.lineHeight);
        if (penX - x <= width) return;
        const size_t blank = pending.rfind(' ');
        if (blank == std::string::npos)
        {
            // A word without a blank moves down when its line already holds something.
            if (labelX == x) return;
            // The run began after earlier labels on this line, so the whole word moves to the next
            // line. A word that starts its line stays and overflows instead.
            const std::string word = pending;
            pending.clear();
            newLine();
            for (char w : word)
            {
                pending += w;
                penX += f.advance[static_cast<unsigned char>(w)] + f.spacing;
            }
            lineHeight = f.lineHeight;
            return;
        }
        // Text before the last blank becomes a label on this line, the blank itself is dropped,
        // and the rest starts the next line. The pen is re-measured with the current font, which
        // is valid because a run never spans a font change. For example, "go home" overflowing at
        // 'e' leaves "go" here and moves "home".
        const std::string rest = pending.substr(blank + 1);
        pending.resize(blank);
        if (!pending.empty()) AddCustomLabel(font, labelX, penY, pending.c_str(), colour);
        pending.clear();
        newLine();
        for (char w : rest)
        {
            pending += w;
            penX += f.advance[static_cast<unsigned char>(w)] + f.spacing;
        }
        lineHeight = f.lineHeight;
    };
    for (const char* p = text; *p;)
    {
        if (*p != '\\')
        {
            glyph(*p++);
            continue;
        }
        // The command letter is case-insensitive. A trailing backslash reads the terminator, falls
        // to default, and is drawn as text.
        const char command = static_cast<char>(tolower(static_cast<unsigned char>(p[1])));
        const char* args = p + 2;
        int value = 0;
        switch (command)
        {
        case 'c':
            if (ReadDigits(args, 6, 16, &value))
            {
                flush();
                colour = static_cast<uint32_t>(value);
                p = args + 6;
            }
            else
                p = args + DigitRun(args, 6, 16);
            break;
        case 'f':
            // A font is two decimal digits and must be below GameFontCount. For example, "\f03"
            // selects font 3.
            if (ReadDigits(args, 2, 10, &value) && value < GameFontCount)
            {
                flush();
                font = value;
                p = args + 2;
            }
            else
                p = args + DigitRun(args, 2, 10);
            break;
        case 'i':
            // The text is flushed before the image. An image that would pass the width on a
            // non-empty line starts a new line, its height raises the line height, and the next
            // text run starts right after it. With no images loaded, the size is 0.
            if (ReadDigits(args, 3, 10, &value) && value < InterfaceImageCount)
            {
                flush();
                const int w = Images2D ? Images2D[value].width : 0;
                const int h = Images2D ? Images2D[value].height : 0;
                if (penX + w - x > width && penX > x) newLine();
                AddCustomImage(penX, penY, value);
                lineHeight = std::max(lineHeight, h);
                penX += w;
                labelX = penX;
                p = args + 3;
            }
            else
                p = args + DigitRun(args, 3, 10);
            break;
        case 'n':
            flush();
            newLine();
            p = args;
            break;
        // "\\\\" in the mark-up produces one backslash glyph.
        case '\\':
            glyph('\\');
            p = args;
            break;
        default:
            // Unknown: the backslash stays as text.
            glyph('\\');
            // Only the backslash is consumed, so the character after it is read again as ordinary
            // text.
            p++;
            break;
        }
    }
    // Emits whatever remains after the last command or wrap.
    flush();
}

void BuildCommandMarkup(const char* hotkey, const char* title, const char* description, char* out, int size)
{
    // An empty hotkey or "-" counts as no hotkey.
    const bool hasKey = hotkey && *hotkey && strcmp(hotkey, "-") != 0;
    const bool hasTitle = title && *title;
    const std::string t = hasTitle ? title : "";
    const std::string d = description ? description : "";
    std::string m;
    // Without a key or a title, the title is drawn in font 3 white and the description in font 4
    // grey. With no title, the description starts at the top line.
    if (!hasKey || !hasTitle)
    {
        if (hasTitle) m += "\\f03\\cffffff" + t + "\\n";
        if (!d.empty()) m += "\\f04\\caaaaaa" + d;
    }
    else
    {
        size_t at = std::string::npos;
        // A single-character hotkey is searched in the title, first as a capital, then in either
        // case. Longer keys such as "Escape" or "F10" are never searched.
        if (strlen(hotkey) == 1)
        {
            const char upper = static_cast<char>(toupper(static_cast<unsigned char>(hotkey[0])));
            at = t.find(upper);
            if (at == std::string::npos)
                for (size_t i = 0; i < t.size() && at == std::string::npos; i++)
                    if (toupper(static_cast<unsigned char>(t[i])) == upper) at = i;
        }
        // If the key letter isn't found, it is appended in parentheses in yellow. Otherwise that
        // letter is recoloured in place. For example, "B" with "Build" gives
        // "\f03\cffffff\cffff00B\cffffffuild".
        if (at == std::string::npos)
            m = "\\f03\\cffffff" + t + " (\\cffff00" + hotkey + "\\cffffff)";
        else
            m = "\\f03\\cffffff" + t.substr(0, at) + "\\cffff00" + t[at] + "\\cffffff" + t.substr(at + 1);
        // A line break and the description follow even when the description is empty.
        m += "\\n\\f04\\caaaaaa" + d;
    }
    // A size of 0 or less writes nothing. Otherwise the mark-up is cut to size - 1 characters plus
    // a terminator.
    if (size <= 0) return;
    const size_t n = std::min(m.size(), static_cast<size_t>(size - 1));
    memcpy(out, m.data(), n);
    out[n] = 0;
}

void CHint::SetCommandText(int x, int y, const char* hotkey, const char* title, const char* description)
{
    // Mark-up longer than 4095 characters is cut there.
    std::string buffer(4096, '\0');
    BuildCommandMarkup(hotkey, title, description, buffer.data(), static_cast<int>(buffer.size()));
    SetMarkupText(x, y, buffer.c_str());
}

void CHint::AddCostLine(int x, int y, const TTechTreeItem* row)
{
    // Zero amounts are skipped, and later costs move left into the gap, 80 pixels apart. For
    // example, stone 50 and gold 20 with no wood put stone at x and gold at x + 80. Each icon sits
    // 4 pixels lower than its number, which is 22 pixels to the right in font 3.
    if (!row) return;
    const struct
    {
        uint32_t amount;
        int icon;
    } costs[] = {{row->wood, 91}, {row->stone, 92}, {row->gold, 93}};
    for (const auto& c : costs)
    {
        if (c.amount == 0) continue;
        AddCustomImage(x, y + 4, c.icon);
        AddCustomLabel(3, x + 22, y, std::to_string(c.amount).c_str(), 0xFFFFFF);
        x += 80;
    }
}

void CHint::AddStatsLines(int x, int y, const TTechTreeItem* row)
{
    if (!row) return;
    // Three rows 35 pixels apart, each with icon 76, 77 or 78 and its number 35 pixels to the
    // right.
    const uint32_t values[3] = {row->hitPoints, row->attack, row->attackRange};
    for (int i = 0; i < 3; i++)
    {
        AddCustomImage(x, y + 35 * i, 76 + i);
        AddCustomLabel(3, x + 35, y + 2 + 35 * i, std::to_string(values[i]).c_str(), 0xFFFFFF);
    }
}

void CHint::ClampToScreen(int* x, int* y) const
{
    // Only the right and bottom edges are enforced, so a negative corner stays negative. For
    // example, width 650 at x = 500 gives 1150 > 1023, so x becomes 374.
    if (*x + width > 1023) *x = 1024 - width;
    if (*y + height > 767) *y = 768 - height;
}

void CHint::Render(int x, int y)
{
    ClampToScreen(&x, &y);
    if (D3DDevice)
    {
        // The background darkens what lies under it: black, more opaque at the left edge.
        ReportFatalD3DError("CHint::Render/1", D3DDevice->SetRenderState(plat::D3DRS_ALPHABLENDENABLE, 1));
        // With no texture bound, the quad is drawn in its vertex colours only.
        ReportFatalD3DError("CHint::Render/2", D3DDevice->SetTexture(0, nullptr));
        CVXBuffer& vb = TheVXBuffer;
        vb.Begin2d(4);
        vb.Add2d(static_cast<float>(x), static_cast<float>(y), 0xA0000000u, 0, 0);
        vb.Add2d(static_cast<float>(x + width), static_cast<float>(y), 0x30000000u, 0, 0);
        vb.Add2d(static_cast<float>(x + width), static_cast<float>(y + height), 0x30000000u, 0, 0);
        vb.Add2d(static_cast<float>(x), static_cast<float>(y + height), 0xA0000000u, 0, 0);
        vb.Show2d();
        ReportFatalD3DError("CHint::Render/3", D3DDevice->SetRenderState(plat::D3DRS_ALPHABLENDENABLE, 0));
    }
    for (int i = 0; i < labelCount; i++)
    {
        const THintLabel& l = labels[i];
        // Labels with an out-of-range font are skipped, and the colour is made opaque by OR-ing in
        // 0xFF000000. Labels are drawn before images.
        if (l.font < 0 || l.font >= GameFontCount) continue;
        GameFonts[l.font].PrintShadow(x + l.x, y + l.y, l.text, 0xFF000000u | l.colour, 0);
    }
    for (int i = 0; i < imageCount; i++)
    {
        const THintImage& m = images[i];
        if (Images2D && m.image >= 0 && m.image < InterfaceImageCount) Images2D[m.image].Render(x + m.x, y + m.y);
    }
}

// ---- The command hint table ----------------------------------------------------------------------------

namespace
{
// Key names between "HH_" and "_H" / "_D"; records 57 on (technologies) are named without their "TC_".
struct THintRecord
{
    const char* name;
    const char* hotkey;
};

// The index is the hint number. The hotkey is the text passed to BuildCommandMarkup, where "-"
// means none. The array is sized by CommandHintCount, and InitCommandHints reads every entry.
const THintRecord HintRecords[CommandHintCount] = {
    {"WORKER_BUILD", "B"}, {"WORKER_BUILDADVANCED", "A"}, {"WORKER_REPAIR", "R"}, {"WORKER_HARVEST", "H"},
    {"CANCEL", "Escape"}, {"CANCEL_RESEARCH", "Escape"}, {"RALLYPOINT", "R"}, {"STOP", "T"},
    {"W_BUILD_HOUSE", "H"}, {"W_BUILD_WAREHOUSE", "A"}, {"W_BUILD_CASTLE", "C"}, {"W_BUILD_BARRACKS", "B"},
    {"W_BUILD_MONASTERY", "M"}, {"W_BUILD_TOWER", "T"}, {"W_BUILD_WALL", "W"}, {"W_BUILD_BLACKSMITH", "S"},
    {"W_BUILD_TRAP", "T"}, {"W_BUILD_DOCKS", "D"}, {"W_BUILD_KEEP", "K"}, {"W_BUILD_STRONGHOLD", "S"},
    {"W_BUILD_ALCHEMY", "L"}, {"W_BUILD_DARKALTAR", "R"}, {"PRIEST_HEAL", "H"}, {"MILITARY_ATTACK", "A"},
    {"MILITARY_ATTACKGROUND", "G"}, {"MILITARY_PATROL", "P"}, {"MILITARY_DEFEND", "F"},
    {"MILITARY_S_AGRESSIVE", "R"}, {"MILITARY_S_DEFENSIVE", "D"}, {"MILITARY_S_STANDGROUND", "S"},
    {"SHIP_UNGARRISONALL", "U"}, {"SHIP_UNGARRISON1", "-"}, {"BUILD_SETTLER", "S"}, {"CAST_MAGIC", "M"},
    {"KING_UNGARRISON", "U"}, {"KING_GARRISON", "G"}, {"IF_MINIMAP_DARK", "-"}, {"IF_ONLYUNITS", "-"},
    {"IF_UNITACGIONS", "-"}, {"IF_FOW_FILTER", "-"}, {"IF_INGAME_MENU", "F10"}, {"TRAIN_WORKER", "L"},
    {"TRAIN_WARRIOR", "W"}, {"TRAIN_ARCHER", "A"}, {"TRAIN_TOWERARCHER", "A"}, {"TRAIN_CATAPULT", "C"},
    {"TRAIN_LIGHTCAVALRY", "L"}, {"TRAIN_TRANSPORTSHIP", "T"}, {"TRAIN_PRIEST", "P"}, {"TRAIN_CROSSBOWMAN", "O"},
    {"TRAIN_KNIGHT", "K"}, {"TRAIN_WARGALLEY", "W"}, {"TRAIN_DEMOLISHMAN", "M"}, {"TRAIN_HEAVYCAVALRY", "E"},
    {"TRAIN_GIANT", "G"}, {"TRAIN_DEMON", "D"}, {"TRAIN_UNDEAD", "U"}, {"HARVEST_WOOD_1", "H"},
    {"HARVEST_WOOD_2", "H"}, {"HARVEST_WOOD_3", "T"}, {"HARVEST_1", "M"}, {"HARVEST_2", "M"},
    {"CARRY_1", "B"}, {"CARRY_2", "B"}, {"CARRY_3", "D"}, {"STRONGHOLD", "S"}, {"BUILDSPD_1", "I"},
    {"BUILDSPD_2", "F"}, {"ATTACK_C_1", "I"}, {"ATTACK_C_2", "H"}, {"ATTACK_C_3", "W"},
    {"DEFENSE_C_1", "W"}, {"DEFENSE_C_2", "O"}, {"DEFENSE_C_3", "S"}, {"DEFENSE_R_1", "L"},
    {"DEFENSE_R_2", "C"}, {"DEFENSE_R_3", "T"}, {"ATTACK_R_1", "G"}, {"ATTACK_R_2", "P"},
    {"ATTACK_R_3", "D"}, {"RANGE_1", "B"}, {"RANGE_2", "U"}, {"RANGE_3", "E"}, {"ATTACK_M_1", "N"},
    {"ATTACK_M_2", "M"}, {"ATTACK_M_3", "A"}, {"IRONWORK", "V"}, {"HORSERIDE", "H"},
    {"CROSSBOW", "C"}, {"WARGALLEY", "C"}, {"SHIP_SPEED_1", "A"}, {"SHIP_SPEED_2", "O"},
    {"SHIP_ATT_1", "I"}, {"SHIP_ATT_2", "D"}, {"SHIP_RANGE_1", "N"}, {"SHIP_RANGE_2", "B"},
    {"MACHINE_D_1", "I"}, {"MACHINE_D_2", "B"}, {"MACHINE_D_3", "A"}, {"CAT_ATT_1", "H"},
    {"CAT_ATT_2", "E"}, {"MERCENARY", "M"}, {"CAT_RNG_1", "S"}, {"BUILD_D_1", "O"},
    {"BUILD_D_2", "N"}, {"FF_WALL", "F"}, {"PRIEST_DEF", "H"}, {"PRIEST_ATT", "F"},
    {"AO_GOD", "A"}, {"RAIN_HELL", "A"}, {"ADVANCED_BD", "E"}, {"PYROTECHNIC", "P"},
    {"EXPLOSIVE", "X"}, {"BALLISTIC", "B"}, {"CURVEDSHOT", "C"}, {"FLAMEARROW", "F"},
    {"HIDEOUT", "H"}, {"BLOODBATH", "L"},
};

const char* HintText(int k, const char* suffix)
{
    // For example, k = 0 with "_H" looks up "HH_WORKER_BUILD_H", and k = 57 looks up
    // "HH_TC_HARVEST_WOOD_1_H". A missing text becomes an empty string.
    const std::string key = std::string("HH_") + (k >= 57 ? "TC_" : "") + HintRecords[k].name + suffix;
    const char* t = TheLocalizer.GetText(key.c_str(), false);
    return t ? t : "";
}

// The type-table row a record charges: buildings their button's row, units and technologies their own.
const TTechTreeItem* HintRow(int k)
{
    if (!TechTreeItems) return nullptr;
    // Records 8 to 21 take their building cast from this table. Records 18 and 19 both use cast
    // 11, matching the basic and advanced build lists, and each uses the first building row with
    // that cast.
    static const int BuildingCasts[14] = {5, 7, 1, 2, 8, 6, 9, 4, 12, 13, 11, 11, 3, 15};
    int row = -1;
    if (k >= 8 && k <= 21)
    {
        const int cast = BuildingCasts[k - 8];
        for (int r = FirstBuildingRow; r < FirstTechnologyRow && row < 0; r++)
            if (static_cast<int>(TechTreeItems[r].buildingCast) == cast) row = r;
    }
    else if (k >= 41 && k <= 53)
        row = k - 41;
    else if (k >= 54 && k <= 56)
        row = k - 54 + 22;
    else if (k >= 57)
        row = k - 18;
    return row >= 0 && row < TechTreeRowCount ? &TechTreeItems[row] : nullptr;
}
} // namespace

void InitCommandHints()
{
    for (int k = 0; k < CommandHintCount; k++)
    {
        CHint& h = CommandHints[k];
        const THintRecord& r = HintRecords[k];
        const char* title = HintText(k, "_H");
        const char* description = HintText(k, "_D");
        // Building hints show title and description, with costs at x = 400.
        if (k >= 8 && k <= 21)
        {
            h.Init(650, 150, 10, 3);
            h.SetCommandText(0, 0, r.hotkey, title, description);
            h.AddCostLine(400, 0, HintRow(k));
        }
        else if (k >= 41 && k <= 56 && k != 44)
        {
            h.Init(650, 150, 15, 6);
            h.SetCommandText(0, 0, r.hotkey, title, nullptr);
            h.AddCostLine(400, 0, HintRow(k));
            h.AddStatsLines(0, 35, HintRow(k));
            h.SetCommandText(90, 30, nullptr, nullptr, description);
        }
        else if (k == 44)
        {
            h.Init(650, 150, 15, 6);
            h.SetCommandText(0, 0, r.hotkey, title, description);
            h.AddCostLine(400, 0, HintRow(k));
        }
        else if (k >= 57)
        {
            h.Init(650, 150, 10, 6);
            h.SetCommandText(0, 0, r.hotkey, title, description);
            h.AddCostLine(400, 0, HintRow(k));
        }
        else
        {
            // The remaining records get text only. Image room is reserved only for records 32 to
            // 40, so image entries in any other such text are dropped with a debug line.
            h.Init(650, 150, 10, k >= 32 && k <= 40 ? 6 : 0);
            h.SetCommandText(0, 0, r.hotkey, title, description);
        }
    }
}

void FreeCommandHints()
{
    // Every hint is freed, and a later InitCommandHints can lay them out again.
    for (CHint& h : CommandHints)
        h.Free();
}
