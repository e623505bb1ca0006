/*
 * Defines the editor's global form objects, the number ranges their boxes accept, and the small
 * forms themselves. A form that takes input posts its command code to CtrlEditor only after
 * ReadNumberBox accepts every number box. A refused box opens EditorMessageForm over the form, and
 * the form stays open. FObjectProperties holds the shared two-box layout and click handling;
 * FTowerProperties and FUnitProperties set the second box's caption, length and range and then
 * call Build. Each form pairs its Create with a Destroy that clears the controls and releases the
 * picture.
 */
#include "editor/F_EditorForms.h"

#include "editor/C_CtrlEditor.h"
#include "editor/F_MapFiles.h"
#include "editor/F_PlayersGeneral.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_GUI_Widgets.h"

#include <charconv>
#include <string>
#include <string_view>

FEditorMenu EditorMenuForm;
FEditValue EditValueForm;
FTowerProperties TowerPropertiesForm;
FUnitProperties UnitPropertiesForm;
FEditorMessage EditorMessageForm;

namespace
{
constexpr const char* ValuePicture = "Editor\\Menus\\panel-perg-1.tga";

// Posts the form's command to the editor; it runs at the end of the next frame.
void PostEditorCommand(int command)
{
    // Only the code is stored, so a second post made before the editor acts replaces the first.
    CtrlEditor.editorCommand = command;
}
} // namespace

const TNumberRange GoldAmountRange{"Gold quantity", 1000, 120000};
const TNumberRange ArcherCountRange{"Archer count", 1, 5};
const TNumberRange IdentifierRange{"Identifier", 0, 999999};
const TNumberRange SpecialIdRange{"Special id", 0, 999999};
const TNumberRange StartingWoodRange{"Wood", 0, 999999};
const TNumberRange StartingStoneRange{"Stone", 0, 999999};
const TNumberRange StartingGoldRange{"Gold", 0, 999999};
const TNumberRange PopulationLimitRange{"Population limit", 1, 256};

std::optional<int32_t> ParseNumberInRange(const char* text, const TNumberRange& range)
{
    // A null text is read as empty, which the check below refuses.
    std::string_view digits = text ? text : "";
    while (!digits.empty() && digits.front() == ' ')
        digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ')
        digits.remove_suffix(1);
    // from_chars does not take a leading '+', so one is dropped. "+-5" keeps its '+' and is
    // refused rather than read as -5. Example: " +42 " trims to "+42", then becomes "42", giving
    // 42.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    long long number = 0;
    const char* end = digits.data() + digits.size();
    // The whole text must be consumed. "12a" stops at 'a' and is refused. A value too large for
    // long long returns an error code and is refused. Example: "7" against ArcherCountRange (1 to
    // 5) gives nullopt.
    const auto [stop, error] = std::from_chars(digits.data(), end, number);
    if (digits.empty() || error != std::errc() || stop != end || number < range.minimum ||
        number > range.maximum)
        return std::nullopt;
    // The range bounds are int32, so after the range check this cast cannot change the value.
    return static_cast<int32_t>(number);
}

std::optional<int32_t> ReadNumberBox(const char* text, const TNumberRange& range)
{
    const std::optional<int32_t> number = ParseNumberInRange(text, range);
    // Example message: "Archer count must be a whole number from 1 to 5".
    if (!number)
        ShowEditorMessage((std::string(range.name) + " must be a whole number from " +
                           std::to_string(range.minimum) + " to " + std::to_string(range.maximum))
                              .c_str());
    return number;
}

void ShowEditorMessage(const char* text)
{
    EditorMessageForm.text = text ? text : "";
    // When the form limit is reached, the text is still stored but no message opens.
    if (CtrlEditor.formCount < CCtrlBase::MaxForms)
        OpenForm(&EditorMessageForm);
}

// ---- Editor menu -----------------------------------------------------------------------------------

void FEditorMenu::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, "InGame\\Menus\\menu.tga", 380, 520);
    // Control indices 0 to 6 follow the captions' order, and the cases in OnControlClicked rely on
    // that order.
    Init(7);
    static const char* const captions[7] = {"Resume editor", "Players general",      "Save map", "Load map",
                                            "(Export map)",  "(Generate scenario)", "Exit"};
    for (int i = 0; i < 7; ++i)
        AddButton(40, 200 + 40 * i, 300, 40, captions[i], &FormButtonLook());
    // "(Generate scenario)" is disabled, and index 5 has no case below either.
    controls[5]->enabled = 0;
}

void FEditorMenu::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
}

void FEditorMenu::OnKey(int code)
{
    // Key code 27 acts as a click on "Resume editor", which closes the menu. The count check makes
    // sure controls[0] exists.
    if (code == 27 && count > 0)
        OnControlClicked(0);
}

