// The main menu's pages: what each holds and what each choice does.
#include "frontend/C_CtrlMainMenu.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "effects/C_Music.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc.h"
#include "frontend/F_MenuPage.h"
#include "ui/C_GUI_Lists.h"
#include "ui/C_GUI_Widgets.h"
#include "ui/C_GameOptions.h"
#include "ui/C_Hint.h"
#include "ui/C_Mission.h"
#include "world/C_MapFile.h"
#include "world/C_Player.h"
#include "world/C_PlayerProfiles.h"
#include "world/C_TechTree.h"

namespace
{
// Colours are 0xRRGGBB values. Green marks the current video mode, DarkRed marks a mode that is
// not offered, and Red marks the load and network failure texts.
constexpr uint32_t White = 0xFFFFFF, Yellow = 0xFFFF00, Green = 0x00AA00, DarkRed = 0xAA0000, Red = 0xFF0000;

// Host and join page control indices.
constexpr int NetContinue = 4, NetBack = 5, NetMapList = 6, NetPreview = 7;

// The preview of the chosen map on the host and join pages.
class CGUIMapPreview : public CGUIControl
{
  public:
    // The preview draws at its position relative to its owner form. Its texture stays empty until
    // Show is called.
    CGUIMapPreview(GUIInterface* owner, int px, int py, int pw, int ph) : CGUIControl(owner, px, py, pw, ph) {}
    // The preview of the map file ("" none).
    void Show(const std::string& path)
    {
        // Releasing first drops the previous preview. Zeroing the size lets Render skip the image
        // when the path is empty.
        texture.Release();
        texture.width = texture.height = 0;
        if (!path.empty())
            LoadMinimapPreview(path.c_str(), &texture);
    }
    // Draws a translucent black box, then the image inset 2 pixels on each side, then a yellow
    // frame, all at absolute coordinates. At 560,410 with size 190 the image covers 186 by 186
    // from 562,412.
    void Render() override
    {
        const int ax = GetAbsX(), ay = GetAbsY();
        DrawBox(ax, ay, ax + w, ay + h, 0x000000, 128);
        if (texture.width > 0 && texture.height > 0)
            texture.Render2DImage((float)ax + 2, (float)ay + 2, (float)w - 4, (float)h - 4);
        DrawRectLines(ax, ay, ax + w, ay + h, 0xFFFF00);
    }
    // Holds the minimap that Show loads; the next Show releases it.
    CTexture texture;
};

// Shows the map of the list's selected row from the Maps folder. A row of -1 or one past the end
// of maps clears the preview. If the preview slot holds another control, the cast gives null and
// nothing is shown. maps must be in list row order, which holds because the page builds its rows
// from the same vector.
void ShowNetworkMapPreview(FMenuPage& f, const std::vector<CCtrlMainMenu::TNetworkMap>& maps)
{
    auto* preview = dynamic_cast<CGUIMapPreview*>(f.controls[NetPreview]);
    const int row = f.controls[NetMapList]->GetIntValue();
    if (preview)
        preview->Show(row >= 0 && row < (int)maps.size() ? "Maps\\" + maps[row].file : std::string());
}

// Every translated caption and combo item on the pages is looked up through this.
const char* Text(const char* key)
{
    return TheLocalizer.GetText(key, true);
}

// Locale texts of the keys joined by ';'.
std::string JoinTexts(std::initializer_list<const char*> keys)
{
    // For keys {"MAIN_RND_SIZE1","MAIN_RND_SIZE2"} the result is their two texts with one ';'
    // between them. That is the row format combo boxes and list boxes are built from.
    std::string out;
    for (const char* key : keys)
    {
        if (!out.empty())
            out += ';';
        out += Text(key);
    }
    return out;
}

// Captions of the five mode rows of the video page. They are read with the same index k used for
// StandardResolutions and ModeAvailability.
const char* const ModeNames[5] = {"640x480", "800x600", "1024x768", "1280x1024", "1600x1200"};

// Random page control indices.
constexpr int RndSize = 12, RndPlayers = 13, RndLand = 15, RndFirstRow = 22, RndReveal = 46, RndBegin = 47,
              RndBack = 48;

// Most players that fit a map size (0..2) and land type (0..3).
int PlayerLimit(int size, int land)
{
    // Land types 0 and 2 count as open and use the first column. For example, size 1 allows 4
    // players with land 1 but only 2 with land 0, and size 2 allows 4 or 8. Size is clamped to
    // 0..2, and any land other than 0 and 2 takes the second column.
    const bool open = land == 0 || land == 2;
    static const int limits[3][2] = {{2, 2}, {2, 4}, {4, 8}};
    return limits[std::clamp(size, 0, 2)][open ? 0 : 1];
}

void StopMusic()
{
    // Called before a loaded, network or random game starts and before the credits or exit take
    // over; the editor and campaign paths do not call it.
    TheMusic.Stop();
}
} // namespace

// Fills saveList with one row per .save file in Config.SaveDir. Each row is the file name without
// its extension plus the date and time the search reports, in the order the search returns them.
void CCtrlMainMenu::RebuildSaveList()
{
    saveList.Clear();
    // A backslash is appended when the folder ends in no separator, so the "*.save" pattern lands
    // inside it.
    std::string folder = Config.SaveDir.c_str();
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    CFileSearch search;
    // FindFirst and FindNext return 0 while a match is found, so the loop stops at the first
    // nonzero code.
    for (int rc = search.FindFirst((folder + "*.save").c_str(), 0); rc == 0; rc = search.FindNext())
    {
        std::string name = search.name.c_str();
        // The list joins its rows with ';': a name holding one would split its row.
        if (name.find(';') != std::string::npos || name.size() < 5)
            continue;
        // Drops the 5 characters of ".save"; names shorter than that were skipped above.
        name.resize(name.size() - 5);
        char date[32];
        // For non-negative values, the modulo keeps each field within its printed width. The
        // suffix is then always 21 characters, two spaces and "(MM/DD/YYYY  hh:mm)", which
        // SaveFileOfRow cuts off to recover the name.
        std::snprintf(date, sizeof date, "  (%02d/%02d/%04d  %02d:%02d)", search.month % 100, search.day % 100,
                      search.year % 10000, search.hour % 100, search.minute % 100);
        saveList.Add((name + date).c_str());
    }
    // Ends the search once FindNext has reported no further match.
    search.Close();
}

