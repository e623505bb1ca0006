/*
 * Builds three text forms: the mission objectives list, the spoken-dialog history and the map
 * script's message box. Each Create wraps its text into a CStrList and, where there are several
 * entries, records a (first line, line count) range per entry. Each Render1Frame draws the form
 * and then prints those stored lines, so Create must run before rendering, and Destroy clears the
 * lists. OpenScriptMessage fills in the message before opening its form because Create wraps it.
 */
#include "ui/F_MissionObjectives.h"
#include <algorithm>

#include <string>

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc_Screen.h"
#include "ui/C_CtrlBase.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_Mission.h"
#include "world/C_Player.h"

FMissionObjectives MissionObjectives;
FDialogs Dialogs;
FScriptMessage ScriptMessage;

namespace
{
// Fonts outside the loaded range print nothing. The colour is ORed with 0xFF000000 so the text is
// always fully opaque.
void Print(int font, int px, int py, const char* text, uint32_t colour)
{
    if (font >= 0 && font < GameFontCount)
        GameFonts[font].PrintShadow(px, py, text, 0xFF000000u | colour, 0);
}

// Appends the wrapped lines of a text; returns the first line's index and the count.
std::pair<int, int> AppendWrapped(CStrList& out, int font, int width, const char* text)
{
    // Wraps into a temporary list and then copies it, so first indexes into out. For example, if
    // out holds 5 lines and the text wraps to 3, the result is {5, 3}.
    CStrList wrapped;
    GlobalFunc::SplitTextToLines(font, width, text ? text : "", wrapped);
    const int first = out.count;
    for (int i = 0; i < wrapped.count; ++i)
        out.Add(wrapped.items[i]->c_str());
    return {first, wrapped.count};
}

// The random-game row of a player: the first "%s" replaced by the name, as text.
std::string RandomGameRow(const char* pattern, const char* name)
{
    // Only the first "%s" is replaced; a pattern without one comes back unchanged, and a null name
    // counts as empty.
    std::string p = pattern ? pattern : "";
    const size_t at = p.find("%s");
    if (at != std::string::npos)
        p.replace(at, 2, name ? name : "");
    return p;
}

C2DImage* Portrait(const TDialogRecord& r)
{
    // Returns null for a player out of range or an image index the player's script does not hold,
    // so callers treat null as "no portrait".
    if (r.player < 0 || r.player >= PlayerCount)
        return nullptr;
    CScript& script = Players[r.player].script;
    if (r.portrait < 0 || !script.images.IsValidIndex(r.portrait))
        return nullptr;
    return script.images[r.portrait].image.get();
}

const char* RecordText(const TDialogRecord& r)
{
    if (r.player < 0 || r.player >= PlayerCount)
        return "";
    return Players[r.player].script.GetString(r.text);
}

const char* const OpenedTwice = "#DEBUG: FScriptMessage opened twice. Don't use this more than once in the same rule";
} // namespace

// ---- Objectives ----

std::vector<std::pair<std::string, bool>> RandomGameObjectiveRows()
{
    // Rows are rebuilt on each call, so they follow a player's kind as it changes.
    std::vector<std::pair<std::string, bool>> rows;
    for (int p = 0; p < PlayerCount; ++p)
    {
        const int kind = Players[p].kind;
        if (kind == PLAYER_COMPUTER || kind == PLAYER_DEFEATED)
            rows.emplace_back(RandomGameRow(LocaleText("DIALOG_RNDGAMEOBJECTIVE"), Players[p].name.c_str()),
                              kind == PLAYER_DEFEATED);
    }
    return rows;
}

