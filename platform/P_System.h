// Platform services: tick count, sleeping, the program folder, message boxes and game paths.
#pragma once

#include <cstdint>
#include <string>

namespace plat
{
// Milliseconds from a steady clock, 32 bits, wrapping. Compare ticks by signed difference.
uint32_t GetTickCount();
// Tests freeze the tick count at a chosen value until ClearTestClock.
void SetTestClock(uint32_t ms);
void ClearTestClock();

void SleepMs(uint32_t ms);

// Folder of the running executable, with a trailing '/'.
std::string ProgramDirectory();

// Shows a message in a box with an OK button where a display exists, and always on standard
// error. Never blocks a headless run (no display, or the offscreen or dummy video driver).
void ShowMessageBox(const char* caption, const char* text);
// Whether ShowMessageBox puts a box on screen.
bool MessageBoxOnScreen();
// The text as a box on screen shows it: lines wider than about three quarters of the screen are broken
// at blanks (a longer word after a '/' or where it must). SDL's boxes size themselves to their
// longest line.
std::string BoxLines(const std::string& text);

// Starts SDL video (one more reference to it). A headless driver (offscreen, dummy) counts only when
// SDL_VIDEODRIVER names it: one SDL fell back to because no display could be opened is let go again,
// and false comes back with SDL's error set to NoDisplayText.
bool StartVideo();
inline constexpr const char* NoDisplayText = "no window can be opened (no display)";

// Turns a game path into a disk path: '\' becomes '/', each existing component is matched
// case-insensitively (ASCII), missing components are kept as given. A leading '/' is absolute,
// anything else is relative to the working folder.
std::string ResolvePath(const char* gamePath);
} // namespace plat