// Rebuilds networkMaps from the .world files in Maps, sorted by name. A map is marked choosable
// when at least two of its player slots are local or multiplayer.
void CCtrlMainMenu::RebuildNetworkMapList()
{
    networkMaps.clear();
    CStrList files;
    ListFiles("Maps\\", &files);
    for (int i = 0; i < files.count; ++i)
    {
        std::string name = files.items[i]->c_str();
        // At least 7 characters leaves one character before the 6-character extension. A ';' would
        // split the map's list row in two.
        if (name.size() < 7 || name.find(';') != std::string::npos)
            continue;
        std::string extension = name.substr(name.size() - 6);
        // Lowercasing lets any letter case of ".world" pass the test.
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension != ".world")
            continue;
        uint32_t types[PlayerCount] = {};
        int humans = 0;
        // If the slot types cannot be read, humans stays 0, so the map is listed but greyed and
        // cannot be chosen.
        if (ReadMapSlotTypes(("Maps\\" + name).c_str(), types))
            for (uint32_t type : types)
                humans += type == PLAYER_LOCAL || type == PLAYER_MULTIPLAYER;
        networkMaps.push_back({name, humans >= 2});
    }
    // std::string compares bytes, so upper-case names sort before lower-case ones. List rows,
    // greyed flags and networkMaps all share this order.
    std::sort(networkMaps.begin(), networkMaps.end(),
              [](const TNetworkMap& a, const TNetworkMap& b) { return a.file < b.file; });
}

// Turns a save list row back into a path. It cuts off the 21-character date suffix that
// RebuildSaveList appends, passes the name through MakeValidFileName, and joins it to
// Config.SaveDir with ".save". An out-of-range row, or a row shorter than the suffix, gives an
// empty string, which the load action treats as nothing to load.
CStr CCtrlMainMenu::SaveFileOfRow(int row) const
{
    if (row < 0 || row >= saveList.count)
        return CStr("");
    std::string entry = saveList.items[row]->c_str();
    if (entry.size() < 21)
        return CStr("");
    CStr name(entry.substr(0, entry.size() - 21).c_str());
    GlobalFunc::MakeValidFileName(name);
    std::string path = Config.SaveDir.c_str();
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += name.c_str();
    path += ".save";
    return CStr(path.c_str());
}

