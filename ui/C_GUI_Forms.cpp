/*
 * Shares the controller pointer and the helpers every form uses: locale lookup that falls back to
 * the key, a button look built once, and a centred background picture that the form then owns.
 * Closing, resuming and opening go through the controller, and do nothing or return false when
 * none is set.
 */
#include "ui/C_GUI_Forms.h"

#include "engine/C_2DImage.h"
#include "engine/C_Localizer.h"
#include "ui/C_CtrlBase.h"

CCtrlBase* FormOwner = nullptr;

const char* LocaleText(const char* key)
{
    const char* t = TheLocalizer.GetText(key, false);
    return t ? t : key;
}

const GUIColourScheme& FormButtonLook()
{
    static GUIColourScheme look = [] {
        GUIColourScheme s;
        s.font = 3;
        s.normal = 0xFFFF00u;
        s.hover = 0xFFFFFFu;
        s.pressed = 0xFF0000u;
        s.disabled = 0xAAAAAAu;
        return s;
    }();
    return look;
}

void OpenFormPicture(GUIInterface& form, const char* path, int width, int height)
{
    // Any earlier picture is freed first, so reopening a picture does not leak the old one.
    ReleaseFormPicture(form);
    C2DImage* picture = new C2DImage;
    picture->alpha = 255;
    picture->colorKey = 0xFF0000;
    picture->Load(path);
    if (picture->width > 0 && picture->height > 0)
    {
        width = picture->width;
        height = picture->height;
    }
    form.background = picture;
    form.SetRect(-1, -1, width, height);
}

void ReleaseFormPicture(GUIInterface& form)
{
    delete form.background;
    form.background = nullptr;
}

void CloseForm()
{
    if (FormOwner)
        FormOwner->PopForm();
}

void ResumeGame()
{
    if (FormOwner)
        FormOwner->OnKeyDown(19);
}

bool OpenForm(GUIInterface* form)
{
    return FormOwner && FormOwner->PushForm(form);
}
