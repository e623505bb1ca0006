// The world editor's small forms: the editor menu (F10), the value, tower and unit property forms a
// double click opens, and the message box.
#pragma once

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"

#include <cstdint>
#include <optional>

// A number box's name and the whole numbers it takes.
struct TNumberRange
{
    const char* name;
    int32_t minimum;
    int32_t maximum;
};

extern const TNumberRange GoldAmountRange;   // a gold mine's amount
extern const TNumberRange ArcherCountRange;  // a tower's archers
extern const TNumberRange IdentifierRange;   // a unit's or tower's identifier (six digits)
extern const TNumberRange SpecialIdRange;    // any other object's identifier (six digits)
extern const TNumberRange StartingWoodRange; // a player's starting resources (six digits)
extern const TNumberRange StartingStoneRange;
extern const TNumberRange StartingGoldRange;
extern const TNumberRange PopulationLimitRange;

// The whole number the text holds (an optional sign and digits, blanks around them) when it lies in
// the range; nothing otherwise.
std::optional<int32_t> ParseNumberInRange(const char* text, const TNumberRange& range);
// As ParseNumberInRange; a text it refuses shows a message over the forms naming the box and range.
std::optional<int32_t> ReadNumberBox(const char* text, const TNumberRange& range);

class FEditorMenu : public GUIInterface
{
  public:
    void Create() override;
    void Destroy() override;
    void OnControlClicked(int index) override;
    void OnKey(int code) override;
};

// One whole number in an edit box; OK posts the command code to the editor, or refuses a value
// outside the range with a message and stays open.
class FEditValue : public GUIInterface
{
  public:
    void Create() override;
    void Destroy() override;
    void OnControlClicked(int index) override;

    CStr caption;
    CStr value;
    int32_t limit = 6;
    int32_t command = 0;
    const TNumberRange* range = &SpecialIdRange;
};

// Two values (identifier and archer count, or identifier and custom name); OK posts the command, or
// refuses a number outside its range with a message and stays open.
class FObjectProperties : public GUIInterface
{
  public:
    void Destroy() override;
    void OnControlClicked(int index) override;

    CStr firstText;
    CStr secondText;
    int32_t firstLimit = 6;
    int32_t command = 0;
    int32_t firstBox = -1;
    int32_t secondBox = -1;
    // The second box's numbers, or null for a text.
    const TNumberRange* secondRange = nullptr;

  protected:
    void Build(const char* secondCaption, int secondLimit);
};

class FTowerProperties : public FObjectProperties
{
  public:
    void Create() override;
};

class FUnitProperties : public FObjectProperties
{
  public:
    void Create() override;
    // The unit's type name, copied when the form opens.
    CStr typeName;
};

class FEditorMessage : public GUIInterface
{
  public:
    void Create() override;
    void Destroy() override;
    void OnControlClicked(int index) override;

    CStr text;
};

// Shows the message over the editor's forms (when fewer than 16 are open).
void ShowEditorMessage(const char* text);

extern FEditorMenu EditorMenuForm;
extern FEditValue EditValueForm;
extern FTowerProperties TowerPropertiesForm;
extern FUnitProperties UnitPropertiesForm;
extern FEditorMessage EditorMessageForm;