// Fills pageForm with the controls of currentPage. A control's index is its position in add order:
// enterControl, escapeControl, the index constants and every case of MainMenuItemAction depend on
// it. Inserting a control shifts every later index on that page.
void CCtrlMainMenu::MainMenuBuildPages()
{
    FMenuPage& f = *pageForm;
    // Every page adds its heading first, so the heading is index 0 and the next control is 1.
    auto title = [&](const char* text) { f.AddLabel(400, 20, text, 5, White, 2); };
    auto button = [&](int x, int y, int w, int h, const char* text) {
        return f.AddButton(x, y, w, h, text, nullptr);
    };
    // combo and list return the index AppendControl gives the new control. The host and join page
    // uses it to reach its map list through f.controls.
    auto combo = [&](int x, int y, int w, int h, const std::string& items, int selected) {
        f.ReserveControl();
        return f.AppendControl(new CGUIComboBox(&f, x, y, w, h, 4, items.c_str(), selected));
    };
    auto list = [&](int x, int y, int w, int h, int font, const std::string& items, int selected) {
        f.ReserveControl();
        return f.AppendControl(new CGUIListBox(&f, x, y, w, h, font, items.c_str(), selected));
    };
    // Skips indices past the form's count and empty slots. MainMenuItemAction enables these
    // controls again once its condition is met.
    auto disable = [&](std::initializer_list<int> indices) {
        for (int i : indices)
            if (i < f.count && f.controls[i])
                f.controls[i]->enabled = 0;
    };

    switch (currentPage)
    {
    case MENU_PAGE_MAIN:
        // Network games chosen on the host and join pages last one game.
        if (configuredNetworkMode >= 0)
            Config.DebugMultiplayer = configuredNetworkMode;
        f.Init(10);
        // Indices follow add order, not screen order: 1 start game, 2 multi player at the top, 3
        // world editor at the bottom, 4 load, 5 options, 6 credits, 7 exit.
        title("");
        button(150, 160, 500, 55, Text("MAIN_STARTGAME"));
        button(150, 100, 500, 55, "Multi player");
        button(150, 510, 500, 55, "World editor");
        button(150, 230, 500, 55, Text("MAIN_LOADGAME"));
        button(150, 300, 500, 55, Text("MAIN_OPTIONS"));
        button(150, 370, 500, 55, Text("MAIN_CREDITS"));
        button(150, 440, 500, 55, Text("MAIN_EXIT"));
        f.escapeControl = 7;
        break;

    case MENU_PAGE_SINGLE:
    {
        // Indices: 2 to 4 are the campaign, scenario and random buttons, 5 back, 6 new hero, 7
        // delete, 8 the hero list.
        f.Init(9);
        title(Text("MAIN_STARTGAME"));
        f.AddLabel(50, 150, Text("MAIN_START_SELECTHERO"), 3, White, 0);
        button(450, 180, 300, 60, Text("MAIN_START_CAMPAIGN"));
        button(450, 240, 300, 60, Text("MAIN_START_SCENARIO"));
        button(450, 300, 300, 60, Text("MAIN_START_RANDOMGAME"));
        button(450, 480, 300, 60, Text("MAIN_BTN_BACK"));
        button(50, 480, 200, 60, Text("MAIN_BTN_NEWHERO"));
        button(250, 480, 190, 60, Text("MAIN_BTN_DELETE"));
        std::string names;
        for (int i = 0; i < ThePlayerProfiles.count; ++i)
        {
            std::string name = ThePlayerProfiles.GetProfileName(i);
            // Rows are joined by ';', so a ';' inside a name becomes ',' to keep one row per
            // profile.
            std::replace(name.begin(), name.end(), ';', ',');
            names += (i ? ";" : "") + name;
        }
        const int current = ThePlayerProfiles.current;
        list(50, 190, 390, 280, 3, names, current >= 0 && current < ThePlayerProfiles.count ? current : -1);
        // Without a valid current hero, the three start buttons and delete stay disabled until a
        // list row is picked.
        if (current < 0 || current >= ThePlayerProfiles.count)
            disable({2, 3, 4, 7});
        f.escapeControl = 5;
        break;
    }

    case MENU_PAGE_MULTI:
        // Indices: 1 host, 2 join, 3 back.
        f.Init(4);
        f.AddLabel(400, 50, "Multi player", 5, White, 2);
        button(150, 220, 500, 60, "Host battle");
        button(150, 280, 500, 60, "Join battle");
        button(150, 340, 500, 60, "Back");
        f.escapeControl = 3;
        break;

    case MENU_PAGE_HOST:
    case MENU_PAGE_JOIN:
    {
        // Host and join share one layout. They differ only in captions and in the mode that
        // Continue sets.
        const bool host = currentPage == MENU_PAGE_HOST;
        // The map list is read again each time either page is built, so it follows the folder's
        // current contents.
        RebuildNetworkMapList();
        f.Init(8);
        title(host ? "Host battle" : "Join battle");
        f.AddLabel(50, 120, Text(host ? "MAIN_NET_HOST_TEXT" : "MAIN_NET_JOIN_TEXT"), 0, White, 0);
        CStr port;
        GlobalFunc::ReplaceTextWithNumber(Text("MAIN_NET_PORT"), "%n", Config.WinsockPort, port);
        f.AddLabel(50, 150, port, 0, White, 0);
        // networkFailure is shown in red; Back and Continue clear it.
        f.AddLabel(50, 190, networkFailure, 0, Red, 0);
        button(150, 280, 500, 60, Text("MAIN_NET_CONTINUE"));
        button(150, 340, 500, 60, "Back");
        std::string rows;
        int first = -1;
        for (size_t i = 0; i < networkMaps.size(); ++i)
        {
            // Cuts off the 6 characters of ".world"; RebuildNetworkMapList kept only names ending
            // in it.
            std::string name = networkMaps[i].file.substr(0, networkMaps[i].file.size() - 6);
            rows += (i ? ";" : "") + name;
            // The first choosable map is preselected. first stays -1 when no map is choosable.
            if (first < 0 && networkMaps[i].choosable)
                first = (int)i;
        }
        const int listIndex = list(50, 410, 480, 190, 3, rows, first);
        // greyed gets one flag per row in the same order: 1 for a map with fewer than two human
        // slots.
        if (auto* maps = dynamic_cast<CGUIListBox*>(f.controls[listIndex]))
            for (const TNetworkMap& m : networkMaps)
                maps->greyed.push_back(m.choosable ? 0 : 1);
        f.ReserveControl();
        f.AppendControl(new CGUIMapPreview(&f, 560, 410, 190, 190));
        // Shows the preselected map, or an empty preview when first is -1.
        ShowNetworkMapPreview(f, networkMaps);
        // With no choosable map, Continue stays disabled; the action code for these pages never
        // enables it.
        if (first < 0)
            disable({NetContinue});
        f.enterControl = NetContinue;
        f.escapeControl = NetBack;
        break;
    }

    case MENU_PAGE_LOAD:
    {
        // Rebuilt here so the shown rows and SaveFileOfRow read the same list.
        RebuildSaveList();
        f.Init(6);
        title(Text("MAIN_LOADGAME"));
        button(100, 540, 100, 60, Text("MAIN_BTN_LOAD"));
        button(580, 540, 100, 60, Text("MAIN_BTN_BACK"));
        std::string rows;
        for (int i = 0; i < saveList.count; ++i)
            rows += std::string(i ? ";" : "") + saveList.items[i]->c_str();
        // Indices: 1 load, 2 back, 3 save list, 4 delete, 5 failure text. The list starts with no
        // row chosen, so Load stays disabled until one is picked.
        list(50, 130, 680, 400, 4, rows, -1);
        button(350, 540, 100, 60, Text("MAIN_BTN_DELETE"));
        f.AddLabel(50, 100, loadFailure, 0, Red, 0);
        disable({1});
        // The delete button is hidden. Enabling it on a list choice does not make it visible.
        f.controls[4]->visible = 0;
        f.enterControl = 1;
        f.escapeControl = 2;
        break;
    }

    case MENU_PAGE_OPTIONS:
    {
        // Indices: 1 audio, 2 video, 3 gameplay, 4 autosave, 5 back.
        f.Init(6);
        title(Text("MAIN_OPTIONS"));
        button(150, 180, 500, 60, Text("MAIN_OPT_AUDIO"));
        button(150, 240, 500, 60, Text("MAIN_OPT_VIDEO"));
        button(150, 300, 500, 60, Text("MAIN_OPT_GAMEPLAY"));
        CStr autosave;
        // AutoSave below 0 shows the off text, and 0 or 1 shows the single text. Larger values go
        // into the %n text, so 10 appears as that text with 10.
        if (Config.AutoSave < 0)
            autosave = Text("MAIN_OPT_AUTOSAVE_OFF");
        else if (Config.AutoSave <= 1)
            autosave = Text("MAIN_OPT_AUTOSAVE_1");
        else
            GlobalFunc::ReplaceTextWithNumber(Text("MAIN_OPT_AUTOSAVE_MANY"), "%n", Config.AutoSave, autosave);
        button(150, 360, 500, 60, autosave);
        button(150, 420, 500, 60, Text("MAIN_BTN_BACK"));
        f.escapeControl = 5;
        break;
    }

    case MENU_PAGE_EXIT:
        // Indices: 3 yes, 4 no.
        f.Init(5);
        title(Text("MAIN_EXIT"));
        f.AddLabel(390, 200, Text("MAIN_EXIT_PROMPT_1"), 5, White, 2);
        f.AddLabel(390, 250, Text("MAIN_EXIT_PROMPT_2"), 5, White, 2);
        button(100, 400, 200, 60, Text("MAIN_BTN_YES"));
        button(500, 400, 200, 60, Text("MAIN_BTN_NO"));
        f.enterControl = 3;
        f.escapeControl = 4;
        break;

    // The campaign, scenario and random pages all build the random game page of 49 controls. Index
    // 0 is the heading and 1 the section label. Nine setting labels take 2 to 10 and nine setting
    // combos 11 to 19. Two column labels take 20 and 21. Eight rows of label, colour and team run
    // from 22 to 45. Reveal is 46, begin 47 and back 48.
    case MENU_PAGE_CAMPAIGN:
    case MENU_PAGE_SCENARIO:
    case MENU_PAGE_RANDOM:
    {
        const TRandomGameSettings& s = randomSettings;
        f.Init(49);
        title(Text("MAIN_START_RANDOMGAME"));
        f.AddLabel(50, 120, Text("MAIN_RND_GAMESETTINGS"), 0, White, 0);
        const char* labels[9] = {"MAIN_RND_GAMETYPE",  "MAIN_RND_MAPSIZE",     "MAIN_RND_NUMOFPLAYERS",
                                 "MAIN_RND_MAPTHEME",  "MAIN_RND_LANDTYPE",    "MAIN_RND_TERRAINTYPE",
                                 "MAIN_RND_RESAMOUNT", "MAIN_RND_DIFFICULTY", "MAIN_RND_WEATHER"};
        for (int k = 0; k < 9; ++k)
            f.AddLabel(50, 150 + 30 * k, Text(labels[k]), 0, Yellow, 0);
        // A combo's item position is the value stored in the matching randomSettings field. The
        // player combo lists 2 to 8, so its value is the count minus 2.
        const std::string items[9] = {
            JoinTexts({"MAIN_RND_TYPE1", "MAIN_RND_TYPE2"}),
            JoinTexts({"MAIN_RND_SIZE1", "MAIN_RND_SIZE2", "MAIN_RND_SIZE3"}),
            "2;3;4;5;6;7;8",
            JoinTexts({"MAIN_RND_RANDOMVALUE", "MAIN_RND_THEME1", "MAIN_RND_THEME2", "MAIN_RND_THEME3"}),
            JoinTexts({"MAIN_RND_RANDOMVALUE", "MAIN_RND_LAND1", "MAIN_RND_LAND2", "MAIN_RND_LAND3"}),
            JoinTexts({"MAIN_RND_RANDOMVALUE", "MAIN_RND_TERRA1", "MAIN_RND_TERRA2", "MAIN_RND_TERRA3"}),
            JoinTexts({"MAIN_RND_RESOURCES1", "MAIN_RND_RESOURCES2", "MAIN_RND_RESOURCES3"}),
            JoinTexts({"MAIN_RND_DIFFICULTY1", "MAIN_RND_DIFFICULTY2", "MAIN_RND_DIFFICULTY3", "MAIN_RND_DIFFICULTY4"}),
            JoinTexts({"MAIN_RND_RANDOMVALUE", "MAIN_RND_WEATHER1", "MAIN_RND_WEATHER2", "MAIN_RND_WEATHER3"})};
        // selected follows the order of labels and items, so combo k is control 11 + k, the order
        // ReadRandomGameSettings reads back.
        const int selected[9] = {s.gameType, s.mapSize,     s.players,    s.mapTheme, s.landType,
                                 s.terrainType, s.resources, s.difficulty, s.weather};
        for (int k = 0; k < 9; ++k)
            combo(250, 150 + 30 * k, 180, 25, items[k], selected[k]);
        f.AddLabel(520, 120, Text("MAIN_RND_PLAYERS"), 0, White, 0);
        f.AddLabel(640, 120, Text("MAIN_RND_TEAM"), 0, White, 0);
        const std::string colours =
            JoinTexts({"MAIN_RND_COLOR1", "MAIN_RND_COLOR2", "MAIN_RND_COLOR3", "MAIN_RND_COLOR4", "MAIN_RND_COLOR5",
                       "MAIN_RND_COLOR6", "MAIN_RND_COLOR7", "MAIN_RND_COLOR8"});
        // A players value of 3 means 5 players, which shows rows 0 to 4. Hidden rows are still
        // built so every later index stays fixed.
        const int shown = std::clamp(s.players, 0, 6) + 2;
        for (int i = 0; i < 8; ++i)
        {
            const int y = 150 + 30 * i;
            // Row 0 is labelled with the player's own text; other rows are numbered from 2.
            std::string name = i == 0 ? std::string(Text("MAIN_RND_YOU")) + ":" : std::to_string(i + 1) + ":";
            const int label = f.AddLabel(i == 0 ? 480 : 495, y, name.c_str(), 0, Yellow, 0);
            const int colour = combo(540, y, 100, 25, colours, s.colours[i]);
            // Team item 0 is "-", and items 1 to 8 are the teams.
            const int team = combo(650, y, 40, 25, "-;1;2;3;4;5;6;7;8", s.teams[i]);
            if (i >= shown)
                for (int index : {label, colour, team})
                    f.controls[index]->visible = 0;
        }
        f.AddCheckBox(50, 420, 0, Text("MAIN_RND_MAPREVEAL"), s.mapReveal != 0);
        button(110, 500, 200, 60, Text("MAIN_BTN_BEGIN"));
        button(500, 500, 200, 60, Text("MAIN_BTN_BACK"));
        f.enterControl = RndBegin;
        f.escapeControl = RndBack;
        break;
    }

    case MENU_PAGE_NEWHERO:
        f.Init(5);
        title(Text("MAIN_NEWH_NEWHERO"));
        f.AddLabel(400, 220, Text("MAIN_NEWH_ENTERNAME"), 5, White, 2);
        // Indices: 2 name edit box, 3 create, 4 back.
        f.AddEditBox(150, 300, 500, 60, Text("MAIN_NEWH_DEFAULTHERONAME"), 5, 1, 145);
        button(110, 400, 200, 60, Text("MAIN_BTN_CREATE"));
        button(500, 400, 200, 60, Text("MAIN_BTN_BACK"));
        f.enterControl = 3;
        f.escapeControl = 4;
        break;

    case MENU_PAGE_DELETEHERO:
    {
        f.Init(4);
        title(Text("MAIN_NEWH_DELETEHERO"));
        CStr prompt;
        // The confirmation text with %s replaced by the profile name.
        GlobalFunc::ReplaceText(Text("MAIN_NEWH_DELETECONFIRM"), "%s", ThePlayerProfiles.GetProfileName(-1), prompt);
        f.AddLabel(400, 220, prompt, 5, White, 2);
        button(100, 400, 200, 60, Text("MAIN_BTN_YES"));
        button(500, 400, 200, 60, Text("MAIN_BTN_NO"));
        f.enterControl = 2;
        f.escapeControl = 3;
        break;
    }

    case MENU_PAGE_AUDIO:
        // Copies the whole Config when the page is built. Sliders 4 to 6 and checkbox 7 change
        // Config as they move, and Cancel at 9 restores this copy.
        GameOptions::Assign(optionsBackup, Config);
        f.Init(10);
        title(Text("MAIN_OPT_AUDIO"));
        f.AddLabel(50, 190, Text("MAIN_AUDIO_MUSICVOLUME"), 5, Yellow, 0);
        f.AddLabel(50, 250, Text("MAIN_AUDIO_SOUNDVOLUME"), 5, Yellow, 0);
        f.AddLabel(50, 310, Text("MAIN_AUDIO_UNITVOLUME"), 5, Yellow, 0);
        f.AddSlider(400, 205, 300, 30, 0, 100, Config.MusicVolume);
        f.AddSlider(400, 265, 300, 30, 0, 100, Config.SoundVolume);
        f.AddSlider(400, 325, 300, 30, 0, 100, Config.UnitSpeechVolume);
        f.AddCheckBox(50, 370, 5, Text("MAIN_AUDIO_ENVEFFECTS"), Config.EnvironmentEffects != 0);
        button(100, 500, 200, 60, Text("MAIN_BTN_OK"));
        button(500, 500, 200, 60, Text("MAIN_BTN_CANCEL"));
        f.enterControl = 8;
        f.escapeControl = 9;
        break;

    case MENU_PAGE_VIDEO:
        // Indices: 0 heading, 1 and 2 depth headers, 3 details, 4 back. Each mode and depth then
        // takes index 5 + 2*k + depth, as a button only when offered and not current.
        f.Init(15);
        title(Text("MAIN_OPT_VIDEO"));
        f.AddLabel(230, 180, Text("MAIN_VIDEO_16BIT"), 3, White, 2);
        f.AddLabel(530, 180, Text("MAIN_VIDEO_32BIT"), 3, White, 2);
        button(30, 500, 400, 60, Text("MAIN_VIDEO_DETAILS"));
        button(510, 500, 200, 60, Text("MAIN_BTN_BACK"));
        for (int k = 0; k < 5; ++k)
            for (int depth = 0; depth < 2; ++depth)
            {
                const int y = 220 + 50 * k;
                const int bpp = depth == 0 ? 16 : 32;
                // Windowed mode offers no mode, so every entry becomes a dark red label.
                const bool offered = ModeAvailability[k][depth] && !Config.Windowed;
                // The mode in use is shown as a green label instead of a button.
                const bool current = Config.ScreenWidth == StandardResolutions[k][0] &&
                                     Config.ScreenHeight == StandardResolutions[k][1] && Config.ScreenBpp == bpp;
                if (offered && current)
                    f.AddLabel(depth == 0 ? 230 : 530, y, ModeNames[k], 5, Green, 2);
                else if (offered)
                    button(depth == 0 ? 130 : 430, y, 200, 50, ModeNames[k]);
                else
                    f.AddLabel(depth == 0 ? 230 : 530, y, ModeNames[k], 5, DarkRed, 2);
            }
        f.escapeControl = 4;
        break;

    case MENU_PAGE_DETAILS:
    {
        // Copies Config for Cancel. Indices: labels 1 to 10, sliders 11 to 20, checkboxes 21 to
        // 24, OK 25, Cancel 26.
        GameOptions::Assign(optionsBackup, Config);
        f.Init(27);
        title(Text("MAIN_VIDEO_DETAILS"));
        const char* labels[10] = {"MAIN_VIDEO_GAMMA",           "MAIN_VIDEO_BRIGHTNESS",    "MAIN_VIDEO_UNITTXTDETAIL",
                                  "MAIN_VIDEO_BUILDTXTDETAIL",  "MAIN_VIDEO_TERRATXTDETAIL", "MAIN_VIDEO_PARTICLEDETAIL",
                                  "MAIN_VIDEO_WATERDETAIL",     "MAIN_VIDEO_WEATHERDETAIL", "MAIN_VIDEO_BUILDSHADOW",
                                  "MAIN_VIDEO_CORPSETIME"};
        for (int j = 0; j < 10; ++j)
            f.AddLabel(190, 110 + 30 * j, Text(labels[j]), 0, Yellow, 0);
        // Gamma and brightness are floats shown on a 10..200 slider in hundredths, rounded: 1.25
        // gives 125.5, truncated to 125.
        const int ranges[10][3] = {{10, 200, static_cast<int>(Config.Gamma * 100.0f + 0.5f)},
                                   {10, 200, static_cast<int>(Config.Brightness * 100.0f + 0.5f)},
                                   {0, 3, Config.UnitTextureDetail},
                                   {0, 2, Config.BuildingTextureDetail},
                                   {0, 2, Config.TerrainTextureDetail},
                                   {0, 2, Config.ParticleDetail},
                                   {0, 3, Config.WaterDetail},
                                   {0, 2, Config.WeatherDetail},
                                   {0, 2, Config.BuildingShadow},
                                   {0, 2, Config.CorpseFray}};
        for (int j = 0; j < 10; ++j)
            f.AddSlider(440, 110 + 30 * j, 150, 25, ranges[j][0], ranges[j][1], ranges[j][2]);
        f.AddCheckBox(310, 410, 0, Text("MAIN_VIDEO_UNITSHADOW"), Config.UnitShadow != 0);
        f.AddCheckBox(310, 435, 0, Text("MAIN_VIDEO_UNITDAMAGES"), Config.UnitDamage != 0);
        f.AddCheckBox(310, 460, 0, Text("MAIN_VIDEO_BLOOD"), Config.Blood != 0);
        f.AddCheckBox(310, 485, 0, Text("MAIN_VIDEO_BLOODMARKS"), Config.BloodMarks != 0);
        button(100, 520, 200, 60, Text("MAIN_BTN_OK"));
        button(480, 520, 200, 60, Text("MAIN_BTN_CANCEL"));
        f.enterControl = 25;
        f.escapeControl = 26;
        break;
    }

    case MENU_PAGE_GAMEPLAY:
        // Copies Config for Cancel. Checkboxes 1 to 6 are in add order (mouse scroll, hint, timer,
        // fps, backups, slow death), not screen order; OK is 7 and Cancel 8.
        GameOptions::Assign(optionsBackup, Config);
        f.Init(9);
        title(Text("MAIN_OPT_GAMEPLAY"));
        f.AddCheckBox(180, 200, 5, Text("MAIN_GPLAY_MOUSSCROLL"), Config.MouseScrolling != 0);
        f.AddCheckBox(180, 250, 5, Text("MAIN_GPLAY_HOOVERHINT"), Config.HooverHint != 0);
        f.AddCheckBox(180, 400, 5, "Show elapsed time", Config.ShowTimer != 0);
        f.AddCheckBox(180, 450, 5, "Show fps", Config.ShowFps != 0);
        f.AddCheckBox(180, 300, 5, Text("MAIN_GPLAY_BACKUPFILES"), Config.BackupFiles != 0);
        f.AddCheckBox(180, 350, 5, Text("MAIN_GPLAY_SLOWDEATH"), Config.UnitHealthMultiply != 0);
        button(100, 500, 200, 60, Text("MAIN_BTN_OK"));
        button(480, 500, 200, 60, Text("MAIN_BTN_CANCEL"));
        f.enterControl = 7;
        f.escapeControl = 8;
        break;

    case MENU_PAGE_AUTOSAVE:
    {
        // Copies Config for Back. Indices: choices 1 to 6, back 7.
        GameOptions::Assign(optionsBackup, Config);
        f.Init(8);
        title(Text("MAIN_OPT_AUTOSAVE"));
        const char* keys[6] = {"MAIN_AUTOSAVE_OFF", "MAIN_AUTOSAVE_1",  "MAIN_AUTOSAVE_3",
                               "MAIN_AUTOSAVE_5",   "MAIN_AUTOSAVE_10", "MAIN_AUTOSAVE_20"};
        for (int k = 0; k < 6; ++k)
            button(150, 120 + 60 * k, 500, 60, Text(keys[k]));
        button(150, 520, 500, 60, Text("MAIN_BTN_BACK"));
        f.enterControl = 7;
        f.escapeControl = 7;
        break;
    }

    default:
        break;
    }
}

