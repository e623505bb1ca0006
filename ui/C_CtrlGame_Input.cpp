/*
 * Handles the game screen's mouse and keyboard events and passes each one on in a fixed order.
 * Nothing happens until Init has finished. An open form (TopForm) gets first claim; while paused
 * the handlers stop next; only then is input routed to the game panel, the map view's drag
 * rectangle and selection actions, the control groups or the map. Button handlers read the scaled
 * cursor saved by the last OnMouseMove rather than a position of their own. A key down and the
 * character event after it share chatChordEnter, so the Enter made from the chat chord is dropped.
 */
#include "ui/C_CtrlGame.h"

#include "engine/C_D3D8Game.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_System.h"
#include "ui/C_GUI_Control.h"
#include "ui/C_Selection.h"
#include "ui/F_GameMenu.h"
#include "world/C_GameMap.h"
#include "world/C_MapView.h"

void CCtrlGame::OnMouseMove(int x, int y)
{
    // The cursor is scaled and published before the initialized check, so MousePosition follows
    // the mouse even during the loading screen.
    mouseX = ScaleMouseX(x);
    mouseY = ScaleMouseY(y);
    MousePosition.x = mouseX;
    MousePosition.y = mouseY;
    if (!initialized)
        return;
    TheMapView.input.cursorX = mouseX;
    TheMapView.input.cursorY = mouseY;
    // A move reaches the form only inside its hit area, but any open form hides moves from the map
    // and the panel.
    if (GUIInterface* top = TopForm())
    {
        if (top->HitTest(mouseX, mouseY))
            top->OnMouseMove(mouseX, mouseY);
        return;
    }
    if (paused)
        return;
    // Over the panel while a map drag runs, neither the panel nor the drag rectangle is updated.
    if (gamePanel.IsPointOverGamePanel(mouseX, mouseY))
    {
        if (!(leftButtonHeld && dragOnMap))
            gamePanel.OnMinimapButton(leftButtonHeld);
    }
    else if (leftButtonHeld && dragOnMap)
        TheMapView.UpdateDragRect();
}

void CCtrlGame::OnMouseButtonDown(int button)
{
    if (!initialized)
        return;
    // Presses outside the form's hit area are swallowed, not passed to the map.
    if (GUIInterface* top = TopForm())
    {
        if (top->HitTest(mouseX, mouseY))
            top->OnMouseButtonDown(mouseX, mouseY);
        return;
    }
    if (paused)
        return;
    dragStartX = mouseX;
    dragStartY = mouseY;
    const bool overPanel = gamePanel.IsPointOverGamePanel(mouseX, mouseY);
    if (button == 1)
    {
        leftPressTick = plat::GetTickCount();
        // Tick 0 marks "no press pending", so a press landing on tick 0 is stored as 1.
        if (leftPressTick == 0)
            leftPressTick = 1; // 0 means no press
        leftButtonHeld = true;
        // A click the panel consumes clears the press tick, so the release runs no map action.
        if (overPanel && gamePanel.OnClick())
        {
            leftPressTick = 0;
            dragOnMap = false;
            return;
        }
        // The press tick is kept here, so a release that ends off the panel still runs the map's
        // left action.
        if (overPanel)
        {
            dragOnMap = false;
            return;
        }
        TheMapView.BeginDragRect();
        dragOnMap = true;
    }
    else if (button == 2)
    {
        // The right button acts on the press; its release does nothing further.
        if (overPanel)
            gamePanel.OnRightClick();
        else
            TheMapView.DoSelectionRightAction();
    }
}

void CCtrlGame::OnMouseButtonUp(int button)
{
    if (!initialized)
        return;
    if (GUIInterface* top = TopForm())
    {
        // Releases go to the form without a hit test, and leftButtonHeld is left as it was.
        top->OnMouseButtonUp(mouseX, mouseY);
        return;
    }
    // Cleared before the pause check, so a release during pause still ends the hold.
    leftButtonHeld = false;
    if (paused)
    {
        leftPressTick = 0;
        return;
    }
    if (button == 1 && leftPressTick != 0)
    {
        const int dx = mouseX - dragStartX, dy = mouseY - dragStartY;
        // A drag rectangle needs a map drag, more than 100 ms and more than 2 pixels on both axes.
        // Pressing at (100,100) and releasing at (103,150) after 200 ms selects that rectangle;
        // releasing at (101,150) is a click. The int32_t cast keeps the tick difference correct
        // when the tick count wraps.
        if (dragOnMap && (int32_t)(plat::GetTickCount() - leftPressTick) > 100 && (dx > 2 || dx < -2) &&
            (dy > 2 || dy < -2))
        {
            // The corners are ordered so that EndDragRect always gets its smaller coordinates
            // first.
            const int x0 = dragStartX < mouseX ? dragStartX : mouseX;
            const int x1 = dragStartX < mouseX ? mouseX : dragStartX;
            const int y0 = dragStartY < mouseY ? dragStartY : mouseY;
            const int y1 = dragStartY < mouseY ? mouseY : dragStartY;
            TheMapView.EndDragRect(x0, y0, x1, y1);
        }
        else if (!gamePanel.IsPointOverGamePanel(mouseX, mouseY))
            TheMapView.DoSelectionLeftAction();
    }
    leftPressTick = 0;
    dragOnMap = false;
}

