// Cutscene scripts of a campaign: compiled into a flat table of commands, played one command a
// step with picture and text items fading over the 1024 x 768 virtual screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/C_Str.h"
#include "engine/T_Array.h"

class C2DImage;
class CTokenizer;

enum TENUMCUTSCENECOMMAND
{
    CSC_IMAGE,
    CSC_KEYCOLORIMAGE,
    CSC_FADEINIMAGE,
    CSC_FADEINIMAGEUNDER,
    CSC_FADEOUTIMAGE,
    CSC_SHOWIMAGE,
    CSC_SHOWIMAGEUNDER,
    CSC_HIDEIMAGE,
    CSC_SLEEP,
    CSC_FADEINTEXT,
    CSC_FADEINTEXTFROMFILE,
    CSC_FADEOUTTEXT,
    CSC_SHOWTEXT,
    CSC_SHOWTEXTFROMFILE,
    CSC_HIDETEXT,
    CSC_CLEARMUSICPLAYLIST,
    CSC_ADDMUSICPLAYLIST,
    CSC_PLAYMUSIC,
    CSC_STOPMUSIC,
    CSC_PLAYSOUND,
    CSC_STOPSOUND,
    CSC_WAITSOUND,
    CSC_WAITCLICK,
    CSC_WAITCLICKTIMEOUT,
    CSC_WAITIMAGEFADE,
    CSC_WAITTEXTFADE,
    CSC_END,
    CSC_MOUSESKIPENABLE,
    CSC_MOUSESKIPDISABLE,
    CSC_SETTEXTAREA,
    CSC_SKIPTEXT,
    CSC_COUNT
};

// A whole decimal token in the int32 range ("-5", "120"), as campaign and cutscene files write
// numbers; false for anything else.
bool ParseNumber(const std::string& token, int32_t* out);

struct TCutsceneCommandDef
{
    int32_t opcode;
    const char* name;
    int32_t argCount;
    uint32_t stringArgs; // bit i: argument i is a string
    uint32_t fileArgs;   // bit i: argument i names a file
};

struct TCutsceneDefinition
{
    int32_t id = 0;
    int32_t first = -1;
    int32_t last = -1;
    CStr* error = nullptr; // owned; null when the script compiled
};

struct TCutsceneCommand
{
    int32_t opcode;
    int32_t args[8];
};

struct TCutscenePicture
{
    int32_t id = 0;
    C2DImage* image = nullptr; // owned
};

// A picture item (states 0-2) or a text item (states 3-5).
struct TCutsceneItem
{
    int32_t state = 0;
    int32_t id = 0;
    int32_t picture = -1; // index into the pictures
    int32_t x = 0, y = 0;
    float alpha = 1.0f;
    float rate = 0.0f; // alpha per second
    int32_t font = 0;
    uint32_t colour = 0;
    std::vector<std::string> lines;
};

class CCutscenes
{
  public:
    static constexpr int32_t MaxDefinitions = 1024;
    static constexpr int32_t MaxCommands = 65536; // commands, and string arguments
    static constexpr int32_t MaxPictures = 256;
    static constexpr int32_t MaxItems = 1024;
    static constexpr int32_t MaxFileText = 65536;
    // Text positions are kept within this of the screen's origin either way: far past its edges, and
    // far from overflowing when a line is laid out.
    static constexpr int32_t TextReach = 32768;

    CCutscenes();
    ~CCutscenes();
    CCutscenes(const CCutscenes&) = delete;
    CCutscenes& operator=(const CCutscenes&) = delete;

    // Compiling.
    void Init();
    void Reset();
    void AddCommandDef(int32_t opcode, const char* name, int32_t argCount, uint32_t stringArgs, uint32_t fileArgs);
    void BeginDefinition(int32_t id);
    void EndDefinition();
    bool CompileCommand(CTokenizer& tokenizer);
    void ReportError(CTokenizer& tokenizer, const char* message);
    int32_t FindCommand(const char* name) const;
    int32_t FindDefinition(int32_t id) const;
    int32_t FindPicture(int32_t pictureId) const;
    int32_t FindImageItem(int32_t itemId) const;
    int32_t FindTextItem(int32_t itemId) const;

    // Playing.
    bool Start(int32_t cutsceneId);
    bool Update(int32_t elapsed);
    void Render();
    void StopAll();

    // Item helpers.
    void LoadPicture(const char* file, int32_t pictureId, int32_t keyColour);
    void AddImageItem(int32_t itemId, int32_t x, int32_t y, int32_t pictureId, int32_t fadeTime, int32_t state);
    void AddTextItem(int32_t itemId, int32_t x, int32_t y, int32_t font, uint32_t colour, int32_t width,
                     int32_t fadeTime, const char* text, int32_t state);
    void AddTextItemFromFile(int32_t itemId, int32_t x, int32_t y, int32_t font, uint32_t colour, int32_t width,
                             int32_t fadeTime, const char* file, int32_t state);
    void RemoveImageItem(int32_t itemId);
    void RemoveTextItem(int32_t itemId);
    void InsertItem(int32_t index);
    void UpdateFades(int32_t elapsed);

    // Whether the cutscene waits for the sound stream: tests and a silent layer may set it.
    bool IsSoundPlaying() const;
    const char* StringArg(int32_t index) const;

    T_Array<TCutsceneCommandDef> commandDefs;
    T_Array<TCutsceneDefinition> definitions;
    T_Array<TCutsceneCommand> commands;
    CStrList strings;
    T_Array<TCutscenePicture> pictures;
    int32_t openDefinition = -1;
    CStr lastError; // the last script error with its file and line, kept until the next compile
    int32_t playingDefinition = -1;
    int32_t programCounter = 0;
    int32_t clock = 0;
    int32_t waitStart = -1;
    int32_t clickTime = -1;
    T_Array<TCutsceneItem> items;
    bool mouseSkip = false;
    int32_t textX = 0, textY = 0, textWidth = 1024;

  private:
    bool Execute(const TCutsceneCommand& command, int32_t elapsed);
    void FreeDefinitionErrors();
};