// Copies the random page's combos and reveal box into randomSettings. It returns without change
// when the form holds fewer controls than the random page.
void CCtrlMainMenu::ReadRandomGameSettings()
{
    const FMenuPage& f = *pageForm;
    if (f.count <= RndBack)
        return;
    auto value = [&](int index) { return f.controls[index]->GetIntValue(); };
    TRandomGameSettings& s = randomSettings;
    s.gameType = value(11);
    s.mapSize = value(12);
    s.players = value(13);
    s.mapTheme = value(14);
    s.landType = value(15);
    s.terrainType = value(16);
    s.resources = value(17);
    s.difficulty = value(18);
    s.weather = value(19);
    s.mapReveal = f.controls[RndReveal]->GetBoolValue() ? 1 : 0;
    for (int i = 0; i < 8; ++i)
    {
        // Row i's colour and team combos sit one and two past its label at 22 + 3*i; row 2 uses 29
        // and 30.
        s.colours[i] = value(RndFirstRow + 1 + 3 * i);
        s.teams[i] = value(RndFirstRow + 2 + 3 * i);
    }
}

// Keeps map size, land type and player count consistent after control changes, using PlayerLimit,
// and shows only as many player rows as allowed. Any control other than the size, player and land
// combos returns without change.
void CCtrlMainMenu::ApplyRandomMapLimits(int control)
{
    FMenuPage& f = *pageForm;
    if (f.count <= RndBack)
        return;
    CGUIControl* sizeBox = f.controls[RndSize];
    CGUIControl* playerBox = f.controls[RndPlayers];
    CGUIControl* landBox = f.controls[RndLand];
    int size = sizeBox->GetIntValue(), land = landBox->GetIntValue();
    // Combo value 0 to 6 stands for 2 to 8 players.
    const int players = playerBox->GetIntValue() + 2;
    const bool open = land == 0 || land == 2;
    int rows = players;
    // Size changed: the player count is lowered to the limit. For example, size 0, land 2 and 5
    // players gives limit 2, the players combo goes to 0, land becomes 1, and rows is 2.
    if (control == RndSize)
    {
        const int limit = PlayerLimit(size, land);
        if (limit < players)
            playerBox->SetIntValue(limit - 2);
        // A small map does not keep an open land type; land is switched to 1.
        if (size == 0 && open)
            land = 1;
        rows = std::min(limit, players);
    }
    else if (control == RndPlayers)
    {
        // Players changed: size and land are raised to fit instead of lowering the count. 3 or 4
        // players need at least size 1, and more than 4 need size 2. rows stays the chosen count.
        if (players == 2)
        {
            if (size == 0 && open)
                land = 1;
        }
        else if (players <= 4)
        {
            if (size == 0)
                size = 1;
            if (size <= 1 && open)
                land = 1;
        }
        else
        {
            size = 2;
            if (open)
                land = 1;
        }
    }
    else if (control == RndLand)
    {
        // An open land on a small map first raises size to 1, then the count is capped. Land 0 at
        // size 0 with 4 players gives size 1, limit 2, and rows 2.
        if (open && size == 0)
            size = 1;
        const int limit = PlayerLimit(size, land);
        if (limit < players)
            playerBox->SetIntValue(limit - 2);
        rows = std::min(limit, players);
    }
    else
        return;
    // Size and land are written back in every handled case, even when unchanged.
    sizeBox->SetIntValue(size);
    landBox->SetIntValue(land);
    // All three controls of each row follow rows, so rows past the count are hidden.
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            f.controls[RndFirstRow + 3 * i + k]->visible = i < rows ? 1 : 0;
}

