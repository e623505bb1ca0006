// The save game and load game forms: they list the saved games, take or choose a name, set the
// mission's save name and the controller's pending save or load command.
#pragma once

#include "engine/C_Str.h"
#include "ui/C_GUI_Control.h"

// "*.save" of the save folder as list items: name + "  (MM/DD/YYYY  HH:MM)" joined by ';', in the
// folder search order; names holding ';' are left out. The bare names go to names.
CStr ListSavedGames(CStrList& names);
// Save folder + the name made a valid file name + ".save", one separator between.
CStr SaveGamePath(const char* name);
// The name of a list item: its last 21 characters cut.
CStr SaveItemName(const char* item);

class FLoadGame : public GUIInterface
{
  public:
    void Create() override;
    void Destroy() override;
    void OnControlClicked(int index) override;

    CStrList names;
};

class FSaveGame : public GUIInterface
{
  public:
    void Create() override;
    void Destroy() override;
    void OnControlClicked(int index) override;

    CStrList names;
};

extern FLoadGame LoadGameForm;
extern FSaveGame SaveGameForm;