void FMissionObjectives::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, "InGame\\Menus\\options.tga", 740, 560);
    Init(3);
    AddLabel(370, 30, LocaleText("DIALOG_MISSOBJECTIVES"), 3, 0xFFFFFFu, 2);
    // Label 0 comes first, so these buttons are controls 1 and 2, matching the field defaults.
    backButton = AddButton(600, 470, 100, 40, LocaleText("DIALOG_BTN_BACK"), &FormButtonLook());
    dialogsButton = AddButton(450, 470, 100, 40, LocaleText("DIALOG_BTN_DIALOGS"), &FormButtonLook());
    // The dialogs button is hidden; its enabled state still follows whether any dialog was
    // recorded.
    controls[dialogsButton]->visible = 0;
    controls[dialogsButton]->enabled = TheMission.dialogCount > 0;
    enterControl = escapeControl = backButton;
    hintLines.Clear();
    objectiveLines.clear();
    for (int i = 0; i < TheMission.objectiveCount; ++i)
    {
        // Once the buffer is full, later objectives get an empty range. This keeps
        // objectiveLines[i] matched to objective i.
        if (hintLines.count >= MaxHintLines)
        {
            LogAssert("#DEBUG: MissionObjectives hint buffer owerflow", 0, "F_MissionObjectives");
            objectiveLines.emplace_back(hintLines.count, 0);
            continue;
        }
        auto range = AppendWrapped(hintLines, 1, w - 150, TheMission.objectives[i].secondText.c_str());
        objectiveLines.push_back(range);
    }
    textLines.Clear();
    AppendWrapped(textLines, 1, w - 190, TheMission.missionText.c_str());
    // Cleared every time the form is built.
    TheMission.newObjective = 0;
}

void FMissionObjectives::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
    hintLines.Clear();
    textLines.Clear();
    objectiveLines.clear();
}

void FMissionObjectives::Render1Frame()
{
    // The form is drawn first so the text lands on top. Rows start 80 pixels below the form's top
    // and move down.
    Render();
    C2DImage* boxes[2] = {GUISkinImage(112), GUISkinImage(113)};
    const int hint = GUILineHeight(1);
    int row = y + 80;
    // Each row prints the text and draws the box image picked by done, skipping a missing image,
    // then moves down one font-0 line.
    auto drawRow = [&](const char* text, bool done) {
        Print(0, x + 100, row, text, done ? 0xFFFFFFu : 0xFFFF00u);
        if (C2DImage* box = boxes[done ? 1 : 0])
            box->Render(x + 60, row + 2);
        row += GUILineHeight(0);
    };
    // A mission without objectives shows one row per computer or defeated player.
    if (TheMission.objectiveCount == 0)
        for (const auto& [text, done] : RandomGameObjectiveRows())
            drawRow(text.c_str(), done);
    for (int i = 0; i < TheMission.objectiveCount; ++i)
    {
        drawRow(TheMission.objectives[i].text.c_str(), TheMission.objectives[i].done != 0);
        // objectiveLines may hold fewer entries than objectives if the count grew after Create;
        // objectives without an entry get no hint lines.
        if (i < static_cast<int>(objectiveLines.size()))
            for (int l = 0; l < objectiveLines[i].second; ++l, row += hint)
                Print(1, x + 100, row, hintLines.items[objectiveLines[i].first + l]->c_str(), 0xFFFFFFu);
    }
    // The mission text follows below all objectives and their hints.
    for (int l = 0; l < textLines.count; ++l, row += hint)
        Print(1, x + 60, row, textLines.items[l]->c_str(), 0xFFFF00u);
}

void FMissionObjectives::OnControlClicked(int index)
{
    if (index == backButton)
    {
        CloseForm();
        ResumeGame();
    }
    else if (index == dialogsButton)
    {
        CloseForm();
        OpenForm(&Dialogs);
    }
}

// ---- Dialog history ----

void FDialogs::OnKey(int code)
{
    // Escape goes to Back (control 1) only once that button exists; otherwise the base handler
    // takes the key.
    if (code == 27 && count > 1)
        OnControlClicked(1);
    else
        GUIInterface::OnKey(code);
}

