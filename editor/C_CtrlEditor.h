// The world editor's screen: it borrows the in-game controller for resources, timers and the camera,
// draws the map with the editor panel on the left, and keeps the editor's forms on its own stack.
#pragma once

#include <cstdint>

#include "editor/C_EditorPanel.h"
#include "ui/C_CtrlBase.h"

class CBuilding;
class CUnit;

class CCtrlEditor : public CCtrlBase
{
  public:
    void Init() override;
    CCtrlBase* Run1Frame() override;
    const char* ScreenName() const override { return "Editor"; }
    void Shutdown() override;
    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int button) override;
    void OnMouseButtonUp(int button) override;
    void OnMouseDoubleClick(int button) override;
    void OnMouseWheelUp() override;
    void OnMouseWheelDown() override;
    void OnKeyDown(uint32_t key) override;
    void OnKeyUp(uint32_t key) override;
    void OnChar(uint32_t character) override;
    void OnTimer(int timer) override;

    // The pending editor command; the result is Run1Frame's.
    CCtrlBase* RunEditorCommand();
    // The map's scroll directions this frame, -1, 0 or +1 each.
    void ReadScrollInput(int* sx, int* sy) const;
    // The pointer lies over the panel (the game panel's area).
    static bool IsOverPanel(int x, int y);

    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    int32_t heldButton = 0; // 0 none, 1 left, 2 right
    uint8_t pressOnMap = 0;
    CBuilding* editedBuilding = nullptr;
    CUnit* editedUnit = nullptr;
    // Where the edited object stood when its form opened: a command applies only while it stands there.
    int32_t editedX = -1;
    int32_t editedY = -1;
    int32_t editorCommand = 0;
    CEditorPanel panel;
    // Input is dropped until Init has ended (the loading screen pumps messages).
    bool initialized = false;

  private:
    bool EditedBuildingStands() const;
    bool EditedUnitStands() const;
};

extern CCtrlEditor CtrlEditor;
