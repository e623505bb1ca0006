/*
 * Lists, previews, saves, loads and exports map files in the configured maps folder. The three
 * forms share FMapFile, whose Build lays out a list of names from ListMapFiles and, for save and
 * export, a name box. kind selects the title, the action caption, the list size and the extension.
 * Clicking a list item fills the name box and, except on export, loads a minimap preview that
 * Render1Frame draws beside the list. The action button loads through the editor panel or writes
 * TheMap, and reports a failure with ShowEditorMessage while the form stays open.
 */
#include "editor/F_MapFiles.h"

#include "editor/C_CtrlEditor.h"
#include "editor/C_EditorPanel.h"
#include "editor/F_EditorForms.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc.h"
#include "engine/GlobalFunc_Screen.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_GUI_Lists.h"
#include "ui/C_GUI_Widgets.h"
#include "world/C_GameMap.h"
#include "world/C_GameMap_Export.h"
#include "world/C_MapFile.h"

#include <string>

FSaveMap SaveMapForm;
FLoadMap LoadMapForm;
FExportMap ExportMapForm;

namespace
{
const char* const Titles[3] = {"Save map", "Load map", "Export map"};
const char* const Actions[3] = {"Save", "Load", "Export"};
} // namespace

CStr MapFolder()
{
    std::string dir = Config.MapsDir.c_str();
    // An empty folder stays empty, so paths become bare file names; "Maps" becomes "Maps/", while
    // "Maps\" is left as it is.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    return CStr(dir.c_str());
}

CStr ListMapFiles(const char* extension)
{
    std::string items;
    const std::string ext = extension;
    CFileSearch search;
    const std::string pattern = std::string(MapFolder().c_str()) + "*" + ext;
    // Every map of the folder, a name that begins with "." too.
    const uint32_t wanted = CFileSearch::AttrArchive | CFileSearch::AttrHidden;
    for (int r = search.FindFirst(pattern.c_str(), wanted); r == 0; r = search.FindNext())
    {
        std::string name = search.name.c_str();
        // A file named only ".world" would leave an empty name, so names no longer than the
        // extension are skipped.
        if (name.size() <= ext.size())
            continue;
        // The search pattern ends with the extension, so cutting its length leaves the bare name:
        // "coast.world" gives "coast".
        name.resize(name.size() - ext.size());
        if (name.find(';') != std::string::npos)
            continue; // would split into two items
        if (!items.empty())
            items += ';';
        items += name;
    }
    return CStr(items.c_str());
}

CStr MapFilePath(const char* name, const char* extension)
{
    CStr valid(name ? name : "");
    GlobalFunc::MakeValidFileName(valid);
    // Example: folder "Maps/", name "coast" and extension ".world" give "Maps/coast.world" when
    // MakeValidFileName leaves the name unchanged.
    return CStr((std::string(MapFolder().c_str()) + valid.c_str() + extension).c_str());
}

void FMapFile::Build(int formKind)
{
    GUIInterface::Create();
    kind = formKind;
    OpenFormPicture(*this, "Editor\\Menus\\panel-perg-2-full.tga", 1024, 768);
    Init(6);
    // kind indexes Titles and Actions, so it must lie from 0 to 2.
    names = ListMapFiles(kind == 2 ? ".export" : ".world");
    AddLabel(512, 30, Titles[kind], 3, 0xFFFFFF, 2);
    // Load has no name box, so its list starts 50 pixels higher and is 50 taller. The export list
    // is wider and covers the preview area, which export never fills.
    const int listY = kind == 1 ? 100 : 150, listH = kind == 1 ? 600 : 550, listW = kind == 2 ? 900 : 750;
    ReserveControl();
    list = AppendControl(new CGUIListBox(this, 50, listY, listW, listH, 4, names.c_str(), -1));
    // -1 marks the load form's missing name box, and OnControlClicked tests for it.
    nameBox = -1;
    if (kind != 1)
    {
        AddLabel(50, 100, "File name:", 3, 0xFFFF00, 0);
        nameBox = AddEditBox(200, 100, kind == 2 ? 750 : 600, 40, "", 3, -1, 765);
    }
    const int bx = kind == 2 ? 700 : 530;
    cancelButton = AddButton(bx, 710, 100, 40, "Cancel", &FormButtonLook());
    actionButton = AddButton(bx + 120, 710, 100, 40, Actions[kind], &FormButtonLook());
    enterControl = actionButton;
    escapeControl = cancelButton;
}

void FMapFile::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
    // The form owns the preview and frees it on close, so a reopened form starts without one.
    delete preview;
    preview = nullptr;
    names = "";
}

void FMapFile::Render1Frame()
{
    GUIInterface::Render1Frame();
    if (!preview || !preview->texture)
        return;
    // The preview sits right of the list, 4 pixels below its top. Two one-pixel frames, white then
    // black, surround the 170-pixel square.
    const int px = x + 820, py = y + (kind == 1 ? 104 : 154);
    GlobalFunc::DrawRect(px - 4, py - 4, px + 174, py + 174, 0xFFFFFFFF);
    GlobalFunc::DrawRect(px - 3, py - 3, px + 173, py + 173, 0xFF000000);
    DrawTextureQuad(preview, px, py, 170, 170);
}

void FMapFile::OnControlClicked(int index)
{
    auto* box = static_cast<CGUIListBox*>(controls[list]);
    if (index == cancelButton)
    {
        CloseForm();
        return;
    }
    if (index == list)
    {
        // A click that leaves nothing selected, or an index past the items, is ignored.
        if (box->selected < 0 || box->selected >= box->items.count)
            return;
        const char* item = box->items.items[box->selected]->c_str();
        if (nameBox >= 0)
        {
            auto* edit = static_cast<CGUIEditBox*>(controls[nameBox]);
            edit->text = item;
            edit->caret = edit->text.Length() - 1;
        }
        if (kind != 2)
        {
            // The old preview is freed before a new one is made, so the form holds one texture at
            // most. The preview is always read from the .world file of that name.
            delete preview;
            preview = new CTexture;
            LoadMinimapPreview(MapFilePath(item, ".world").c_str(), preview);
        }
        return;
    }
    if (index != actionButton)
        return;
    if (kind == 1)
    {
        // Load uses the selected list item, never a typed name.
        if (box->selected < 0 || box->selected >= box->items.count)
            return;
        const CStr path = MapFilePath(box->items.items[box->selected]->c_str(), ".world");
        const char* message = nullptr;
        if (!CtrlEditor.panel.LoadMap(path.c_str(), &message))
        {
            // ShowEditorMessage treats a null message as empty.
            ShowEditorMessage(message);
            return;
        }
        CloseForm();
        return;
    }
    // Only save and export reach this point, and both forms have a name box.
    const CStr text(controls[nameBox]->GetTextValue());
    // An empty name does nothing and keeps the form open.
    if (text.Length() == 0)
        return;
    const CStr path = MapFilePath(text.c_str(), kind == 0 ? ".world" : ".export");
    bool written;
    if (kind == 0)
    {
        // The preview in the file is the map as it stands now.
        TheMap.UpdateMinimap();
        written = TheMap.SaveMapFile(path.c_str());
    }
    else
        written = ExportMap(TheMap, path.c_str());
    if (!written)
    {
        ShowEditorMessage((std::string("Error writing file: ") + path.c_str()).c_str());
        return;
    }
    CloseForm();
}
