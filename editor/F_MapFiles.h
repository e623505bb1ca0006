// The editor's map file forms: save, load and export, listing the map folder.
#pragma once

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"

class CTexture;

// The map folder with one separator at its end.
CStr MapFolder();
// The names (no folder, no extension) of the folder's files with the extension (".world"),
// joined by ';'; names holding ';' are left out.
CStr ListMapFiles(const char* extension);
// Folder + the name made a valid file name + the extension.
CStr MapFilePath(const char* name, const char* extension);

class FMapFile : public GUIInterface
{
  public:
    void Destroy() override;
    void Render1Frame() override;
    void OnControlClicked(int index) override;

    // 0 save, 1 load, 2 export.
    int32_t kind = 0;
    CStr names;
    CTexture* preview = nullptr;
    int32_t list = -1;
    int32_t nameBox = -1;
    int32_t cancelButton = -1;
    int32_t actionButton = -1;

  protected:
    void Build(int formKind);
};

class FSaveMap : public FMapFile
{
  public:
    void Create() override { Build(0); }
};

class FLoadMap : public FMapFile
{
  public:
    void Create() override { Build(1); }
};

class FExportMap : public FMapFile
{
  public:
    void Create() override { Build(2); }
};

extern FSaveMap SaveMapForm;
extern FLoadMap LoadMapForm;
extern FExportMap ExportMapForm;