void CCtrlGame::OnMouseDoubleClick(int button)
{
    // Any open form blocks the double click entirely; nothing is forwarded to the form.
    if (!initialized || formCount != 0)
        return;
    if (button == 1 && !gamePanel.IsPointOverGamePanel(mouseX, mouseY))
        TheMapView.SelectSameKindOnScreen();
}

void CCtrlGame::OnMouseWheelUp()
{
    if (!initialized)
        return;
    if (GUIInterface* top = TopForm())
        top->OnMouseWheelUp();
    else
        OnKeyDown(107);
}

void CCtrlGame::OnMouseWheelDown()
{
    if (!initialized)
        return;
    if (GUIInterface* top = TopForm())
        top->OnMouseWheelDown();
    else
        OnKeyDown(109);
}

void CCtrlGame::OnKeyDown(uint32_t key)
{
    if (!initialized)
        return;
    // Set on every key, even with a form open, because OnChar reads it for the character that
    // follows this key.
    chatChordEnter = key == 'M' && TheGame.ctrl && TheGame.shift;
    if (chatChordEnter && !paused)
        chatChordPressed = true;
    if (GUIInterface* top = TopForm())
    {
        // Only key 9 goes to a form here, offset by 1024; other keys reach forms as characters
        // through OnChar.
        if (key == 9)
            top->OnKey(1024 + 9);
        return;
    }
    if (paused)
    {
        if (key == 19)
            TogglePause();
        return;
    }
    // Keys 35-40 are offset by 1024 so the chat window can tell them from character codes.
    if (shownChatWindow && key >= 35 && key <= 40)
    {
        shownChatWindow->OnKey((int)(1024 + key));
        return;
    }
    if (key == 121)
    {
        OnKeyDown(1977);
        PushForm(&GameMenu);
        return;
    }
    // KEY_DEVICE_LOST pauses or resumes the game, exactly like key 19.
    if (key == 19 || key == KEY_DEVICE_LOST)
    {
        TogglePause();
        return;
    }
    if (key >= '1' && key <= '9')
    {
        if (shownChatWindow)
            return;
        const int group = (int)(key - '0');
        if (TheGame.ctrl)
            Selection.AssignGroup(group);
        else
        {
            const uint32_t now = plat::GetTickCount();
            // Within 500 ms of the last group key the selection is kept, so groups add up:
            // pressing 1 at t=1000 and 2 at t=1300 selects both groups.
            if ((int32_t)(now - lastGroupKeyTick) > 500)
                Selection.Clear();
            Selection.SelectGroup(group);
            lastGroupKeyTick = now;
        }
        return;
    }
    if (key == 122)
    {
        TheGame.MakeScreenShot();
        return;
    }
    // Keys from 256 up, and all keys while a chat window is shown, stop here.
    if (shownChatWindow || key >= 256)
        return;
    TheMap.OnKeyDown(key);
}

void CCtrlGame::OnChar(uint32_t character)
{
    if (!initialized)
        return;
    // Only the first character after the chord's key counts as its Enter, because the flag is
    // cleared on every character.
    const bool chordEnter = chatChordEnter && character == 13;
    chatChordEnter = false;
    if (GUIInterface* top = TopForm())
    {
        // Tab is skipped because OnKeyDown already sent it as 1024+9; codes from 1024 up are
        // dropped.
        if (character != 9 && character < 1024)
            top->OnKey((int)character);
        return;
    }
    if (paused || chordEnter)
        return;
    if (shownChatWindow)
    {
        shownChatWindow->OnKey((int)character);
        return;
    }
    if (character == 13)
        return;
    // Panel hotkeys take precedence; the map gets only characters the panel did not use.
    if (!gamePanel.OnHotkey((int)character))
        TheMap.OnChar(character);
}
