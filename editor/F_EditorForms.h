// The world editor's small forms: the editor menu (F10), the value, tower and unit property forms a
// double click opens, and the message box.
#pragma once

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"

class FEditorMenu : public GUIInterface
{
  public:
    void Create() override;
    void Destroy() override;
    void OnControlClicked(int index) override;
    void OnKey(int code) override;
};

// One value in an edit box; OK posts the command code to the editor.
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
};

// Two values (identifier and archer count, or identifier and custom name); OK posts the command.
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
