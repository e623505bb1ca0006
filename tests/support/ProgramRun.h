// The whole program under a real X server: a private folder holding the built game, its kit and a
// configuration, and a shell script of xdotool steps run against it through xvfb-run.
#pragma once

#include <cstdint>
#include <filesystem>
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

  private:
    std::filesystem::path dir;
    std::string skipReason;
};

// Shell lines for run.sh. The start lines launch the game, wait for its window and the end of
// preloading; `still NAME N` shoots until two shots a second apart agree (a busy game lags the input);
// `waitlog PATTERN [COUNT]` waits until the log holds COUNT lines matching PATTERN (grep -E).
extern const char* const ProgramStart;
// From the main page: Start game, New hero, Create, Random game, Begin.
extern const char* const ProgramMenuToRandomGame;
// Waits until the game's resources are loaded and its render states set for the first frame.
extern const char* const ProgramWaitForGame;

// The screen point of a briefing flag at FLAGPOS (flagX, flagY): its table point from the built kit,
// a little above the ground, through the briefing's view. False when the table cannot be read.
bool BriefingFlagScreenPoint(int flagX, int flagY, int* x, int* y);

std::string ReadWholeTextFile(const std::filesystem::path& path);
// A screenshot as 0xRRGGBB pixels, rows top first (empty if it cannot be read).
std::vector<uint32_t> ScreenshotPixels(const std::filesystem::path& png);