void FDialogs::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, "InGame\\Menus\\options.tga", 740, 560);
    Init(2);
    // These two captions are plain text and do not go through LocaleText.
    AddLabel(370, 30, "Spoken dialog history", 3, 0xFFFFFFu, 2);
    AddButton(330, 470, 100, 40, "Back", &FormButtonLook());
    enterControl = escapeControl = 1;
    lines.Clear();
    recordLines.clear();
    for (int i = 0; i < TheMission.dialogCount; ++i)
    {
        const TDialogRecord& r = TheMission.records[i];
        C2DImage* portrait = Portrait(r);
        // The wrap width shrinks by the portrait's width; for example w = 740 and a 64-pixel
        // portrait give 740 − 64 − 130 = 546.
        const int width = w - (portrait ? portrait->width : 0) - 130;
        recordLines.push_back(AppendWrapped(lines, 1, width, RecordText(r)));
    }
}

void FDialogs::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
    lines.Clear();
    recordLines.clear();
}

void FDialogs::Render1Frame()
{
    Render();
    const int lh = GUILineHeight(1);
    int row = y + 80;
    // Both bounds are checked because dialogCount may have grown since Create built recordLines.
    for (int i = 0; i < TheMission.dialogCount && i < static_cast<int>(recordLines.size()); ++i)
    {
        const TDialogRecord& r = TheMission.records[i];
        C2DImage* portrait = Portrait(r);
        const int pw = portrait ? portrait->width : 0;
        if (portrait)
            portrait->Render(x + 90, row);
        int lineY = row;
        for (int l = 0; l < recordLines[i].second; ++l, lineY += lh)
            Print(1, x + 95 + pw, lineY, lines.items[recordLines[i].first + l]->c_str(),
                  static_cast<uint32_t>(r.colour) & 0xFFFFFFu);
        // The next record starts below the taller of its text and its portrait, plus 4 pixels. For
        // example, 3 lines of 16 pixels end at row + 48, and a 64-pixel portrait moves the next
        // row to row + 68.
        row = std::max(lineY, row + (portrait ? portrait->height : 0)) + 4;
    }
}

void FDialogs::OnControlClicked(int index)
{
    if (index == 1)
    {
        CloseForm();
        ResumeGame();
    }
}

// ---- Script message ----

void FScriptMessage::OnKey(int code)
{
    // Enter (13) or Escape (27) acts as the OK button, once it exists.
    if ((code == 13 || code == 27) && count > 0)
        OnControlClicked(0);
}

void FScriptMessage::Create()
{
    GUIInterface::Create();
    lines.Clear();
    // The message is wrapped before the picture is chosen, because the picture depends on how many
    // lines there are.
    GlobalFunc::SplitTextToLines(0, 659, message.c_str(), lines);
    const int height = GUILineHeight(0) * lines.count;
    int pw = 740, ph = 560;
    // For example, at 16 pixels a line, 3 lines give 48 (< 62) and the small picture at height
    // 170, while 10 lines give 160 (< 275) and the middle one at 390.
    if (height < 62)
        picture = "InGame\\Menus\\message_dialog_1.tga", ph = 170;
    else if (height < 275)
        picture = "InGame\\Menus\\message_dialog_2.tga", ph = 390;
    else
        picture = "InGame\\Menus\\options.tga";
    OpenFormPicture(*this, picture, pw, ph);
    Init(1);
    // The button is placed from w and h, which OpenFormPicture sets, so it must come after that
    // call.
    AddButton(w - 140, h - 55, 100, 40, LocaleText("DIALOG_BTN_OK"), &FormButtonLook());
}

void FScriptMessage::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
    lines.Clear();
}

void FScriptMessage::Render1Frame()
{
    Render();
    const int lh = GUILineHeight(0);
    for (int i = 0; i < lines.count; ++i)
        Print(0, x + 40, y + 40 + i * lh, lines.items[i]->c_str(), 0xFFFF00u);
}

void FScriptMessage::OnControlClicked(int index)
{
    if (index == 0)
    {
        CloseForm();
        ResumeGame();
    }
}

bool OpenScriptMessage(const char* text)
{
    // A second open while the form is already showing is logged and refused, and the shown message
    // is kept.
    if (FormOwner && FormOwner->IsFormOpen(&ScriptMessage))
    {
        LogAssert(OpenedTwice, 0, "F_ScriptMessage");
        return false;
    }
    ScriptMessage.message = text ? text : "";
    return OpenForm(&ScriptMessage);
}
