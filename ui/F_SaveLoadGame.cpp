/*
 * Runs the save and load forms around one folder of ".save" files. ListSavedGames fills both
 * forms' list boxes with names followed by a 21-character date suffix; SaveItemName strips that
 * suffix and SaveGamePath turns a name into a full path. Both forms end by setting
 * TheMission.saveName and then either asking for confirmation or, for a new save, setting
 * FormOwner's pending save command directly. Control indices are fixed: the list box is control 3
 * in both forms, and the save form's edit box is control 5.
 */
#include "ui/F_SaveLoadGame.h"

#include <cstdio>
#include <cstring>

#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/GlobalFunc.h"
#include "ui/C_CtrlBase.h"
#include "ui/C_CtrlGame.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_GUI_Lists.h"
#include "ui/C_Mission.h"
#include "ui/F_Question.h"

FLoadGame LoadGameForm;
FSaveGame SaveGameForm;

namespace
{
// The suffix "  (MM/DD/YYYY  HH:MM)" is 2 + 1 + 10 + 2 + 5 + 1 = 21 characters, matching the
// snprintf format below.
constexpr int SuffixLength = 21;

std::string SaveFolder()
{
    // A separator is added only when the folder is non-empty and lacks one, so an empty SaveDir
    // gives paths with no folder.
    std::string dir = Config.SaveDir.c_str();
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    return dir;
}
} // namespace

CStr ListSavedGames(CStrList& names)
{
    names.Clear();
    std::string items;
    CFileSearch search;
    const std::string pattern = SaveFolder() + "*.save";
    // Search calls return 0 while they find a file.
    for (int r = search.FindFirst(pattern.c_str(), CFileSearch::AttrArchive); r == 0; r = search.FindNext())
    {
        std::string name = search.name.c_str();
        // Names too short to hold ".save" are skipped, and the 5-character extension is removed;
        // for example "camp1.save" becomes "camp1".
        if (name.size() < 5)
            continue;
        name.resize(name.size() - 5);
        if (name.find(';') != std::string::npos)
            continue; // would split into two items
        char suffix[40];
        // Each field is reduced modulo 100 or 10000, which keeps the suffix at its 21-character
        // width for SaveItemName.
        std::snprintf(suffix, sizeof suffix, "  (%02d/%02d/%04d  %02d:%02d)", search.month % 100, search.day % 100,
                      search.year % 10000, search.hour % 100, search.minute % 100);
        if (!items.empty())
            items += ';';
        items += name + suffix;
        names.Add(name.c_str());
    }
    return CStr(items.c_str());
}

CStr SaveGamePath(const char* name)
{
    CStr valid(name ? name : "");
    // MakeValidFileName edits the name in place before it is joined into the path.
    GlobalFunc::MakeValidFileName(valid);
    return CStr((SaveFolder() + valid.c_str() + ".save").c_str());
}

CStr SaveItemName(const char* item)
{
    const std::string s = item ? item : "";
    // An item no longer than the suffix gives an empty name. For example, "camp1" plus its
    // 21-character suffix is 26 characters and gives back "camp1".
    return CStr(s.size() > SuffixLength ? s.substr(0, s.size() - SuffixLength).c_str() : "");
}

void FLoadGame::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, "InGame\\Menus\\options.tga", 740, 560);
    Init(5);
    const CStr items = ListSavedGames(names);
    AddLabel(370, 30, LocaleText("DIALOG_LOADGAME"), 3, 0xFFFFFFu, 2);
    AddButton(400, 490, 100, 40, LocaleText("DIALOG_BTN_CANCEL"), &FormButtonLook());
    AddButton(600, 490, 100, 40, LocaleText("DIALOG_BTN_LOAD"), &FormButtonLook());
    // With label 0, Cancel 1 and Load 2 added, the reserved slot makes the list box control 3;
    // OnControlClicked relies on this. The Delete button becomes control 4 and is hidden.
    ReserveControl();
    AppendControl(new CGUIListBox(this, 40, 100, 650, 370, 4, items.c_str(), -1));
    const int del = AddButton(100, 490, 100, 40, LocaleText("DIALOG_BTN_DELETE"), &FormButtonLook());
    controls[del]->visible = 0;
    enterControl = 2;
    escapeControl = 1;
}

void FLoadGame::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
    names.Clear();
}

void FLoadGame::OnControlClicked(int index)
{
    if (index == 1)
    {
        CloseForm();
        ResumeGame();
        return;
    }
    if (index != 2)
        return;
    auto* list = static_cast<CGUIListBox*>(controls[3]);
    const int selected = list->selected;
    // Load with nothing selected just closes the form and resumes the game.
    if (selected < 0 || selected >= list->items.count)
    {
        CloseForm();
        ResumeGame();
        return;
    }
    const CStr name = SaveItemName(list->items.items[selected]->c_str());
    CloseForm();
    // The path is set before the question opens, so the yes answer's load command finds it already
    // in TheMission.saveName.
    TheMission.saveName = SaveGamePath(name.c_str());
    AskQuestion("DIALOG_CONFIRMLOADGAME", GAMECOMMAND_LOAD, GAMECOMMAND_PAUSEKEY);
}

void FSaveGame::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this, "InGame\\Menus\\options.tga", 740, 560);
    Init(6);
    const CStr items = ListSavedGames(names);
    AddLabel(370, 30, LocaleText("DIALOG_SAVEGAME"), 3, 0xFFFFFFu, 2);
    AddButton(480, 490, 100, 40, LocaleText("DIALOG_BTN_CANCEL"), &FormButtonLook());
    AddButton(600, 490, 100, 40, LocaleText("DIALOG_BTN_SAVE"), &FormButtonLook());
    ReserveControl();
    AppendControl(new CGUIListBox(this, 40, 150, 650, 320, 4, items.c_str(), -1));
    AddLabel(40, 100, LocaleText("DIALOG_SAVEFILENAME"), 3, 0xFFFFFFu, 0);
    AddEditBox(200, 100, 400, 40, "", 3, 3, 470);
    enterControl = 2;
    escapeControl = 1;
}

void FSaveGame::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
    names.Clear();
}

void FSaveGame::OnControlClicked(int index)
{
    if (index == 1)
    {
        CloseForm();
        ResumeGame();
        return;
    }
    // Clicking a list entry copies its bare name into the edit box, control 5 after the label at
    // 4, so the same name can be saved over.
    if (index == 3)
    {
        auto* list = static_cast<CGUIListBox*>(controls[3]);
        if (list->selected < 0 || list->selected >= list->items.count)
            return;
        auto* edit = static_cast<CGUIEditBox*>(controls[5]);
        edit->text = SaveItemName(list->items.items[list->selected]->c_str());
        edit->caret = edit->text.Length() - 1;
        return;
    }
    if (index != 2)
        return;
    const CStr text(controls[5]->GetTextValue());
    if (text.Length() == 0)
        return; // the form stays open for a name
    CloseForm();
    // A new file is saved without asking; an existing file first needs a yes to the overwrite
    // question.
    TheMission.saveName = SaveGamePath(text.c_str());
    if (!FileExists(TheMission.saveName.c_str()))
    {
        if (FormOwner)
            FormOwner->pendingGameCommand = GAMECOMMAND_SAVE;
    }
    else
        AskQuestion("DIALOG_SAVEEXISTS", GAMECOMMAND_SAVE, GAMECOMMAND_PAUSEKEY);
}