// After player picks a colour, the first other row holding the same colour is moved to the lowest
// index that no row uses. With colours 0 to 7 in order and row 0 choosing 3, row 3 clashes and
// gets 0. Hidden rows take part. During a clash the eight rows hold at most seven values, so a
// free index always exists. Only one clash is resolved per call.
void CCtrlMainMenu::ResolveColourClash(int player)
{
    FMenuPage& f = *pageForm;
    if (f.count <= RndBack || player < 0 || player > 7)
        return;
    int colours[8];
    for (int i = 0; i < 8; ++i)
        colours[i] = f.controls[RndFirstRow + 1 + 3 * i]->GetIntValue();
    for (int j = 0; j < 8; ++j)
    {
        if (j == player || colours[j] != colours[player])
            continue;
        for (int free = 0; free < 8; ++free)
            if (std::find(colours, colours + 8, free) == colours + 8)
            {
                f.controls[RndFirstRow + 1 + 3 * j]->SetIntValue(free);
                break;
            }
        return;
    }
}

// Handles the control named by f.result on currentPage and returns the page to show next;
// returning currentPage keeps the page. Choices that hand over to another controller set
// nextController and still return a menu page.
TMenuPageId CCtrlMainMenu::MainMenuItemAction()
{
    FMenuPage& f = *pageForm;
    // The campaign page gets no handling: an assert is logged and the hero page is returned.
    if (currentPage == MENU_PAGE_CAMPAIGN)
    {
        LogAssert(nullptr, 477, "C_CtrlMainMenu_MenuItems");
        return MENU_PAGE_SINGLE;
    }
    const int r = f.result;
    // A negative result, an index past the form, or an empty slot keeps the current page.
    if (r < 0 || r >= f.count || !f.controls[r])
        return currentPage;
    CGUIControl& c = *f.controls[r];
    auto enable = [&](std::initializer_list<int> indices) {
        for (int i : indices)
            if (i < f.count && f.controls[i])
                f.controls[i]->enabled = 1;
    };

    switch (currentPage)
    {
    case MENU_PAGE_MAIN:
        switch (r)
        {
        case 1: return MENU_PAGE_SINGLE;
        case 2: return MENU_PAGE_MULTI;
        case 3:
            // Sets the start mode and hands over to the editor controller, leaving the menu on the
            // main page.
            TheMission.startMode = 2;
            nextController = editorController;
            return MENU_PAGE_MAIN;
        case 4: return MENU_PAGE_LOAD;
        case 5: return MENU_PAGE_OPTIONS;
        case 6:
            StopMusic();
            nextController = creditsController;
            return MENU_PAGE_MAIN;
        case 7: return MENU_PAGE_EXIT;
        }
        break;

    case MENU_PAGE_SINGLE:
        switch (r)
        {
        // Starts the briefing controller. The campaign page this returns is sent back to the hero
        // page by the check above.
        case 2:
            TheMission.setupValue = 0;
            nextController = briefingController;
            return MENU_PAGE_CAMPAIGN;
        case 3: return MENU_PAGE_SCENARIO;
        case 4: return MENU_PAGE_RANDOM;
        case 5: return MENU_PAGE_MAIN;
        case 6: return MENU_PAGE_NEWHERO;
        case 7: return MENU_PAGE_DELETEHERO;
        // Picking a hero row makes it current and enables the buttons the build disabled without
        // one.
        case 8:
        {
            const int row = c.GetIntValue();
            if (row >= 0 && row < ThePlayerProfiles.count)
            {
                ThePlayerProfiles.current = row;
                enable({2, 3, 4, 7});
            }
            break;
        }
        }
        break;

    case MENU_PAGE_MULTI:
        switch (r)
        {
        case 1: return MENU_PAGE_HOST;
        case 2: return MENU_PAGE_JOIN;
        case 3: return MENU_PAGE_MAIN;
        }
        break;

    case MENU_PAGE_HOST:
    case MENU_PAGE_JOIN:
        if (r == NetBack)
        {
            // Back clears the failure text so the next build of either page shows none.
            networkFailure = "";
            return MENU_PAGE_MULTI;
        }
        if (r == NetMapList)
        {
            ShowNetworkMapPreview(f, networkMaps);
            // A list click only updates the preview; the result is cleared and the page stays.
            f.result = -1;
            break;
        }
        if (r == NetContinue)
        {
            const int row = f.controls[NetMapList]->GetIntValue();
            // Continue does nothing unless the selected row is a choosable map.
            if (row < 0 || row >= (int)networkMaps.size() || !networkMaps[row].choosable)
                break;
            networkFailure = "";
            // Host sets 1 and join sets 2. The main page puts configuredNetworkMode back when it
            // is built.
            Config.DebugMultiplayer = currentPage == MENU_PAGE_HOST ? 1 : 2;
            StopMusic();
            TheMission.startMode = 4;
            TheMission.mapName = networkMaps[row].file.c_str();
            TheMission.setupValue = 0;
            TheMission.missionId = 0;
            nextController = gameController;
            f.result = -1;
            // The page stays while gameController takes over with the chosen map.
            return currentPage;
        }
        break;

    case MENU_PAGE_LOAD:
        switch (r)
        {
        case 1:
        {
            // The list is control 3. An empty path returns to the main page without starting a
            // game.
            const CStr path = SaveFileOfRow(f.controls[3]->GetIntValue());
            loadFailure = "";
            if (path.Length() == 0)
                return MENU_PAGE_MAIN;
            StopMusic();
            TheMission.startMode = 1;
            TheMission.saveName = path;
            nextController = gameController;
            return MENU_PAGE_MAIN;
        }
        case 2: loadFailure = ""; return MENU_PAGE_MAIN;
        case 3:
            // A valid row enables Load and the hidden delete button.
            if (c.GetIntValue() >= 0 && c.GetIntValue() < saveList.count)
                enable({1, 4});
            break;
        }
        break;

    case MENU_PAGE_OPTIONS:
        switch (r)
        {
        case 1: return MENU_PAGE_AUDIO;
        case 2: return MENU_PAGE_VIDEO;
        case 3: return MENU_PAGE_GAMEPLAY;
        case 4: return MENU_PAGE_AUTOSAVE;
        case 5: return MENU_PAGE_MAIN;
        }
        break;

    case MENU_PAGE_EXIT:
        if (r == 3)
        {
            StopMusic();
            nextController = exitController;
            return MENU_PAGE_MAIN;
        }
        if (r == 4)
            return MENU_PAGE_MAIN;
        break;

    case MENU_PAGE_SCENARIO:
    case MENU_PAGE_RANDOM:
    {
        TMenuPageId next = currentPage;
        // The colour combos are 23, 26 and so on up to 44, one past each row label. For example, r
        // 26 is player 1.
        if (r == RndSize || r == RndPlayers || r == RndLand)
            ApplyRandomMapLimits(r);
        else if (r >= RndFirstRow + 1 && r < RndReveal && (r - RndFirstRow - 1) % 3 == 0)
            ResolveColourClash((r - RndFirstRow - 1) / 3);
        else if (r == RndBegin)
        {
            ReadRandomGameSettings();
            StopMusic();
            TheMission.setupValue = 2;
            TheMission.startMode = 3;
            TheMission.missionId = 0;
            // No campaign: a won random game must not find a campaign row with id 0.
            TheMission.campaignId = -1;
            nextController = randomMapController;
        }
        else if (r == RndBack)
            next = MENU_PAGE_SINGLE;
        // The result is cleared on every path, and the page stays unless Back was chosen.
        f.result = -1;
        return next;
    }

    case MENU_PAGE_NEWHERO:
        if (r == 3)
        {
            ThePlayerProfiles.AddProfile(f.controls[2]->GetTextValue());
            return MENU_PAGE_SINGLE;
        }
        if (r == 4)
            return MENU_PAGE_SINGLE;
        break;

    case MENU_PAGE_DELETEHERO:
        if (r == 2)
        {
            ThePlayerProfiles.RemoveProfile(ThePlayerProfiles.current);
            return MENU_PAGE_SINGLE;
        }
        if (r == 3)
            return MENU_PAGE_SINGLE;
        break;

    case MENU_PAGE_AUDIO:
        switch (r)
        {
        // The playing music follows the slider at once.
        case 4:
            Config.MusicVolume = c.GetIntValue();
            TheMusic.SetVolume(Config.MusicVolume);
            break;
        case 5: Config.SoundVolume = c.GetIntValue(); break;
        case 6: Config.UnitSpeechVolume = c.GetIntValue(); break;
        case 7: Config.EnvironmentEffects = c.GetBoolValue() ? 1 : 0; break;
        case 8: return MENU_PAGE_OPTIONS;
        case 9:
            // Cancel restores the copy taken on entry and reapplies its music volume.
            GameOptions::Assign(Config, optionsBackup);
            TheMusic.SetVolume(Config.MusicVolume);
            return MENU_PAGE_OPTIONS;
        }
        break;

    case MENU_PAGE_VIDEO:
        if (r == 3)
            return MENU_PAGE_DETAILS;
        if (r == 4)
            return MENU_PAGE_OPTIONS;
        if (r >= 5 && r < 15)
        {
            // For example, r 10 gives k 2 and depth 1, the 32-bit entry of ModeNames[2].
            const int k = (r - 5) / 2, depth = (r - 5) % 2;
            // The same test as the build, so an index that holds a label never sets a mode.
            if (!ModeAvailability[k][depth] || Config.Windowed)
                break;
            Config.ScreenWidth = StandardResolutions[k][0];
            Config.ScreenHeight = StandardResolutions[k][1];
            Config.ScreenBpp = depth == 0 ? 16 : 32;
            PresentParameters.BackBufferWidth = static_cast<uint32_t>(Config.ScreenWidth);
            PresentParameters.BackBufferHeight = static_cast<uint32_t>(Config.ScreenHeight);
            PresentParameters.BackBufferFormat = depth == 0 ? plat::D3DFMT_R5G6B5 : plat::D3DFMT_X8R8G8B8;
            // The new size and format go into PresentParameters, and resetPending is set on
            // TheGame.
            TheGame.resetPending = true;
            return MENU_PAGE_OPTIONS;
        }
        break;

    case MENU_PAGE_DETAILS:
        if (r == 11 || r == 12)
        {
            // A slider value of 10 to 200 becomes 0.1 to 2.0 and is applied at once through
            // SetGammaRamp.
            const float v = std::clamp(c.GetIntValue() / 100.0f, 0.1f, 2.0f);
            (r == 11 ? Config.Gamma : Config.Brightness) = v;
            TheGame.SetGammaRamp();
        }
        else if (r >= 13 && r <= 20)
        {
            // Entries follow sliders 13 to 20 in add order.
            int* settings[8] = {&Config.UnitTextureDetail, &Config.BuildingTextureDetail,
                                &Config.TerrainTextureDetail, &Config.ParticleDetail,
                                &Config.WaterDetail,       &Config.WeatherDetail,
                                &Config.BuildingShadow,    &Config.CorpseFray};
            *settings[r - 13] = c.GetIntValue();
        }
        else if (r >= 21 && r <= 24)
        {
            // Entries follow checkboxes 21 to 24 in add order.
            uint8_t* switches[4] = {&Config.UnitShadow, &Config.UnitDamage, &Config.Blood, &Config.BloodMarks};
            *switches[r - 21] = c.GetBoolValue() ? 1 : 0;
        }
        else if (r == 25)
        {
            // OK keeps the values already written and reapplies the gamma ramp.
            TheGame.SetGammaRamp();
            return MENU_PAGE_VIDEO;
        }
        else if (r == 26)
        {
            GameOptions::Assign(Config, optionsBackup);
            TheGame.SetGammaRamp();
            return MENU_PAGE_VIDEO;
        }
        break;

    case MENU_PAGE_GAMEPLAY:
        if (r >= 1 && r <= 6)
        {
            uint8_t* switches[6] = {&Config.MouseScrolling, &Config.HooverHint,  &Config.ShowTimer,
                                    &Config.ShowFps,        &Config.BackupFiles, &Config.UnitHealthMultiply};
            *switches[r - 1] = c.GetBoolValue() ? 1 : 0;
        }
        else if (r == 7 || r == 8)
        {
            // before is the value when OK or Cancel is pressed; opened is the value when the page
            // was built.
            const uint8_t before = Config.UnitHealthMultiply;
            const uint8_t opened = optionsBackup.UnitHealthMultiply;
            if (r == 8)
                GameOptions::Assign(Config, optionsBackup);
            // Hit points follow the switch only once the tables are rebuilt.
            if ((r == 7 && before != opened) || (r == 8 && before != Config.UnitHealthMultiply))
            {
                BuildTechnologyTree();
                InitCommandHints();
            }
            return MENU_PAGE_OPTIONS;
        }
        break;

    case MENU_PAGE_AUTOSAVE:
        if (r >= 1 && r <= 6)
        {
            // -1 turns autosave off; the others follow the order of the six buttons.
            static const int minutes[6] = {-1, 1, 3, 5, 10, 20};
            Config.AutoSave = minutes[r - 1];
            return MENU_PAGE_OPTIONS;
        }
        if (r == 7)
        {
            // Back restores the copy taken on entry.
            GameOptions::Assign(Config, optionsBackup);
            return MENU_PAGE_OPTIONS;
        }
        break;

    default:
        break;
    }
    return currentPage;
}