void FEditorMenu::OnControlClicked(int index)
{
    switch (index)
    {
    case 0: CloseForm(); break;
    case 1:
        // The players form opens on the player currently chosen in the editor panel.
        PlayersGeneralForm.player = CtrlEditor.panel.current.player;
        OpenForm(&PlayersGeneralForm);
        break;
    case 2: OpenForm(&SaveMapForm); break;
    case 3: OpenForm(&LoadMapForm); break;
    case 4: OpenForm(&ExportMapForm); break;
    case 6:
        // Exit posts command 4 and closes the menu, and the editor runs the command later.
        PostEditorCommand(4);
        CloseForm();
        break;
    default: break;
    }
}

// ---- Value and property forms ------------------------------------------------------------------------

void FEditValue::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, ValuePicture, 386, 300);
    Init(4);
    // The label becomes control 0, so the edit box is control 1, the index OnControlClicked reads
    // back.
    AddLabel(w / 2, 40, caption.c_str(), 3, 0xFFFF00, 2);
    const int box = AddEditBox(30, 120, w - 60, 55, value.c_str(), 5, -1, limit);
    focused = box;
    // Focus is given at once, so typing reaches the box without a click first.
    if (controls[box]->CanFocus())
        controls[box]->OnSetFocus();
    if (auto* edit = static_cast<CGUIEditBox*>(controls[box]))
        edit->caret = edit->text.Length() - 1;
    escapeControl = AddButton(30, 240, 150, 50, "Cancel", &FormButtonLook());
    enterControl = AddButton(w - 180, 240, 150, 50, "OK", &FormButtonLook());
}

void FEditValue::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
}

void FEditValue::OnControlClicked(int index)
{
    if (index == enterControl)
    {
        // The text is kept in value even when refused, so it is what the box shows if the form is
        // opened again.
        value = controls[1]->GetTextValue();
        // A null range skips the number check. The default range is SpecialIdRange.
        if (range && !ReadNumberBox(value.c_str(), *range))
            return;
        PostEditorCommand(command);
        CloseForm();
    }
    else if (index == escapeControl)
        CloseForm();
}

// Callers call Init and add their title label first. Build then adds the two labelled boxes and
// the two buttons, and records the box indices that OnControlClicked reads.
void FObjectProperties::Build(const char* secondCaption, int secondLimit)
{
    AddLabel(30, 80, "Identifier:", 3, 0xFFFF00, 0);
    firstBox = AddEditBox(30, 100, w - 60, 55, firstText.c_str(), 5, -1, firstLimit);
    AddLabel(30, 160, secondCaption, 3, 0xFFFF00, 0);
    secondBox = AddEditBox(30, 180, w - 60, 55, secondText.c_str(), 5, -1, secondLimit);
    escapeControl = AddButton(30, 250, 150, 50, "Cancel", &FormButtonLook());
    enterControl = AddButton(w - 180, 250, 150, 50, "OK", &FormButtonLook());
}

void FObjectProperties::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
}

void FObjectProperties::OnControlClicked(int index)
{
    if (index == enterControl)
    {
        firstText = controls[firstBox]->GetTextValue();
        secondText = controls[secondBox]->GetTextValue();
        // The identifier is checked first, so when both values are wrong only the identifier's
        // message shows.
        if (!ReadNumberBox(firstText.c_str(), IdentifierRange) ||
            (secondRange && !ReadNumberBox(secondText.c_str(), *secondRange)))
            return;
        PostEditorCommand(command);
        CloseForm();
    }
    else if (index == escapeControl)
        CloseForm();
}

void FTowerProperties::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, ValuePicture, 386, 300);
    Init(8);
    AddLabel(w / 2, 40, "Tower properties", 3, 0xFFFF00, 2);
    // The one-character box limit matches the 1-to-5 archer range.
    secondRange = &ArcherCountRange;
    Build("Archer count:", 1);
}

void FUnitProperties::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, ValuePicture, 386, 300);
    Init(8);
    AddLabel(40, 40, "Unit properties", 3, 0xFFFF00, 0);
    // With no range, the second box is free text that is copied back unchecked.
    secondRange = nullptr;
    Build("Custom name:", 145);
    // The type name is drawn near the top right, across from the title.
    AddLabel(w - 40, 50, typeName.c_str(), 1, 0xFFFFFF, 1);
}

// ---- Message -------------------------------------------------------------------------------------------

void FEditorMessage::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, ValuePicture, 386, 300);
    Init(2);
    ReserveControl();
    // The text and the button inside the message picture.
    AppendControl(new CGUITextBox(this, (w - 320) / 2, 50, 320, text.c_str(), 4, 0xFFFFFF, 0));
    const int ok = AddButton((w - 80) / 2, h - 70, 80, 40, "OK", &FormButtonLook());
    // Enter and Escape both lead to the single OK button, so either one closes the message.
    enterControl = escapeControl = ok;
}

void FEditorMessage::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
}

void FEditorMessage::OnControlClicked(int index)
{
    if (index == enterControl)
        CloseForm();
}
