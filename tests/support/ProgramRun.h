// The whole program under a real X server: a private folder holding the built game, its kit and a
// configuration, and a shell script of xdotool steps run against it through xvfb-run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class ProgramRun
{
  public:
    // Copies the game and its kit into a new temporary folder named after `tag`.
    explicit ProgramRun(const std::string& tag);
    // Empty when the run can go ahead; otherwise why not (tools or the game missing).
    const std::string& SkipReason() const { return skipReason; }
    const std::filesystem::path& Folder() const { return dir; }
    // Writes run.sh (the start lines, then `steps`) and runs it; xvfb-run's exit status.
    int Run(const std::string& steps) const;
    std::string Log() const;
    // Deletes the folder (a failing test leaves it for a look).
    void Remove() const;
    // The game's environment changes, as `env` takes them (-u NAME unsets).
    std::string environment = "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";

  private:
    std::filesystem::path dir;
    std::string skipReason;
};

// Shell lines for run.sh, run by bash in the game's folder under its own X server. The start lines
// launch the game ($pid) and wait until the curtain has opened on the main page. A step waits for what
// it needs, never for a fixed time (a fixed sleep only paces input), and each wait gives up after
// WAITSECONDS (default 300): the walk then stops, the game is ended and run.log names the wait (the test
// shows that line). The steps:
//   reach NAME COMMAND...  runs the input COMMAND (e.g. `xdotool mousemove 519 237 click 1`), then
//                          waits until the screen NAME draws its first frame after it;
//   waitframe NAME [COUNT] until the log holds COUNT (1 unless given) "First frame:NAME" lines. The
//                          game logs "First frame:<screen>" after presenting the first frame of each
//                          screen: StartScreen, "Menu" (the curtain), "Menu <page>" (Main, Single,
//                          Multi, Load, Options, Exit, Campaign, Scenario, Random, NewHero, DeleteHero,
//                          Host, Join, Audio, Video, Details, Gameplay, Autosave), Briefing, Cutscene,
//                          Objectives, RandomMapProgress, Game, Summary, Credits, ExitScreen, Editor;
//   logafter PATTERN COMMAND...  runs the input COMMAND, then waits for one more line matching PATTERN
//                          (grep -E) than the log held before it: a form that loads its picture;
//   waitlog PATTERN [COUNT] until the log holds COUNT lines matching PATTERN (grep -E);
//   waitfor WHAT FILE COUNT -E PATTERN | -x LINE  until FILE holds COUNT lines matching PATTERN, or equal
//                          to LINE with or without a CR; one walk_wait process, which looks every 50 ms
//                          (waitlog and waitframe are such waits on the game's log);
//   waitfile FILE          until FILE exists;
//   waitexit               until the game has ended; its exit status is then in $code;
//   shootuntil FILE TEST...  shoots the screen into FILE until the shell command TEST succeeds (it may
//                          read FILE);
//   changed REF FILE       shoots the screen into FILE until it differs from the shot REF;
//   still FILE N           shoots the screen into FILE until two shots a second apart agree, at most N
//                          times (a page that has settled; not for a running map);
//   haslog PATTERN [COUNT], logcount GREP-ARGS... (the log's lines end in CR, $cr), ended, differs A B:
//                          the tests behind the waits;
//   waituntil WHAT TEST...  the wait behind the others: until the shell command TEST succeeds (tried ten
//                          times a second, twice a second once the wait has lasted five seconds);
//   pause SECONDS          rests as `sleep` does, without starting a process.
extern const char* const ProgramStart;
// Lines for a bash script in its own folder that define `pause SECONDS`, which rests as `sleep` does
// without starting a process (a program the script starts closes fd 9: `9<&-`), and `ended`, true
// once the program $pid is gone or a zombie.
extern const char* const ProgramShellLines;
// The built walk_wait: `walk_wait FILE SECONDS COUNT -E PATTERN | -x LINE` exits 0 once FILE holds COUNT
// such lines, 1 when SECONDS have passed first, 2 on bad arguments. run.sh has it as $WALKWAIT.
std::string WalkWaitProgram();
// From the main page: Start game, New hero, Create, Random game, Begin; ends when the map's first
// frame is drawn.
extern const char* const ProgramMenuToRandomGame;
// From the running game: the game menu's Exit and Yes; ends when PAGE, the menu page the game was
// started from, draws its first frame.
std::string ProgramLeaveGame(const char* page);
// From the running game: the game menu's Save game, NAME typed and Enter; ends when NAME.save exists.
std::string ProgramSaveGame(const char* name);
// On the load page: picks the save listed at Y (the first at 191, the next at 209), then points at Load.
std::string ProgramPickSave(int y);
// On the exit prompt: Yes, and once the exit show has begun, the window's close request (SIGTERM), which
// ends the program in order as the show's own end does (the menu walk watches the show to its end);
// ends when the game has ended, its exit status in $code.
extern const char* const ProgramYesAndClose;
// From the main page: the exit prompt, then ProgramYesAndClose's steps; the exit status is written to
// result.txt as "exit=N".
extern const char* const ProgramExitFromMain;

// The screen point of a briefing flag at FLAGPOS (flagX, flagY): its table point from the built kit,
// a little above the ground, through the briefing's view. False when the table cannot be read.
bool BriefingFlagScreenPoint(int flagX, int flagY, int* x, int* y);

std::string ReadWholeTextFile(const std::filesystem::path& path);
// A screenshot as 0xRRGGBB pixels, rows top first (empty if it cannot be read).
std::vector<uint32_t> ScreenshotPixels(const std::filesystem::path& png);
// Over the box (x0, y0)-(x1, y1) of a 1024 x 768 shot, clipped to it: the sum of f(r, g, b).
long SumOverBox(const std::vector<uint32_t>& pixels, int x0, int y0, int x1, int y1,
                const std::function<int(int, int, int)>& f);
