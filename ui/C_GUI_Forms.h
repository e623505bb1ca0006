// What the in-game forms share: the controller whose form stack holds them, their locale texts,
// background pictures and button look.
#pragma once

#include "ui/C_GUI_Control.h"
#include "ui/C_GUI_Widgets.h"

class CCtrlBase;

// The controller the forms close on, resume and open other forms through (the in-game controller
// sets itself at Init; tests set a recording controller).
extern CCtrlBase* FormOwner;

// A locale text, or the key itself when the locale has none.
const char* LocaleText(const char* key);
// Buttons in font 3: yellow, white when hovered, red when pressed, grey when disabled.
const GUIColourScheme& FormButtonLook();

// Loads the form's background picture (alpha 255, pure red transparent) and centres the form on
// it; a picture that did not load leaves the designed size.
void OpenFormPicture(GUIInterface& form, const char* path, int width, int height);
void ReleaseFormPicture(GUIInterface& form);

// Pops the top form of the owner's stack.
void CloseForm();
// Sends the pause key to the owner: the game resumes.
void ResumeGame();
// Pushes a form onto the owner's stack; false when refused.
bool OpenForm(GUIInterface* form);
